#pragma once

#include "core/TEX/TEX_image_desc.h"
#include "core/TEX/TEX_png.h"

#include <string>

// Loading a picture by its content (BMP or PNG), by a name without regard to its extension, and
// conversion between RGBA pixels and S3TC blocks. Any thread may call these.

// Colour fitting of the S3TC encoder; any value other than 0 and 2 is the cluster fit.
enum TEX_s3tc_quality : int
{
    s3tc_range_fit = 0, // fastest
    s3tc_cluster_fit = 1,
    s3tc_iterative_cluster_fit = 2 // best
};

// Maps the file at `path` and decodes it: "BM" at its start goes to TEX_load_bmp (no power-of-two
// padding), else the PNG signature to TEX_load_png (no power-of-two padding, no normal mode). The pixel
// pointer behaves as in those readers (null on entry: the reader allocates, the caller frees with free()).
// Returns the reader's result; 0 for a missing file, one under 8 bytes or one that is neither.
int TEX_load_any(const std::string& path, unsigned char*& pixels, unsigned format, int row_length,
                 png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc);

// TEX_load_any of `path` with its three-letter extension replaced by ".png", then, when that fails, by
// ".bmp" (nuke_ext rule; a name without one gets the suffix appended). 1 when either loaded.
int TEX_load_any_ext(const std::string& path, unsigned char*& pixels, unsigned format, int row_length,
                     png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc);

// Removes a three-letter extension (the name is longer than 4 characters and its fourth character from
// the end is "."); true when it did.
bool nuke_ext(std::string& name);

// Compresses the source's `width` x `height` RGBA pixels (rows in the order given, no padding) into
// blocks of the destination's format: DXT1 (0x83F0, 0x83F1), DXT3 (0x83F2), DXT5 (any other). The
// destination must hold the blocks' storage size.
void TEX_encode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                     unsigned char* dst, TEX_s3tc_quality quality);

// Decompresses the source's blocks (DXT1, DXT3, else DXT5 by the source's format) into `width` x
// `height` RGBA pixels without padding. The destination descriptor is not consulted.
void TEX_decode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                     unsigned char* dst);
