#pragma once

#include "core/TEX/TEX_image_desc.h"

#include <string>

class xmap_class;

// Uncompressed 24-bit bitmaps (bottom-up rows of blue, green, red, each row padded to 4 bytes), decoded
// into texture-order buffers. Any thread may call it; it reads only the colour table's gamma and ramps.

// Decodes the bitmap held by `reader` (read from its start; its byte swapping is switched off) into rows
// of `format` pixels: GL_RGB (red, green, blue through the colour table's `gamma_ramp_18` unless the
// display gamma is 1.8: every bitmap counts as made for gamma 1.8), GL_RGBA (the same, alpha 255; a pure
// magenta file pixel becomes transparent black) or GL_ALPHA (the mean of the three bytes, uncorrected);
// any other format is the fatal assertion alert "Illegal desired format for bmp.". Rows are `row_length`
// pixels long when that is not 0 (a value below the width counts as 0); with `pow2` they are padded to
// the next power of two of the width, the row count to that of the height, and the whole buffer is
// cleared first. File pixels beyond the end of the data are skipped (their output bytes keep what the
// caller's buffer held; a buffer the reader allocates for a file cut short is cleared first).
// `buffer` null on entry: allocated with malloc_retry, the caller frees it with free(); otherwise the
// caller's buffer must hold the rows times the stride.
// Returns 1 on success; 0 when the reader holds no data, and 0 with a warning alert naming the file when
// the data is shorter than the 54-byte header, the bitmap is not 24 bits a pixel, is compressed, is stored
// top-down or has a side outside 1..TEX_MAX_SIDE (checked before anything is allocated).
int TEX_load_bmp(const std::string& path, xmap_class* reader, unsigned char*& buffer, unsigned format,
                 int row_length, int pow2, TEX_image_desc& desc);
