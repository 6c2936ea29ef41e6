#pragma once

#include <vector>

// The frame of the shell's window read back just before its swap, once everything of the frame is drawn
// (pointer shapes, help and menus included). Main thread.
//
// `OGL_swap_reader_install` wraps the swap of the installed window hooks (call it once the window is up):
// after `OGL_swap_reader_arm`, the next swap first reads the window's `width` x `height` pixels as RGBA
// bytes, rows from the bottom, into `*into`, and `OGL_swap_reader_armed` turns false. Swaps that were not
// asked for read nothing. `OGL_swap_reader_remove` puts the hooks it wrapped back.
void OGL_swap_reader_install(std::vector<unsigned char>* into, int width, int height);
void OGL_swap_reader_remove();
void OGL_swap_reader_arm();
bool OGL_swap_reader_armed();
