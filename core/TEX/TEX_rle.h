#pragma once

#include "core/TEX/TEX_image_desc.h"

// Run-length packing of 32-bit pixel images in chunks, so that a rectangle of whole chunks can be decoded
// without unpacking the rest. A stream is 32-bit words (machine order): n > 0 is a literal packet of the
// next n pixels, -n a repeat packet of the next pixel n times, 0 the end word (every pixel from there on
// is zero). Packed rows hold (row_width / chunk_width) * chunk_width pixels, each chunk packed on its own.
// No call checks its stream: the caller passes well-formed streams, skips and widths on chunk boundaries
// and destinations of width * height pixels. Plain functions; any thread.

// Packs the descriptor's `height` rows of `width` 4-byte pixels (each source row followed by `pad` bytes,
// counted in whole words) into a buffer of exactly the stream's words, allocated with malloc_retry, which
// the caller frees with free(). Columns at or beyond the width pack as zero pixels; with fewer rows than
// `rows` the stream ends with an end word. `chunk_width` is at least 1 and the chunks of a row cover the
// width. Returns the number of words.
int TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* pixels, int row_width, int rows,
                       int chunk_width, unsigned char*& out);

// Decodes `height` rows of `width` pixels into `dst`, after skipping `first_skip` pixels and `row_skip`
// pixels between rows. Once the end word is reached every later pixel is zero.
void TEX_unpack_image_rle(const unsigned char* stream, int first_skip, int row_skip, int width, int height,
                          unsigned char* dst);

// As TEX_unpack_image_rle, but blends each pixel over `dst` by its alpha (byte 3) times `opacity`
// (0..256); the end word ends the operation and leaves the rest of `dst` as it was.
void TEX_unpack_composite_rle(const unsigned char* stream, int first_skip, int row_skip, int width,
                              int height, unsigned char* dst, int opacity);

// Walks two streams in step: every pixel of stream A is written scaled per channel c by
// f(c) = sum over k of (byte k of B's pixel * m_k[c]) >> 8, plus bias[c], clamped to 0..256 (then >> 8).
// A's zero runs and end word give zeros; once B ends, A's pixels are copied unchanged.
void TEX_unpack_multi_mix_rle(const unsigned char* stream_a, const unsigned char* stream_b, int first_skip,
                              int row_skip, int width, int height, unsigned char* dst, const int* m0,
                              const int* m1, const int* m2, const int* m3, const int* bias);

// Interleaves four channel arrays into 4-byte pixels: out[4i + j] = byte i of array j, 0 for a null array.
void TEX_pack_rgba(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                   const unsigned char* p3, int count, unsigned char* out);
