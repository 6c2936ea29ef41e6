#pragma once

#include "core/GUI/GUI_widget.h"

struct gui_theme;

// One axis of a scrolled view, as the scroll bars see it. Axis numbers are whatever the bar was given;
// the bar passes them through unchanged. Values run from 0 to the range; a range of 0 (or less) means
// everything is visible.
class gui_scrollbar_provider
{
public:
    // Length of the visible part, in content units.
    virtual float get_page(int axis) = 0;
    virtual float get_value(int axis) = 0;
    virtual void set_value(int axis, float value) = 0;
    // Largest scroll position: content length less the page.
    virtual float get_range(int axis) = 0;

protected:
    ~gui_scrollbar_provider() = default;
};

// The full bar: a step button at each end, a track, and a thumb whose length shows how much is visible.
// Button presses step by a tenth of a page, track presses page, the thumb drags. Pictures come from the
// theme at scale 1 and are sized once, at construction (the button, track and thumb pictures of the
// bar's orientation must exist). Provider and theme are not owned and must outlive the bar. Main thread.
class gui_scrollbar : public gui_widget
{
public:
    gui_scrollbar(int vertical, gui_scrollbar_provider* provider, int axis, gui_widget* parent,
                  const gui_theme* theme);
    ~gui_scrollbar() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The four split points along the axis: the track's ends (s0, s3) and the thumb's (s1, s2). False
    // when there is no thumb; s0 and s3 are valid even then, and s1 = s2 = s0.
    bool get_splits(int* out4);
    // The splits and the thumb's box (the full thickness between s1 and s2); false without a thumb, and
    // the thumb box is then left alone.
    bool get_thumb_bounds_and_splits(int* thumb4, int* splits4);

    int pressed_part = -1; // -1 none, 0 low button, 1 track before thumb, 2 thumb, 3 track after, 4 high
    float last_pos = 0;
    gui_scrollbar_provider* provider;
    const gui_theme* theme;
    int axis;
    int vertical;
    float thickness = 0;
    float button_length = 0;
    int min_thumb = 0;
    int thumb_step = 0;

private:
    float along(float x, float y) const { return vertical ? y : x; }
    void step_value(float delta);
    void draw_button(OGL_draw_context* ctx, int lo, int hi, int which);
};

// A passive indicator: a faint track and an unquantised thumb, no input. Draws nothing while the range is
// 0. Provider and theme are not owned. Main thread.
class gui_simple_scrollbar : public gui_widget
{
public:
    gui_simple_scrollbar(bool vertical, gui_scrollbar_provider* provider, int axis, gui_widget* parent,
                         const gui_theme* theme);
    ~gui_simple_scrollbar() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    gui_scrollbar_provider* provider;
    const gui_theme* theme;
    bool vertical;
    int axis;

private:
    std::string track_name() const;
    std::string thumb_name() const;
    int across_size();
};

// Where a thumb of page `page` at `value` of `range` spans a track from `lo` to `hi` (step 3 of the bar's
// split points): a and b clamped into the track and truncated, or both the midpoint when range and page
// sum to 0.
void gui_scrollbar_proportional_thumb(float lo, float hi, float page, float value, float range, int* a,
                                      int* b);
