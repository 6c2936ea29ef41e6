#include "core/ui/wins.h"

#include "core/types/hl_globals.h"

namespace
{
struct window_entry
{
    int id;
    const char* title;
    float width, height;
};
} // namespace

static const window_entry s_window_table[] = {
    {WIN_MAIN, "", 800, 600},
    {WIN_SAY_SELECT, "SAY INTENTIONS", 750, 146},
    {WIN_SAY_ABORT, "SAY INTENTIONS", 700, 206},
};

void wins_class::start_win(int id)
{
    take_entry(id);
    mnw.win_title = m_title;
    mnw.wheel_clicks = 0;
    plot_init_lights = 1;
}

void wins_class::take_entry(int id)
{
    win_id = id;
    open_win = id;
    m_title.clear();
    win_w = 0;
    win_h = 0;
    for (const window_entry& entry : s_window_table)
    {
        if (entry.id != id)
            continue;
        m_title = entry.title;
        win_w = entry.width;
        win_h = entry.height;
    }
}
