#pragma once

class gui_builder;

// Lays a declared screen's widgets at the boxes its header publishes, with the builder's own containers.
// Main thread only.

// Opens a stretching column inside the current container, which must give it exactly `area`; its padding
// puts the one child declared next at exactly `box`, inside `area`. Both are relative to the window's
// bottom-left corner. Close it with `END_v_div`.
void gallery_open_box(gui_builder& b, const int* area, const int* box, const char* name);
