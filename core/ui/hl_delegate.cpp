/*
 * Connects the platform window layer to the program's input state. The app delegate sets
 * new-device flags in mnw and writes log text under the log lock. A nimbrel_window_delegate per GL
 * window fills the callback table with static functions that recover the instance from the user
 * pointer. Each event is recorded when a recording runs, converted to window pixels and UI units,
 * and passed to gui_event_dispatcher and to mnw. Playback feeds recorded interactions back through
 * the same handlers once their time arrives.
 */
#include "core/ui/hl_delegate.h"

#include "core/OGL/OGL_window_set.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_display.h"
#include "core/ui/hl_frame_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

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
    // The arguments are copied because the measuring pass consumes them; the second pass writes
    // into the string's buffer, whose size plus one leaves room for vsnprintf's terminator.
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // A negative length (a formatting error) gives empty text and is returned as it is.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    // The lock covers both the write and the flush, so text from different threads is not
    // interleaved.
    UTL_log_lock lock;
    xer << text;
    xer.flush();
    return length;
}

nimbrel_app_delegate* MACIBM_app_delegate()
{
    // Built once, on the first call; user points at the delegate itself.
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

// The pointer record has two buttons; any other number (from a damaged recording) names no slot of it.
static bool is_pointer_button(int button)
{
    return button == 0 || button == 1;
}

void MACIBM_pointer_press(int button, const click_event_info_t& info)
{
    // mnw changes only when the dispatcher answers true. Callers load the pointer position first,
    // so press_x and press_y hold the UI-unit position of this press.
    if (!is_pointer_button(button) || !gui_event_dispatcher::event_mouse_down(info, 1))
        return;
    mnw.clicked[button] = 1;
    mnw.press_x[button] = mnw.mouse_x;
    mnw.press_y[button] = mnw.mouse_y;
    MACIBM_handle_click(button);
}

void MACIBM_pointer_release(int button, const click_event_info_t& info)
{
    if (!is_pointer_button(button) || !gui_event_dispatcher::event_mouse_up(info) || !press_seen(button))
        return;
    mnw.released[button] = 1;
    MACIBM_handle_release(button);
}

// ---- The window delegate ----

// The window system's coordinate range (16-bit), which also bounds the wheel steps not yet consumed.
static const int POINTER_MIN = -32768;
static const int POINTER_MAX = 32767;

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
    : interaction_recording_source(RECORDING_SOURCE_WINDOW), gl_window(window), window_index(index)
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
    // Window y counts down from the top and UI y counts up: with scr_h 800, y 100 and scale 2,
    // mouse_y is (800 - 100) / 2 = 350.
    const float scale = ui_scale();
    mnw.mouse_x = static_cast<float>(x) / scale;
    mnw.mouse_y = static_cast<float>(wins.scr_h - y) / scale;
    // With exactly two GL windows, the second is treated as lying to the right of the first: its x
    // is shifted by one window width in UI units and mouse_win is 0. Otherwise the position is
    // made relative to the current legacy window.
    wins.mouse_gl_window = gl_window_count() == 2 && window_index == 1 ? 1 : 0;
    if (wins.mouse_gl_window == 1)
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
    // Unlike load_mxy, these are unscaled pixels with y flipped to count from the bottom.
    info.y = static_cast<float>(wins.scr_h - y);
    info.button = button;
    info.end_of_batch = 1;
    info.time = static_cast<double>(xtim.elapsed.load());
    return info;
}

void MACIBM_load_mxy(WIN_ogl_window* window, int x, int y)
{
    // The user pointer is cast only when the window's callbacks are this class's, which is
    // recognised by its mouse_down function.
    if (window->delegate && window->delegate->mouse_down == nimbrel_window_delegate::mouse_down)
        self_of(window->delegate->user)->load_mxy(x, y);
}

static bool recording()
{
    return interaction_recorder::instance()->recording_in_progress();
}

// Records the event when a recording is in progress.
static void record(nimbrel_window_delegate* self, int type, std::vector<float> params)
{
    // Events are recorded before they are handled, so even a press the dispatcher rejects is
    // recorded. The type numbers match the cases in replay.
    if (recording())
        self->record_interaction(type, params);
}

static float f(int value)
{
    return static_cast<float>(value);
}

void nimbrel_window_delegate::mouse_down(void* user, int x, int y, int button)
{
    nimbrel_window_delegate* self = self_of(user);
    record(self, 0, {f(x), f(y), f(button)});
    self->load_mxy(x, y);
    MACIBM_pointer_press(button, self->event_info(x, y, button));
}

void nimbrel_window_delegate::mouse_up(void* user, int x, int y, int button)
{
    nimbrel_window_delegate* self = self_of(user);
    record(self, 1, {f(x), f(y), f(button)});
    self->load_mxy(x, y);
    MACIBM_pointer_release(button, self->event_info(x, y, button));
}

void nimbrel_window_delegate::mouse_move(void* user, int x, int y)
{
    record(self_of(user), 2, {f(x), f(y)});
    mouse_move_internal(user, x, y, false);
}

// Drags go to both pointer slots whether or not a button is down.
void nimbrel_window_delegate::mouse_move_internal(void* user, int x, int y, bool replaying)
{
    // Live moves are ignored during playback so the replayed pointer path is not disturbed; they
    // are still recorded by mouse_move.
    if (!replaying && interaction_recorder::instance()->playback_in_progress())
        return;
    nimbrel_window_delegate* self = self_of(user);
    gui_event_dispatcher::event_mouse_move(static_cast<float>(x), static_cast<float>(wins.scr_h - y));
    gui_event_dispatcher::event_mouse_drag(self->event_info(x, y, 0));
    gui_event_dispatcher::event_mouse_drag(self->event_info(x, y, 1));
    self->load_mxy(x, y);
}

void MACIBM_movemouse(int x, int y, int window_index)
{
    // Sets mnw directly, shifting x by one window width when there are two GL windows. The OS
    // pointer is moved only for window index 0 or 1 with an existing window.
    mnw.mouse_y = static_cast<float>(y);
    mnw.mouse_x = static_cast<float>(x + (gl_window_count() == 2 ? wins.scr_w : 0));
    if (window_index < 0 || window_index > 1 || cons.windows[window_index] == nullptr)
        return;
    WIN_ogl_window_move_mouse(cons.windows[window_index], x, wins.scr_h - y);
}

void FetchAdvertMessages() {}

void nimbrel_window_delegate::mouse_wheel(void* user, int x, int y, int axis, int delta)
{
    record(self_of(user), 3, {f(x), f(y), f(axis), f(delta)});
    self_of(user)->load_mxy(x, y);
    // The running total is summed in 64 bits and kept in the 16-bit range: 32767 plus 5 stays
    // 32767.
    if (gui_event_dispatcher::event_mouse_wheel(static_cast<float>(x), static_cast<float>(wins.scr_h - y),
                                                delta))
        mnw.wheel_clicks = static_cast<int>(std::clamp(static_cast<int64_t>(mnw.wheel_clicks) + delta,
                                                       static_cast<int64_t>(POINTER_MIN),
                                                       static_cast<int64_t>(POINTER_MAX)));
}

static void handle_key(int character, int virtual_key, int flags)
{
    const hl_frame_hooks& hooks = MACIBM_frame_hooks();
    if (hooks.handle_key)
        hooks.handle_key(character, virtual_key, flags);
}

void nimbrel_window_delegate::key_press_down(void* user, int character, int virtual_key, int flags)
{
    record(self_of(user), 4, {f(character), f(virtual_key), f(flags)});
    handle_key(character, virtual_key, flags);
    mnw.key_hit = 1;
    mnw.key_held = 1;
}

void nimbrel_window_delegate::key_press_up(void* user, int character, int virtual_key, int flags)
{
    record(self_of(user), 5, {f(character), f(virtual_key), f(flags)});
    handle_key(character, virtual_key, flags);
    mnw.key_held = 0;
}

void nimbrel_window_delegate::resized(void* user, int width, int height)
{
    // Nothing happens when the size is unchanged. With two GL windows, the other window is given
    // the same size so both stay equal.
    if (width == wins.scr_w && height == wins.scr_h)
        return;
    if (gl_window_count() == 2)
        WIN_ogl_window_set_size(cons.windows[self_of(user)->window_index == 0 ? 1 : 0], width, height);
    MACIBM_live_resize(width, height);
}

void nimbrel_window_delegate::repaint(void*)
{
    // Starts drawing the current legacy window again.
    wins.start_win(wins.current_id());
}

// ---- Playback ----

void nimbrel_window_delegate::start_playback(std::deque<interaction> items)
{
    playback = std::move(items);
    // Lateness statistics are per playback.
    delta_total = 0.0f;
    delta_count = 0;
}

void nimbrel_window_delegate::stop_playback()
{
    playback.clear();
    std::printf("\n");
    // Nothing replayed yet has no average; the lateness is 0 rather than a division by zero.
    const float average = delta_count ? delta_total / static_cast<float>(delta_count) : 0.0f;
    std::printf("Avg. delta t: %f\n", static_cast<double>(average));
}

// A parameter truncated to int; a value beyond int (from a damaged file) takes the nearest int.
static int param(const interaction& item, size_t i)
{
    // A missing parameter reads as 0; for example, 3e9 becomes INT_MAX.
    if (i >= item.params.size())
        return 0;
    const double value = std::clamp(static_cast<double>(item.params[i]), static_cast<double>(INT_MIN),
                                    static_cast<double>(INT_MAX));
    return static_cast<int>(value);
}

// A pointer position or wheel step within the window system's 16-bit range: live events never leave it,
// and a number beyond it (from a damaged recording) would overflow the pixel arithmetic (the height
// minus y) and the sum of wheel steps.
static int pointer_param(const interaction& item, size_t i)
{
    return std::clamp(param(item, i), POINTER_MIN, POINTER_MAX);
}

bool nimbrel_window_delegate::replay(const interaction& item)
{
    // a, b and c are used unclamped for key and button values; the positions and the wheel step
    // are clamped to the 16-bit range.
    const int a = param(item, 0), b = param(item, 1), c = param(item, 2);
    const int x = pointer_param(item, 0), y = pointer_param(item, 1);
    switch (item.type)
    {
    case 0:
        mouse_down(this, x, y, c);
        // A press ends this frame's playback, so the event after it is replayed no earlier than
        // the next frame.
        return true;
    case 1:
        mouse_up(this, x, y, c);
        break;
    case 2:
        mouse_move_internal(this, x, y, true);
        break;
    case 3:
        mouse_wheel(this, x, y, c, pointer_param(item, 3));
        break;
    case 4:
        key_press_down(this, a, b, c);
        break;
    case 5:
        key_press_up(this, a, b, c);
        break;
    default:
        std::printf("Unknown interaction type: %d", item.type);
        break;
    }
    return false;
}

void nimbrel_window_delegate::playback_per_frame()
{
    int played = 0;
    while (!playback.empty() &&
           static_cast<double>(xtim.elapsed.load()) >= static_cast<double>(playback.front().time) - 0.01)
    {
        // Copied before pop_front, which destroys the front element.
        const interaction item = playback.front();
        playback.pop_front();
        // Positive when the item was replayed early and negative when late; stop_playback prints
        // the mean.
        delta_total += item.time - xtim.elapsed.load();
        ++delta_count;
        ++played;
        if (replay(item))
            break;
    }
    // Only frames that replay three or more items are reported.
    if (played > 2)
        std::printf("Played %d interactions this frame.\n", played);
}
