#include "core/ui/hl_frame.h"

#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_runloop.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_capture.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_recorder.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/legacy_shell.h"
#include "core/legacy_widgets/mbar.h"
#include "core/legacy_widgets/mbar_draw.h"
#include "core/legacy_widgets/wins.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_keys.h"

#include <cmath>
#include <deque>

// The main loop runs at most this many run-loop tasks a frame.
static const int TASKS_PER_FRAME = 10;
// No language has this index, so the first frame always loads the language sheet.
static const int NO_LANGUAGE_LOADED = 8;

namespace
{
struct mouse_event
{
    mouse_event_kind kind;
    float x, y;
};
} // namespace

static std::deque<mouse_event> s_mouse_events;
static std::function<void()> s_frame_proc;

static const hl_frame_hooks& hooks()
{
    return MACIBM_frame_hooks();
}

static void mbar_click()
{
    mbar.mbar_select_an_item_click();
    mbar.popup_owner = 0;
}

static int mbar_in_any_menu()
{
    return mbar.mbar_in_any_menu();
}

static void mbar_release()
{
    mbar.mbar_select_an_item_release();
}

static void mbar_draw_menu_bar()
{
    mbar.mbar_draw_menu_bar();
}

static void mbar_draw_menus()
{
    mbar.mbar_draw_menus();
}

void mbar_fill_frame_hooks(hl_frame_hooks& hooks)
{
    hooks.mbar_in_any_menu = mbar_in_any_menu;
    hooks.mbar_select_an_item_click = mbar_click;
    hooks.mbar_select_an_item_release = mbar_release;
    hooks.mbar_draw_menu_bar = mbar_draw_menu_bar;
    hooks.mbar_draw_menus = mbar_draw_menus;
}

void MACIBM_pulse_colours(float v)
{
    colr.col_assign(93, v, v, v);
    colr.col_assign(94, v, 0.5f * v, 0);
    colr.col_assign(95, v, 0.3f * v, 0.3f * v);
    colr.col_assign(96, 0.3f * v, 0.3f * v, v);
    colr.col_assign(97, 0.2f * v, 0.8f * v, 0.2f * v);
    colr.col_assign(98, 0.7f * v, 0.7f * v, 0.2f * v);
    colr.blink_level = v;
}

static int gl_window_count()
{
    return cons.get_num_cons();
}

void MACIBM_install_clock_hooks()
{
    static const xtim_hooks s_clock{gl_window_count, BTN_unfocus_any, MACIBM_pulse_colours,
                                    WIN_get_double_click_time};
    xtim_set_hooks(&s_clock);
}

void MACIBM_set_frame_proc(std::function<void()> proc)
{
    s_frame_proc = std::move(proc);
}

void MACIBM_queue_mouse_event(mouse_event_kind kind, float x, float y)
{
    s_mouse_events.push_back({kind, x, y});
}

// ---- Pre-event procedure ----

static void clear_frame_flags()
{
    return_hit = 0;
    escape_hit = 0;
    delete_hit = 0;
    for (int button = 0; button < 2; ++button)
    {
        mnw.clicked[button] = 0;
        mnw.released[button] = 0;
    }
    mnw.key_hit = 0;
}

int MACIBM_pre_event_proc()
{
    static bool s_win_started = false;
    clear_frame_flags();
    // A box of start-up's own (the language choice) runs these frames before the main loop and, answered,
    // opens window -1 again with its 1024 by 768 units: window 0 must then take the screen's size anew, or
    // what the frame places from the window's top lies outside it.
    const bool none = wins.current_id() == WIN_NONE;
    if (none)
        wins.open_win = WIN_MAIN;
    if (!s_win_started || none)
    {
        s_win_started = true;
        wins.start_win(wins.current_id());
    }
    interaction_recorder::instance()->per_frame();
    return 1;
}

// ---- Post-event procedure ----

// Queued input is of the primary button, in UI units of the current window.
static void apply_mouse_events()
{
    while (!s_mouse_events.empty())
    {
        const mouse_event event = s_mouse_events.front();
        s_mouse_events.pop_front();
        mnw.mouse_x = event.x;
        mnw.mouse_y = event.y;
        click_event_info_t info;
        info.x = event.x + wins.win_x;
        info.y = event.y + wins.win_y;
        info.time = static_cast<double>(xtim.elapsed.load());
        if (event.kind == MOUSE_EVENT_DOWN)
            MACIBM_pointer_press(0, info);
        else
            MACIBM_pointer_release(0, info);
    }
}

static bool modal_window_current()
{
    return wins.current_id() >= WIN_MODAL_FIRST && wins.current_id() <= WIN_MODAL_LAST;
}

static void call(void (*hook)())
{
    if (hook)
        hook();
}

// The wizard driver, then the mouse-over help and the menu bar unless a modal window is (or became) current.
static void run_application_frame()
{
    if (modal_window_current())
        return;
    // A copy, so that the procedure may replace itself while it runs.
    const std::function<void()> proc = s_frame_proc;
    if (proc)
        proc();
    if (modal_window_current())
        return;
    call(hooks().mouse_help_per_wind);
    call(hooks().mbar_draw_menu_bar);
}

// The language whose picture sheet is loaded.
static int s_sheet_lang = NO_LANGUAGE_LOADED;

void MACIBM_note_language_sheet(int lang)
{
    s_sheet_lang = lang;
}

static void load_language_sheet_on_change()
{
    if (mnw.lang == s_sheet_lang)
        return;
    if (hooks().load_language_sheet)
        hooks().load_language_sheet(mnw.lang);
    s_sheet_lang = mnw.lang;
}

void MACIBM_post_event_proc()
{
    apply_mouse_events();
    mnw.cursor_kind = 0;
    xtim.xtim_update();
    call(hooks().run_repeat_keys);
    if (hooks().mbar_in_any_menu && hooks().mbar_in_any_menu())
        MACIBM_handle_click(0);
    call(hooks().begin_focus_ring);
    run_application_frame();
    call(hooks().mbar_draw_menus);
    qtim.mov_per_frame();
    THREAD_check_exception(1);
    if (wins.current_id() != WIN_ALERT)
        UTL_runloop_run(TASKS_PER_FRAME);
    call(hooks().delete_some_texes);
    load_language_sheet_on_change();
}

void MACIBM_event_proc_once()
{
    WIN_event_loop_once(MACIBM_pre_event_proc, MACIBM_post_event_proc);
}

void MACIBM_run_main_loop()
{
    WIN_run_app(MACIBM_pre_event_proc, MACIBM_post_event_proc);
}

static int window_may_close()
{
    return hooks().can_zap ? hooks().can_zap() : 0;
}

void MACIBM_install_widget_hooks()
{
    static const legacy_shell_hooks s_widget_hooks{MACIBM_event_proc_once, window_may_close, MACIBM_close_win};
    legacy_set_shell_hooks(&s_widget_hooks);
}

void standard_gui()
{
    call(hooks().mouse_help_per_wind);
    call(hooks().mbar_draw_menu_bar);
    call(hooks().mbar_draw_menus);
}

bool has_shiftkey()
{
    return WIN_has_shiftkey();
}

bool has_controlkey()
{
    return WIN_has_controlkey();
}

bool has_optionkey()
{
    return WIN_has_optionkey();
}

bool has_capslock()
{
    return WIN_has_capslock();
}
