/*
 * A side-packing layout in which each child, in list order, takes a strip from one edge of the
 * remaining cavity, is centred in it, or takes all of it. h_pad and v_pad are left both around the
 * cavity and between strips. Sides sit in a list parallel to the children, kept in step by
 * child_added and child_removed through the private list of sided children. The minimum-size
 * methods walk from the last child to the first, building outward from the innermost, and then let
 * a background image raise the result.
 */
#include "core/GUI/GUI_packer.h"

#include "core/GUI/GUI_container.h"

#include <algorithm>
#include <cmath>

static bool is_horizontal_edge(gui_packer::side_t side)
{
    return side == gui_packer::pack_top || side == gui_packer::pack_bottom;
}

gui_packer::gui_packer(const std::string& background_name, bkgnd_mode_t mode, gui_widget* owner,
                       const std::string& packer_name)
    : gui_widget(owner, gui_flag_none), background(background_name), background_mode(mode), name(packer_name)
{
}

gui_packer::~gui_packer() = default;

std::string gui_packer::debug_name()
{
    return "packer " + name;
}

void gui_packer::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    if (!background.empty())
        gui_plot_bkgnd(ctx, background, background_mode, box[0], box[1], box[2], box[3], get_opacity());
}

void gui_packer::lose_popup_focus() {}

void gui_packer::set_cur_pack_position(side_t side)
{
    current_side = side;
}

// A child attached at the front (or anywhere but the back) gets its side at its own index.
void gui_packer::child_added(gui_widget* child)
{
    const auto at = std::find(children.begin(), children.end(), child);
    // A child missing from the list gives the end index, clamped to sides.size(), so its side is
    // appended.
    const size_t index = std::min(size_t(at - children.begin()), sides.size());
    sides.insert(sides.begin() + long(index), current_side);
    m_sided.insert(m_sided.begin() + long(index), child);
}

void gui_packer::child_removed(gui_widget* child)
{
    const auto at = std::find(m_sided.begin(), m_sided.end(), child);
    if (at == m_sided.end())
        return;
    sides.erase(sides.begin() + (at - m_sided.begin()));
    m_sided.erase(at);
}

void gui_packer::repack()
{
    int cavity[4] = {bounds[0] + h_pad, bounds[1] + v_pad, bounds[2] - h_pad, bounds[3] - v_pad};
    for (size_t i = 0; i < children.size() && i < sides.size(); ++i)
        place_child(children[i], sides[i], cavity);
}

void gui_packer::place_child(gui_widget* child, side_t side, int* cavity)
{
    // The box starts as the whole cavity, which pack_fill and any unknown side keep without
    // shrinking the cavity.
    int box[4] = {cavity[0], cavity[1], cavity[2], cavity[3]};
    switch (side)
    {
    case pack_left:
        box[2] = cavity[0] + gui_child_min_width(child);
        cavity[0] = box[2] + h_pad;
        break;
    case pack_right:
        box[0] = cavity[2] - gui_child_min_width(child);
        cavity[2] = box[0] - h_pad;
        break;
    // Y grows upward. A bottom child takes the strip starting at cavity[1] and a top child the
    // strip ending at cavity[3]. For example, cavity {0, 0, 100, 50}, v_pad 4 and a bottom child
    // 10 high give box {0, 0, 100, 10} and cavity[1] = 14.
    case pack_bottom:
        box[3] = cavity[1] + gui_child_min_height(child, cavity[2] - cavity[0]);
        cavity[1] = box[3] + v_pad;
        break;
    case pack_top:
        box[1] = cavity[3] - gui_child_min_height(child, cavity[2] - cavity[0]);
        cavity[3] = box[1] - v_pad;
        break;
    case pack_center:
    {
        const int w = gui_child_min_width(child), h = gui_child_min_height(child, w);
        // Cavity 0..101 and w 30 give floor(35.5) = 35. A centred child leaves the cavity
        // unchanged for the children after it.
        box[0] = int(std::floor(float(cavity[0] + cavity[2] - w) * 0.5f));
        box[1] = int(std::floor(float(cavity[1] + cavity[3] - h) * 0.5f));
        box[2] = box[0] + w;
        box[3] = box[1] + h;
        break;
    }
    default:
        break;
    }
    child->set_bounds(box);
}

void gui_packer::minimum_width(int& out)
{
    out = 0;
    // With h_pad 2 and children [top 50, left 20, fill 10], fill gives 12, left 34, top max(34,
    // 50) = 50, and the final pad makes 52.
    for (size_t i = std::min(children.size(), sides.size()); i-- > 0;)
    {
        const int w = gui_child_min_width(children[i]);
        out = is_horizontal_edge(sides[i]) ? std::max(out, w) : out + w + h_pad;
    }
    out += h_pad;
    if (background.empty() || background_mode == bkgnd_scale)
        return;
    const int img_w = gui_resource_x(background);
    // With stretch_v the full image width is the floor, otherwise two thirds of it plus one: a
    // 90-pixel image gives 61.
    out = std::max(out, background_mode == bkgnd_stretch_v ? img_w : 2 * img_w / 3 + 1);
}

// The width each child is measured at: the whole space left between the side children packed before it
// for the edge and fill children, its own minimum width for the others.
std::vector<int> gui_packer::measuring_widths(int width)
{
    const size_t n = std::min(children.size(), sides.size());
    std::vector<int> widths(n);
    int avail = width - 2 * h_pad;
    for (size_t i = 0; i < n; ++i)
    {
        if (is_horizontal_edge(sides[i]) || sides[i] == pack_fill)
        {
            widths[i] = avail;
            continue;
        }
        widths[i] = gui_child_min_width(children[i]);
        // Only left and right children narrow the space; a centre child is measured at its own
        // width but takes nothing from the others.
        if (sides[i] == pack_left || sides[i] == pack_right)
            avail -= widths[i] + h_pad;
    }
    return widths;
}

void gui_packer::minimum_height(int width, int& out)
{
    const std::vector<int> widths = measuring_widths(width);
    out = 0;
    for (size_t i = widths.size(); i-- > 0;)
    {
        const int h = gui_child_min_height(children[i], widths[i]);
        // Left and right children stand side by side, so in height they take the maximum; top,
        // bottom, centre and fill children stack, each adding v_pad.
        out = sides[i] == pack_left || sides[i] == pack_right ? std::max(out, h) : out + h + v_pad;
    }
    out += v_pad;
    if (background.empty() || background_mode == bkgnd_scale)
        return;
    const int img_h = gui_resource_y(background);
    out = std::max(out, background_mode == bkgnd_stretch_h ? img_h : 2 * img_h / 3 + 1);
}
