#pragma once

#include <climits>
#include <vector>

// Byte rasters: `width` x `height` bytes in row order; the cell at column x of row y has index
// y * width + x, its neighbour below is index - width and above is index + width. A cell is set when its
// byte is non-zero. A set cell with a clear (or missing, beyond the edge) four-neighbour is a border cell,
// otherwise an interior cell. None of these functions allocate more than their own work space, and all
// run on the caller's thread.

// The most cells a raster may have: cell indices are ints. Larger rasters are refused where a function
// says so.
constexpr long long UTL_raster_max_cells = INT_MAX;

// One stable counting-sort pass of `count` values from `src` into `dst` by the byte
// (value >> (shift % 32)) & 255. Four passes with shifts 0, 8, 16, 24 between two buffers sort 32-bit
// values. A `count` of 0 or less writes nothing. `src` and `dst` must not overlap.
void UTL_radix_sort(const unsigned int* src, unsigned int* dst, int count, int shift);

// Every non-zero byte among the first width * height becomes `value`; zero bytes stay zero. A width or
// height of 0 or less paints nothing.
void UTL_set_paint_to(int width, int height, unsigned char* raster, unsigned char value);

// Peels the set region from its border inwards, first in first out, keeping the cells that hold it
// together (see the .cpp for the rules). Every removal raises each set eight-neighbour to at least its
// value + 1 and at least the removed cell's value (at most 255). Cells that are kept when their turn
// comes are appended to `kept` in that order; cells that never become border cells stay set unlisted.
// Cells beyond the raster's edges count as clear: nothing outside the raster is read or written. A raster
// of more than UTL_raster_max_cells cells is refused with a developer message on standard output: nothing
// is read, written or appended.
void UTL_erode_buffer(int width, int height, unsigned char* raster, std::vector<int>& kept);

// Bit layout of runway attributes, shared with every file that packs them. A runway's common attributes
// form one word, each end's per-side attributes another. Offsets are bit positions; masks apply after
// shifting right by the offset; a mask without an offset belongs to the field at bit 0. The two counts
// are the first bit after the last field of each word.
constexpr int rwy_surface_mask = 15;
constexpr int rwy_shoulder_offset = 4;
constexpr int rwy_shoulder_mask = 7;
constexpr int roughness_offset = 7;
constexpr int lgt_edge_offset = 19;
constexpr int lgt_edge_mask = 3;
constexpr int rcls_offset = 21;
constexpr int dis_remaining_offset = 22;
constexpr int end_sign_offset = 23;
constexpr int sealane_offset = 24;
constexpr int helipad_offset = 25;
constexpr int common_flags_count = 26;

constexpr int lgt_gls_mask = 7;
constexpr int gls_slope_offset = 3;
constexpr int lgt_app_offset = 15;
constexpr int lgt_app_mask = 15;
constexpr int rwy_markings_offset = 19;
constexpr int rwy_markings_mask = 7;
constexpr int tdzl_offset = 22;
constexpr int reil_offset = 23;
constexpr int reil_mask = 3;
constexpr int per_side_flags_count = 25;
