#include "core/ui/wins.h"

#include "core/files/UTL_translate.h"
#include "core/types/hl_globals.h"

namespace
{
struct window_entry
{
    int id;
    const char* title;
    float width, height;
    bool translated; // the title is shown in the current language
};
} // namespace

static const window_entry s_window_table[] = {
    {WIN_MAIN, "", 800, 600, false},
    {WIN_ALERT, "BE ADVISED", 420, 260, true},
    {WIN_SAY_SELECT, "SAY INTENTIONS", 750, 146, false},
    {WIN_SAY_ABORT, "SAY INTENTIONS", 700, 206, false},
};

void wins_class::start_win(int id)
{
    take_entry(id);
    mnw.win_title = m_title;
    mnw.wheel_clicks = 0;
    plot_init_lights = 1;
}

void wins_class::set_title(const std::string& title)
{
    m_title = title;
    mnw.win_title = title;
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
        m_title = entry.translated ? UTL_translate_string(entry.title) : std::string(entry.title);
        win_w = entry.width;
        win_h = entry.height;
    }
}
