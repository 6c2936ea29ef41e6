#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"

#include <vector>

// Two panes separated by a draggable bar: the first child is pane 1 (left, or bottom when stacked), the
// second is pane 2; further children are never placed. The bar position (pane 1's size in pixels) and,
// optionally, whether each pane is shown are control values that the provider keeps by id: the splitter
// only follows and edits them, and re-measures whenever the provider announces a change of any of them.
//
// The bar is as thick as the theme's "splitter_v" picture is wide (side by side) or its "splitter_h"
// picture is tall (stacked); a theme without that picture gives a bar of 0. The bar position is kept
// within the limits of both panes: pane 1 within [pane1 min, pane1 max] and pane 2 within
// [pane2 min, pane2 max] where both can be met, pane 1's minimum winning where they cannot.
//
// The pointer takes the bar within 3 pixels of either side. A drag moves it; a double click on it swaps the
// position with the one remembered from the previous double click (0 the first time). Over the bar the
// pointer shape is `k_cursor_stacked` or `k_cursor_side_by_side`.
//
// Main thread only. The provider and the theme must outlive the splitter; the provider is never null.
class gui_splitter_widget : public gui_widget, public UTL_listener
{
public:
    static constexpr int k_grab_margin = 3;
    static constexpr int k_cursor_stacked = 23;
    static constexpr int k_cursor_side_by_side = 24;
    static constexpr int k_no_limit = 999999;

    // `vertical` non-zero stacks the panes (pane 1 at the bottom). A pane control of 0 means that pane is
    // always shown. The splitter's id is the split control.
    gui_splitter_widget(int vertical, int pane1_control, int pane2_control, int split_control,
                        gui_widget* parent, const gui_theme* theme, gui_controls_provider* provider);
    ~gui_splitter_widget() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void repack() override;
    void lose_popup_focus() override;
    // Over the bar (or anywhere in the box while dragging) the splitter takes the click itself and hides
    // its panes from it.
    void get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                  std::vector<gui_widget*>& list) override;
    gui_widget* try_cursor_recursive(float x, float y, int* cursor) override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long message, long parameter) override;

    void set_limits(int pane1_min, int pane1_max, int pane2_min, int pane2_max);
    bool has_c1();
    bool has_c2();
    // The split control value, truncated.
    int get_split();
    // Exchanges the split value with the remembered one and lays the panes out again.
    void swap_split();
    // Brings the split value within the limits at the current size, writing it only when it must change;
    // then, unless `no_repack`, marks the splitter for layout. True when the value was changed.
    bool sanitize(bool no_repack);

    const gui_theme* theme;
    int vertical;
    int pane1_control;
    int pane2_control;
    int split_control;
    int dragging = 0;
    float remembered_split = 0.0f;
    float grab_offset = 0.0f;
    int bar = 0;
    int pane1_min = 0;
    int pane1_max = k_no_limit;
    int pane2_min = 0;
    int pane2_max = k_no_limit;
    gui_controls_provider* provider;

private:
    bool both_shown() { return has_c1() && has_c2(); }
    // The window coordinate along the split axis, and the box's low edge on that axis.
    float along(float x, float y) const { return vertical ? y : x; }
    int low_edge() const { return vertical ? bounds[1] : bounds[0]; }
    bool in_bar_zone(float x, float y);
    // Whether the point belongs to the bar as the pointer sees it: in the box (right and top edges
    // excluded), both panes shown, and dragging or in the bar zone.
    bool owns_point(float x, float y);
    std::string bar_image() const;
};
