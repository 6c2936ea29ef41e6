#include "core/ui/hl_delegate.h"

#include "core/OGL/OGL_window_set.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_display.h"
#include "core/ui/hl_frame_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// ---- The application delegate ----

void MACIBM_got_new_dvd(void*)
{
    mnw.new_dvd = 1;
}

void MACIBM_got_new_joy(void*)
{
    mnw.new_joy = 1;
}

int MACIBM_log_func(void*, const char* format, ...)
{
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    UTL_log_lock lock;
    xer << text;
    xer.flush();
    return length;
}

nimbrel_app_delegate* MACIBM_app_delegate()
{
    static nimbrel_app_delegate s_delegate{&s_delegate, MACIBM_got_new_dvd, MACIBM_got_new_joy,
                                           MACIBM_log_func};
    return &s_delegate;
}

// ---- Pointer handling shared with the queued input ----

// A release of a button that was neither held nor pressed in this frame belongs to a press the program
// never saw (made before the window appeared, or in another window): it is no release.
static bool press_seen(int button)
{
    return mnw.held[button] || mnw.clicked[button];
}

void MACIBM_pointer_press(int button, const click_event_info_t& info)
{
    if (!gui_event_dispatcher::event_mouse_down(info, 1))
        return;
    mnw.clicked[button] = 1;
    mnw.press_x[button] = mnw.mouse_x;
    mnw.press_y[button] = mnw.mouse_y;
    MACIBM_handle_click(button);
}

void MACIBM_pointer_release(int button, const click_event_info_t& info)
{
    if (!gui_event_dispatcher::event_mouse_up(info) || !press_seen(button))
        return;
    mnw.released[button] = 1;
    MACIBM_handle_release(button);
}

// ---- The window delegate ----

static nimbrel_window_delegate* self_of(void* user)
{
    return static_cast<nimbrel_window_delegate*>(user);
}

// Pixels per UI unit; before the pixel layout has run a pixel is a unit.
static float ui_scale()
{
    return wins.ui_scale > 0 ? wins.ui_scale : 1.0f;
}

static int gl_window_count()
{
    return cons.get_num_cons();
}

nimbrel_window_delegate::nimbrel_window_delegate(WIN_ogl_window* window, int index)
    : gl_window(window), window_index(index)
{
    delegate.user = this;
    delegate.mouse_down = mouse_down;
    delegate.mouse_up = mouse_up;
    delegate.mouse_move = mouse_move;
    delegate.mouse_wheel = mouse_wheel;
    delegate.repaint = repaint;
    delegate.resized = resized;
    delegate.key_press_down = key_press_down;
    delegate.key_press_up = key_press_up;
}

void nimbrel_window_delegate::load_mxy(int x, int y)
{
    const float scale = ui_scale();
    mnw.mouse_x = static_cast<float>(x) / scale;
    mnw.mouse_y = static_cast<float>(wins.scr_h - y) / scale;
    if (gl_window_count() == 2 && window_index == 1)
    {
        wins.mouse_win = 0;
        mnw.mouse_x += static_cast<float>(wins.scr_w) / scale;
        return;
    }
    wins.mouse_win = wins.win_id;
    mnw.mouse_x -= wins.win_x;
    mnw.mouse_y -= wins.win_y;
}

click_event_info_t nimbrel_window_delegate::event_info(int x, int y, int button) const
{
    click_event_info_t info;
    info.x = static_cast<float>(x);
    info.y = static_cast<float>(wins.scr_h - y);
    info.button = button;
    info.end_of_batch = 1;
    info.time = static_cast<double>(xtim.elapsed.load());
    return info;
}

void MACIBM_load_mxy(WIN_ogl_window* window, int x, int y)
{
    if (window->delegate && window->delegate->mouse_down == nimbrel_window_delegate::mouse_down)
        self_of(window->delegate->user)->load_mxy(x, y);
}

void nimbrel_window_delegate::mouse_down(void* user, int x, int y, int button)
{
    nimbrel_window_delegate* self = self_of(user);
    self->load_mxy(x, y);
    MACIBM_pointer_press(button, self->event_info(x, y, button));
}

void nimbrel_window_delegate::mouse_up(void* user, int x, int y, int button)
{
    nimbrel_window_delegate* self = self_of(user);
    self->load_mxy(x, y);
    MACIBM_pointer_release(button, self->event_info(x, y, button));
}

// Drags go to both pointer slots whether or not a button is down.
void nimbrel_window_delegate::mouse_move(void* user, int x, int y)
{
    nimbrel_window_delegate* self = self_of(user);
    gui_event_dispatcher::event_mouse_move(static_cast<float>(x), static_cast<float>(wins.scr_h - y));
    gui_event_dispatcher::event_mouse_drag(self->event_info(x, y, 0));
    gui_event_dispatcher::event_mouse_drag(self->event_info(x, y, 1));
    self->load_mxy(x, y);
}

void nimbrel_window_delegate::mouse_wheel(void* user, int x, int y, int, int delta)
{
    self_of(user)->load_mxy(x, y);
    if (gui_event_dispatcher::event_mouse_wheel(static_cast<float>(x), static_cast<float>(wins.scr_h - y),
                                                delta))
        mnw.wheel_clicks += delta;
}

static void handle_key(int character, int virtual_key, int flags)
{
    const hl_frame_hooks& hooks = MACIBM_frame_hooks();
    if (hooks.handle_key)
        hooks.handle_key(character, virtual_key, flags);
}

void nimbrel_window_delegate::key_press_down(void*, int character, int virtual_key, int flags)
{
    handle_key(character, virtual_key, flags);
    mnw.key_hit = 1;
    mnw.key_held = 1;
}

void nimbrel_window_delegate::key_press_up(void*, int character, int virtual_key, int flags)
{
    handle_key(character, virtual_key, flags);
    mnw.key_held = 0;
}

void nimbrel_window_delegate::resized(void* user, int width, int height)
{
    if (width == wins.scr_w && height == wins.scr_h)
        return;
    if (gl_window_count() == 2)
        WIN_ogl_window_set_size(cons.windows[self_of(user)->window_index == 0 ? 1 : 0], width, height);
    MACIBM_live_resize(width, height);
}

void nimbrel_window_delegate::repaint(void*)
{
    wins.start_win(wins.current_id());
}
