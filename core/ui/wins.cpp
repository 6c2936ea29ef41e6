#include "core/ui/wins.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_window_set.h"
#include "core/files/UTL_translate.h"
#include "core/types/hl_globals.h"
#include "core/ui/butn_focus.h"
#include "core/ui/help.h"
#include "core/ui/mbar.h"

#include <algorithm>
#include <cmath>

namespace
{
struct window_entry
{
    int id;
    const char* title; // null: the title is left as it was
    float width, height;
    int closable;
};
} // namespace

// Window 0 and ids not listed take the screen's size; of those only window 0 may not be closed.
static const window_entry s_window_table[] = {
    {993, "Version and Updates", 600, 400, 1},
    {WIN_ALERT, "BE ADVISED", 420, 260, 0},
    {995, "SAY INTENTIONS", 300, 166, 0},
    {WIN_SAY_SELECT, "SAY INTENTIONS", 750, 146, 0},
    {WIN_SAY_ABORT, "SAY INTENTIONS", 700, 206, 0},
    {998, "Prefs", 700, 380, 1},
    {999, "Open", 561, 474, 0},
    {1000, "Save", 330, 474, 0},
    {1001, "Crash Reporter", 550, 300, 0},
    {1002, "Update Available", 550, 300, 0},
    {1003, "Joystick Quick-Config", 500, 150, 0},
    {1005, "Send Feedback", 550, 170, 0},
    {WIN_NONE, "", 1024, 768, 1},
};

static const window_entry* find_entry(int id)
{
    for (const window_entry& entry : s_window_table)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

int can_zap()
{
    const window_entry* entry = find_entry(wins.open_win);
    if (entry != nullptr)
        return entry->closable;
    return wins.open_win == WIN_MAIN ? 0 : 1;
}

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

void wins_class::start_win(int id)
{
    BTN_begin_focus_ring();
    plot_init_lights = 1;
    help.mouse_help_per_wind(id);
    if (OGL_current_ctx_for_thread() != nullptr)
        OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    win_w = static_cast<float>(scr_w);
    win_h = static_cast<float>(scr_h);
    float room_w = win_w;
    const float room_h = win_h;
    if (const window_entry* entry = find_entry(id))
    {
        if (entry->title != nullptr)
            mnw.win_title = *entry->title != 0 ? UTL_translate_string(entry->title) : std::string();
        win_w = entry->width;
        win_h = entry->height;
    }
    BTN_unfocus_any();
    mbar.open_menu = -1;
    open_win = id;
    win_id = id;
    // A screen two to three times as wide as high centres the window in its left half.
    if (room_w > 2 * room_h && room_w < 3 * room_h)
        room_w /= 2;
    win_x = centred_offset(room_w, win_w);
    clear_buttons();
    win_y = centred_offset(room_h, win_h);
    mbar.mbar_init_popup();
}
