/*
 * Routes mouse presses, drags, releases, wheel, cursor and help-tip queries to the widget tree and
 * to gesture recognizers, keeping static state for two slots indexed by button 0 or 1. Every
 * outside service goes through the s_links table of function pointers; a missing service makes its
 * step report nothing, and missing recognizer links turn recognizer passes off. A press translates
 * the point, builds the slot's list of eligible widgets, offers the press to their recognizers and
 * then to the widgets for a capture. Drags, releases and cancels reach the recognizers before the
 * capture, and releases and cancels end the slot's lists. Widget and recognizer deaths are removed
 * from all slots through hooks registered when the program starts.
 */
#include "core/GUI/GUI_dispatcher.h"

#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_widget.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/mbar.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_app.h"

#include <cmath>

// mouse_focus holds the widget that captured each slot's press.
gui_widget* gui_event_dispatcher::mouse_focus[2];
// recent_x and recent_y hold the last translated point seen in the slot, where a dragged payload
// is drawn.
float gui_event_dispatcher::recent_x[2];
float gui_event_dispatcher::recent_y[2];
// orig_x and orig_y hold the press point, moved by a hand-over; the cancel distance and
// double-click test measure from it.
float gui_event_dispatcher::orig_x[2];
float gui_event_dispatcher::orig_y[2];
// down_time holds the frame time of the last press, for the double-click test.
float gui_event_dispatcher::down_time[2];
// drag_focus holds the payload being dragged, drop_focus the widget under it, and drop_accept that
// widget's last answer.
gui_drag_data* gui_event_dispatcher::drag_focus[2];
gui_widget* gui_event_dispatcher::drop_focus[2];
int gui_event_dispatcher::drop_accept[2];
// These lists are filled at a press and cleared when it ends.
std::vector<gui_widget*> gui_event_dispatcher::click_eligible_widgets[2];
std::vector<gui_gesture_recognizer*> gui_event_dispatcher::click_eligible_gestures[2];

// ---- The real services ----

static bool recognizer_wants(gui_gesture_recognizer* recognizer, bool is_press,
                             const click_event_info_t& event)
{
    // These thin wrappers let the link table be a constant made of plain function pointers.
    return recognizer->wants_finger_event(is_press, event);
}

static void recognizer_inform(gui_gesture_recognizer* recognizer, gui_click_phase phase,
                              const click_event_info_t& event)
{
    switch (phase)
    {
    case gui_click_phase_down:
        return recognizer->inform_click_down(event);
    case gui_click_phase_drag:
        return recognizer->inform_click_drag(event);
    case gui_click_phase_up:
        return recognizer->inform_click_up(event);
    case gui_click_phase_cancel:
        return recognizer->inform_click_cancel(event);
    }
}

static bool recognizer_active(const gui_gesture_recognizer* recognizer)
{
    return recognizer->is_active();
}

static gui_gesture_delegate* recognizer_delegate(const gui_gesture_recognizer* recognizer)
{
    return recognizer->delegate;
}

static gui_widget* recognizer_widget(const gui_gesture_recognizer* recognizer)
{
    return recognizer->widget;
}

// The legacy menu bar owns this many pixels along the top of the main window.
static const int k_menu_strip = 18;

// Presses the legacy UI keeps: over an open menu or pop-up list, and in the menu bar's strip.
static bool legacy_owns_press(float x, float y)
{
    // Open menus come first; otherwise the main window's top strip is legacy ground, so with scr_h
    // at 768 any y above 750 is kept.
    if (mbar.mbar_check_point(int(x), int(y)))
        return true;
    return y > float(wins.scr_h - k_menu_strip) && wins.current_id() == WIN_MAIN;
}

// The dispatcher's own part of the default links. It is a constant, so the records below hold it before
// anything runs while the program loads, and the controller stack may install its part at any moment of
// the loading.
static constexpr gui_dispatcher_links own_links()
{
    // The stack's three slots stay at the type's defaults until gui_dispatcher_install_stack_links
    // fills them.
    gui_dispatcher_links links;
    links.get_popup_focus = gui_get_popup_focus;
    links.legacy_owns_press = legacy_owns_press;
    links.reset_resettable_gestures = gui_gesture_utils::reset_resettable_gestures;
    links.gesture_wants_finger_event = recognizer_wants;
    links.gesture_inform = recognizer_inform;
    links.gesture_is_active = recognizer_active;
    links.gesture_delegate = recognizer_delegate;
    links.gesture_widget = recognizer_widget;
    return links;
}

static constexpr gui_dispatcher_links k_own_links = own_links();
// The default links (the controller stack's slots filled once it installed them) and the links in force.
static gui_dispatcher_links s_default_links = k_own_links;
static gui_dispatcher_links s_links = k_own_links;

gui_dispatcher_links gui_dispatcher_default_links()
{
    return s_default_links;
}

void gui_dispatcher_install_stack_links(bool (*translate_click)(float* x, float* y),
                                        gui_widget* (*get_top_widget)(),
                                        void (*capture_notice)(gui_widget* widget, bool pressed))
{
    // Both tables get the stack's slots, so the links in force gain them even after set_links
    // replaced the table.
    for (gui_dispatcher_links* links : {&s_default_links, &s_links})
    {
        links->translate_click = translate_click;
        links->get_top_widget = get_top_widget;
        links->capture_notice = capture_notice;
    }
}

// A captured press moved further than this from the press point, in pixels, may be given up.
static const float k_cancel_distance = 5.0f;
// Two presses this close (each axis, truncated) make a double click.
static const int k_double_click_distance = 2;

// Recognizers destroyed while a recognizer pass runs: the pass must not ask them anything afterwards.
static std::vector<const gui_gesture_recognizer*> s_dead_gestures;
static bool s_in_pass = false;

namespace
{
// Marks the run of a recognizer pass, so that only deaths during it are remembered.
struct pass_scope
{
    pass_scope()
    {
        s_dead_gestures.clear();
        s_in_pass = true;
    }
    ~pass_scope()
    {
        s_in_pass = false;
        s_dead_gestures.clear();
    }
};
} // namespace

void gui_event_dispatcher::set_links(const gui_dispatcher_links& links)
{
    // The whole table is replaced, including the stack's slots.
    s_links = links;
}

const gui_dispatcher_links& gui_event_dispatcher::links()
{
    return s_links;
}

void gui_event_dispatcher::reset_state()
{
    for (int slot = 0; slot < 2; ++slot)
    {
        mouse_focus[slot] = nullptr;
        recent_x[slot] = recent_y[slot] = orig_x[slot] = orig_y[slot] = down_time[slot] = 0;
        drag_focus[slot] = nullptr;
        drop_focus[slot] = nullptr;
        drop_accept[slot] = 0;
        click_eligible_widgets[slot].clear();
        click_eligible_gestures[slot].clear();
    }
}

// ---- Services of the neighbouring modules ----

static bool translate(float& x, float& y)
{
    // A missing link counts as a failed translation, and every caller then reports the event as
    // not handled.
    return s_links.translate_click && s_links.translate_click(&x, &y);
}

static gui_widget* top_widget()
{
    return s_links.get_top_widget ? s_links.get_top_widget() : nullptr;
}

static gui_widget* popup_holder()
{
    return s_links.get_popup_focus ? s_links.get_popup_focus() : nullptr;
}

static void reset_gestures()
{
    if (s_links.reset_resettable_gestures)
        s_links.reset_resettable_gestures();
}

static bool gestures_linked()
{
    // All five recognizer services are needed; without any one of them no recognizer pass runs.
    return s_links.gesture_wants_finger_event && s_links.gesture_inform && s_links.gesture_is_active &&
           s_links.gesture_delegate && s_links.gesture_widget;
}

static bool valid_slot(int slot)
{
    return slot == 0 || slot == 1;
}

template <class T, class U> static bool holds(const std::vector<T*>& list, const U* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T> static void remove_all(std::vector<T*>& list, const T* item)
{
    // Erase-remove drops every copy of the item.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

static void root_box(int* out)
{
    platform_get_window_boundes(out);
}

static float frame_now()
{
    return xtim.elapsed.load();
}

// ---- The dispatcher's own hit tests: clipped by every ancestor, right and top edges outside ----

// Narrows `clip` to the widget's box and tells whether the widget is entered at the point.
static bool enter(const gui_widget* widget, float x, float y, int* clip)
{
    // A widget at zero opacity is never entered, so neither is any of its subtree.
    if (widget->opacity <= 0)
        return false;
    // The clip becomes the intersection: a clip of {0,0,100,100} and a widget of {50,50,150,150}
    // give {50,50,100,100}, so the point (120,60) misses.
    clip[0] = std::max(clip[0], widget->bounds[0]);
    clip[1] = std::max(clip[1], widget->bounds[1]);
    clip[2] = std::min(clip[2], widget->bounds[2]);
    clip[3] = std::min(clip[3], widget->bounds[3]);
    return x >= float(clip[0]) && y >= float(clip[1]) && x < float(clip[2]) && y < float(clip[3]);
}

static void try_hover_recursive(gui_widget* widget, int const* clip, float x, float y)
{
    // The copy keeps one child's narrowing from reaching its siblings.
    int inner[4] = {clip[0], clip[1], clip[2], clip[3]};
    if (!enter(widget, x, y, inner))
        return;
    // Every entered widget is hovered, children before their parent, and not just the deepest.
    for (safe_sequence<gui_widget> children(widget->children); !children.done(); children.advance())
        try_hover_recursive(children.current(), inner, x, y);
    // The pop-up holder is hovered separately by event_mouse_move, so it is skipped here to avoid
    // a second call.
    if (widget != popup_holder())
        widget->hover(x, y);
}

// The first widget, children before their parent, that eats what `ask` offers it.
template <class Ask>
static gui_widget* try_first_recursive(gui_widget* widget, float x, float y, int const* clip, const Ask& ask)
{
    int inner[4] = {clip[0], clip[1], clip[2], clip[3]};
    if (!enter(widget, x, y, inner))
        return nullptr;
    // A handler that passes the event on may have removed widgets from the list being walked.
    for (safe_sequence<gui_widget> children(widget->children); !children.done(); children.advance())
        if (gui_widget* found = try_first_recursive(children.current(), x, y, inner, ask))
            return found;
    // The parent is asked only when no child ate the event.
    return ask(widget) == gui_ate_it ? widget : nullptr;
}

static gui_widget* try_scroll_recursive(gui_widget* widget, float x, float y, int delta, int const* clip)
{
    return try_first_recursive(widget, x, y, clip,
                               [&](gui_widget* w) { return w->scroll_wheel(x, y, delta); });
}

static gui_widget* try_help_tip(gui_widget* widget, float x, float y, std::string* tip, int const* clip)
{
    return try_first_recursive(widget, x, y, clip, [&](gui_widget* w) { return w->get_help_tip(x, y, tip); });
}

// The deepest visible widget under the point, whether or not it takes drops.
static gui_widget* get_drop_recursive(gui_widget* widget, float x, float y, int const* clip)
{
    int inner[4] = {clip[0], clip[1], clip[2], clip[3]};
    if (!enter(widget, x, y, inner))
        return nullptr;
    // A plain loop serves here because no handler runs during the walk; the first child that
    // contains the point wins.
    for (gui_widget* child : widget->children)
        if (gui_widget* found = get_drop_recursive(child, x, y, inner))
            return found;
    return widget;
}

// ---- Captures ----

void gui_event_dispatcher::set_mouse_focus(int slot, gui_widget* widget)
{
    // Both notices go out only when the link is installed; setting the same widget again sends a
    // release and then a capture.
    if (s_links.capture_notice)
    {
        if (mouse_focus[slot])
            s_links.capture_notice(mouse_focus[slot], false);
        if (widget)
            s_links.capture_notice(widget, true);
    }
    mouse_focus[slot] = widget;
}

gui_widget* gui_event_dispatcher::determine_mouse_focus(float x, float y, int slot, int clicks)
{
    // Widgets are offered the press in list order, and the first to eat it becomes the capture;
    // safe_sequence copes with click_down changing the list.
    for (safe_sequence<gui_widget> list(click_eligible_widgets[slot]); !list.done(); list.advance())
        if (list.current()->click_down(x, y, slot, clicks) == gui_ate_it)
            return list.current();
    return nullptr;
}

// The press leaves the slot: its lists go, and the recognizers that are done return to idle.
void gui_event_dispatcher::end_press_lists(int slot)
{
    click_eligible_widgets[slot].clear();
    reset_gestures();
    click_eligible_gestures[slot].clear();
}

// ---- Recognizer passes ----

static bool gesture_died(const gui_gesture_recognizer* recognizer)
{
    return holds(s_dead_gestures, recognizer);
}

void gui_event_dispatcher::cancel_mouse_events_by_gesture(const gui_gesture_recognizer* recognizer)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        gui_widget* capture = mouse_focus[slot];
        // Only slots whose press this recognizer follows lose their capture, and that widget is
        // told click_cancel.
        if (!capture || !holds(click_eligible_gestures[slot], recognizer))
            continue;
        capture->click_cancel(slot);
        mouse_focus[slot] = nullptr;
    }
}

void gui_event_dispatcher::gesture_doesnt_want_click(const gui_gesture_recognizer* recognizer,
                                                     const click_event_info_t& event)
{
    // An out-of-range button is ignored.
    if (valid_slot(event.button))
        remove_all(click_eligible_gestures[event.button], recognizer);
}

void gui_event_dispatcher::get_buttons_for_gesture(const gui_gesture_recognizer* recognizer,
                                                   std::vector<int>& out)
{
    // Matching slots are appended, and the caller's vector is not cleared first.
    for (int slot = 0; slot < 2; ++slot)
        if (holds(click_eligible_gestures[slot], recognizer))
            out.push_back(slot);
}

// Offers one event to one recognizer; answers whether the recognizer is active after it (one that died
// meanwhile is not). A recognizer that turns active takes the presses it follows away from the widgets.
static bool inform_one(gui_gesture_recognizer* recognizer, gui_click_phase phase,
                       const click_event_info_t& translated)
{
    const bool was_active = s_links.gesture_is_active(recognizer);
    s_links.gesture_inform(recognizer, phase, translated);
    // The death check only compares pointers, so a recognizer destroyed by its own handler is
    // never touched again.
    if (gesture_died(recognizer) || !s_links.gesture_is_active(recognizer))
        return false;
    if (!was_active)
        gui_event_dispatcher::cancel_mouse_events_by_gesture(recognizer);
    return true;
}

// Lists the recognizers of the widgets under the press, deepest widget first and, per widget, the last
// added first, unless a delegate keeps one out.
static void collect_gestures(int slot, const click_event_info_t& translated)
{
    std::vector<gui_gesture_recognizer*>& list = gui_event_dispatcher::click_eligible_gestures[slot];
    // Widgets come in list order, deepest first, and each widget's recognizers are taken newest
    // first through rbegin.
    for (gui_widget* widget : gui_event_dispatcher::click_eligible_widgets[slot])
        for (auto it = widget->gesture_recognizers.rbegin(); it != widget->gesture_recognizers.rend(); ++it)
        {
            const gui_gesture_delegate* delegate = s_links.gesture_delegate(*it);
            if (!delegate || delegate->delegate_says_gesture_should_receive_finger(*it, translated))
                list.push_back(*it);
        }
}

bool gui_event_dispatcher::press_pass(const click_event_info_t& event, const click_event_info_t& translated)
{
    // Without recognizer links the press goes straight to the widgets.
    if (!gestures_linked())
        return false;
    const int slot = event.button;
    collect_gestures(slot, translated);
    pass_scope scope;
    bool taken = false;
    // safe_sequence is needed because declining recognizers are removed, and dying ones remove
    // themselves, while the list is walked.
    for (safe_sequence<gui_gesture_recognizer> list(click_eligible_gestures[slot]); !list.done();
         list.advance())
    {
        gui_gesture_recognizer* recognizer = list.current();
        // A recognizer that declines the press is dropped from the slot for the rest of that
        // press.
        if (!s_links.gesture_wants_finger_event(recognizer, true, event))
            gesture_doesnt_want_click(recognizer, event);
        else if (inform_one(recognizer, gui_click_phase_down, translated))
            taken = true;
    }
    // A true result means some recognizer is active, and event_mouse_down then gives no widget a
    // capture.
    return taken;
}

void gui_event_dispatcher::follow_pass(gui_click_phase phase, const click_event_info_t& event,
                                       const click_event_info_t& translated)
{
    if (!gestures_linked())
        return;
    pass_scope scope;
    for (safe_sequence<gui_gesture_recognizer> list(click_eligible_gestures[event.button]); !list.done();
         list.advance())
    {
        gui_gesture_recognizer* recognizer = list.current();
        // Recognizers are asked with the raw event but informed with the translated one, as in the
        // press pass.
        if (s_links.gesture_wants_finger_event(recognizer, false, event))
            inform_one(recognizer, phase, translated);
        else
            gesture_doesnt_want_click(recognizer, event);
    }
}

bool gui_event_dispatcher::gesture_can_begin_in_hierarchy(const gui_gesture_recognizer* recognizer)
{
    // Without a widget link, any recognizer may begin.
    if (!s_links.gesture_widget)
        return true;
    const gui_widget* own = s_links.gesture_widget(recognizer);
    std::vector<int> slots;
    get_buttons_for_gesture(recognizer, slots);
    for (int slot : slots)
    {
        const std::vector<gui_widget*>& widgets = click_eligible_widgets[slot];
        // The walk starts at the recognizer's own widget and moves towards the list front, so that
        // widget and every deeper one under the press must consent; with list [button, panel,
        // window] and own panel, both panel and button are asked. If its widget is absent, nothing
        // is asked.
        for (auto it = std::find(widgets.rbegin(), widgets.rend(), own); it != widgets.rend(); ++it)
            if (!(*it)->gesture_can_begin(recognizer))
                return false;
    }
    return true;
}

static bool pair_allowed(const gui_gesture_recognizer* recognizer, const gui_gesture_recognizer* other)
{
    const gui_gesture_delegate* mine = s_links.gesture_delegate(recognizer);
    if (mine && mine->delegate_says_gesture_can_run_simultaneously(recognizer, other))
        return true;
    const gui_gesture_delegate* theirs = s_links.gesture_delegate(other);
    // Either delegate may allow the pair, and a recognizer without a delegate allows nothing.
    return theirs && theirs->delegate_says_gesture_can_run_simultaneously(other, recognizer);
}

bool gui_event_dispatcher::gesture_is_first_or_can_run_simultaneously(
    const gui_gesture_recognizer* recognizer)
{
    if (!gestures_linked())
        return true;
    std::vector<int> slots;
    get_buttons_for_gesture(recognizer, slots);
    for (int slot : slots)
        for (const gui_gesture_recognizer* other : click_eligible_gestures[slot])
            if (other != recognizer && s_links.gesture_is_active(other) && !pair_allowed(recognizer, other))
                return false;
    return true;
}

// ---- Drag and drop ----

void gui_do_drag(gui_drag_data* payload, int slot)
{
    // A payload offered for an invalid slot is not stored.
    if (valid_slot(slot))
        gui_event_dispatcher::drag_focus[slot] = payload;
}

// The end of a drag leaves no drop target behind, so the next drag starts with `drag_enter`.
static void forget_drag(int slot)
{
    gui_event_dispatcher::drag_focus[slot] = nullptr;
    gui_event_dispatcher::drop_focus[slot] = nullptr;
    gui_event_dispatcher::drop_accept[slot] = 0;
}

void gui_event_dispatcher::drag_motion(int slot, float x, float y)
{
    gui_drag_data* payload = drag_focus[slot];
    gui_widget* top = top_widget();
    int clip[4];
    root_box(clip);
    gui_widget* target = top ? get_drop_recursive(top, x, y, clip) : nullptr;
    // Over the same target the accept answer is refreshed through drag_within; a new target gets
    // drag_enter after the old one gets drag_leave.
    if (target == drop_focus[slot])
    {
        if (target)
            drop_accept[slot] = target->drag_within(x, y, payload);
        return;
    }
    if (drop_focus[slot])
        drop_focus[slot]->drag_leave(payload);
    drop_focus[slot] = target;
    drop_accept[slot] = 0;
    if (target)
        drop_accept[slot] = target->drag_enter(x, y, payload);
}

static void drop(int slot, float x, float y)
{
    gui_drag_data* payload = gui_event_dispatcher::drag_focus[slot];
    gui_widget* target = gui_event_dispatcher::drop_focus[slot];
    gui_widget* top = top_widget();
    // The drop succeeds only if the last answer accepted and the target is still in the tree under
    // the top widget.
    if (!target)
        payload->reject();
    else if (gui_event_dispatcher::drop_accept[slot] && top && target->is_in_tree(top))
    {
        gui_event_dispatcher::drop_accept[slot] = target->drag_drop(x, y, payload);
        payload->accept();
    }
    else
    {
        payload->reject();
        if (gui_event_dispatcher::drop_focus[slot])
            gui_event_dispatcher::drop_focus[slot]->drag_leave(payload);
    }
    // The payload is destroyed on every path, and forget_drag then clears the slot.
    payload->destroy();
    forget_drag(slot);
}

static void cancel_drag(int slot)
{
    gui_drag_data* payload = gui_event_dispatcher::drag_focus[slot];
    if (gui_event_dispatcher::drop_focus[slot])
        gui_event_dispatcher::drop_focus[slot]->drag_leave(payload);
    payload->destroy();
    forget_drag(slot);
}

// ---- Entry points ----

static bool legacy_keeps(float x, float y)
{
    return s_links.legacy_owns_press && s_links.legacy_owns_press(x, y);
}

static int press_clicks(int slot, float x, float y, float now, int clicks)
{
    // Distances are truncated, so from a press at (100,100) a press at (102.9,98) still counts (2
    // and 2) but one at 103 does not.
    const int dx = int(std::fabs(x - gui_event_dispatcher::orig_x[slot]));
    const int dy = int(std::fabs(y - gui_event_dispatcher::orig_y[slot]));
    const bool quick = WIN_get_double_click_time() > now - gui_event_dispatcher::down_time[slot];
    // A near, quick second press returns clicks+1; otherwise the count passes through unchanged.
    return dx <= k_double_click_distance && dy <= k_double_click_distance && quick ? clicks + 1 : clicks;
}

int gui_event_dispatcher::event_mouse_down(const click_event_info_t& event, int clicks)
{
    // A return of 1 leaves the event unhandled for others to take, and 0 means the dispatcher used
    // it.
    if (legacy_keeps(event.x, event.y) || !valid_slot(event.button))
        return 1;
    click_event_info_t translated = event;
    if (!translate(translated.x, translated.y))
        return 1;
    const int slot = event.button;
    const float x = translated.x, y = translated.y;
    // Any focused legacy button loses focus first, and then the old capture is released with a
    // notice.
    BTN_unfocus_any();
    set_mouse_focus(slot, nullptr);
    click_eligible_widgets[slot].clear();
    bool taken = false;
    // Without a top widget the press point and time are not recorded.
    if (gui_widget* top = top_widget())
    {
        const float now = frame_now();
        clicks = press_clicks(slot, x, y, now, clicks);
        gui_widget* holder = popup_holder();
        // The pop-up holder gets the first chance; if it eats the press, neither the tree nor any
        // recognizer is consulted.
        if (holder && holder->click_down(x, y, slot, clicks) == gui_ate_it)
            set_mouse_focus(slot, holder);
        else
        {
            top->get_all_click_eligible_widgets_recursive(x, y, slot, clicks, click_eligible_widgets[slot]);
            taken = press_pass(event, translated);
            if (!taken)
                set_mouse_focus(slot, determine_mouse_focus(x, y, slot, clicks));
        }
        // The point and time are stored only after press_clicks compared the press against the
        // previous one.
        recent_x[slot] = orig_x[slot] = x;
        recent_y[slot] = orig_y[slot] = y;
        down_time[slot] = now;
    }
    // A drag begun from a press handler takes over: recognizers and capture are dropped so only
    // the drag follows the button; the slot is checked again because those calls run other code.
    if (drag_focus[slot])
    {
        reset_gestures();
        click_eligible_gestures[slot].clear();
        set_mouse_focus(slot, nullptr);
        click_eligible_widgets[slot].clear();
        if (drag_focus[slot])
            return 0;
    }
    return !mouse_focus[slot] && !taken ? 1 : 0;
}

// Hands the press of `from` to the nearest ancestor that takes hand-overs and eats the press at the
// current point; with none the slot keeps no capture.
void gui_event_dispatcher::hand_over(int slot, gui_widget* from, float x, float y)
{
    // The press point moves to where the hand-over happens, so later cancel distances count from
    // there.
    orig_x[slot] = x;
    orig_y[slot] = y;
    gui_widget* taker = nullptr;
    // Each ancestor is offered a fresh single click; any answer other than gui_pass_it_up takes
    // the press.
    for (gui_widget* up = from->parent; up && !taker; up = up->parent)
        if ((up->flags & gui_flag_accept_handoff) && up->click_down(x, y, slot, 1) != gui_pass_it_up)
            taker = up;
    set_mouse_focus(slot, taker);
}

void gui_event_dispatcher::capture_motion(int slot, float x, float y, int& result)
{
    gui_widget* w = mouse_focus[slot];
    gui_widget* top = top_widget();
    // These flags go true past 5 pixels along an axis, so from x 100 a move to 106 counts as far
    // horizontally.
    const bool far_h = std::fabs(x - orig_x[slot]) > k_cancel_distance;
    const bool far_v = std::fabs(y - orig_y[slot]) > k_cancel_distance;
    const bool gone = !top || !w->is_in_tree(top);
    if (gone || (far_h && (w->flags & gui_flag_cancel_on_h_drag)) ||
        (far_v && (w->flags & gui_flag_cancel_on_v_drag)))
        w->click_cancel(slot);
    else if (w->click_drag(x, y, slot) != gui_pass_it_up)
    {
        result = 0;
        return;
    }
    // A widget that died in its handler left no ancestors to hand the press to.
    if (mouse_focus[slot] == w)
        hand_over(slot, w, x, y);
    result = 0;
}

int gui_event_dispatcher::event_mouse_drag(const click_event_info_t& event)
{
    if (!valid_slot(event.button))
        return 1;
    click_event_info_t translated = event;
    if (!translate(translated.x, translated.y))
        return 1;
    const int slot = event.button;
    // recent_x and recent_y are updated before anything else, as the drag overlay is drawn there.
    recent_x[slot] = translated.x;
    recent_y[slot] = translated.y;
    int result = 1;
    if (drag_focus[slot])
    {
        drag_motion(slot, translated.x, translated.y);
        result = 0;
    }
    // Recognizers see the drag before the capture; one that turns active cancels the capture, and
    // capture_motion is then skipped.
    follow_pass(gui_click_phase_drag, event, translated);
    if (mouse_focus[slot])
        capture_motion(slot, translated.x, translated.y, result);
    return result;
}

int gui_event_dispatcher::event_mouse_up(const click_event_info_t& event)
{
    if (!valid_slot(event.button))
        return 1;
    click_event_info_t translated = event;
    if (!translate(translated.x, translated.y))
        return 1;
    const int slot = event.button;
    int result = 1;
    if (drag_focus[slot])
    {
        drop(slot, translated.x, translated.y);
        result = 0;
    }
    follow_pass(gui_click_phase_up, event, translated);
    if (gui_widget* w = mouse_focus[slot])
    {
        gui_widget* top = top_widget();
        // A release on a widget no longer under the top widget is delivered as a cancel.
        if (top && w->is_in_tree(top))
            w->click_up(translated.x, translated.y, slot);
        else
            w->click_cancel(slot);
        set_mouse_focus(slot, nullptr);
        result = 0;
    }
    // The lists end on every release, handled or not.
    end_press_lists(slot);
    return result;
}

int gui_event_dispatcher::event_mouse_cancel(const click_event_info_t& event)
{
    if (!valid_slot(event.button))
        return 1;
    const int slot = event.button;
    int result = 1;
    if (drag_focus[slot])
    {
        cancel_drag(slot);
        result = 0;
    }
    // A cancel carries no position to translate, so the raw event serves as both.
    follow_pass(gui_click_phase_cancel, event, event);
    if (gui_widget* w = mouse_focus[slot])
    {
        w->click_cancel(slot);
        set_mouse_focus(slot, nullptr);
        result = 0;
    }
    end_press_lists(slot);
    return result;
}

void gui_event_dispatcher::event_mouse_move(float x, float y)
{
    // The point is translated in place, and every later test uses the translated value.
    if (!translate(x, y))
        return;
    if (gui_widget* holder = popup_holder())
        holder->hover(x, y);
    if (gui_widget* top = top_widget())
    {
        int clip[4];
        root_box(clip);
        try_hover_recursive(top, clip, x, y);
    }
}

int gui_event_dispatcher::event_mouse_wheel(float x, float y, int delta)
{
    if (!translate(x, y))
        return 1;
    gui_widget* top = top_widget();
    if (!top)
        return 1;
    int clip[4];
    root_box(clip);
    return try_scroll_recursive(top, x, y, delta, clip) ? 0 : 1;
}

int gui_event_dispatcher::event_cursor_adjust(float x, float y, int* cursor)
{
    if (!translate(x, y))
        return 1;
    // A widget may write the cursor and still decline, so the caller's value is restored when
    // nobody takes the query.
    const int remembered = *cursor;
    gui_widget* holder = popup_holder();
    if (holder && holder->try_cursor_recursive(x, y, cursor))
        return 0;
    gui_widget* top = top_widget();
    if (top && top->try_cursor_recursive(x, y, cursor))
        return 0;
    *cursor = remembered;
    return 1;
}

int gui_event_dispatcher::event_help_tip(float x, float y, std::string* tip)
{
    if (!translate(x, y))
        return 1;
    // The caller's tip is restored in the same way when no widget supplies one.
    const std::string kept = *tip;
    gui_widget* top = top_widget();
    int clip[4];
    root_box(clip);
    if (top && try_help_tip(top, x, y, tip, clip))
        return 0;
    *tip = kept;
    return 1;
}

// ---- Drawing ----

void gui_event_dispatcher::draw_loop(gui_widget* widget, int const* box, bool overlays)
{
    OGL_draw_context* context = &g_draw_context;
    if (widget)
    {
        // The tree is repacked before drawing, with the box as both bounds and visible bounds.
        gui_repack_recursive(widget, box, box);
        context->start_using_ctx();
        gui_draw_loop_recursive(context, widget, 1.0f, box, box);
        context->set_scissors_none();
    }
    else
        context->start_using_ctx();
    if (overlays)
    {
        // The pop-up goes over the tree, and each dragged payload goes last, at its latest point
        // and with its accept answer.
        if (gui_widget* holder = popup_holder())
            holder->draw_popup(context);
        for (int slot = 0; slot < 2; ++slot)
            if (drag_focus[slot])
                drag_focus[slot]->draw(context, recent_x[slot], recent_y[slot], drop_accept[slot]);
    }
    context->set_scissors_none();
    context->stop_using_ctx();
}

// ---- Dying objects ----

void gui_event_dispatcher::widget_is_dying(gui_widget* widget)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        // A dying capture or drop target is cleared, so a later release or drop never reaches it.
        if (mouse_focus[slot] == widget)
            mouse_focus[slot] = nullptr;
        if (drop_focus[slot] == widget)
        {
            drop_focus[slot] = nullptr;
            drop_accept[slot] = 0;
        }
        remove_all(click_eligible_widgets[slot], widget);
    }
}

void gui_event_dispatcher::gesture_is_dying(gui_gesture_recognizer* recognizer)
{
    for (int slot = 0; slot < 2; ++slot)
        remove_all(click_eligible_gestures[slot], recognizer);
    // The list always loses the recognizer, but the death is remembered only during a pass, for
    // inform_one to check.
    if (s_in_pass)
        s_dead_gestures.push_back(recognizer);
}

// The dispatcher holds references to widgets and recognizers only once this file is part of the program,
// so hearing of their deaths, and answering the recognizers' questions, from then on serves them exactly
// as direct calls would.
static const gui_gesture_dispatch_hooks s_gesture_hooks = {
    gui_event_dispatcher::gesture_is_dying, gui_event_dispatcher::gesture_can_begin_in_hierarchy,
    gui_event_dispatcher::gesture_is_first_or_can_run_simultaneously};
// The comma expression registers both hooks during static initialisation, and the bool exists only
// to run it.
static const bool s_hears_dying_objects =
    (gui_widget_hooks().dispatcher = gui_event_dispatcher::widget_is_dying,
     gui_gesture_set_dispatch_hooks(&s_gesture_hooks), true);
