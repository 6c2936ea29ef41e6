/*
 * Plans a shelf packing of reserved image slots into one or more atlas textures.
 * calculate_locations sorts the reservations tallest first, then tries each texture in order for a
 * shelf with room in width. When none has room it opens a new shelf above the used height, or a
 * new texture when no texture has height left. Placements go into a map keyed by slot id, which
 * find, the getters and rescale_s/t read through real_ref. Textures get power-of-two sides from
 * the furthest shelf end and the height used.
 */
#include "core/OGL/OGL_atlas.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_immediate.h"

#include <algorithm>
#include <cstdio>
#include <list>

namespace
{
constexpr int k_atlas_side = 1024;

// A shelf: slots side by side from x 0, the first (tallest) one giving its height.
struct bin_info
{
    int y, height, x;
};

struct tex_info
{
    int index;
    std::list<bin_info> bins;
    int used_height;
};

// The first shelf of `tex` with room for a slot of width `w` (gutter `gw`), opening a new one when the
// texture has height left; null when neither.
bin_info* find_shelf(tex_info& tex, int w, int h, int gw, int gh)
{
    // A shelf is chosen by width only: slots come tallest first, so each later slot is no taller
    // than the one that opened the shelf.
    for (bin_info& bin : tex.bins)
        if (bin.x + w + gw <= k_atlas_side)
            return &bin;
    // A new shelf starts at used_height and takes its slot's height plus the gutter row.
    if (tex.used_height + h + gh > k_atlas_side)
        return nullptr;
    tex.bins.push_back({tex.used_height, h, 0});
    tex.used_height += h + gh;
    return &tex.bins.back();
}

void quad(int x1, int y1, int x2, int y2)
{
    OGL_Vertex2i(x1, y1);
    OGL_Vertex2i(x1, y2);
    OGL_Vertex2i(x2, y2);
    OGL_Vertex2i(x2, y1);
}
} // namespace

int OGL_atlas_pow2(int v)
{
    // Above 2^30 doubling p would overflow int. Examples: 100 gives 128; 0 or a negative value
    // gives 1.
    if (v > (1 << 30))
        return 0;
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

bool OGL_texture_atlas::sort_by_height(const reservation_t& a, const reservation_t& b)
{
    if (a.height != b.height)
        return a.height > b.height;
    if (a.width != b.width)
        return a.width > b.width;
    // Equal heights and widths fall to the ordering key; full ties keep reservation order because
    // the sort is stable.
    return a.order_key > b.order_key;
}

void OGL_texture_atlas::reserve_slot(int width, int height, int slot_id, int order_key)
{
    if (width < 0 || height < 0 || width > OGL_ATLAS_MAX_SIDE || height > OGL_ATLAS_MAX_SIDE)
    {
        printf("OGL_texture_atlas: refused slot %d of %d x %d pixels: sides run from 0 to %d\n", slot_id,
               width, height, OGL_ATLAS_MAX_SIDE);
        return;
    }
    m_reservations.push_back({width, height, slot_id, order_key});
}

void OGL_texture_atlas::make_alias(int alias_id, int slot_id)
{
    m_aliases[alias_id] = slot_id;
}

void OGL_texture_atlas::calculate_locations()
{
    // A plan stands alone: texture indices of an earlier calculation would clash with the new ones.
    m_textures.clear();
    m_placements.clear();
    std::stable_sort(m_reservations.begin(), m_reservations.end(), sort_by_height);
    std::list<tex_info> work;
    double slot_area = 0, trivial_area = 0;
    for (const reservation_t& r : m_reservations)
    {
        // A side of 1024 or more gets no gutter, so such a slot can fill a texture edge to edge.
        const int gw = r.width < k_atlas_side ? 1 : 0;
        const int gh = r.height < k_atlas_side ? 1 : 0;
        bin_info* shelf = nullptr;
        int texture = 0;
        for (tex_info& tex : work)
            if ((shelf = find_shelf(tex, r.width, r.height, gw, gh)) != nullptr)
            {
                texture = tex.index;
                break;
            }
        if (shelf == nullptr)
        {
            texture = static_cast<int>(work.size());
            // Example: a first slot of 64 x 32 makes texture 0 with a shelf at y 0, height 32, and
            // used_height 33. It is placed at (0, 0)-(64, 32), and the shelf's x moves to 65.
            work.push_back({texture, {{0, r.height, 0}}, r.height + gh});
            shelf = &work.back().bins.back();
        }
        // A slot id reserved twice keeps the placement packed last, while the earlier one still
        // takes up its space.
        m_placements[r.slot_id] = {shelf->x, shelf->y, shelf->x + r.width, shelf->y + r.height, texture};
        shelf->x += r.width + gw;
        slot_area += double(r.width) * r.height;
        // trivial_area is the area the slots would take, each on its own power-of-two texture.
        trivial_area += double(OGL_atlas_pow2(r.width)) * OGL_atlas_pow2(r.height);
    }
    double texture_area = 0;
    for (const tex_info& tex : work)
    {
        int width = 1;
        for (const bin_info& bin : tex.bins)
            width = std::max(width, OGL_atlas_pow2(bin.x));
        m_textures.push_back({width, OGL_atlas_pow2(tex.used_height)});
        texture_area += double(width) * m_textures.back().height;
    }
    m_packing_efficiency = static_cast<float>(slot_area) / static_cast<float>(texture_area);
    m_trivial_efficiency = static_cast<float>(slot_area) / static_cast<float>(trivial_area);
    m_reservations.clear();
}

void OGL_texture_atlas::clear()
{
    m_reservations.clear();
    m_placements.clear();
    m_textures.clear();
    m_aliases.clear();
}

int OGL_texture_atlas::real_ref(int id) const
{
    const auto found = m_aliases.find(id);
    // One level only: an alias that names another alias resolves to that alias id and stops there.
    return found == m_aliases.end() ? id : found->second;
}

const OGL_texture_atlas::tex_placement_t* OGL_texture_atlas::find(int id) const
{
    const auto found = m_placements.find(real_ref(id));
    return found == m_placements.end() ? nullptr : &found->second;
}

int OGL_texture_atlas::get_texture_count() const
{
    return static_cast<int>(m_textures.size());
}

int OGL_texture_atlas::get_nth_texture_width(int index) const
{
    return m_textures.at(static_cast<size_t>(index)).width;
}

int OGL_texture_atlas::get_nth_texture_height(int index) const
{
    return m_textures.at(static_cast<size_t>(index)).height;
}

bool OGL_texture_atlas::get_nth_slot_exists(int id) const
{
    return find(id) != nullptr;
}

int OGL_texture_atlas::get_nth_slot_texture(int id) const
{
    const tex_placement_t* p = find(id);
    return p == nullptr ? -1 : p->texture;
}

int OGL_texture_atlas::get_nth_slot_x_offset(int id) const
{
    const tex_placement_t* p = find(id);
    return p == nullptr ? -1 : p->left;
}

int OGL_texture_atlas::get_nth_slot_y_offset(int id) const
{
    const tex_placement_t* p = find(id);
    return p == nullptr ? -1 : p->bottom;
}

int OGL_texture_atlas::get_nth_slot_width(int id) const
{
    const tex_placement_t* p = find(id);
    return p == nullptr ? -1 : p->right - p->left;
}

int OGL_texture_atlas::get_nth_slot_height(int id) const
{
    const tex_placement_t* p = find(id);
    return p == nullptr ? -1 : p->top - p->bottom;
}

float OGL_texture_atlas::rescale_s(int id, float s) const
{
    const tex_placement_t* p = find(id);
    if (p == nullptr)
        return -1.0f;
    const float left = static_cast<float>(p->left), right = static_cast<float>(p->right);
    // Example: a slot from 10 to 74 on a 128-wide texture maps s 0.5 to 42 / 128, about 0.33; an s
    // outside 0 to 1 is held at the slot's edges.
    const float v = std::clamp(left + (right - left) * s, left, right);
    return v / static_cast<float>(get_nth_texture_width(p->texture));
}

float OGL_texture_atlas::rescale_t(int id, float t) const
{
    const tex_placement_t* p = find(id);
    if (p == nullptr)
        return -1.0f;
    const float bottom = static_cast<float>(p->bottom), top = static_cast<float>(p->top);
    const float v = std::clamp(bottom + (top - bottom) * t, bottom, top);
    return v / static_cast<float>(get_nth_texture_height(p->texture));
}

float OGL_texture_atlas::get_packing_efficiency() const
{
    return m_packing_efficiency;
}

float OGL_texture_atlas::get_trivial_efficiency() const
{
    return m_trivial_efficiency;
}

void OGL_texture_atlas::debug_draw_tex(int index) const
{
    // Looked up first: an index outside the textures throws before a run of quads is opened.
    const int width = get_nth_texture_width(index), height = get_nth_texture_height(index);
    OGL_glBegin(GL_QUADS);
    OGL_Color4f(0, 0, 0, 1);
    quad(0, 0, k_atlas_side, k_atlas_side);
    OGL_Color4f(0, 0, 1, 1);
    quad(0, 0, width, height);
    OGL_Color4f(0, 0, 0, 1);
    for (const auto& entry : m_placements)
    {
        const tex_placement_t& p = entry.second;
        // Each slot on this texture is drawn one pixel in on every side, so the blue shows between
        // slots.
        if (p.texture == index)
            quad(p.left + 1, p.bottom + 1, p.right - 1, p.top - 1);
    }
    OGL_glEnd();
}
