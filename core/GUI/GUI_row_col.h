#pragma once

#include "core/GUI/GUI_container.h"

#include <map>
#include <string>

// The linear layout: children side by side from left to right (a row) or from top to bottom (a column).
// Along that main axis each child starts from its minimum size (fill 0) or from nothing (fill 1) and gets
// a share of the spare length by its fill ratio; across it the children are aligned or stretched.
//
// Ratios are used only normalised (each divided by the sum of all; a zero sum makes them all 0, a child
// without an entry counts as 0). Pixels lost to truncation stay as empty space after the last child.
// A child that leaves the layout takes its ratio with it, so that the normalisation stays that of the
// children present.
//
// Main thread only.
class gui_row_col : public gui_widget
{
public:
    enum align_h_t : int
    {
        align_left = 0,
        align_right = 1,
        align_h_center = 2,
        align_h_fill = 3
    };
    enum align_v_t : int
    {
        align_top = 0,
        align_bottom = 1,
        align_v_center = 2,
        align_v_fill = 3
    };
    enum fill_t : int
    {
        fill_from_minimum = 0,
        fill_from_ratios = 1
    };

    gui_row_col(gui_widget* parent, gui_orientation_t orientation, fill_t fill, align_h_t align_h,
                align_v_t align_v, const std::string& debug_name);
    ~gui_row_col() override;

    // "<horizontal|vertical> linear layout <name> (<align_h word>/<align_v word>)".
    std::string debug_name() override;
    void repack() override;
    // The new child's ratio becomes the default ratio.
    void child_added(gui_widget* child) override;
    void child_removed(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // All four paddings and the gap.
    void set_padding(int all);
    // The four paddings; the gap becomes the two paddings of the main axis added.
    void set_padding(int left, int bottom, int right, int top);
    void set_padding(int left, int bottom, int right, int top, int gap);

    // Divides each entry by the sum of all (all 0 when the sum is 0); true when the sum was not 0.
    static bool normalize_ratios(std::map<gui_widget*, float>& ratios);

    std::string label;
    gui_orientation_t orientation;
    align_h_t align_h;
    align_v_t align_v;
    fill_t fill;
    int pad_left = 0;
    int pad_bottom = 0;
    int pad_right = 0;
    int pad_top = 0;
    int gap = 0;
    std::map<gui_widget*, float> ratios;
    float default_ratio = 0.0f;

private:
    using ratio_map = std::map<gui_widget*, float>;

    ratio_map normalized(bool* has_ratios = nullptr) const;
    static float ratio_of(const ratio_map& normal, gui_widget* child);
    int gaps() const { return gap * (count_children() - 1); }
    int column_minimum_width();
    int row_minimum_width(const ratio_map& normal);
    int column_minimum_height(int width, const ratio_map& normal);
    int row_minimum_height(int width, const ratio_map& normal);
    void place_row_main(const int* inner, bool has_ratios, const ratio_map& normal, int* rects);
    void place_column_cross(const int* inner, int* rects);
    void place_column_main(const int* inner, bool has_ratios, const ratio_map& normal, int* rects);
    void place_row_cross(const int* inner, int* rects);
};
