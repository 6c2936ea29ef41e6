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

wins_class wins;

// Leaves `mnw` alone: the records of core/types may not be made yet while `wins` is.
wins_class::wins_class()
{
    take_entry(WIN_MAIN);
}

void wins_class::start_win(int id)
{
    take_entry(id);
    mnw.win_title = m_title;
    mnw.wheel_clicks = 0;
    plot_init_lights = 1;
}

void wins_class::take_entry(int id)
{
    m_id = id;
    m_title.clear();
    m_width = 0;
    m_height = 0;
    for (const window_entry& entry : s_window_table)
    {
        if (entry.id != id)
            continue;
        m_title = entry.title;
        m_width = entry.width;
        m_height = entry.height;
    }
}
