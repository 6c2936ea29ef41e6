/*
 * Turns one plain-value WIN_event into calls on the delegate of the window it names, or into a
 * quit request. WIN_dispatch_event looks the window up once and sends each event type to its own
 * path. Keys pass through the modifier routing before they are translated. Pointer events become
 * one WIN_pointer_call that is delivered by its kind. A configure is filtered by the quit flag and
 * by the file-level recursion counter. Every delegate callback is optional and is skipped when
 * null.
 */
#include "external/WIN/WIN_events.h"

#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_pointer.h"
#include "external/WIN/WIN_window.h"

#include <cstdio>

// Guards the resize notice against a delegate that resizes the window from inside it.
static int resize_recurse = 0;

static void dispatch_key(const WIN_event& event, WIN_ogl_window_delegate* delegate)
{
    const bool is_down = event.type == WIN_event_type::key_press;
    // The routing runs before the delegate check, so Shift, Control and Alt presses update the
    // modifier record even in windows without a delegate.
    const WIN_key_route route =
        WIN_route_key(WIN_process_modifier_keys(), event.keysym0, event.keysym_has_name, is_down);
    if (route == WIN_key_route::no_keysym_name)
        std::fputs(WIN_key_warning(is_down), stdout);
    // Modifier keys, dropped presses and unnamed keysyms stop here; only a to_delegate route with
    // a delegate present reaches translation.
    if (route != WIN_key_route::to_delegate || delegate == nullptr)
        return;
    WIN_key_event key;
    key.keysym0 = event.keysym0;
    key.keysym1 = event.keysym1;
    key.state = event.state;
    key.is_down = is_down;
    key.im = event.im;
    process_key_for_delegate(key, *delegate);
}

void process_key_for_delegate(const WIN_key_event& key, WIN_ogl_window_delegate& delegate)
{
    const WIN_key_call call = WIN_translate_key_event(WIN_process_key_memory(), key);
    if (!call.deliver)
        return;
    // The flags hold exactly one of DOWN or UP, set from is_down by WIN_translate_key_event, so
    // this choice follows the press or release.
    auto handler = (call.flags & WIN_KEY_FLAG_DOWN) ? delegate.key_press_down : delegate.key_press_up;
    if (handler != nullptr)
        handler(delegate.user, call.character, call.virtual_key, call.flags);
}

static void deliver_pointer(const WIN_pointer_call& call, WIN_ogl_window_delegate& d)
{
    switch (call.kind)
    {
    case WIN_pointer_kind::down:
        if (d.mouse_down != nullptr)
            d.mouse_down(d.user, call.x, call.y, call.right);
        break;
    case WIN_pointer_kind::up:
        if (d.mouse_up != nullptr)
            d.mouse_up(d.user, call.x, call.y, call.right);
        break;
    case WIN_pointer_kind::move:
        if (d.mouse_move != nullptr)
            d.mouse_move(d.user, call.x, call.y);
        break;
    case WIN_pointer_kind::wheel:
        if (d.mouse_wheel != nullptr)
            d.mouse_wheel(d.user, call.x, call.y, call.axis, call.delta);
        break;
    case WIN_pointer_kind::none:
        break;
    }
}

static void dispatch_configure(const WIN_event& event, WIN_ogl_window_delegate* delegate)
{
    if (WIN_is_app_done())
        return;
    // The counter rises before the test and falls after it on every path. A resize notice raised
    // from inside resized therefore sees a nonzero count and is not passed on, and the outermost
    // call leaves the count back at 0.
    if (resize_recurse++ == 0 && delegate != nullptr && delegate->resized != nullptr)
        delegate->resized(delegate->user, event.width, event.height);
    --resize_recurse;
}

static void report_unknown(int native_type)
{
    std::printf("LINUX: X11 threw me something different, and I don't know how to handle it. Please send "
                "this message to support@nimbrel.example.\nEvent ---> %d\n",
                native_type);
}

void WIN_dispatch_event(const WIN_event& event)
{
    WIN_ogl_window* window = WIN_find_window(event.window);
    // An event for a window WIN_find_window does not know gets a null delegate; its keys still run
    // the modifier routing and its close request still quits.
    WIN_ogl_window_delegate* delegate = window != nullptr ? window->delegate : nullptr;
    switch (event.type)
    {
    case WIN_event_type::key_press:
    case WIN_event_type::key_release:
        dispatch_key(event, delegate);
        break;
    case WIN_event_type::button_press:
    case WIN_event_type::button_release:
        if (delegate != nullptr)
            deliver_pointer(WIN_translate_button(event.type == WIN_event_type::button_press, event.button,
                                                 event.x, event.y),
                            *delegate);
        break;
    case WIN_event_type::motion:
        if (delegate != nullptr)
            deliver_pointer(WIN_translate_motion(event.x, event.y), *delegate);
        break;
    case WIN_event_type::visibility:
        if (delegate != nullptr && delegate->repaint != nullptr)
            delegate->repaint(delegate->user);
        break;
    case WIN_event_type::configure:
        dispatch_configure(event, delegate);
        break;
    case WIN_event_type::close_request:
        // A close request quits the whole app, whichever window it names and whether or not that
        // window has a delegate.
        WIN_quit_app();
        break;
    case WIN_event_type::ignored:
        break;
    case WIN_event_type::unknown:
        report_unknown(event.native_type);
        break;
    }
}
