#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_timer.h"
#include "core/GUI/GUI_widget.h"
#include "core/OGL/OGL_vbo.h"

#include <map>
#include <string>
#include <utility>

// A globe-like picture carousel: pictures stand as tiles on the equator of an invisible unit sphere seen in
// perspective, one 15-degree slot of longitude each (item k spans k*15 to (k+1)*15 degrees and is centred
// at k*15 + 7.5). The tile in front is the selection, an integer control value of `provider` addressed by
// the widget's id: an outside change of the value turns the globe to it, and turning the globe (a drag, a
// coast after release, a settle) writes each slot that passes the front back to the provider.
//
// Motion: a settle follows lon(t) = from + (rate / ln 100) * (1 - e^(-t ln 100)), a speed that falls by a
// factor of 100 each second, aimed so that it ends exactly on its target. Time is the frame clock
// (`xtim.elapsed`, seconds); a drag turns its step into a speed with `xtim.frame_time`.
//
// Drawing leaves the 2-D draw context and draws with a GL program of its own, built on first use from the
// built-in shader file "carousel.glsl" and shared by every carousel; a file that does not build is the
// shader layer's fatal alert. Main thread only; the provider is not owned and must outlive the widget.
class gui_carousel_widget_HACK : public gui_widget, public gui_timer
{
public:
    // Per item number: the picture's aspect ratio (width / height) and its path for the texture manager.
    using item_map = std::map<int, std::pair<float, std::string>>;

    // Copies the items, builds the one tile quad from item 0's aspect ratio, starts a settle toward the
    // provider's value and starts the timer (it fires once a frame). The GL buffer is filled here: the GL
    // state record of the calling thread must exist.
    gui_carousel_widget_HACK(int id, gui_widget* parent, int size, gui_controls_provider* provider,
                             const item_map& items);
    ~gui_carousel_widget_HACK() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    // Button 0 on the globe starts a drag (and the provider's edit); anything else is passed up.
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    // Both end the edit and aim a coast that settles exactly on the nearest slot of its predicted stop.
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void timer_fired() override;

    // The globe's projection (the widget's box as viewport, a 45-degree horizontal field of view, the globe
    // 1.4897057 in front of the eye) and modelview (the turn by `lon`), column-major; projection x modelview
    // maps model space to window pixels. Either pointer may be null.
    void get_globe_matrices(float* projection, float* modelview) const;

    static float sel_to_lon(int sel) { return float(sel) * 15.0f + 7.5f; }
    // floor(lon / 15): the slot under the front.
    int lon_to_sel() const;
    int get_cur_sel() const { return lon_to_sel(); }
    // Whether `lon_deg` lies within 90 degrees of the front.
    bool ll_on_front(float lon_deg) const;
    // The longitude (degrees, -180 to 180) of the globe point under window pixel (x, y), given the inverse
    // of projection x modelview; false, `lon_out` untouched, when the pixel misses the globe.
    static bool bx_to_ll(float x, float y, const float* inverse, float* lon_out);
    // The window x of the equator point at `lon_deg` through projection x modelview; false, `x_out`
    // untouched, when the point lies in the eye's plane.
    static bool ll_to_bx(float lon_deg, const float* matrix, float* x_out);
    // Starts a settle toward the slot of `sel`.
    void selection_changed(int sel);
    // Whether item k is drawn under projection x modelview `matrix`: the window x of one of its slot edges
    // lies within the widget's left and right edges and its centre faces the eye.
    bool tile_in_view(int k, const float* matrix) const;
    // The four vertices of the tile quad (x, y, z, u, v each) for pictures of aspect ratio `aspect`; a
    // ratio that is not a positive number counts as 1.
    static void tile_quad(float aspect, float out[20]);

    int size;
    OGL_indexed_vbo tile_vbo;
    float lon = 0.0f;
    float anim_start = 0.0f;
    float anim_end = 0.0f;
    float rate = 0.0f;
    int last_sel = 0;
    float last_x = 0.0f;
    bool dragging = false;
    float anim_from = 0.0f;
    float span = 0.0f;
    gui_controls_provider* provider;
    item_map items;
    // How many tiles the last draw drew.
    int tiles_drawn = 0;

private:
    // The entry of item k; an item the map lacks gets aspect 1 and no picture.
    const std::pair<float, std::string>& item_entry(int k);
    // n * 15 * 0.999 for the provider's n = max - min + 1 items, at least one.
    float span_from_limits() const;
    // sel's slot centre clamped into [7.5, max(7.5, span - 7.5)].
    float clamp_target(float target) const;
    void settle_toward(float target, float duration);
    void settle_step();
    void write_front_slot();
    void release();
    void fill_tile_quad();
    void draw_tile(int k);
};
