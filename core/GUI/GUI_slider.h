#pragma once

#include "core/GUI/GUI_gesture_detectors.h"
#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"

#include <string>

// A float value of a controls provider set by dragging a thumb along a track, left (the lower limit) to
// right, or bottom to top. The value's range is whatever the provider's limits say, in either order; the
// slider keeps no value of its own and asks its provider, by its widget id, at every draw and click.
//
// Only a press on the thumb grabs it; a press elsewhere is passed up, so the thumb never jumps to the
// pointer. A grabbed thumb brackets its changes with one control edit, which ends exactly once: at the
// release, at the cancel, or when the slider gives its drag up to a swipe across its axis (the enclosing
// widget that takes the drag over sends the slider nothing more).
//
// Pictures: the thumb is a sheet of two equal rows (row 0 normal, row 1 while held); the track is
// nine-sliced along the axis; the fill covers the track from its low end to the thumb's centre. An empty
// track or fill name draws and measures nothing; an empty thumb name counts as a 0 x 0 thumb. Names are
// never looked up when empty, since looking up a missing picture is fatal. Main thread only.
class gui_slider : public gui_widget
{
public:
    // `inset` is the fraction of the thumb's length by which each end of the track is kept from the
    // widget's ends. The slider deletes `provider` when destroyed only when `owns_provider` is set.
    gui_slider(int id, gui_controls_provider* provider, const std::string& thumb_res,
               const std::string& track_res, const std::string& fill_res, bool vertical, float min_length,
               float inset, bool detect_swipes, gui_widget* parent, bool owns_provider);
    ~gui_slider() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    bool gesture_can_begin(const gui_gesture_recognizer* recognizer) const override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The track's and the thumb's boxes (left, bottom, right, top) in window pixels.
    void get_track_bounds(int* out4);
    void get_thumb_bounds(int* out4);
    // Writes the value under the point (less the grab offset) to the provider, within its limits.
    void set_value_by_mouse(float x, float y);

    std::string thumb_res;
    std::string track_res;
    std::string fill_res;
    bool vertical;
    bool thumb_pressed = false;
    bool detect_swipes;
    gui_controls_provider* provider;
    float min_length;
    bool owns_provider;
    float grab_offset = 0;
    float inset;
    gui_swipe_drag_gesture_detector swipe_detector;

private:
    struct extent
    {
        float along = 0, across = 0;
    };
    extent thumb_extent();
    extent track_extent();
    // The low and high positions of the thumb's low edge along the axis, for the track box given.
    void thumb_travel(int const* track, float& lo, float& hi);
    void end_open_edit();
    bool m_edit_open = false;
};

// Sits between a slider and the real provider and makes the value click into detents `detent_step`
// apart (round to the nearest multiple, halves away from zero). While the slider edits, the value shown is
// the pointer's unless it lies within `snap_distance` of a detent; the real provider only ever receives
// detents, and the end of the edit stores the nearest detent. The inner value is compared as the float it
// is, to within a thousandth of a step, so steps below 1 and negative values work; a step of 0 or less
// makes no detents and passes values through. The inner provider is not owned. Main thread only.
class gui_detent_slider_provider_wrapper : public gui_controls_provider
{
public:
    gui_detent_slider_provider_wrapper(gui_controls_provider* inner, float detent_step, float snap_distance);

    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    bool is_control_enabled(int id) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;
    void control_subscribe(int id, UTL_listener* listener, long message, long parameter) override;

    // The detent nearest to `value`.
    float nearest_detent(float value) const;

    gui_controls_provider* inner;
    float detent_step;
    float snap_distance;
    bool editing = false;
    float edit_value = 0;

private:
    bool same_position(float a, float b) const;
};
