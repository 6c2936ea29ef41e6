#pragma once

#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"

#include <string>
#include <vector>

// The edge-packing container: each child is packed against one side of the space the earlier children
// left free (the cavity), centred in it, or made to fill it. An optional background image is drawn
// behind the children and bounds the minimum size from below.
//
// A child's side is the current side when it joins; a child that leaves takes its side with it, so the
// sides of the others stay with their children.
//
// Main thread only. Background images are interface images (GUI_utils.h).
class gui_packer : public gui_widget
{
public:
    enum side_t : int
    {
        pack_left = 0,
        pack_bottom = 1,
        pack_right = 2,
        pack_top = 3,
        pack_center = 4,
        pack_fill = 5
    };

    gui_packer(const std::string& background, bkgnd_mode_t mode, gui_widget* parent, const std::string& name);
    ~gui_packer() override;

    // "packer <name>".
    std::string debug_name() override;
    // The background over the whole box at the widget's effective opacity; nothing without one.
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    void repack() override;
    void lose_popup_focus() override;
    void child_added(gui_widget* child) override;
    void child_removed(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The side later children get.
    void set_cur_pack_position(side_t side);

    // Index for index with `children`.
    std::vector<side_t> sides;
    std::string background;
    bkgnd_mode_t background_mode;
    std::string name;
    side_t current_side = pack_fill;
    int h_pad = 0;
    int v_pad = 0;

private:
    // The child each entry of `sides` belongs to, so that a leaving child's entry can be found.
    std::vector<gui_widget*> m_sided;

    void place_child(gui_widget* child, side_t side, int* cavity);
    std::vector<int> measuring_widths(int width);
};
