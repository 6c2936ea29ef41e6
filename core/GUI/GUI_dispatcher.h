#pragma once

#include "core/GUI/GUI_click_event.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The GUI toolkit's event dispatcher: the window's pointer events enter here, pass through the controller
// stack's coordinate translation and are routed into the top controller's widget tree, into the gesture
// recognizers attached to the widgets under a press, and into drag and drop. Per pointer slot (0 and 1) it
// keeps which widget holds the press (the capture), where and when the press happened and the lists of
// widgets and recognizers that follow it. It also owns the per-frame draw loop of a controller's tree and
// its overlays (the popup and the drag payloads).
//
// The entry points that answer an int answer 0 when the toolkit consumed the event and 1 when the caller
// handles it. While no controller is pushed (no translation is installed, or it answers false) every entry
// point answers 1 at once and changes no state.
//
// Main thread only, no locks. Handlers called from here may delete widgets and recognizers: a dying widget
// or recognizer leaves every list of the dispatcher before it goes (`widget_is_dying`, `gesture_is_dying`).

class gui_widget;
class gui_drag_data;
class gui_gesture_recognizer;
class gui_gesture_delegate;
class OGL_draw_context;

// Which of a recognizer's four click operations the dispatcher calls.
enum gui_click_phase : int
{
    gui_click_phase_down = 0,
    gui_click_phase_drag = 1,
    gui_click_phase_up = 2,
    gui_click_phase_cancel = 3
};

// What the dispatcher reaches of the controller stack, the popup focus and the gesture recognizers. The
// dispatcher starts with `gui_dispatcher_default_links()`, the real services; a test bench may put others
// in their place with `set_links`. An empty slot means the service is absent: no translation means no
// controller is pushed (every event goes back to the caller), no popup focus, no recognizer and no
// controller notices. The controller stack lies above the dispatcher: it installs its three slots
// (`gui_dispatcher_install_stack_links`) while the program loads, when it is part of the program; without
// it they stay empty, which is how an empty stack answers too.
struct gui_dispatcher_links
{
    // `gui_widget_controller::translate_click`: whether the toolkit takes a pointer event at (*x, *y) now;
    // it may rewrite the point (a running transition).
    bool (*translate_click)(float* x, float* y) = nullptr;
    // `gui_widget_controller::get_top_widget`: the top controller's root widget, or null.
    gui_widget* (*get_top_widget)() = nullptr;
    // The capture notice: the owner of `widget` in the top controller's tree (`find_owning_controller`)
    // gets `control_mouse_down` (pressed) or `control_mouse_up` with the widget's id; nothing when the
    // stack is empty or no owner is found.
    void (*capture_notice)(gui_widget* widget, bool pressed) = nullptr;
    // `gui_get_popup_focus`: the popup focus holder, or null.
    gui_widget* (*get_popup_focus)() = nullptr;
    // Whether the legacy UI keeps a press at the window point: over an open menu or pop-up list of the
    // legacy menu bar, or in the menu bar's strip along the top of the main window (the real one asks the
    // menu bar and the window table). Empty: it keeps none.
    bool (*legacy_owns_press)(float x, float y) = nullptr;
    // `gui_gesture_utils::reset_resettable_gestures`.
    void (*reset_resettable_gestures)() = nullptr;
    // The recognizer's `wants_finger_event`, its four click operations, `is_active`, its delegate (or
    // null) and the widget it belongs to. All five are needed for recognizers to take part.
    bool (*gesture_wants_finger_event)(gui_gesture_recognizer* recognizer, bool is_press,
                                       const click_event_info_t& event) = nullptr;
    void (*gesture_inform)(gui_gesture_recognizer* recognizer, gui_click_phase phase,
                           const click_event_info_t& event) = nullptr;
    bool (*gesture_is_active)(const gui_gesture_recognizer* recognizer) = nullptr;
    gui_gesture_delegate* (*gesture_delegate)(const gui_gesture_recognizer* recognizer) = nullptr;
    gui_widget* (*gesture_widget)(const gui_gesture_recognizer* recognizer) = nullptr;
};

// The controller stack's translation and top widget, its owners' capture notices, the popup focus, the
// legacy UI's presses and the recognizers' own operations.
gui_dispatcher_links gui_dispatcher_default_links();

// Sets the controller stack's slots of the default links and of the links in force.
void gui_dispatcher_install_stack_links(bool (*translate_click)(float* x, float* y),
                                        gui_widget* (*get_top_widget)(),
                                        void (*capture_notice)(gui_widget* widget, bool pressed));

// Walks a snapshot of a live list: the cursor starts at the snapshot's first element and each advance
// moves to the next element of the snapshot still present in the live list, so elements removed by a
// handler meanwhile are skipped and elements added are not visited. Only pointers are compared; the
// elements are never dereferenced here.
template <class T> class safe_sequence
{
public:
    explicit safe_sequence(std::vector<T*>& live) : m_snapshot(live), m_live(live) {}
    bool done() const { return m_cursor >= m_snapshot.size(); }
    T* current() const { return m_snapshot[m_cursor]; }
    void advance()
    {
        ++m_cursor;
        while (!done() && std::find(m_live.begin(), m_live.end(), current()) == m_live.end())
            ++m_cursor;
    }

private:
    std::vector<T*> m_snapshot;
    std::vector<T*>& m_live;
    std::size_t m_cursor = 0;
};

class gui_event_dispatcher
{
public:
    // Replaces the services the dispatcher reaches (see `gui_dispatcher_links`).
    static void set_links(const gui_dispatcher_links& links);
    static const gui_dispatcher_links& links();

    // A press of `event.slot` with `clicks` (the window delegate passes 1; one more for a double click).
    // Presses that the legacy UI keeps (the `legacy_owns_press` link) and presses of slots (`event.button`)
    // other than 0 and 1 are left to the caller.
    static int event_mouse_down(const click_event_info_t& event, int clicks);
    // A motion of `event.slot`; arrives for both slots on every motion, pressed or not.
    static int event_mouse_drag(const click_event_info_t& event);
    static int event_mouse_up(const click_event_info_t& event);
    // A press taken back by the platform: no translation, no hit test.
    static int event_mouse_cancel(const click_event_info_t& event);
    // Hover: every visible widget under the point gets `hover`, children before parents.
    static void event_mouse_move(float x, float y);
    static int event_mouse_wheel(float x, float y, int delta);
    // On 0 *cursor holds the kind a widget chose; on 1 it is unchanged.
    static int event_cursor_adjust(float x, float y, int* cursor);
    // On 0 *tip holds the help text of the widget under the point; on 1 it is unchanged.
    static int event_help_tip(float x, float y, std::string* tip);

    // Lays out and draws `widget` (may be null) in `box` with the draw context `g_draw_context`, then,
    // with `overlays`, the popup and each slot's drag payload. Needs the GL context current.
    static void draw_loop(gui_widget* widget, int const* box, bool overlays);

    // Called by every widget's destructor and every recognizer's destructor, through the hooks that the
    // dispatcher installs (`gui_widget_hooks`, `gui_gesture_set_dispatch_hooks`): the dispatcher forgets
    // every reference it holds to the object (captures, drop targets, the per-slot lists).
    static void widget_is_dying(gui_widget* widget);
    static void gesture_is_dying(gui_gesture_recognizer* recognizer);

    // The take-over by a recognizer that became active: every slot whose list holds it loses its capture
    // (`click_cancel`, no controller notice).
    static void cancel_mouse_events_by_gesture(const gui_gesture_recognizer* recognizer);
    // Removes the recognizer from the list of the event's slot.
    static void gesture_doesnt_want_click(const gui_gesture_recognizer* recognizer,
                                          const click_event_info_t& event);
    // Appends 0 and then 1 for each slot whose list holds the recognizer.
    static void get_buttons_for_gesture(const gui_gesture_recognizer* recognizer, std::vector<int>& out);
    // Whether every widget under the recognizer's presses, from its own widget down, lets it begin.
    static bool gesture_can_begin_in_hierarchy(const gui_gesture_recognizer* recognizer);
    // Whether no other active recognizer on the same presses forbids it to begin (through the delegates).
    static bool gesture_is_first_or_can_run_simultaneously(const gui_gesture_recognizer* recognizer);

    // The capture change with the controllers' notices (module-internal; public for the drag starter).
    static void set_mouse_focus(int slot, gui_widget* widget);
    static gui_widget* determine_mouse_focus(float x, float y, int slot, int clicks);

    // Per-slot state, indexed by slot (0 and 1).
    static gui_widget* mouse_focus[2];
    static float recent_x[2], recent_y[2];
    static float orig_x[2], orig_y[2];
    static float down_time[2];
    static gui_drag_data* drag_focus[2];
    static gui_widget* drop_focus[2];
    static int drop_accept[2];
    static std::vector<gui_widget*> click_eligible_widgets[2];
    static std::vector<gui_gesture_recognizer*> click_eligible_gestures[2];

    // Every slot back to idle with nothing recorded (tests and a fresh toolkit); calls nothing.
    static void reset_state();

private:
    static bool press_pass(const click_event_info_t& event, const click_event_info_t& translated);
    static void follow_pass(gui_click_phase phase, const click_event_info_t& event,
                            const click_event_info_t& translated);
    static void drag_motion(int slot, float x, float y);
    static void capture_motion(int slot, float x, float y, int& result);
    static void hand_over(int slot, gui_widget* from, float x, float y);
    static void end_press_lists(int slot);
};

// Starts a drag of `payload` for `slot` (called by a widget from inside its `click_down`): from the next
// motion on the payload follows the pointer over drop targets until the release drops it. One drag per
// slot at a time; the payload is not owned (its `destroy` is called once when the drag ends).
void gui_do_drag(gui_drag_data* payload, int slot);
