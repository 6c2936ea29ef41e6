/*
 * Records, stores and reads back draw lists. xdl_allocate gives each list a vertex subregion and
 * an index subregion in its group's two chunky buffers. The recording calls append interleaved
 * floats and 32-bit indices there, rewriting strips, fans and quad strips as independent
 * primitives, with `vertex_counter` as the base index of each command. xdl_finish counts the list
 * in the group's `finished` count, which also serves as the group's reference count, and can
 * compute a bounding sphere. xdl_finalize_group then finalises both buffers as client memory or GL
 * buffers, after which xdl_get_data and xdl_process read each list through its byte ranges.
 */
#include "core/OGL/OGL_xdl.h"

#include "core/OGL/OGL_context.h"
#include "core/types/UTL_alert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Sizes and offsets by the attribute bits n (1), c (2), t0 (4), t1 (8): 12 + 12n + 16c + 8t0 + 8t1 bytes.
#define XDL_N(i) (((i)&1) ? 12 : 0)
#define XDL_C(i) (((i)&2) ? 16 : 0)
#define XDL_T0(i) (((i)&4) ? 8 : 0)
#define XDL_T1(i) (((i)&8) ? 8 : 0)
#define XDL_TABLE(f)                                                                                         \
    {                                                                                                        \
        f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11), f(12), f(13), f(14), f(15) \
    }
// Example: format 3 (normals and colours) is 12 + 12 + 16 = 40 bytes; format 15 is 56 bytes, which
// is 14 floats.
#define XDL_SIZE(i) (12 + XDL_N(i) + XDL_C(i) + XDL_T0(i) + XDL_T1(i))
#define XDL_POS(i) 0
#define XDL_NRM(i) 12
// Colours follow the normals when there are any: format 2 puts them at byte 12, format 3 at byte
// 24.
#define XDL_COL(i) (12 + XDL_N(i))
#define XDL_ST0(i) (12 + XDL_N(i) + XDL_C(i))
#define XDL_ST1(i) (12 + XDL_N(i) + XDL_C(i) + XDL_T0(i))

// Each table holds one macro applied to formats 0 to 15, so a format's low four bits index it
// directly.
const int vertex_size_table[16] = XDL_TABLE(XDL_SIZE);
const int vertex_pos_offset_table[16] = XDL_TABLE(XDL_POS);
const int vertex_nrm_offset_table[16] = XDL_TABLE(XDL_NRM);
const int vertex_col_offset_table[16] = XDL_TABLE(XDL_COL);
const int vertex_st0_offset_table[16] = XDL_TABLE(XDL_ST0);
const int vertex_st1_offset_table[16] = XDL_TABLE(XDL_ST1);

// Counts of live lists, groups and mapped groups; the functions below raise and lower them as
// objects come and go.
UTL_stat num_xdl("xdl/num_xdl", STAT_CURRENT, 0.0f);
UTL_stat num_xdl_group("xdl/num_xdl_group", STAT_CURRENT, 0.0f);
UTL_stat num_xdl_group_map("xdl/num_xdl_group_map", STAT_CURRENT, 0.0f);
// A value above 0 makes finalisation ask for static usage even for xdl_storage_agp groups.
UTL_stat vb_in_vram("xdl/always_use_vram", STAT_SETTING, 0.0f);

unsigned char* xdl_address(unsigned char* memory, unsigned int offset)
{
    // The sum is taken on integers, so no pointer arithmetic is done on a null `memory`.
    return reinterpret_cast<unsigned char*>(reinterpret_cast<uintptr_t>(memory) + offset);
}

static int format_of(const xdl* list)
{
    // Only the four attribute bits; the no-indices bit (16) and the mode (bits 8 and up) are
    // masked off.
    return list->flags & 15;
}

static int vertex_size(const xdl* list)
{
    return vertex_size_table[format_of(list)];
}

static bool has_indices(const xdl* list)
{
    return (list->flags & XDL_NO_INDICES) == 0;
}

xdl_group* xdl_allocate_group(xdl_storage_option option)
{
    xdl_group* group = new xdl_group;
    group->storage = option;
    num_xdl_group.value += 1;
    return group;
}

xdl* xdl_allocate(xdl_group* group, int mode, int normals, int colours, int set0, int set1, int no_indices)
{
    xdl* list = new xdl;
    // Example: GL_TRIANGLES (4) with normals and set 0 gives 4 * 256 + 1 + 4 = 1029; `mode` must
    // stay below 128 to fit the int.
    list->flags = mode * 256 + (normals != 0) + 2 * (colours != 0) + 4 * (set0 != 0) + 8 * (set1 != 0) +
                  16 * (no_indices != 0);
    list->group = group;
    list->vertex_part.subregion = nullptr;
    list->index_part.subregion = nullptr;
    // The slots are the list's own range fields: finalisation writes the ranges over the handles.
    OGL_chunkybuffer::subregion_t* vertices = group->vertices.new_subregion(
        &list->vertex_part.range[0], &list->vertex_part.range[1], vertex_size(list));
    OGL_chunkybuffer::subregion_t* indices =
        group->indices.new_subregion(&list->index_part.range[0], &list->index_part.range[1], 0);
    list->vertex_part.subregion = vertices;
    list->index_part.subregion = indices;
    num_xdl.value += 1;
    return list;
}

// Reads a subregion's bytes in order across its chunks.
namespace
{
struct chunk_reader
{
    OGL_chunkybuffer::chunk_t* chunk;
    // Byte position inside `chunk`; it is reset to 0 each time the reader moves on to the next
    // chunk.
    uint32_t at = 0;

    // Copies `n` bytes into `out`; false when the data ends first.
    bool read(void* out, uint32_t n)
    {
        auto* bytes = static_cast<unsigned char*>(out);
        while (n > 0)
        {
            // Skips chunks that are used up or empty before copying, so a chunk with no bytes in
            // use never stops the read.
            while (chunk != nullptr && at == chunk->used())
            {
                chunk = chunk->next;
                at = 0;
            }
            if (chunk == nullptr)
                return false;
            // A vertex split across two chunks is put together from both, one piece per pass of
            // the loop.
            const uint32_t take = std::min(n, chunk->used() - at);
            std::memcpy(bytes, chunk->data() + at, take);
            bytes += take;
            at += take;
            n -= take;
        }
        return true;
    }
};
} // namespace

// A sphere grown one point at a time: each point outside moves the sphere just enough to hold it.
static void bounding_sphere(OGL_chunkybuffer::subregion_t* vertices, int size, float* sphere)
{
    // A radius of -1 is left when even the first vertex cannot be read.
    sphere[3] = -1.0f;
    chunk_reader reader{vertices->first_chunk};
    // 14 floats hold the largest vertex, format 15 at 56 bytes.
    float vertex[14];
    if (!reader.read(vertex, uint32_t(size)))
        return;
    float centre[3] = {vertex[0], vertex[1], vertex[2]};
    float radius = 0.0f;
    while (reader.read(vertex, uint32_t(size)))
    {
        const float d[3] = {vertex[0] - centre[0], vertex[1] - centre[1], vertex[2] - centre[2]};
        const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (length2 <= radius * radius)
            continue;
        const float length = std::sqrt(length2);
        // Example: centre 0 and radius 1 with a point at (3,0,0) give length 3 and grown 2; the
        // centre moves 3 * (3 - 2) / 3 = 1 to (1,0,0). The new sphere spans -1 to 3, which holds
        // both the old sphere and the point.
        const float grown = (radius + length) / 2.0f;
        for (int k = 0; k < 3; ++k)
            centre[k] += d[k] * (length - grown) / length;
        radius = grown;
    }
    sphere[0] = centre[0];
    sphere[1] = centre[1];
    sphere[2] = centre[2];
    sphere[3] = radius;
}

void xdl_finish(xdl* list, float* sphere)
{
    // Lists that are allocated but never finished do not count, either for finalisation or for
    // freeing the group.
    list->group->finished += 1;
    if (sphere != nullptr)
        bounding_sphere(list->vertex_part.subregion, vertex_size(list), sphere);
}

bool xdl_indices_in_gl(const OGL_extensions& caps, xdl_storage_option storage)
{
    // Indices go to a GL buffer only for a GL-buffer group on hardware that reports idx_in_vram;
    // otherwise they stay in client memory.
    return storage != xdl_storage_sys && caps.idx_in_vram != 0;
}

static void free_group(xdl_group* group)
{
    num_xdl_group.value -= 1;
    delete group; // the index buffer goes first, then the vertex buffer
}

xdl_group* xdl_finalize_group(xdl_group* group)
{
    // With no finished list the group is freed here, and callers must drop their pointer in favour
    // of the null returned.
    if (group->finished == 0)
    {
        free_group(group);
        return nullptr;
    }
    // Example: an agp group gets stream usage unless the "xdl/always_use_vram" setting is above 0.
    const int static_usage = group->storage == xdl_storage_vram || vb_in_vram.value > 0;
    if (group->storage == xdl_storage_sys)
        group->vertices.finalize_mem();
    else
        group->vertices.finalize_vbo(static_usage);
    // Vertices and indices can end up in different places: an agp group on hardware without
    // idx_in_vram keeps its vertices in a GL buffer and its indices in client memory.
    if (xdl_indices_in_gl(glExt, group->storage))
        group->indices.finalize_vbo(static_usage);
    else
        group->indices.finalize_mem();
    return group;
}

bool xdl_group_is_finalized(xdl_group* group)
{
    // A buffer name marks a GL-buffer group and a memory pointer marks a client-memory group;
    // either one means finalisation has run.
    return group->vertices.buffer != 0 || group->vertices.memory != nullptr;
}

bool xdl_is_empty(xdl* list)
{
    return list->vertex_part.range[1] == 0 && list->index_part.range[1] == 0;
}

void xdl_destroy(xdl* list)
{
    xdl_group* group = list->group;
    // Each destroyed list gives up one reference, and the group is freed when the count reaches
    // zero.
    group->finished -= 1;
    if (group->finished == 0)
        free_group(group);
    delete list;
    num_xdl.value -= 1;
}

static void append_floats(OGL_chunkybuffer::subregion_t* to, const float* from, int count)
{
    // Each float is appended as its own 4-byte item.
    for (int k = 0; k < count; ++k)
        to->append4(from + k);
}

static void append_index(OGL_chunkybuffer::subregion_t* to, int index)
{
    to->append4(&index);
}

// Appends `count` interleaved vertices; `stride` 0 means each array is tightly packed.
static void append_vertices(xdl* list, int count, const float* positions, const float* normals,
                            const float* colours, const float* set0, const float* set1, int stride)
{
    OGL_chunkybuffer::subregion_t* to = list->vertex_part.subregion;
    const int format = format_of(list);
    for (int i = 0; i < count; ++i)
    {
        // With `stride` 0 each array steps by its packed width (3, 3, 4, 2, 2); a non-zero stride
        // steps every array by the same amount.
        append_floats(to, positions + i * (stride ? stride : 3), 3);
        if (format & XDL_NORMALS)
            append_floats(to, normals + i * (stride ? stride : 3), 3);
        if (format & XDL_COLOURS)
            append_floats(to, colours + i * (stride ? stride : 4), 4);
        if (format & XDL_SET0)
            append_floats(to, set0 + i * (stride ? stride : 2), 2);
        if (format & XDL_SET1)
            append_floats(to, set1 + i * (stride ? stride : 2), 2);
    }
}

static void command_alert(const char* line1, int line)
{
    // Raised in assertion mode with this file's name and the line given by the caller.
    __MACIBM_alert(0, line1, "", "", "", alert_mode_assert, "core/OGL/OGL_xdl", line);
}

// The indices that turn `count` vertices from counter V in GL mode `mode` into the list's primitive.
static void append_mode_indices(xdl* list, int mode, int count)
{
    OGL_chunkybuffer::subregion_t* to = list->index_part.subregion;
    // The counter before this command's vertices are appended, so the indices point at the
    // vertices this command adds.
    const int v = list->vertex_counter;
    switch (mode)
    {
    case GL_POINTS:
    case GL_LINES:
    case GL_TRIANGLES:
    case GL_QUADS:
        // For independent primitives each vertex is its own index, and a list drawn as plain
        // arrays writes none.
        for (int i = 0; i < count && has_indices(list); ++i)
            append_index(to, v + i);
        break;
    // Each segment of the strip becomes its own line. Example: 3 vertices give (v,v+1) and
    // (v+1,v+2).
    case GL_LINE_STRIP:
        for (int i = 1; i < count; ++i)
        {
            append_index(to, v + i - 1);
            append_index(to, v + i);
        }
        break;
    // Odd triangles swap their last two indices to keep the winding consistent. Example: i=2 gives
    // (v,v+1,v+2); i=3 gives (v+1,v+3,v+2).
    case GL_TRIANGLE_STRIP:
        for (int i = 2; i < count; ++i)
        {
            const bool even = i % 2 == 0;
            append_index(to, v + i - 2);
            append_index(to, even ? v + i - 1 : v + i);
            append_index(to, even ? v + i : v + i - 1);
        }
        break;
    // Every triangle shares the first vertex. Example: 4 vertices give (v,v+1,v+2) and
    // (v,v+2,v+3).
    case GL_TRIANGLE_FAN:
        for (int i = 2; i < count; ++i)
        {
            append_index(to, v);
            append_index(to, v + i - 1);
            append_index(to, v + i);
        }
        break;
    // The strip's zig-zag pairs are put into perimeter order. Example: 4 vertices give the quad
    // (v,v+1,v+3,v+2), and 6 vertices add (v+2,v+3,v+5,v+4).
    case GL_QUAD_STRIP:
        for (int i = 3; i < count; i += 2)
        {
            append_index(to, v + i - 3);
            append_index(to, v + i - 2);
            append_index(to, v + i);
            append_index(to, v + i - 1);
        }
        break;
    }
}

static bool is_command_mode(int mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_TRIANGLES ||
           mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_QUADS || mode == GL_QUAD_STRIP;
}

void xdl_add_command(xdl* list, int mode, int count, const float* positions, const float* normals,
                     const float* colours, const float* set0, const float* set1)
{
    // On a bad mode nothing is appended and the counter is left unchanged.
    if (!is_command_mode(mode))
    {
        command_alert("Polygon or unknown command in XDL.", 395);
        return;
    }
    append_mode_indices(list, mode, count);
    // Plain primitives drawn as arrays keep no counter: nothing indexes their vertices.
    const bool plain = mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == GL_QUADS;
    if (!plain || has_indices(list))
        list->vertex_counter += count > 0 ? count : 0;
    append_vertices(list, count, positions, normals, colours, set0, set1, 0);
}

void xdl_add_command_indexed(xdl* list, int mode, int vertex_count, int index_count, const float* positions,
                             const float* normals, const float* colours, const float* set0, const float* set1,
                             const int* indices, int stride)
{
    // Only independent primitives are accepted here, because the given indices are stored as they
    // are and are not rewritten.
    if (mode != GL_POINTS && mode != GL_LINES && mode != GL_TRIANGLES && mode != GL_QUADS)
    {
        command_alert("Polygon or stripped primitive or unknown command in indexed XDL.", 482);
        return;
    }
    for (int i = 0; i < index_count; ++i)
        append_index(list->index_part.subregion, list->vertex_counter + indices[i]);
    list->vertex_counter += vertex_count;
    append_vertices(list, vertex_count, positions, normals, colours, set0, set1, stride);
}

void xdl_reserve_command(xdl* list, int vertex_count, int index_count, float** positions, float** normals,
                         float** colours, float** set0, float** set1, int** indices, int* base_index,
                         int* stride)
{
    const int format = format_of(list);
    const int size = vertex_size_table[format];
    // One run of `vertex_count` whole vertices, laid out in the interleaved format.
    unsigned char* run = list->vertex_part.subregion->reserve(uint32_t(vertex_count) * uint32_t(size));
    auto component = [run](int offset) { return reinterpret_cast<float*>(run + offset); };
    *positions = component(vertex_pos_offset_table[format]);
    *normals = component(vertex_nrm_offset_table[format]);
    *colours = component(vertex_col_offset_table[format]);
    *set0 = component(vertex_st0_offset_table[format]);
    *set1 = component(vertex_st1_offset_table[format]);
    if (stride != nullptr)
        *stride = size / 4;
    if (indices != nullptr)
    {
        *base_index = list->vertex_counter;
        *indices =
            index_count > 0
                ? reinterpret_cast<int*>(list->index_part.subregion->reserve(uint32_t(index_count) * 4u))
                : nullptr;
    }
    // The counter moves on even without indices, so the next command's base index comes after
    // these vertices.
    list->vertex_counter += vertex_count;
}

void xdl_get_data(xdl* list, const float** positions, const float** normals, const float** colours,
                  const float** set0, const float** set1, const int** indices, int* vertex_count,
                  int* index_count, int* stride)
{
    const int format = format_of(list);
    const int size = vertex_size_table[format];
    // After finalisation `range[0]` is the list's byte offset; for a GL group with no memory this
    // gives the offset itself.
    const unsigned char* base = xdl_address(list->group->vertices.memory, list->vertex_part.range[0]);
    auto component = [base](int offset) { return reinterpret_cast<const float*>(base + offset); };
    if (positions != nullptr)
        *positions = component(vertex_pos_offset_table[format]);
    if (normals != nullptr)
        *normals = component(vertex_nrm_offset_table[format]);
    if (colours != nullptr)
        *colours = component(vertex_col_offset_table[format]);
    if (set0 != nullptr)
        *set0 = component(vertex_st0_offset_table[format]);
    if (set1 != nullptr)
        *set1 = component(vertex_st1_offset_table[format]);
    if (vertex_count != nullptr)
        *vertex_count = int(list->vertex_part.range[1]) / size;
    if (stride != nullptr)
        *stride = size / 4;
    // A list drawn as plain arrays leaves the `indices` and `index_count` outputs unwritten.
    if (!has_indices(list))
        return;
    if (indices != nullptr)
        *indices =
            reinterpret_cast<const int*>(xdl_address(list->group->indices.memory, list->index_part.range[0]));
    if (index_count != nullptr)
        *index_count = int(list->index_part.range[1]) / 4;
}

void xdl_process(xdl* previous, xdl* current,
                 void (*callback)(float* data, int count, int stride, int which, void* ref), void* ref)
{
    xdl_group* before = previous != nullptr ? previous->group : nullptr;
    xdl_group* now = current != nullptr ? current->group : nullptr;
    // Mapping changes only when the group changes, so a run of lists from one group is mapped
    // once.
    if (before != now)
    {
        if (before != nullptr)
        {
            before->vertices.unmap();
            num_xdl_group_map.value -= 1;
        }
        if (now != nullptr)
        {
            now->vertices.map();
            num_xdl_group_map.value += 1;
        }
    }
    if (current == nullptr)
        return;
    const int size = vertex_size(current);
    const int count = int(current->vertex_part.range[1]) / size;
    auto* base = reinterpret_cast<float*>(xdl_address(now->vertices.memory, current->vertex_part.range[0]));
    // Call 0 gets the positions; call 1 gets the normals 3 floats in, with the same stride and
    // count.
    callback(base, count, size / 4, 0, ref);
    if (format_of(current) & XDL_NORMALS)
        callback(base + 3, count, size / 4, 1, ref);
}
