/*
 * Keeps a family of program variants keyed by packed flag values. The constructor copies the
 * shared inputs; bind looks a key up in the variant map and builds an OGL_shader on a miss; the
 * per-key accessors go through built, which needs an existing variant. id_from_flags and
 * flags_from_id convert keys to and from one value per flag, and variant_prefix turns a key into
 * #define lines.
 */
#include "core/OGL/OGL_shader_conditional.h"

#include <cassert>

// Copies a null-terminated name array; a null array gives an empty list, and copying stops at the
// first null entry.
static std::vector<std::string> string_list(const char* const* names)
{
    std::vector<std::string> list;
    for (int i = 0; names != nullptr && names[i] != nullptr; ++i)
        list.emplace_back(names[i]);
    return list;
}

OGL_shader_conditional::OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
                                               const char* const* uniforms, const OGL_buniform_t* blocks,
                                               const char* const* attributes, const OGL_conditional_t* flags,
                                               const char* prefix)
    : m_prefix(prefix ? prefix : ""), m_vertex(vertex ? vertex : ""), m_geometry(geometry ? geometry : ""),
      m_fragment(fragment ? fragment : ""), m_uniform_names(string_list(uniforms)),
      m_attribute_names(string_list(attributes))
{
    for (int i = 0; blocks != nullptr && blocks[i].name != nullptr; ++i)
        m_blocks.push_back(blocks[i]);
    // Flag names and radices sit in parallel vectors at the same index, and flag order sets digit
    // order in the key.
    for (int i = 0; flags != nullptr && flags[i].name != nullptr; ++i)
    {
        m_flag_names.emplace_back(flags[i].name);
        m_flag_radices.push_back(flags[i].radix);
    }
}

OGL_shader_conditional::~OGL_shader_conditional() = default;

// A shift-and-multiply integer mix, so that keys that differ in high digits still spread over the buckets.
size_t OGL_shader_conditional::key_hash::operator()(uint64_t k) const
{
    k = (k << 18) - k - 1;
    k = k ^ (k >> 31);
    k = k * 21;
    k = k ^ (k >> 11);
    k = k * 65;
    k = k ^ (k >> 22);
    return static_cast<size_t>(k);
}

uint64_t OGL_shader_conditional::id_from_flags(const int* values) const
{
    // Mixed-radix packing: radices {2, 3} and values {1, 2} give 1 * 1 + 2 * 2 = 5; the last radix
    // goes into scale but is never used.
    uint64_t key = 0, scale = 1;
    for (size_t i = 0; i < m_flag_radices.size(); ++i)
    {
        key += static_cast<uint64_t>(values[i]) * scale;
        scale *= static_cast<uint64_t>(m_flag_radices[i]);
    }
    return key;
}

void OGL_shader_conditional::flags_from_id(uint64_t key, int* values) const
{
    uint64_t scale = 1;
    for (size_t i = 0; i < m_flag_radices.size(); ++i)
    {
        const uint64_t radix = static_cast<uint64_t>(m_flag_radices[i]);
        // Unpacks the same digits: key 5 with radices {2, 3} gives 5 / 1 % 2 = 1 and 5 / 2 % 3 =
        // 2.
        values[i] = static_cast<int>(key / scale % radix);
        scale *= radix;
    }
}

std::string OGL_shader_conditional::variant_prefix(uint64_t key) const
{
    std::vector<int> values(m_flag_names.size());
    flags_from_id(key, values.data());
    std::string prefix = m_prefix;
    for (size_t i = 0; i < m_flag_names.size(); ++i)
        prefix += "#define " + m_flag_names[i] + " " + std::to_string(values[i]) + "\n";
    return prefix;
}

OGL_shader* OGL_shader_conditional::build(uint64_t key)
{
    // The temporary prefix string lives until the end of this full expression, so its c_str stays
    // valid for the whole constructor call.
    auto variant = std::make_unique<OGL_shader>(m_vertex, m_geometry, m_fragment, variant_prefix(key).c_str(),
                                                m_uniform_names, m_blocks, m_attribute_names);
    OGL_shader* shader = variant.get();
    // Storing under a key that already has a variant destroys the one held there; bind calls build
    // only after a miss.
    m_variants[key] = std::move(variant);
    return shader;
}

OGL_shader* OGL_shader_conditional::bind(uint64_t key)
{
    OGL_shader* shader = cache_from_id(key);
    if (shader == nullptr)
        shader = build(key);
    shader->bind();
    return shader;
}

OGL_shader* OGL_shader_conditional::cache_from_id(uint64_t key) const
{
    const auto found = m_variants.find(key);
    return found == m_variants.end() ? nullptr : found->second.get();
}

OGL_shader& OGL_shader_conditional::built(uint64_t key) const
{
    OGL_shader* shader = cache_from_id(key);
    assert(shader != nullptr && "the key's variant has not been built");
    return *shader;
}

unsigned OGL_shader_conditional::get_gl_id(uint64_t key) const
{
    return built(key).get_gl_id();
}

int OGL_shader_conditional::get_uniform_loc(uint64_t key, int index) const
{
    return built(key).get_uniform_loc(index);
}

void OGL_shader_conditional::apply_ubo(uint64_t key, int block, OGL_ubo* ubo)
{
    built(key).apply_ubo(block, ubo);
}

void OGL_shader_conditional::dump(uint64_t key)
{
    built(key).dump();
}

void OGL_set_shader_transforms(OGL_shader_conditional* family, uint64_t key, int combined, int modelview,
                               int projection, int inverse_modelview)
{
    OGL_set_shader_transforms(family->cache_from_id(key), combined, modelview, projection, inverse_modelview);
}
