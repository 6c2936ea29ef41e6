#pragma once

#include "core/GUI/GUI_gesture_event.h"

#include <string>
#include <vector>

class OGL_draw_context;
class gui_decorator;
class gui_widget;

// The base of every widget of the retained-mode toolkit: a node of a tree of rectangles that owns its
// children and decorators, knows its box, its own opacity and its layout marks, and offers the virtual
// operations through which the dispatcher, the controllers and the draw pass reach every kind of widget.
//
// Boxes are int[4] in the order left, bottom, right, top, in window pixels with y upwards; points are two
// floats in the same space. Index 0 of `children` is the front: hit first, drawn last.
//
// Main thread only. Nothing here reports errors: searches that find nothing answer null, and
// `get_visible_bounds` answers false for a hidden or fully clipped widget.

// The answer of an event handler. Exactly two values exist: `gui_ate_it` (consumed) and `gui_pass_it_up`
// (the next candidate, usually the parent, is offered the event).
struct gui_event_result
{
    int handled;
    int stop;
};

inline bool operator==(const gui_event_result& a, const gui_event_result& b)
{
    return a.handled == b.handled && a.stop == b.stop;
}
inline bool operator!=(const gui_event_result& a, const gui_event_result& b)
{
    return !(a == b);
}

extern const gui_event_result gui_ate_it;
extern const gui_event_result gui_pass_it_up;

// Layout marks. A new widget has all four.
enum gui_repack_bits : int
{
    gui_repack_me = 1,    // the widget lays out its children again at the next layout pass
    gui_repack_child = 2, // some descendant has gui_repack_me or gui_repack_child
    gui_repack_min_w = 4, // the cached minimum width is stale
    gui_repack_min_h = 8  // the cached minimum height is stale
};

// Constructor flags.
enum gui_widget_flags : int
{
    gui_flag_none = 0,
    gui_flag_cancel_on_h_drag = 0x01, // a press that moves more than 5 px sideways is given up
    gui_flag_cancel_on_v_drag = 0x02, // the same vertically
    gui_flag_accept_handoff = 0x04,   // offered a press that a descendant gave up
    gui_flag_clip_children = 0x10,    // children are scissored to the widget's box
    gui_flag_flush_layers = 0x20      // the draw context's layers are flushed after each child
};

inline gui_repack_bits operator|(gui_repack_bits a, gui_repack_bits b)
{
    return gui_repack_bits(int(a) | int(b));
}
inline gui_widget_flags operator|(gui_widget_flags a, gui_widget_flags b)
{
    return gui_widget_flags(int(a) | int(b));
}

// A drag payload: the dispatcher asks it to accept or reject a drop and to draw itself under the pointer,
// and destroys it when the drag ends.
class gui_drag_data
{
public:
    virtual ~gui_drag_data() = default;
    virtual void accept() = 0;
    virtual void reject() = 0;
    virtual void draw(OGL_draw_context* ctx, float x, float y, int accepted) = 0;
    virtual void destroy() = 0;
};

// What the modules above the widgets do when a widget dies, in this order, before it leaves its parent:
// the dispatcher forgets every reference it holds to the widget, the recognizers that report to it are
// detached from it, and the popup focus and the popup hosts forget it. Each module fills its own slot
// while the program loads, when it is part of the program (so a module that is left out has nothing to
// forget); an empty slot is skipped. Main thread only.
struct gui_widget_dying_hooks
{
    void (*dispatcher)(gui_widget* widget) = nullptr;
    void (*recognizers)(const gui_widget* widget) = nullptr;
    void (*popup)(gui_widget* widget) = nullptr;
};

// The slots that every widget's destructor calls.
gui_widget_dying_hooks& gui_widget_hooks();

class gui_widget
{
public:
    // Box all 0, opacity 1, every layout mark set; attached at the back of `parent` when one is given (the
    // parent's `child_added` then sees a widget whose derived part is not built yet).
    gui_widget(int id, gui_widget* parent, gui_widget_flags flags);
    gui_widget(gui_widget* parent, gui_widget_flags flags);
    gui_widget(const gui_widget&) = delete;
    gui_widget& operator=(const gui_widget&) = delete;

    // Drops the dispatcher's references to the widget, detaches it from its parent and deletes its
    // decorators and its whole subtree. Gesture recognizers are not deleted: their makers own them.
    virtual ~gui_widget();

    virtual void setID(int id);
    // This widget when its id matches, else the first match among the children in index order.
    virtual gui_widget* findByID(int id);
    // "Widget class <most derived class>:<id>-<address>".
    virtual std::string debug_name();

    virtual void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds);
    virtual void draw_popup(OGL_draw_context* ctx);

    virtual gui_event_result click_down(float x, float y, int slot, int clicks);
    virtual gui_event_result click_drag(float x, float y, int slot);
    virtual void click_up(float x, float y, int slot);
    virtual void click_cancel(int slot);
    virtual void hover(float x, float y);
    // Whether the shell's pointer lies in the widget's box clipped by its parent's visible box.
    virtual bool is_hovered();
    virtual gui_event_result scroll_wheel(float x, float y, int delta);
    virtual gui_event_result cursor_adjust(float x, float y, int* cursor);
    // Copies a non-empty `help_tip` into *tip and eats the request; otherwise *tip is left alone.
    virtual gui_event_result get_help_tip(float x, float y, std::string* tip);

    virtual int drag_enter(float x, float y, gui_drag_data* data);
    virtual int drag_within(float x, float y, gui_drag_data* data);
    virtual void drag_leave(gui_drag_data* data);
    virtual int drag_drop(float x, float y, gui_drag_data* data);

    // A container lays out its children here.
    virtual void repack();
    virtual void lose_popup_focus();

    // Appends every visible widget under the point, each after its hit descendants, lower child indices
    // first. Edges of a box count as inside.
    virtual void get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                          std::vector<gui_widget*>& list);
    // The front-most widget under the point whose `cursor_adjust` eats the request, or null.
    virtual gui_widget* try_cursor_recursive(float x, float y, int* cursor);

    virtual void on_gesture_event(int recognizer_id, gesture_event_t event, const gesture_metadata_t& data);
    virtual void on_gesture_cancelled(int recognizer_id);
    virtual bool gesture_can_begin(const gui_gesture_recognizer* recognizer) const;

    virtual void child_added(gui_widget* child);
    virtual void child_removed(gui_widget* child);
    virtual void minimum_width(int& out);
    virtual void minimum_height(int width, int& out);

    int getID() const { return id; }
    void get_bounds(int* out) const;
    // A move at the same size shifts the subtree and marks nothing; a resize marks the widget for layout
    // (and its minimum height stale when the new width differs from the one it was computed for).
    void set_bounds(int const* box);
    void set_bounds(int left, int bottom, int right, int top);
    void parent_moved_by(int dx, int dy);
    // The box clipped by every ancestor's box; false when hidden (opacity 0 or less on the path) or when
    // the result or any intermediate box is empty. `out` is written only when the answer is true.
    bool get_visible_bounds(int* out) const;
    // The own opacity times every ancestor's.
    float get_opacity() const;
    void set_opacity(float value) { opacity = value; }

    // Raises the marks and carries them up the ancestors that lack them (a repack mark becomes a child
    // mark; stale minimum sizes stay stale and make the ancestor repack itself).
    void inval_repack(gui_repack_bits bits);
    // Clears the given marks; false when none of them was set.
    bool reval_repack(gui_repack_bits bits);
    // The cached minimum sizes, recomputed through the virtual operations when stale.
    void get_minimum_width(int& out);
    void get_minimum_height(int width, int& out);

    int count_children() const { return int(children.size()); }
    gui_widget* get_nth_child(int index) const;
    gui_widget* get_last_child() const;
    bool contains_child(gui_widget* child) const;
    // Whether w is this widget or one of its ancestors.
    bool is_in_tree(gui_widget* w) const;
    // Detach from the current parent (if any) and attach at the back (`set_parent`) or the front
    // (`set_parent_front`) of p; null leaves the widget a root. Hanging a widget under itself or one of
    // its descendants is refused and changes nothing.
    void set_parent(gui_widget* p);
    void set_parent_front(gui_widget* p);

    // The widget owns the decorator from now on.
    void add_decorator(gui_decorator* decorator);
    // Not owned: the recognizer's maker keeps it.
    void add_gesture_recognizer(gui_gesture_recognizer* recognizer);

    // The subtree on standard output, one line per widget.
    void debug_dump(int indent);

    int bounds[4] = {0, 0, 0, 0};
    float opacity = 1.0f;
    int repack_bits = gui_repack_me | gui_repack_child | gui_repack_min_w | gui_repack_min_h;
    int min_width = 0;
    int min_height_width = 0;
    int min_height = 0;
    std::vector<gui_gesture_recognizer*> gesture_recognizers;
    std::string help_tip;
    int flags = 0;
    gui_widget* parent = nullptr;
    std::vector<gui_widget*> children;
    std::vector<gui_decorator*> decorators;
    int id = -1;

private:
    void detach_from_parent();
    void attach_to(gui_widget* p, bool at_front);
    bool point_inside(float x, float y) const;
};

// The layout pass: gives the widget `box` (when not null), runs its `repack` when marked, and descends
// into the branches marked `gui_repack_child`. `clip` is narrowed on the way down and read by nothing else.
void gui_repack_recursive(gui_widget* widget, int const* box, int const* clip);

// The drawing pass: decorators' `draw_before`, the widget's `draw`, the children from the back to the
// front, then the decorators' `draw_after`, each within the scissor box; the received scissor box is set
// again on return. Hidden widgets (opacity 0 or less) are skipped whole.
void gui_draw_loop_recursive(OGL_draw_context* ctx, gui_widget* widget, float alpha, int const* visible,
                             int const* scissor);

// 0, 0, then the current legacy window's width and height in UI units, truncated.
void platform_get_window_boundes(int* out);
// 0, 0, then the window's width and height in pixels.
void gui_get_screen_bounds(int* out);
// Whether the shell's pointer position, truncated to ints, lies in the box, edges included.
bool gui_is_mouse_in_box(int const* box);
