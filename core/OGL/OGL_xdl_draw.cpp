/*
 * Issues GL draws for finalised draw lists and keeps per-frame and accumulated counters of what
 * was drawn. xdl_texmap and xdl_set_instance only store values in file-scope globals, which later
 * draws read, so they must be called before the draws they are meant to affect. xdl_draw binds the
 * group's vertex and index buffers and points attribute 0 (position), 1 (normal), 2 (colour) and 8
 * to 11 (texture sets) at the list's vertex range. It then calls xdl_redraw, which issues the
 * elements or arrays draw and counts it. xdl_draw_instanced reads 48-byte records from the list
 * into attributes 3 to 5, either through divisors in one instanced call or as constant attributes
 * with one draw per record.
 */
#include "core/OGL/OGL_xdl_draw.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"

#include <cstdint>

UTL_stat num_xdl_draw("xdl/num_xdl_draw", STAT_PER_FRAME, 0.0f);
UTL_stat num_xdl_vert("xdl/num_xdl_vert", STAT_PER_FRAME, 0.0f);
UTL_stat num_xdl_inst("xdl/num_xdl_inst", STAT_PER_FRAME, 0.0f);
// Byte counters per storage kind; count_draw uses the group's storage value as an index into {sys,
// agp, vram}, in that order.
UTL_stat num_vram_xdl_geo_bytes("xdl/geo_bytes_vram", STAT_ACCUMULATED, 0.0f);
UTL_stat num_agp_xdl_geo_bytes("xdl/geo_bytes_agp", STAT_ACCUMULATED, 0.0f);
UTL_stat num_sys_xdl_geo_bytes("xdl/geo_bytes_sys", STAT_ACCUMULATED, 0.0f);
UTL_stat num_vram_xdl_idx_bytes("xdl/idx_bytes_vram", STAT_ACCUMULATED, 0.0f);
UTL_stat num_agp_xdl_idx_bytes("xdl/idx_bytes_agp", STAT_ACCUMULATED, 0.0f);
UTL_stat num_sys_xdl_idx_bytes("xdl/idx_bytes_sys", STAT_ACCUMULATED, 0.0f);

// Set by xdl_texmap: bit n of each map turns on texture unit n for set 0 or set 1, and gTex_Color
// lets colour arrays be used.
uint8_t gTex_Map1 = 0;
uint8_t gTex_Map2 = 0;
int gTex_Color = 0;
// Primitive mode and vertex count of the instance mesh, set by xdl_set_instance and read by both
// instanced paths.
unsigned int xdl_prim_type = 0;
int xdl_instance_mesh_count = 0;

// Texture-coordinate arrays exist for units 0 to 3 (attributes 8 to 11).
constexpr int k_texture_units = 4;
// Generic attributes that take the three 4-float rows of each instance record.
constexpr GLuint k_instance_rows[3] = {3, 4, 5};

void xdl_texmap(unsigned char map1, unsigned char map2, int use_colour)
{
    gTex_Map1 = map1;
    gTex_Map2 = map2;
    gTex_Color = use_colour;
}

void xdl_set_instance(unsigned int mode, int mesh_count)
{
    xdl_prim_type = mode;
    xdl_instance_mesh_count = mesh_count;
}

static int format_of(const xdl* list)
{
    // The low four bits give the vertex format, which indexes the size and offset tables; xdl_draw
    // also tests these same bits against XDL_NORMALS, XDL_COLOURS, XDL_SET0 and XDL_SET1.
    return list->flags & 15;
}

static bool has_indices(const xdl* list)
{
    return (list->flags & XDL_NO_INDICES) == 0;
}

// Where GL reads a buffer's bytes from: an offset into the bound GL buffer, or client memory.
static const void* gl_source(const OGL_chunkybuffer& buffer, unsigned int offset)
{
    return xdl_address(buffer.buffer != 0 ? nullptr : buffer.memory, offset);
}

// An address `bytes` past `base`, which may be a buffer offset counted from null.
static const void* past(const void* base, int bytes)
{
    // Integer arithmetic, so a null-based buffer offset can be advanced without pointer arithmetic
    // on a null pointer.
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(bytes));
}

static int scaled(int count, float fraction)
{
    // A fraction of 0 keeps the whole count; any other fraction truncates, e.g. 100 at 0.37 gives
    // 37 and 10 at 0.05 gives 0.
    return fraction != 0.0f ? static_cast<int>(static_cast<float>(count) * fraction) : count;
}

// A unit enabled in both masks reads set 1's coordinates, e.g. m1 0b0011 with m2 0b0010 gives set
// 0 on unit 0 and set 1 on unit 1.
static void point_texture_sets(const void* base, int format, int stride, uint8_t m1, uint8_t m2)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    for (int unit = 0; unit < k_texture_units; ++unit)
    {
        const bool set0 = (m1 >> unit) & 1, set1 = (m2 >> unit) & 1;
        if (!set0 && !set1)
            continue;
        gl->client_tex_unit = unit;
        const int offset = set1 ? vertex_st1_offset_table[format] : vertex_st0_offset_table[format];
        glExt.glVertexAttribPointer(8 + unit, 2, GL_FLOAT, GL_FALSE, stride, past(base, offset));
    }
    // Each pointer is set with client_tex_unit naming its unit, and 0 is restored afterwards for
    // the code that follows.
    gl->client_tex_unit = 0;
}

// The vertex count is index bytes / 4 (32-bit indices) or vertex bytes / vertex size and is not
// scaled, while the byte counters are; e.g. 1200 index bytes at fraction 0.5 adds 300 vertices and
// 600 index bytes.
static void count_draw(const xdl* list, float fraction)
{
    const float f = fraction != 0.0f ? fraction : 1.0f;
    const float vertex_bytes = float(list->vertex_part.range[1]) * f;
    const float index_bytes = float(list->index_part.range[1]) * f;
    UTL_stat* geometry[3] = {&num_sys_xdl_geo_bytes, &num_agp_xdl_geo_bytes, &num_vram_xdl_geo_bytes};
    UTL_stat* index[3] = {&num_sys_xdl_idx_bytes, &num_agp_xdl_idx_bytes, &num_vram_xdl_idx_bytes};
    const int storage = list->group->storage;
    const int size = vertex_size_table[format_of(list)];
    num_xdl_vert.value +=
        has_indices(list) ? float(list->index_part.range[1] / 4) : float(list->vertex_part.range[1] / size);
    num_xdl_draw.value += 1;
    geometry[storage]->value += vertex_bytes;
    if (has_indices(list))
        index[storage]->value += index_bytes;
}

void xdl_redraw(xdl* list, float fraction)
{
    // Bits 8 to 15 of the flags hold the GL primitive mode.
    const GLenum mode = GLenum((list->flags >> 8) & 255);
    if (has_indices(list))
    {
        // Indices are 32-bit, so the range's byte length / 4 gives the count; they are read from
        // the index buffer at the range's start offset.
        const int count = scaled(int(list->index_part.range[1] / 4), fraction);
        OGL_DrawElements(mode, count, GL_UNSIGNED_INT,
                         gl_source(list->group->indices, list->index_part.range[0]));
    }
    else
    {
        const int size = vertex_size_table[format_of(list)];
        // Starts at vertex 0 because the pointers xdl_draw set already begin at the list's vertex
        // range; e.g. 960 bytes of a 32-byte format gives 30 vertices.
        OGL_DrawArrays(mode, 0, scaled(int(list->vertex_part.range[1]) / size, fraction));
    }
    count_draw(list, fraction);
}

void xdl_draw(xdl* list, float fraction)
{
    xdl_group* group = list->group;
    OGL_bind_vbo(group->vertices.buffer);
    OGL_bind_vbo_ind(group->indices.buffer);
    const void* base = gl_source(group->vertices, list->vertex_part.range[0]);
    const int format = format_of(list);
    const uint8_t m1 = (format & XDL_SET0) ? gTex_Map1 : 0;
    const uint8_t m2 = (format & XDL_SET1) ? gTex_Map2 : 0;
    // Colours need both the global switch and the format's colour bit.
    const bool colours = gTex_Color != 0 && (format & XDL_COLOURS);
    OGL_setclientstate_BAD((format & XDL_NORMALS) ? ogl_nrm_on : ogl_nrm_off,
                           colours ? ogl_col_on : ogl_col_off, (m1 | m2) & 15);
    const int stride = vertex_size_table[format];
    // Position is three floats at the start of each vertex; the normal follows at byte 12 with
    // normalisation on.
    glExt.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base);
    if (format & XDL_NORMALS)
        glExt.glVertexAttribPointer(1, 3, GL_FLOAT, GL_TRUE, stride, past(base, 12));
    if (colours)
        glExt.glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                    past(base, vertex_col_offset_table[format]));
    point_texture_sets(base, format, stride, m1, m2);
    // Drawing goes through xdl_redraw so that both paths share one draw call and one count.
    xdl_redraw(list, fraction);
}

bool xdl_instancing_path(const OGL_extensions& caps, xdl_storage_option storage)
{
    // One instanced call needs the extension, both entry points and a group whose data lives in a
    // GL buffer rather than system memory.
    return caps.instance_avail != 0 && storage != xdl_storage_sys &&
           caps.glVertexAttribDivisorARB != nullptr && caps.glDrawArraysInstancedARB != nullptr;
}

// Each 48-byte record holds three 4-float rows at bytes 0, 16 and 32; divisor 1 advances them once
// per instance. Divisors and arrays are reset after the draw so that later non-instanced draws do
// not read them.
static void draw_instances_at_once(xdl* list, int instances)
{
    OGL_bind_vbo(list->group->vertices.buffer);
    const void* base = gl_source(list->group->vertices, list->vertex_part.range[0]);
    for (int row = 0; row < 3; ++row)
    {
        glExt.glVertexAttribPointer(k_instance_rows[row], 4, GL_FLOAT, GL_FALSE, 48, past(base, 16 * row));
        glExt.glVertexAttribDivisorARB(k_instance_rows[row], 1);
        glExt.glEnableVertexAttribArray(k_instance_rows[row]);
    }
    OGL_DrawArraysInstanced(xdl_prim_type, 0, xdl_instance_mesh_count, instances);
    for (GLuint row : k_instance_rows)
    {
        glExt.glVertexAttribDivisorARB(row, 0);
        glExt.glDisableVertexAttribArray(row);
    }
}

// Maps a GL-buffer group so that the CPU can read the records, then sets the rows as constant
// attributes, e.g. instance 2 row 1 starts at float 12*2+4 = 28.
static void draw_instances_one_by_one(xdl* list, int instances)
{
    OGL_chunkybuffer& vertices = list->group->vertices;
    const bool mapped = list->group->storage != xdl_storage_sys;
    if (mapped)
        vertices.map();
    const auto* records =
        reinterpret_cast<const float*>(xdl_address(vertices.memory, list->vertex_part.range[0]));
    for (int i = 0; i < instances; ++i)
    {
        for (int row = 0; row < 3; ++row)
            glExt.glVertexAttrib4fv(k_instance_rows[row], records + 12 * i + 4 * row);
        OGL_DrawArrays(xdl_prim_type, 0, xdl_instance_mesh_count);
    }
    // Attributes 3 to 5 are left at the identity rows for draws that read them without arrays.
    glExt.glVertexAttrib4f(3, 1, 0, 0, 0);
    glExt.glVertexAttrib4f(4, 0, 1, 0, 0);
    glExt.glVertexAttrib4f(5, 0, 0, 1, 0);
    if (mapped)
        vertices.unmap();
}

void xdl_draw_instanced(xdl* list, float fraction)
{
    // Records are 48 bytes, so 480 bytes gives 10 instances, and fraction 0.5 draws 5 of them.
    const int instances = scaled(int(list->vertex_part.range[1]) / 48, fraction);
    num_xdl_draw.value += 1;
    num_xdl_inst.value += float(instances);
    if (xdl_instancing_path(glExt, list->group->storage))
        draw_instances_at_once(list, instances);
    else
        draw_instances_one_by_one(list, instances);
}
