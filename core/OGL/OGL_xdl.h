#pragma once

#include "core/OGL/OGL_chunky_buffer.h"
#include "core/memory/UTL_stat.h"

#include <cstdint>

// Draw lists: retained geometry recorded once with commands shaped like the GL primitive modes and drawn
// many times. Lists are recorded into a group, which keeps the vertices of all its lists in one chunky
// buffer and their 32-bit indices in another; once recording is over the group is finalised into client
// memory or GL buffers, and each list then draws from its own byte ranges. Vertices are interleaved floats:
// position, then normal, colour, texture set 0 and set 1 as the format's attribute bits say.
//
// Life of a group: xdl_allocate_group; per list xdl_allocate, recording calls, xdl_finish; then
// xdl_finalize_group once; then drawing; xdl_destroy of the last finished list frees the group. Recording
// after finalisation and drawing before it are outside the contract.
//
// Threads: GL thread only (the main thread). Statistics and file statics are plain values, no locks.

class OGL_extensions;

enum xdl_storage_option
{
    xdl_storage_sys = 0,  // client memory
    xdl_storage_agp = 1,  // GL buffers, stream usage (static with "xdl/always_use_vram" above 0)
    xdl_storage_vram = 2, // GL buffers, static usage
};

// Format bits of a list's flags (bits 8 to 15 hold the GL primitive mode).
enum : int
{
    XDL_NORMALS = 1,
    XDL_COLOURS = 2,
    XDL_SET0 = 4,
    XDL_SET1 = 8,
    XDL_NO_INDICES = 16,
};

struct xdl_group
{
    OGL_chunkybuffer vertices;
    OGL_chunkybuffer indices;
    xdl_storage_option storage = xdl_storage_sys;
    int finished = 0; // finished lists; also the group's reference count
};

// While recording, the subregion of the list's data; after finalisation its byte offset and byte count
// (the finalisation writes them over the handle).
union xdl_part
{
    OGL_chunkybuffer::subregion_t* subregion;
    unsigned int range[2]; // offset, bytes
};

struct xdl
{
    xdl_part vertex_part;
    xdl_part index_part;
    int vertex_counter = 0; // vertices recorded so far: the base index of the next command
    xdl_group* group = nullptr;
    int flags = 0;
};

// Bytes a vertex and the byte offsets of its components, by the four attribute bits. An absent component
// keeps the offset at which it would start.
extern const int vertex_size_table[16];
extern const int vertex_pos_offset_table[16];
extern const int vertex_nrm_offset_table[16];
extern const int vertex_col_offset_table[16];
extern const int vertex_st0_offset_table[16];
extern const int vertex_st1_offset_table[16];

extern UTL_stat num_xdl_draw;           // "xdl/num_xdl_draw", per frame
extern UTL_stat num_xdl_vert;           // "xdl/num_xdl_vert", per frame
extern UTL_stat num_xdl_inst;           // "xdl/num_xdl_inst", per frame
extern UTL_stat num_xdl;                // "xdl/num_xdl"
extern UTL_stat num_xdl_group;          // "xdl/num_xdl_group"
extern UTL_stat num_xdl_group_map;      // "xdl/num_xdl_group_map"
extern UTL_stat num_vram_xdl_geo_bytes; // "xdl/geo_bytes_vram", accumulated
extern UTL_stat num_agp_xdl_geo_bytes;  // "xdl/geo_bytes_agp"
extern UTL_stat num_sys_xdl_geo_bytes;  // "xdl/geo_bytes_sys"
extern UTL_stat num_vram_xdl_idx_bytes; // "xdl/idx_bytes_vram"
extern UTL_stat num_agp_xdl_idx_bytes;  // "xdl/idx_bytes_agp"
extern UTL_stat num_sys_xdl_idx_bytes;  // "xdl/idx_bytes_sys"
extern UTL_stat vb_in_vram;             // "xdl/always_use_vram", a setting

// Texture-unit masks of set 0 and set 1 and the per-vertex colour switch, read by every draw.
extern uint8_t gTex_Map1;
extern uint8_t gTex_Map2;
extern int gTex_Color;
// The GL mode and vertex count of the mesh that instanced draws repeat.
extern unsigned int xdl_prim_type;
extern int xdl_instance_mesh_count;

// `memory` + `offset` as an address, also for a null `memory` (where the offset is a GL buffer offset).
unsigned char* xdl_address(unsigned char* memory, unsigned int offset);

// Groups and lists.
xdl_group* xdl_allocate_group(xdl_storage_option option);
// A list in `group` drawn with GL primitive `mode`, with the components whose arguments are non-zero;
// `no_indices` non-zero makes a list drawn as plain arrays.
xdl* xdl_allocate(xdl_group* group, int mode, int normals, int colours, int set0, int set1, int no_indices);
// Ends recording of a list and counts it in its group; with `sphere`, writes the bounding sphere of its
// positions (centre x, y, z, radius; the radius is -1 and the centre untouched for a list without vertices).
void xdl_finish(xdl* list, float* sphere);
// Finalises the group under its storage option, or frees it and returns null when no list was finished.
xdl_group* xdl_finalize_group(xdl_group* group);
bool xdl_group_is_finalized(xdl_group* group);
// After finalisation: the list holds neither vertices nor indices.
bool xdl_is_empty(xdl* list);
// Frees the list; the group goes with its last finished list.
void xdl_destroy(xdl* list);
// Whether a group with this storage keeps its indices in a GL buffer (else in client memory).
bool xdl_indices_in_gl(const OGL_extensions& caps, xdl_storage_option storage);

// Recording. Input arrays are tightly packed (3, 3, 4, 2, 2 floats a vertex); arrays of components the
// format lacks are not read. Mode 0, 1, 3, 4, 5, 6, 7 or 8; any other raises the assertion alert.
void xdl_add_command(xdl* list, int mode, int count, const float* positions, const float* normals,
                     const float* colours, const float* set0, const float* set1);
// Mode 0, 1, 4 or 7 (else the assertion alert): appends counter + each of `index_count` indices, then the
// vertices. `stride` is the distance in floats between consecutive vertices of every input array (0 packed).
void xdl_add_command_indexed(xdl* list, int mode, int vertex_count, int index_count, const float* positions,
                             const float* normals, const float* colours, const float* set0, const float* set1,
                             const int* indices, int stride);
// Reserves contiguous room for interleaved vertices and indices and hands out write pointers: one per
// component (written even for absent ones), the stride in floats, and with `indices` the base index and
// the index run (null for no indices). The caller writes absolute indices (base + local).
void xdl_reserve_command(xdl* list, int vertex_count, int index_count, float** positions, float** normals,
                         float** colours, float** set0, float** set1, int** indices, int* base_index,
                         int* stride);

// Access. Pointers are usable for client-memory groups and, for GL groups, while the group is mapped.
void xdl_get_data(xdl* list, const float** positions, const float** normals, const float** colours,
                  const float** set0, const float** set1, const int** indices, int* vertex_count,
                  int* index_count, int* stride);
// Hands the positions and then (with normals) the normals of `current` to the callback in place; keeps a
// GL group mapped across calls on lists of one group; a call with null `current` unmaps.
void xdl_process(xdl* previous, xdl* current,
                 void (*callback)(float* data, int count, int stride, int which, void* ref), void* ref);
