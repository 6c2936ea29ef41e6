#pragma once

// Turns the texture at `ref`, already in video memory, into a black alpha mask: level 0 is read back, every
// pixel becomes black with alpha 255 - red, softened by a 3 x 3 box (in place, row order, border left as is)
// when `blur` is non-zero, and uploaded again in place. Uses the shared scratch buffer; a texture whose
// level 0 does not fit into it (more than 2048 x 2048 texels) is left unchanged.
//
// Threads: main thread, with the GL context current.
void TEX_make_alpha_mask(int ref, int blur);
