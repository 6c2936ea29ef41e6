#include "core/ui/wins.h"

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

wins_class::wins_class()
{
    start_win(WIN_MAIN);
}

void wins_class::start_win(int id)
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
