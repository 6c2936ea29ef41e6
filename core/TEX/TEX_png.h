#pragma once

#include "core/TEX/TEX_image_desc.h"

#include <cstddef>
#include <string>

class xmap_class;

// PNG pictures: decoding from memory into texture-order buffers, and writing buffers as PNG files.
// Any thread may call these (each call has its own decoder state); they read only the colour table's
// `gamma`, which never changes after start-up.

// How the final format follows from the requested one and from whether the file carries alpha (an alpha
// channel or a tRNS chunk). Any other value behaves as png_alpha_exact.
enum png_alpha_mode : int
{
    png_alpha_exact = 0,       // the requested format; RGBA from a file without alpha gets opaque alpha
    png_alpha_rgb_or_rgba = 1, // RGB and RGBA requests follow the file's alpha; other requests drop it
    png_alpha_by_file = 2      // RGBA with alpha, else RGB for colour files and GL_ALPHA for grey ones
};

// How a normal map stores its channels, taken from the file's "comment" text.
enum OGL_normal_mode : int
{
    normal_mode_alpha = 1, // the picture is GL_ALPHA
    normal_mode_default = 2,
    normal_mode_separate_alpha = 3, // "NORMAL_SEPARATE_ALPHA"
    normal_mode_high_precision = 4  // "NORMAL_HIGH_PRECISION"
};

// Decodes the PNG file at the cursor of `map` (to at most its end; the cursor ends after what was read).
// `format` is the requested format: GL_ALPHA, GL_RGB, GL_RGBA or GL_RG (any other is the fatal assertion
// alert "Illegal bits per pixel"). Rows come out bottom first, 8 bits a channel, red first; each row is
// `row_length` pixels long when that is not 0 (a value below the width counts as 0); with `pow2` the rows
// are padded to the next power of two of the width and the row count to that of the height, and the
// whole buffer is cleared first. `gamma` set: colour channels are corrected from the file's gAMA (1/1.8
// without one) to the colour table's `gamma`; never for GL_ALPHA. GL_RG is decoded as three bytes a pixel
// and packed to two; `pad` stays that of three bytes a pixel.
// `pixels` null on entry: the buffer is allocated (malloc) and the caller frees it with free(); otherwise
// the caller's buffer must hold the rows (next power of two of the height with `pow2`) times the stride.
// `normal_mode` (may be null) receives the file's normal-map mode.
// Returns 1 on success. Returns 0, leaving an allocated buffer freed and `pixels` null, when the map holds
// fewer than 8 bytes (no message), lacks the PNG signature, has a side outside 1..TEX_MAX_SIDE ("Too large
// a texture!" for a side above it, told from the header before libpng reads it) or is corrupt or cut short
// (each a warning alert naming the file), or when memory runs out.
int TEX_load_png(const std::string& path, xmap_class* map, unsigned char*& pixels, unsigned format,
                 int row_length, int pow2, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc,
                 OGL_normal_mode* normal_mode);

// Whether the bytes [data, data + size) are a PNG picture that decodes whole, with sides within
// 1..TEX_MAX_SIDE. Quiet: no alert, no log line, whatever the bytes are; the pixels are not kept.
bool TEX_png_decodes(const unsigned char* data, size_t size);

// Writes the bottom-up buffer described by `desc` (GL_RGB, GL_RGBA or GL_ALPHA written as grey; rows of
// `width` x channels + `pad` bytes) as a PNG file with a gAMA chunk of 1 / the display gamma. Another
// format is the fatal assertion alert "Illegal pixel format for png-write.". The file is written under a
// temporary name beside `path` (made exclusively, never through a link) and renamed over `path` once
// complete. Returns false when it cannot be created or written completely or libpng fails; then the
// temporary is removed and whatever was at `path` stays as it was.
bool TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* pixels);

// TEX_save_png of a `width` x `height` buffer without padding: RGBA for 4 channels, RGB for any other
// count.
bool write_png_to_disk(std::string path, int width, int height, int channels, const unsigned char* pixels);
