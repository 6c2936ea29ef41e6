#pragma once

// Leaves and helpers for the layout tests: a leaf with a fixed minimum width whose minimum height is
// either fixed or an area spread over the width it is measured at, counting its measures and repacks.
#include "core/GUI/GUI_widget.h"

#include <array>

using box_t = std::array<int, 4>;

inline box_t box_of(const gui_widget* w)
{
    box_t out;
    w->get_bounds(out.data());
    return out;
}

class sized_leaf : public gui_widget
{
public:
    // With `area` > 0 the minimum height at width w is ceil(area / w) (area itself below width 1).
    sized_leaf(gui_widget* owner, int min_w, int min_h, int area = 0)
        : gui_widget(owner, gui_flag_none), m_min_w(min_w), m_min_h(min_h), m_area(area)
    {
    }
    void minimum_width(int& out) override
    {
        ++width_measures;
        out = m_min_w;
    }
    void minimum_height(int width, int& out) override
    {
        ++height_measures;
        last_height_width = width;
        out = m_area > 0 ? (width < 1 ? m_area : (m_area + width - 1) / width) : m_min_h;
    }
    void repack() override { ++repacks; }

    // A new minimum size, announced the way a widget whose content changed announces it.
    void resize(int min_w, int min_h)
    {
        m_min_w = min_w;
        m_min_h = min_h;
        inval_repack(gui_repack_min_w | gui_repack_min_h);
    }

    int width_measures = 0;
    int height_measures = 0;
    int last_height_width = -1;
    int repacks = 0;

private:
    int m_min_w;
    int m_min_h;
    int m_area;
};

// Runs the layout pass on a root given `box`.
inline void lay_out(gui_widget* root, const box_t& box)
{
    gui_repack_recursive(root, box.data(), box.data());
}
