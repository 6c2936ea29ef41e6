#pragma once

#include "core/OGL/OGL_shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One compile-time flag of a conditional shader: its name and radix (it takes the values 0 to radix - 1).
// A list ends with an entry whose name is null.
struct OGL_conditional_t
{
    const char* name;
    int32_t radix;
};

// A family of programs that share their files, uniform names, blocks and attribute names and differ only in
// the values of compile-time flags. One set of values is packed into a 64-bit key, the first flag the least
// significant digit (key = v0 + v1 * r0 + v2 * r0 * r1 + ...); a family without flags has the single key 0.
// The program for a key, a variant, is an OGL_shader whose prefix is the family's base prefix followed by
// one line "#define NAME value\n" per flag; it is built the first time its key is bound and kept until the
// family is destroyed. Values are not checked: an out-of-range value gives a key that decodes to others.
// Main thread only.
class OGL_shader_conditional
{
public:
    // Copies every name and list; builds nothing. Null names are empty (a null or empty geometry name
    // means no geometry stage); every array may be null.
    OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
                           const char* const* uniforms, const OGL_buniform_t* blocks,
                           const char* const* attributes, const OGL_conditional_t* flags, const char* prefix);
    // Destroys every variant.
    ~OGL_shader_conditional();
    OGL_shader_conditional(const OGL_shader_conditional&) = delete;
    OGL_shader_conditional& operator=(const OGL_shader_conditional&) = delete;

    // The key for one value per flag, in flag order.
    uint64_t id_from_flags(const int* values) const;
    // Writes one value per flag for `key`.
    void flags_from_id(uint64_t key, int* values) const;

    // Builds the key's variant when it has none (a variant that does not build ends the process through
    // the fatal alert), then makes it current as OGL_shader::bind does. Returns the variant.
    OGL_shader* bind(uint64_t key);
    // Builds the key's variant and stores it under the key.
    OGL_shader* build(uint64_t key);
    // The key's variant, or null when it has not been built.
    OGL_shader* cache_from_id(uint64_t key) const;

    // The OGL_shader operations on the key's variant, which must have been built.
    unsigned get_gl_id(uint64_t key) const;
    int get_uniform_loc(uint64_t key, int index) const;
    void apply_ubo(uint64_t key, int block, OGL_ubo* ubo);
    void dump(uint64_t key);

    // The prefix the key's variant is built with.
    std::string variant_prefix(uint64_t key) const;

    int flag_count() const { return static_cast<int>(m_flag_names.size()); }

private:
    struct key_hash
    {
        size_t operator()(uint64_t key) const;
    };
    OGL_shader& built(uint64_t key) const;

    std::string m_prefix;
    std::string m_vertex, m_geometry, m_fragment;
    std::vector<std::string> m_uniform_names;
    std::vector<OGL_buniform_t> m_blocks;
    std::vector<std::string> m_attribute_names;
    std::vector<std::string> m_flag_names;
    std::vector<int32_t> m_flag_radices;
    std::unordered_map<uint64_t, std::unique_ptr<OGL_shader>, key_hash> m_variants;
};

// The standard transform upload (OGL_set_shader_transforms) for the key's variant, which must have been
// built.
void OGL_set_shader_transforms(OGL_shader_conditional* family, uint64_t key, int combined, int modelview,
                               int projection, int inverse_modelview);
