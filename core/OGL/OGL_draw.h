#pragma once

// 2-D drawing into the current legacy window. No GL drawing exists yet: the calls only reach the draw
// recorder (core/OGL/OGL_record.h). Main thread.

// Fills the whole current legacy window with the background colour.
void OGL_plot_back_col();
