#pragma once

#include <cstddef>

// A decoded picture held in a plain byte buffer, as the picture readers fill it and texture loading
// uploads it. The record owns nothing.
//
// Uncompressed data: one byte per channel in the order the format names them; a row is `width` pixels
// followed by `pad` bytes; the first row in memory is the bottom row of the picture (texture order).
// Compressed data: 4 x 4 blocks per level. With `has_mips`, every smaller level follows the top one in the
// same buffer, each side halved (a side of 1 stays 1) down to 1 x 1.
struct TEX_image_desc
{
    unsigned format = 0; // pixel-format enum of the data (the TEX_GL_ values below and others)
    int width = 0;       // of the top level, in pixels
    int height = 0;      // of the top level, in pixels
    int pad = 0;         // bytes after the pixels of every row; 0 for compressed data
    int has_mips = 0;    // non-zero: the mipmap chain follows the top level
    int depth = 0;       // layers of a 3D or array texture; only texture loading fills and reads it
};

// The pixel-format enums of the graphics library that pictures use. This layer does not include the
// library's headers; the values are the library's own.
constexpr unsigned TEX_GL_ALPHA = 0x1906;
constexpr unsigned TEX_GL_RGB = 0x1907;
constexpr unsigned TEX_GL_RGBA = 0x1908;
constexpr unsigned TEX_GL_RG = 0x8227;
constexpr unsigned TEX_GL_BGR = 0x80E0;
constexpr unsigned TEX_GL_BGRA = 0x80E1;
constexpr unsigned TEX_GL_DXT1_RGB = 0x83F0;
constexpr unsigned TEX_GL_DXT1_RGBA = 0x83F1;
constexpr unsigned TEX_GL_DXT3 = 0x83F2;
constexpr unsigned TEX_GL_DXT5 = 0x83F3;

// The largest side of a picture that a reader accepts; every side must be 1 or more.
constexpr int TEX_MAX_SIDE = 4096;

// True when both sides lie in 1..TEX_MAX_SIDE. Readers check this right after the header.
inline bool TEX_side_ok(long long width, long long height)
{
    return width >= 1 && width <= TEX_MAX_SIDE && height >= 1 && height <= TEX_MAX_SIDE;
}

// The smallest power of two not below `n` (1 for n <= 1), found by doubling from 1.
inline int TEX_next_pow2(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
