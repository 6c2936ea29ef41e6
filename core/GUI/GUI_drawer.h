#pragma once

#include "core/GUI/GUI_gesture_recognizers.h"
#include "core/GUI/GUI_physics_spring.h"
#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"

#include <string>

// A panel that slides in from one edge of its box. The content (the first child) hangs on a handle; the
// user drags the handle (a fling at the release carries it on), or clicks it to toggle, and a spring moves
// the content between closed (hidden beyond the edge, only the handle showing) and open. The spring's
// value is the window coordinate of the content's moving edge.
//
// Whether the drawer is open is also the control value under the drawer's id: writing it from outside
// sends the drawer gliding to the matching end, and the drawer writes 1 or 0 when its position crosses
// half-way. The content is clipped to the drawer's box and takes clicks only while the drawer is more
// than 95 % open.
//
// The drawer starts where the control value puts it when it is first laid out, and keeps its open ratio
// when its box later moves or changes size. A fling comes to rest on a whole multiple of the drawer's
// extent counted from its left or bottom edge, which is the closed or open end once the spring has brought
// it back within them.
//
// Main thread only. The provider is not owned and must outlive the drawer; the handle image must exist
// (its size is read when the drawer is made).
class gui_drawer : public gui_widget, public gui_gesture_delegate, public UTL_listener
{
public:
    enum gui_drawer_pos_t : int
    {
        drawer_top = 0,
        drawer_bottom = 1,
        drawer_left = 2,
        drawer_right = 3
    };

    gui_drawer(int id, gui_controls_provider* provider, gui_widget* parent, gui_drawer_pos_t edge,
               const std::string& handle_image);
    ~gui_drawer() override;

    // "drawer widget".
    std::string debug_name() override;
    // Advances the spring by one frame (unless a drag is under way), then draws the handle.
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    // A press on the handle is taken unless the drawer is between 10 % and 90 % open or a press is
    // already tracked; everything else is passed up.
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    // Released on the handle: the drawer glides open when less than half open, else closed.
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void repack() override;
    void get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                  std::vector<gui_widget*>& list) override;
    void on_gesture_event(int recognizer_id, gesture_event_t event, const gesture_metadata_t& data) override;
    void on_gesture_cancelled(int recognizer_id) override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    // Only fingers that go down in the handle's band along the sliding axis.
    bool delegate_says_gesture_should_receive_finger(const gui_gesture_recognizer* recognizer,
                                                     const click_event_info_t& event) const override;
    void ReceiveMessage(long message, long parameter) override;

    // The extent along the sliding axis.
    int get_grid() const;
    int get_open_pos_bx() const;
    int get_closed_pos_bx() const;
    void get_handle_pos(int* out) const;
    // 0 closed to 1 open, clamped; 0.5 when the two ends coincide.
    float get_open_rat() const;
    // Moves the content by `delta` pixels at once and writes the open state (ratio above 0.5).
    void slide_by(int delta);

    gui_drawer_pos_t edge;
    int handle_size;
    std::string handle_image;
    gui_physics_spring spring;
    gui_gesture_drag_recognizer recognizer;
    bool gesturing = false;
    gui_controls_provider* provider;
    bool tracking = false;
    int tracked_button = 0;

private:
    bool is_vertical() const { return edge == drawer_top || edge == drawer_bottom; }
    // The content's box, or with no content the line the moving edge makes.
    void content_box(int* out) const;
    bool handle_contains(float x, float y) const;
    void per_frame_motion();
    // Places the spring by the control value at the first layout, and by the old ratio after a change of
    // box.
    void follow_bounds();
    void fling(float velocity);
    void draw_handle(OGL_draw_context* ctx);

    bool m_placed = false;
    int m_spring_box[4] = {0, 0, 0, 0}; // the box the spring's value was last placed for
};
