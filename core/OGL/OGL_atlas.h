#pragma once

#include <unordered_map>
#include <vector>

// The longest slot side an atlas plans: the texture side that every GL 4 implementation offers.
constexpr int OGL_ATLAS_MAX_SIDE = 16384;

// Plans how many small images ("slots") share a few atlas textures. The caller reserves each slot by an
// integer id with its pixel size, may declare aliases (ids that stand for another slot, one level deep),
// and then calculates the locations: slots are packed tallest first into shelves of textures 1024 pixels
// wide and tall, each slot narrower than 1024 with a one-pixel gutter to its right and each shelf lower
// than 1024 with one above it; every texture gets power-of-two sides. The atlas only plans: it makes no GL
// texture and copies no pixels.
//
// A slot side may be 0 to OGL_ATLAS_MAX_SIDE; with that, no texture of a plan is larger either. A
// reservation outside it is refused with a developer message on standard output and not planned (its
// queries answer as for an unknown slot).
//
// A calculation replaces the plan of the one before it (textures and placements); aliases stay until
// clear(). One thread at a time; debug_draw_tex draws through the GL layer on the GL thread.
class OGL_texture_atlas
{
public:
    struct reservation_t
    {
        int width, height, slot_id, order_key;
    };
    struct tex_info_t
    {
        int width, height;
    };
    // Pixels; right and top exclusive.
    struct tex_placement_t
    {
        int left, bottom, right, top, texture;
    };

    OGL_texture_atlas() = default;

    // Refused, as above, for a side below 0 or above OGL_ATLAS_MAX_SIDE.
    void reserve_slot(int width, int height, int slot_id, int order_key);
    // `alias_id` stands for `slot_id` from now on (replacing an earlier alias of that id).
    void make_alias(int alias_id, int slot_id);
    // Packs every reservation made since the last calculation; the reservation list is empty afterwards.
    void calculate_locations();
    // Forgets reservations, placements, textures and aliases.
    void clear();

    // The slot id that `id` stands for, or `id` itself.
    int real_ref(int id) const;

    int get_texture_count() const;
    // Throw std::out_of_range for an index outside the textures.
    int get_nth_texture_width(int index) const;
    int get_nth_texture_height(int index) const;

    // Slot queries, each resolving `id` through the aliases first; -1 (false) for an unknown slot.
    bool get_nth_slot_exists(int id) const;
    int get_nth_slot_texture(int id) const;
    int get_nth_slot_x_offset(int id) const;
    int get_nth_slot_y_offset(int id) const;
    int get_nth_slot_width(int id) const;
    int get_nth_slot_height(int id) const;

    // A coordinate from 0 to 1 across the slot as a texture coordinate of its atlas texture (held inside
    // the slot); -1 for an unknown slot.
    float rescale_s(int id, float s) const;
    float rescale_t(int id, float t) const;

    // Slot area over texture area, and slot area over the area of the slots rounded up to power-of-two
    // sides; both 0 / 0 (not a number) when nothing was placed.
    float get_packing_efficiency() const;
    float get_trivial_efficiency() const;

    // Draws the layout of one texture in the current 2-D frame, one unit a pixel: the 1024 x 1024 area in
    // black, the texture in blue, each slot's inside (one pixel in from its edges) in black. Throws
    // std::out_of_range, drawing nothing, for an index outside the textures.
    void debug_draw_tex(int index) const;

    // Sorts greater height first, then greater width, then greater ordering key.
    static bool sort_by_height(const reservation_t& a, const reservation_t& b);

private:
    const tex_placement_t* find(int id) const;

    std::vector<reservation_t> m_reservations;
    std::vector<tex_info_t> m_textures;
    std::unordered_map<int, tex_placement_t> m_placements;
    std::unordered_map<int, int> m_aliases;
    float m_packing_efficiency = 0.0f;
    float m_trivial_efficiency = 0.0f;
};

// The smallest power of two not below v (1 for v <= 1); 0 for v above 2^30, which no int power of two
// reaches.
int OGL_atlas_pow2(int v);
