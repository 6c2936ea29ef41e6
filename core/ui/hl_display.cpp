/*
 * Keeps the legacy window state `wins` in step with the GL windows of `cons`. A live resize stores
 * the new size and opens the current legacy window again for it. The full-screen switch either
 * centres window 0 on monitor 0 at the windowed size or places it at the top-left at the picked or
 * screen size, and in both cases puts window 1 one window width to its right. The mode list
 * `g_res_vec` is rebuilt by passing add_mode_if_needed to the monitor enumeration, and a picked
 * mode is matched to its entry by size and rate.
 */
#include "core/ui/hl_display.h"

#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_window_set.h"
#include "core/files/UTL_translate.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/wins.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_monitor.h"
#include "external/WIN/WIN_window.h"

#include <algorithm>
#include <cstdio>

std::vector<monitor_res_struct> g_res_vec;

void MACIBM_live_resize(int width, int height)
{
    // A zero side leaves every stored size as it was.
    if (width == 0 || height == 0)
        return;
    wins.scr_w = width;
    wins.scr_h = height;
    // In full screen the windowed size is kept, so go_windowed can restore it later.
    if (!wins.is_full)
    {
        wins.x_res_wind = width;
        wins.y_res_wind = height;
    }
    OGL_pix_specs(0);
    // Opening the current window again lays it out for the new size; with no current window there
    // is nothing to lay out.
    if (wins.current_id() != WIN_NONE)
        wins.start_win(wins.current_id());
}

static void set_window_styles(int style)
{
    for (WIN_ogl_window* window : cons.windows)
    {
        if (window == nullptr)
            continue;
        // Pending GL commands are flushed before each window's style changes.
        g_gl11.glFlush();
        WIN_ogl_window_set_style(window, style);
    }
}

static bool picked_mode_set()
{
    // A non-zero side means a full-screen mode was picked; 0 x 0 stands for the screen's own size.
    return wins.x_res_full != 0 || wins.y_res_full != 0;
}

static void go_windowed()
{
    if (picked_mode_set())
        UTL_restore_monitor_res(0);
    int sw = 0, sh = 0;
    UTL_get_monitor_res(0, nullptr, nullptr, &sw, &sh, nullptr, nullptr);
    // Centres on the screen: a 1920 x 1080 screen and a 1280 x 720 window give bounds 320,180 to
    // 1600,900.
    const int left = (sw - wins.x_res_wind) / 2;
    const int top = (sh - wins.y_res_wind) / 2;
    WIN_rect bounds{left, top, left + wins.x_res_wind, top + wins.y_res_wind};
    // A window as tall as the screen gets style 2 rather than 0.
    set_window_styles(wins.y_res_wind >= sh ? 2 : 0);
    if (!WIN_is_app_done() && cons.windows[0] != nullptr)
        WIN_ogl_window_set_position(cons.windows[0], bounds);
    // Window 1 sits one width further right; in the example above it spans x 1600 to 2880.
    const int shift = bounds.right - bounds.left;
    bounds.left += shift;
    bounds.right += shift;
    if (!WIN_is_app_done() && cons.windows[1] != nullptr)
        WIN_ogl_window_set_position(cons.windows[1], bounds);
}

static void go_full()
{
    set_window_styles(2);
    int sw = 0, sh = 0, depth = 0, refresh = 0;
    UTL_get_monitor_res(0, nullptr, nullptr, &sw, &sh, nullptr, nullptr);
    if (picked_mode_set())
        UTL_set_monitor_res(0, wins.x_res_full, wins.y_res_full, 32, wins.hz_full);
    else
    {
        MACIBM_set_monitor_res(0, 0, 0, 0);
        MACIBM_get_res_now(sw, sh, depth, refresh);
    }
    // A zero picked side falls back to the screen size read above.
    const int w = wins.x_res_full != 0 ? wins.x_res_full : sw;
    const int h = wins.y_res_full != 0 ? wins.y_res_full : sh;
    if (cons.windows[0] != nullptr)
        WIN_ogl_window_set_position(cons.windows[0], WIN_rect{0, 0, w, h});
    if (cons.windows[1] != nullptr)
        WIN_ogl_window_set_position(cons.windows[1], WIN_rect{w, 0, 2 * w, h});
}

void MACIBM_go_full_screen(int mode)
{
    if (mode == wins.is_full)
        return;
    // Mode 2 is stored as 1, so `is_full` stays 0 or 1, and a request of 2 never equals it and
    // always places the windows again.
    wins.is_full = mode == 2 ? 1 : mode;
    if (mode == 0)
        go_windowed();
    else
        go_full();
}

void MACIBM_setres(int flag)
{
    if (flag == 0)
    {
        MACIBM_go_full_screen(0);
        return;
    }
    int sw = 0, sh = 0, depth = 0, refresh = 0;
    MACIBM_get_res_now(sw, sh, depth, refresh);
    // When windowed, a non-zero flag only reads the size.
    if (wins.is_full)
        MACIBM_go_full_screen(2);
}

void MACIBM_get_res_now(int& width, int& height, int& depth, int& /*refresh*/)
{
    UTL_get_monitor_res(0, nullptr, nullptr, &width, &height, &depth, nullptr);
}

bool MACIBM_set_monitor_res(int width, int height, int depth, int refresh)
{
    if (width != 0 || height != 0)
        return UTL_set_monitor_res(0, width, height, depth, refresh) != 0;
    UTL_restore_monitor_res(0);
    return true;
}

void MACIBM_find_monitor_modes()
{
    g_res_vec.clear();
    monitor_res_struct default_entry;
    default_entry.name = UTL_translate_string("Default Monitor Settings");
    g_res_vec.push_back(default_entry);
    UTL_get_all_monitor_modes(0, add_mode_if_needed);
}

static bool offered_rate(int refresh)
{
    static const int rates[] = {0, 60, 70, 72, 75, 80, 85, 90, 100, 140};
    return std::find(std::begin(rates), std::end(rates), refresh) != std::end(rates);
}

void add_mode_if_needed(int width, int height, int depth, int refresh)
{
    char name[96];
    // With a rate of 0 or 1 the name omits the rate; 1920, 1080, 32, 60 gives "1920 x 1080, 32 bit
    // (60 hz)".
    if (refresh < 2)
        std::snprintf(name, sizeof(name), "%d x %d, %d bit", width, height, depth);
    else
        std::snprintf(name, sizeof(name), "%d x %d, %d bit (%d hz)", width, height, depth, refresh);
    if (width < 1024 || height < 720 || depth != 32 || !offered_rate(refresh))
        return;
    // The name is the duplicate key, so a mode listed twice by the enumeration appears once.
    for (const monitor_res_struct& entry : g_res_vec)
        if (entry.name == name)
            return;
    g_res_vec.push_back({width, height, depth, refresh, name});
}

int MACIBM_get_picked_mode()
{
    for (size_t i = 0; i < g_res_vec.size(); ++i)
    {
        const monitor_res_struct& entry = g_res_vec[i];
        if (entry.width == wins.x_res_full && entry.height == wins.y_res_full &&
            entry.refresh == wins.hz_full)
            return static_cast<int>(i);
    }
    // One past the last index means the picked mode is not listed.
    return static_cast<int>(g_res_vec.size());
}

bool MACIBM_set_picked_mode(int index)
{
    if (index < 0 || index >= static_cast<int>(g_res_vec.size()))
        return false;
    const monitor_res_struct& entry = g_res_vec[static_cast<size_t>(index)];
    // The comparison runs before the picked fields are overwritten.
    const bool changed =
        entry.width != wins.x_res_full || entry.height != wins.y_res_full || entry.refresh != wins.hz_full;
    wins.x_res_full = entry.width;
    wins.y_res_full = entry.height;
    wins.hz_full = entry.refresh;
    return changed;
}

void MACIBM_make_window_draggable(int index, int flag)
{
    if (index < 0 || index > 1 || cons.windows[index] == nullptr)
        return;
    g_gl11.glFlush();
    WIN_ogl_window_set_style(cons.windows[index], flag ? 0 : 2);
}
