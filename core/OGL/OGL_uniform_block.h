#pragma once

#include <cstdint>

// Uniform blocks: a group of shader values laid out once in memory and handed to any number of programs.
// With uniform buffer objects (`ubo_avail` of `glExt`) the values live in a GL buffer bound to a binding
// point; without them each program receives them as plain uniforms named "<block>.<member>", uploaded only
// when the block changed since that program last received it. The layout follows std140: a float or int
// aligns to 4 bytes, a vec2 to 8, a vec3, vec4 or mat4 to 16; a member of any other kind occupies nothing
// but moves the next member to a multiple of 16. A block's size is the end of its last member.
//
// Main thread only, like all GL work; the generation counter and the binding table are not locked.

enum uni_desc_kind
{
    uni_desc_none = 0,
    uni_desc_float = 1,
    uni_desc_vec2 = 2,
    uni_desc_vec3 = 3,
    uni_desc_vec4 = 4,
    uni_desc_int = 5,
    uni_desc_mat4 = 6
};

// One member of a block's layout descriptor; a descriptor ends with an entry whose name is null.
struct uni_desc_entry_t
{
    int32_t kind;
    const char* name;
};

// One block of a program: a list of them ends with an entry whose name is null.
struct OGL_buniform_t
{
    const char* name;
    int32_t binding_point; // 0 to OGL_UBO_BINDING_POINTS - 1
    const uni_desc_entry_t* desc;
};

constexpr int OGL_UBO_BINDING_POINTS = 24;

// One block instance, one allocation: the header, then `size` bytes of values (not cleared at creation).
struct OGL_ubo
{
    uint64_t generation; // 0 until the first unmap
    uint32_t buffer;     // the GL uniform buffer, 0 without uniform buffer objects
    int32_t size;
};

// One member as one program has it.
struct uni_desc_entry_for_shader_t
{
    int32_t kind;
    int32_t offset;
    int32_t location;
};

// The emulated descriptor of one block for one program: only the members the program has. One
// allocation, released with free() by the program that holds it.
struct uni_desc_for_shader_t
{
    uint32_t program;
    int32_t count;
    uni_desc_entry_for_shader_t entries[1]; // `count` entries follow in the same allocation
};

// The byte offset of member `index` by the layout rule.
int OGL_offset_for_desc(const uni_desc_entry_t* desc, int index);

// The block size in bytes by the layout rule; 0 for an empty descriptor.
int OGL_size_for_desc(const uni_desc_entry_t* desc);

// A new block for the descriptor, with its GL buffer when uniform buffer objects are available. The
// caller owns it and releases it with OGL_ubo_destroy. Out of memory is the fatal out-of-memory alert.
OGL_ubo* OGL_ubo_create(const uni_desc_entry_t* desc);

// The value area, to write the members at their offsets; no GL call.
void* OGL_ubo_map(OGL_ubo* ubo);

// Ends a series of writes: the block takes the next generation of the process-wide counter (so every unmap
// gives a number higher than all earlier ones) and, with a buffer, the whole value area is uploaded.
void OGL_ubo_unmap(OGL_ubo* ubo);

// Binds the block's buffer to `binding_point`, unless the table of bound buffers shows it there already.
void OGL_bind_ubo(int binding_point, OGL_ubo* ubo);

// Deletes the block's buffer and frees the block. A binding point that held the buffer is forgotten, so a
// later buffer that GL gives the same name is bound again.
void OGL_ubo_destroy(OGL_ubo* ubo);

// The emulated descriptor of the block `block_name` for the linked `program`: every member with a
// location, with its kind, offset and location in member order. The caller owns it (free()).
uni_desc_for_shader_t* OGL_apply_desc_to_shader(unsigned program, const char* block_name,
                                                const uni_desc_entry_t* desc);

// Uploads the block's values to the current program when the block's generation differs from
// `*last_generation`, which then takes it. Does nothing for a null descriptor.
void OGL_legacy_apply(const uni_desc_for_shader_t* desc, OGL_ubo* ubo, uint64_t* last_generation);
