/*
 * Lays out uniform blocks from null-terminated member descriptions and keeps a CPU copy of each
 * block's values directly after its header. Callers write through OGL_ubo_map, then call
 * OGL_ubo_unmap, which stamps a new generation and uploads to the GL buffer when one exists. For
 * shaders without uniform buffers, OGL_apply_desc_to_shader resolves member locations once, and
 * OGL_legacy_apply sends a changed block member by member as plain uniforms. Binding goes through
 * a per-binding-point cache of buffer names.
 */
#include "core/OGL/OGL_uniform_block.h"

#include "core/OGL/OGL_context.h"
#include "core/memory/UTL_memory.h"

#include <cstdlib>
#include <string>

// Starts at 1, so unmap never hands out 0. A block not yet unmapped keeps generation 0 and looks
// unchanged to a tracker that starts at 0.
static uint64_t g_generation = 1;
// Buffer name last bound at each binding point, used to skip repeated binds.
static uint32_t last_ubos[OGL_UBO_BINDING_POINTS] = {};

struct kind_layout
{
    int alignment;
    int size;
};

static kind_layout layout_of(int32_t kind)
{
    switch (kind)
    {
    case uni_desc_float:
    case uni_desc_int:
        return {4, 4};
    case uni_desc_vec2:
        return {8, 8};
    case uni_desc_vec3:
        // vec3 aligns to 16 but takes 12 bytes, so a following float packs into its last 4.
        // Example: float, vec3, float lie at 0, 16 and 28, and the block is 32 bytes.
        return {16, 12};
    case uni_desc_vec4:
        return {16, 16};
    case uni_desc_mat4:
        return {16, 64};
    default:
        // Unknown kinds take no room but still align themselves to 16.
        return {16, 0};
    }
}

// Walks the layout up to member `stop` (or the end); returns the end of the last member walked and the
// offset of member `stop` in `offset`.
static int walk_layout(const uni_desc_entry_t* desc, int stop, int* offset)
{
    int end = 0;
    for (int i = 0; desc[i].name != nullptr; ++i)
    {
        const kind_layout layout = layout_of(desc[i].kind);
        const int start = (end + layout.alignment - 1) / layout.alignment * layout.alignment;
        // stop = -1 never matches, so the walk returns the whole size; a stop past the last member
        // leaves *offset as it was.
        if (i == stop)
        {
            *offset = start;
            return end;
        }
        end = start + layout.size;
    }
    return end;
}

int OGL_offset_for_desc(const uni_desc_entry_t* desc, int index)
{
    int offset = 0;
    walk_layout(desc, index, &offset);
    return offset;
}

int OGL_size_for_desc(const uni_desc_entry_t* desc)
{
    int unused = 0;
    return walk_layout(desc, -1, &unused);
}

OGL_ubo* OGL_ubo_create(const uni_desc_entry_t* desc)
{
    const int size = OGL_size_for_desc(desc);
    // One allocation holds the header followed by `size` bytes of values, which OGL_ubo_map
    // returns.
    auto* ubo = static_cast<OGL_ubo*>(malloc_retry(sizeof(OGL_ubo) + static_cast<size_t>(size)));
    ubo->generation = 0;
    ubo->buffer = 0;
    ubo->size = size;
    if (glExt.ubo_avail)
    {
        glExt.glGenBuffers(1, &ubo->buffer);
        glExt.glBindBuffer(GL_UNIFORM_BUFFER, ubo->buffer);
        // The GL storage starts undefined; data reaches it only at unmap.
        glExt.glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_STATIC_DRAW);
        glExt.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    return ubo;
}

void* OGL_ubo_map(OGL_ubo* ubo)
{
    // Involves no GL work: it returns the CPU copy, whose values persist between maps.
    return ubo + 1;
}

void OGL_ubo_unmap(OGL_ubo* ubo)
{
    // The stamp changes even for a block without a GL buffer, since OGL_legacy_apply compares
    // generations.
    ubo->generation = g_generation++;
    if (ubo->buffer == 0)
        return;
    glExt.glBindBuffer(GL_UNIFORM_BUFFER, ubo->buffer);
    glExt.glBufferSubData(GL_UNIFORM_BUFFER, 0, ubo->size, OGL_ubo_map(ubo));
    glExt.glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void OGL_bind_ubo(int binding_point, OGL_ubo* ubo)
{
    // binding_point must be below OGL_UBO_BINDING_POINTS. A cached 0 also skips binding a block
    // that has no GL buffer.
    if (last_ubos[binding_point] == ubo->buffer)
        return;
    last_ubos[binding_point] = ubo->buffer;
    glExt.glBindBufferBase(GL_UNIFORM_BUFFER, binding_point, ubo->buffer);
}

void OGL_ubo_destroy(OGL_ubo* ubo)
{
    if (ubo->buffer != 0)
    {
        glExt.glDeleteBuffers(1, &ubo->buffer);
        // Clearing cached entries for this name makes a later buffer that receives the same name
        // bind again.
        for (uint32_t& bound : last_ubos)
            if (bound == ubo->buffer)
                bound = 0;
    }
    std::free(ubo);
}

uni_desc_for_shader_t* OGL_apply_desc_to_shader(unsigned program, const char* block_name,
                                                const uni_desc_entry_t* desc)
{
    int members = 0;
    while (desc[members].name != nullptr)
        ++members;
    // Room is sized for every member, but count covers only those found in the program.
    const size_t bytes = sizeof(uni_desc_for_shader_t) + sizeof(uni_desc_entry_for_shader_t) * members;
    auto* result = static_cast<uni_desc_for_shader_t*>(malloc_retry(bytes));
    result->program = program;
    result->count = 0;
    const std::string prefix = std::string(block_name) + ".";
    for (int i = 0; i < members; ++i)
    {
        // Members are looked up as block.member; ones the program lacks (location -1) are left
        // out.
        const int location = glExt.glGetUniformLocation(program, (prefix + desc[i].name).c_str());
        if (location == -1)
            continue;
        result->entries[result->count++] = {desc[i].kind, OGL_offset_for_desc(desc, i), location};
    }
    return result;
}

static void upload_member(const uni_desc_entry_for_shader_t& entry, const unsigned char* values)
{
    const auto* floats = reinterpret_cast<const GLfloat*>(values + entry.offset);
    switch (entry.kind)
    {
    case uni_desc_float:
        glExt.glUniform1fv(entry.location, 1, floats);
        break;
    case uni_desc_vec2:
        glExt.glUniform2fv(entry.location, 1, floats);
        break;
    case uni_desc_vec3:
        glExt.glUniform3fv(entry.location, 1, floats);
        break;
    case uni_desc_vec4:
        glExt.glUniform4fv(entry.location, 1, floats);
        break;
    case uni_desc_int:
        glExt.glUniform1iv(entry.location, 1, reinterpret_cast<const GLint*>(values + entry.offset));
        break;
    case uni_desc_mat4:
        glExt.glUniformMatrix4fv(entry.location, 1, GL_FALSE, floats);
        break;
    default:
        break;
    }
}

void OGL_legacy_apply(const uni_desc_for_shader_t* desc, OGL_ubo* ubo, uint64_t* last_generation)
{
    // A block with no shader description, or unchanged since it was last applied, is skipped; the
    // generation is recorded before the upload.
    if (desc == nullptr || ubo->generation == *last_generation)
        return;
    *last_generation = ubo->generation;
    const auto* values = static_cast<const unsigned char*>(OGL_ubo_map(ubo));
    for (int i = 0; i < desc->count; ++i)
        if (desc->entries[i].location != -1)
            upload_member(desc->entries[i], values);
}
