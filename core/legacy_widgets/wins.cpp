#include "core/legacy_widgets/wins.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

#include <algorithm>
#include <cmath>

// The offset that centres `size` units in `room` pixels, never below 0. Before the pixel layout has set a
// scale, one pixel counts as one unit.
static float centred_offset(float room, float size)
{
    const float scale = wins.ui_scale > 0 ? wins.ui_scale : 1.0f;
    return std::max(0.0f, std::trunc(std::round((room - size * scale) / 2) / scale));
}

static void clear_buttons()
{
    for (int button = 0; button < 2; ++button)
    {
        mnw.clicked[button] = 0;
        mnw.held[button] = 0;
    }
    mnw.wheel_clicks = 0;
}

// The pointer stays where it is on the screen while the window under it changes: its position, kept
// relative to the current legacy window, is moved from the old window's origin to the new one's, so that
// what the new window shows under the pointer (a button's hover look) follows the pointer at once, not
// at its next move.
static void keep_pointer_on_screen(const wins_class& record, float old_x, float old_y)
{
    if (record.mouse_gl_window != 0)
        return;
    mnw.mouse_x += old_x - record.win_x;
    mnw.mouse_y += old_y - record.win_y;
}

static void start_legacy_win(wins_class& record, int id)
{
    const float old_x = record.win_x, old_y = record.win_y;
    BTN_begin_focus_ring();
    plot_init_lights = 1;
    help.mouse_help_per_wind(id);
    if (OGL_current_ctx_for_thread() != nullptr)
        OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    record.win_w = static_cast<float>(record.scr_w);
    record.win_h = static_cast<float>(record.scr_h);
    float room_w = record.win_w;
    const float room_h = record.win_h;
    if (const wins_window_entry* entry = wins_table_entry(id))
    {
        if (entry->title != nullptr)
            mnw.win_title = entry->title;
        record.win_w = entry->width;
        record.win_h = entry->height;
    }
    BTN_unfocus_any();
    mbar.open_menu = -1;
    record.open_win = id;
    record.win_id = id;
    // A screen two to three times as wide as high centres the window in its left half.
    if (room_w > 2 * room_h && room_w < 3 * room_h)
        room_w /= 2;
    record.win_x = centred_offset(room_w, record.win_w);
    clear_buttons();
    record.win_y = centred_offset(room_h, record.win_h);
    keep_pointer_on_screen(record, old_x, old_y);
    mbar.mbar_init_popup();
}

// Installed at program load. The legacy UI's link options ask for this symbol
// (core/legacy_widgets/CMakeLists.txt), so every program that links the legacy UI holds this file.
extern "C" const bool wins_start_win_installed = (wins_set_start_hook(start_legacy_win), true);
