#pragma once

// The anti-aliased line texture "aa-lines": a 256 x 128 GL_ALPHA texture with a full mipmap chain whose left
// half holds a soft-edged disc and whose right half a hard-edged square, each drawn anew at every level so
// that the edge stays one texel soft at every size. The texture manager builds it at ref 5 at start-up for
// the render layer's streaming line drawer.
//
// Threads: main thread, with the GL context current.

// The texture's size and load flags (GL_ALPHA, mipmaps, no DDS preference, resolution setting ignored).
constexpr int AA_LINES_WIDTH = 256, AA_LINES_HEIGHT = 128;
constexpr int AA_LINES_FLAGS = 0x200443;

// Draws the nine levels and uploads them into the texture bound on unit 0, which the manager has made (or
// kept, to be refilled in place) at the texture's size and flags.
void upload_aa_lines();

// The byte value of the disc of radius 0.25 around (0.5, 0.5) at (x, y), with a linear edge `w` wide; 127
// when `w` is 0.
unsigned char circle_func(float x, float y, float w);

// 255 inside the square from 0.25 to 0.75 on both axes (edges included), else 0; `w` is not used.
unsigned char square_func(float x, float y, float w = 0);
