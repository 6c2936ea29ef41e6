/*
 * Sizes and places the children of a row or column. The minimum width and height methods build the
 * answer from the children's own minimums, the padding, the gaps and the normalised ratios. repack
 * turns the widget's bounds into one rectangle per child and passes each to set_bounds. Both paths
 * share spare length by the same ratios, so a layout given its minimum size leaves each child at
 * least its minimum.
 */
#include "core/GUI/GUI_row_col.h"

#include <algorithm>
#include <cmath>
#include <vector>

static const char* const k_h_words[] = {"left", "right", "center", "fill"};
static const char* const k_v_words[] = {"top", "botom", "center", "fill"};

// The smallest length along the main axis that gives a child of ratio r at least `need` pixels.
static int length_for_share(int need, float r)
{
    // Rounds up so that the truncated share is not short of `need`: need 30 at r 0.25 gives 120, a
    // quarter of which is 30. Callers pass only r greater than 0.
    return int(std::ceil(float(need) / r));
}

static const char* word_of(const char* const* words, int value)
{
    return value >= 0 && value <= 3 ? words[value] : "?";
}

gui_row_col::gui_row_col(gui_widget* owner, gui_orientation_t new_orientation, fill_t new_fill,
                         align_h_t new_align_h, align_v_t new_align_v, const std::string& debug_label)
    : gui_widget(owner, gui_flag_none), label(debug_label), orientation(new_orientation),
      align_h(new_align_h), align_v(new_align_v), fill(new_fill)
{
}

gui_row_col::~gui_row_col() = default;

std::string gui_row_col::debug_name()
{
    return std::string(orientation == gui_horizontal ? "horizontal" : "vertical") + " linear layout " +
           label + " (" + word_of(k_h_words, align_h) + "/" + word_of(k_v_words, align_v) + ")";
}

void gui_row_col::child_added(gui_widget* child)
{
    ratios[child] = default_ratio;
}

void gui_row_col::child_removed(gui_widget* child)
{
    ratios.erase(child);
}

void gui_row_col::set_padding(int all)
{
    set_padding(all, all, all, all, all);
}

void gui_row_col::set_padding(int left, int bottom, int right, int top)
{
    // The gap is the sum of the two main-axis paddings: a column with bottom 4 and top 6 gets a
    // gap of 10, and a row with left 2 and right 3 gets 5.
    set_padding(left, bottom, right, top, orientation == gui_vertical ? bottom + top : left + right);
}

void gui_row_col::set_padding(int left, int bottom, int right, int top, int new_gap)
{
    pad_left = left, pad_bottom = bottom, pad_right = right, pad_top = top, gap = new_gap;
}

bool gui_row_col::normalize_ratios(std::map<gui_widget*, float>& map)
{
    float sum = 0.0f;
    for (const auto& entry : map)
        sum += entry.second;
    for (auto& entry : map)
        entry.second = sum != 0.0f ? entry.second / sum : 0.0f;
    return sum != 0.0f;
}

gui_row_col::ratio_map gui_row_col::normalized(bool* has_ratios) const
{
    // The stored ratios stay raw and only this copy is normalised, so adding or removing a child
    // changes every child's share.
    ratio_map copy = ratios;
    const bool any = normalize_ratios(copy);
    if (has_ratios)
        *has_ratios = any;
    return copy;
}

float gui_row_col::ratio_of(const ratio_map& normal, gui_widget* child)
{
    auto found = normal.find(child);
    return found == normal.end() ? 0.0f : found->second;
}

void gui_row_col::minimum_width(int& out)
{
    out = orientation == gui_vertical ? column_minimum_width() : row_minimum_width(normalized());
}

int gui_row_col::column_minimum_width()
{
    int out = 0;
    // A column is as wide as its widest child plus the side paddings; the gap runs only along the
    // main axis.
    for (gui_widget* child : children)
        out = std::max(out, gui_child_min_width(child) + pad_left + pad_right);
    return out;
}

int gui_row_col::row_minimum_width(const ratio_map& normal)
{
    if (fill == fill_from_minimum)
    {
        if (children.empty())
            return pad_left + pad_right;
        int sum = 0;
        for (gui_widget* child : children)
            sum += gui_child_min_width(child);
        // Example: minimums 20 and 30, a gap of 10 and paddings of 5 and 5 give 70.
        return pad_left + pad_right + sum + gaps();
    }
    int inner = 0;
    for (gui_widget* child : children)
    {
        const float r = ratio_of(normal, child);
        // Each child with a ratio needs a main length whose share covers its minimum, and the
        // largest such need wins; children with ratio 0 do not count.
        if (r > 0.0f)
            inner = std::max(inner, length_for_share(gui_child_min_width(child), r));
    }
    return inner + pad_left + pad_right + gaps();
}

void gui_row_col::minimum_height(int width, int& out)
{
    const ratio_map normal = normalized();
    out = orientation == gui_vertical ? column_minimum_height(width, normal)
                                      : row_minimum_height(width, normal);
}

int gui_row_col::column_minimum_height(int width, const ratio_map& normal)
{
    int out = 0;
    for (gui_widget* child : children)
    {
        // With fill alignment a child is measured at the inner width it will get, else at its own
        // minimum width, which is the width place_column_cross gives it.
        const int h = gui_child_min_height(child, align_h == align_h_fill ? width - pad_left - pad_right
                                                                          : gui_child_min_width(child));
        const float r = ratio_of(normal, child);
        // Fill 0 stacks the children's heights; in ratio fill, as in row_minimum_width, the
        // tallest need for a ratio share decides.
        if (fill == fill_from_minimum)
            out += h;
        else if (r > 0.0f)
            out = std::max(out, length_for_share(h, r));
    }
    return out + pad_bottom + pad_top + gaps();
}

int gui_row_col::row_minimum_height(int width, const ratio_map& normal)
{
    if (children.empty())
        return 0;
    int own_min_w = 0;
    get_minimum_width(own_min_w);
    // The spare width beyond the row's minimum is shared by ratio as in place_row_main, so each
    // height is measured at the width the child will get.
    const float extra = float(std::max(0, width - own_min_w));
    const int ratio_length = width - pad_left - pad_right - gaps();
    int out = 0;
    for (gui_widget* child : children)
    {
        const float r = ratio_of(normal, child);
        const int w = fill == fill_from_minimum ? int(float(gui_child_min_width(child)) + extra * r)
                                                : int(float(ratio_length) * r);
        out = std::max(out, gui_child_min_height(child, w) + pad_bottom + pad_top);
    }
    return out;
}

void gui_row_col::repack()
{
    const int inner[4] = {bounds[0] + pad_left, bounds[1] + pad_bottom, bounds[2] - pad_right,
                          bounds[3] - pad_top};
    bool has_ratios = false;
    const ratio_map normal = normalized(&has_ratios);
    std::vector<int> rects(4 * children.size());
    // Order matters: a row's cross pass measures heights at the widths its main pass chose, and a
    // column's main pass measures heights at the widths its cross pass chose. rects holds x0, y0,
    // x1, y1 per child, with y up.
    if (orientation == gui_horizontal)
    {
        place_row_main(inner, has_ratios, normal, rects.data());
        place_row_cross(inner, rects.data());
    }
    else
    {
        place_column_cross(inner, rects.data());
        place_column_main(inner, has_ratios, normal, rects.data());
    }
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->set_bounds(&rects[4 * i]);
}

void gui_row_col::place_row_main(const int* inner, bool has_ratios, const ratio_map& normal, int* rects)
{
    const int n = count_children();
    std::vector<int> base(n);
    int total = gaps();
    for (int i = 0; i < n; ++i)
        total += base[i] = fill == fill_from_minimum ? gui_child_min_width(children[i]) : 0;
    const int extra = (inner[2] - inner[0]) - total;
    int x = inner[0];
    // Alignment moves the run only without ratios; with ratios the spare length goes to the
    // children.
    if (!has_ratios && align_h == align_right)
        x = inner[0] + extra;
    else if (!has_ratios && align_h == align_h_center)
        x = inner[0] + extra / 2;
    // remaining caps the shares so that their sum never passes the spare length. Example: inner
    // width 100, minimums 20 and 30, gap 10, equal ratios: extra 40 and shares of 20, so the
    // children span 0 to 40 and 50 to 100.
    int remaining = std::max(extra, 0);
    for (int i = 0; i < n; ++i)
    {
        const int share = std::min(int(float(extra) * ratio_of(normal, children[i])), remaining);
        rects[4 * i] = x;
        rects[4 * i + 2] = x + base[i] + share;
        remaining -= share;
        x = rects[4 * i + 2] + gap;
    }
}

void gui_row_col::place_column_cross(const int* inner, int* rects)
{
    // f is the part of the spare width put before the child: a centred width of 30 in 0 to 100
    // lands at 35 to 65.
    const float f = align_h == align_right ? 1.0f : align_h == align_h_center ? 0.5f : 0.0f;
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (align_h == align_h_fill)
        {
            rects[4 * i] = inner[0], rects[4 * i + 2] = inner[2];
            continue;
        }
        const int w = gui_child_min_width(children[i]);
        rects[4 * i] = int(float(inner[0]) + float(inner[2] - inner[0] - w) * f);
        rects[4 * i + 2] = rects[4 * i] + w;
    }
}

void gui_row_col::place_column_main(const int* inner, bool has_ratios, const ratio_map& normal, int* rects)
{
    const int n = count_children();
    std::vector<int> base(n);
    int total = gaps();
    for (int i = 0; i < n; ++i)
        total += base[i] = fill == fill_from_minimum
                               ? gui_child_min_height(children[i], rects[4 * i + 2] - rects[4 * i])
                               : 0;
    const int extra = (inner[3] - inner[1]) - total;
    // The first child sits at the top and each next one below it, since y grows upward;
    // align_bottom lowers the whole run by the spare height.
    int y = inner[3];
    if (!has_ratios && align_v == align_bottom)
        y = inner[3] - extra;
    else if (!has_ratios && align_v == align_v_center)
        y = inner[3] - extra / 2;
    int remaining = std::max(extra, 0);
    for (int i = 0; i < n; ++i)
    {
        const int share = std::min(int(float(extra) * ratio_of(normal, children[i])), remaining);
        rects[4 * i + 3] = y;
        rects[4 * i + 1] = y - base[i] - share;
        remaining -= share;
        y = rects[4 * i + 1] - gap;
    }
}

void gui_row_col::place_row_cross(const int* inner, int* rects)
{
    // With y up, top alignment puts all the spare height below the child.
    const float f = align_v == align_top ? 1.0f : align_v == align_v_center ? 0.5f : 0.0f;
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (align_v == align_v_fill)
        {
            rects[4 * i + 1] = inner[1], rects[4 * i + 3] = inner[3];
            continue;
        }
        const int h = gui_child_min_height(children[i], rects[4 * i + 2] - rects[4 * i]);
        rects[4 * i + 1] = int(float(inner[1]) + float(inner[3] - inner[1] - h) * f);
        rects[4 * i + 3] = rects[4 * i + 1] + h;
    }
}
