#pragma once

#include "core/TEX/TEX_image_desc.h"

#include <string>

class xmap_class;

// DDS textures: DXT1, DXT3, DXT5 blocks or uncompressed BGR and BGRA, stored top-down (texture loading
// turns them over with TEX_flip_y). Any thread may call these.

// Describes the DDS file held by `map` without copying it: on success `pixels` points into the map at the
// pixel data (the map must stay open while they are used; never free them), `desc` holds the format
// (FourCC "DXT1", "DXT3", "DXT5"; the RGB flag wins with GL_BGRA or GL_BGR), the sides, `pad` 0 and
// `has_mips` (mipmap count flag and mipmap caps both set; the chain then runs down to 1 x 1), and `gamma`
// the gamma the file was made for (1.8 when its caps have the complex bit, else 2.2). Returns 1, or 0
// when the file is not a usable DDS: no "DDS " magic or an unknown pixel format (quietly, so the caller
// can try other formats), or, each with a warning alert naming the file, a side outside 1..TEX_MAX_SIDE
// or a file shorter than its header and the levels the header announces.
int TEX_load_dds(const std::string& path, xmap_class* map, unsigned char*& pixels, TEX_image_desc& desc,
                 float& gamma);

// Writes the bottom-up RGB or RGBA buffer (rows of `width` x bytes per pixel + `pad`; any other format is
// the fatal assertion alert) as a DDS file with its full mipmap chain, DXT1 for RGB and DXT5 for RGBA.
// Sides must be powers of two within 1..TEX_MAX_SIDE. Returns false, removing a partly written file,
// when the sides are refused, the file cannot be created or a write fails.
bool TEX_save_dds(const std::string& path, const unsigned char* pixels, const TEX_image_desc& desc);
