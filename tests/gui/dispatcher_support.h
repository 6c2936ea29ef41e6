/*
 * Lets the event dispatcher run without a window, with its links replaced by the functions of
 * dispatcher_world. Those functions read and write function-local statics, which each SetUp points
 * at the fixture's log and resets. Probe widgets and recognizers append one line to that shared
 * log per call the dispatcher makes. A test reads the entries in order with take(). Recognizers
 * are this header's structs cast to gui_gesture_recognizer handles, and every link function casts
 * them back.
 */
#pragma once

// A bench for the event dispatcher without a window: a stand-in controller stack (the translation answers
// yes and offers one top widget), probe widgets and recognizers that log every call the dispatcher makes
// on them, and helpers that build pointer events. Recognizers are opaque to the dispatcher (it reaches
// them only through its links), so the probe recognizers travel as `gui_gesture_recognizer` handles.

#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_widget.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/mbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using call_log = std::vector<std::string>;

// %g keeps coordinates short in the log: 12.5 gives "12.5" and 3.0 gives "3".
inline std::string num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// A widget that logs the dispatcher's calls as "<name> <call> <arguments>" and answers as configured.
class probe_widget : public gui_widget
{
public:
    probe_widget(call_log* log, const std::string& name, gui_widget* owner, int left, int bottom, int right,
                 int top, int widget_flags = 0)
        : gui_widget(owner, gui_widget_flags(widget_flags)), m_log(log), m_name(name)
    {
        set_bounds(left, bottom, right, top);
    }
    ~probe_widget() override
    {
        // Logged only on request, so tests that don't watch destruction see no extra line.
        if (m_dies_logged)
            log("dies");
    }

    gui_event_result click_down(float x, float y, int slot, int clicks) override
    {
        log("down " + num(x) + "," + num(y) + " s" + std::to_string(slot) + " c" + std::to_string(clicks));
        // The drag starts while the press is still being handled, before the answer goes back to
        // the dispatcher.
        if (m_drag_payload)
            gui_do_drag(m_drag_payload, slot);
        // By default a probe eats presses and drags and passes the wheel up.
        return m_eats_down ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result click_drag(float x, float y, int slot) override
    {
        log("drag " + num(x) + "," + num(y) + " s" + std::to_string(slot));
        return m_passes_drag ? gui_pass_it_up : gui_ate_it;
    }
    void click_up(float x, float y, int slot) override
    {
        log("up " + num(x) + "," + num(y) + " s" + std::to_string(slot));
    }
    void click_cancel(int slot) override { log("cancel s" + std::to_string(slot)); }
    void hover(float x, float y) override { log("hover " + num(x) + "," + num(y)); }
    void draw(OGL_draw_context*, int const*, int const*) override { log("draw"); }
    void draw_popup(OGL_draw_context*) override { log("draw_popup"); }
    gui_event_result scroll_wheel(float, float, int delta) override
    {
        log("wheel " + std::to_string(delta));
        return m_eats_wheel ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result cursor_adjust(float, float, int* cursor) override
    {
        // A zero m_cursor passes the event up and leaves *cursor untouched.
        if (!m_cursor)
            return gui_pass_it_up;
        *cursor = m_cursor;
        return gui_ate_it;
    }
    int drag_enter(float x, float y, gui_drag_data*) override
    {
        log("enter " + num(x) + "," + num(y));
        return m_accepts;
    }
    int drag_within(float x, float y, gui_drag_data*) override
    {
        log("within " + num(x) + "," + num(y));
        return m_accepts;
    }
    void drag_leave(gui_drag_data*) override { log("leave"); }
    int drag_drop(float x, float y, gui_drag_data*) override
    {
        log("drop " + num(x) + "," + num(y));
        // Every drop is taken; only entering and moving use m_accepts.
        return 1;
    }
    void on_gesture_event(int recognizer_id, gesture_event_t event, const gesture_metadata_t&) override
    {
        log("gesture " + std::to_string(recognizer_id) + " event " + std::to_string(int(event)));
    }
    bool gesture_can_begin(const gui_gesture_recognizer*) const override
    {
        // Pushed directly, so the line reads "<name> veto?".
        m_log->push_back(m_name + " veto?");
        return !m_vetoes;
    }

    void log(const std::string& what) { m_log->push_back(m_name + " " + what); }

    call_log* m_log;
    std::string m_name;
    bool m_eats_down = true;
    bool m_passes_drag = false;
    bool m_eats_wheel = false;
    bool m_dies_logged = false;
    bool m_vetoes = false;
    int m_cursor = 0;
    int m_accepts = 0;
    gui_drag_data* m_drag_payload = nullptr;
};

// A payload that logs what the dispatcher asks of it.
class probe_payload : public gui_drag_data
{
public:
    explicit probe_payload(call_log* log) : m_log(log) {}
    void accept() override { m_log->push_back("payload accept"); }
    void reject() override { m_log->push_back("payload reject"); }
    void draw(OGL_draw_context*, float x, float y, int accepted) override
    {
        m_log->push_back("payload draw " + num(x) + "," + num(y) + " " + std::to_string(accepted));
    }
    void destroy() override { m_log->push_back("payload destroy"); }
    call_log* m_log;
};

// A recognizer as the dispatcher sees it: it wants what it is told to, logs the events it is informed of
// and turns active on the phase it is told to.
struct probe_recognizer
{
    probe_recognizer(call_log* log, const std::string& name, gui_widget* owner) : m_log(log), m_name(name)
    {
        m_widget = owner;
        owner->add_gesture_recognizer(handle());
    }
    // The handle is never a real recognizer object; it is only turned back into a probe by `of`.
    gui_gesture_recognizer* handle() { return reinterpret_cast<gui_gesture_recognizer*>(this); }
    static probe_recognizer* of(const gui_gesture_recognizer* r)
    {
        return reinterpret_cast<probe_recognizer*>(const_cast<gui_gesture_recognizer*>(r));
    }

    call_log* m_log;
    std::string m_name;
    gui_widget* m_widget = nullptr;
    gui_gesture_delegate* m_delegate = nullptr;
    bool m_active = false;
    bool m_wants_press = true;
    bool m_wants_follow = true;
    // Compared with the gui_click_phase of each inform, so -1 matches no phase.
    int m_activate_on = -1; // the phase whose inform makes it active; -1 never
    bool m_dies_on_inform = false;
};

// The stand-in controller stack and recognizers, with the real popup focus and legacy UI, as the
// dispatcher's links.
struct dispatcher_world
{
    // Function-local statics let this header-only struct share state without out-of-line
    // definitions; SetUp resets the ones that tests change.
    static gui_widget*& top()
    {
        static gui_widget* s_top = nullptr;
        return s_top;
    }
    static call_log*& log()
    {
        static call_log* s_log = nullptr;
        return s_log;
    }
    static float& shift_x()
    {
        static float s_shift = 0;
        return s_shift;
    }
    static int& resets()
    {
        static int s_resets = 0;
        return s_resets;
    }

    static bool translate(float* x, float*)
    {
        *x += shift_x();
        return true;
    }
    static gui_widget* top_widget() { return top(); }
    static void notice(gui_widget* widget, bool pressed)
    {
        const probe_widget* probe = dynamic_cast<const probe_widget*>(widget);
        // A press on "root" logs "controller mouse_down root"; a widget that is not a probe logs
        // "?".
        log()->push_back(std::string("controller ") + (pressed ? "mouse_down " : "mouse_up ") +
                         (probe ? probe->m_name : "?"));
    }
    static void reset_gestures() { ++resets(); }

    static bool wants(gui_gesture_recognizer* r, bool is_press, const click_event_info_t&)
    {
        probe_recognizer* probe = probe_recognizer::of(r);
        return is_press ? probe->m_wants_press : probe->m_wants_follow;
    }
    static void inform(gui_gesture_recognizer* r, gui_click_phase phase, const click_event_info_t& event)
    {
        // Indexed by the phase's value, read as 0 down, 1 drag, 2 up and 3 cancel; a line reads
        // like "grab down 10,20".
        static const char* const s_names[] = {"down", "drag", "up", "cancel"};
        probe_recognizer* probe = probe_recognizer::of(r);
        probe->m_log->push_back(probe->m_name + " " + s_names[phase] + " " + num(event.x) + "," +
                                num(event.y));
        // Activation is set before a dying probe is deleted.
        if (phase == probe->m_activate_on)
            probe->m_active = true;
        if (probe->m_dies_on_inform)
        {
            // The dispatcher is told before the delete, so it drops its link while the pointer can
            // still be matched. Nothing touches probe after the delete.
            gui_event_dispatcher::gesture_is_dying(r);
            delete probe;
        }
    }
    static bool is_active(const gui_gesture_recognizer* r) { return probe_recognizer::of(r)->m_active; }
    static gui_gesture_delegate* delegate(const gui_gesture_recognizer* r)
    {
        return probe_recognizer::of(r)->m_delegate;
    }
    static gui_widget* widget(const gui_gesture_recognizer* r) { return probe_recognizer::of(r)->m_widget; }

    static gui_dispatcher_links links()
    {
        gui_dispatcher_links links;
        links.translate_click = translate;
        links.get_top_widget = top_widget;
        links.capture_notice = notice;
        links.get_popup_focus = gui_get_popup_focus;
        links.legacy_owns_press = gui_dispatcher_default_links().legacy_owns_press;
        links.reset_resettable_gestures = reset_gestures;
        links.gesture_wants_finger_event = wants;
        links.gesture_inform = inform;
        links.gesture_is_active = is_active;
        links.gesture_delegate = delegate;
        links.gesture_widget = widget;
        return links;
    }
};

inline click_event_info_t pointer(float x, float y, int slot = 0)
{
    click_event_info_t event;
    event.x = x;
    event.y = y;
    event.button = slot;
    // One event per batch, stamped with the frame clock: 10 s after SetUp.
    event.end_of_batch = 1;
    event.time = double(xtim.elapsed.load());
    return event;
}

// An 800 by 600 main window with a controller pushed whose root `root` spans it; the frame clock at 10 s.
class dispatcher_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window, menu bar and clock are set before the dispatcher is reset, so its state
        // starts from them.
        wins.open_win = wins.win_id = WIN_MAIN;
        wins.win_w = 800;
        wins.win_h = 600;
        wins.scr_w = 800;
        wins.scr_h = 600;
        mbar.mbar_nuke_menus(1);
        mbar.open_menu = -1;
        xtim.elapsed = 10.0f;
        gui_event_dispatcher::reset_state();
        dispatcher_world::log() = &m_log;
        dispatcher_world::shift_x() = 0;
        dispatcher_world::resets() = 0;
        gui_lose_popup_focus(nullptr);
        root = new probe_widget(&m_log, "root", nullptr, 0, 0, 800, 600);
        // The root passes presses up, so a press on empty space reaches the controller rather than
        // stopping at the root.
        root->m_eats_down = false;
        dispatcher_world::top() = root;
        // Links are installed last, once the top widget and the log they read are in place.
        gui_event_dispatcher::set_links(dispatcher_world::links());
    }
    void TearDown() override
    {
        delete root;
        dispatcher_world::top() = nullptr;
        // Default links and a fresh state are restored, so tests outside this fixture see the
        // normal dispatcher.
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
    }

    probe_widget* add(const std::string& name, gui_widget* owner, int left, int bottom, int right, int top,
                      int widget_flags = 0)
    {
        return new probe_widget(&m_log, name, owner, left, bottom, right, top, widget_flags);
    }
    // The log since the last call.
    call_log take()
    {
        call_log out;
        // Swapping leaves m_log empty but at the same address, so dispatcher_world::log() keeps
        // collecting into it.
        out.swap(m_log);
        return out;
    }

    call_log m_log;
    probe_widget* root = nullptr;
};
