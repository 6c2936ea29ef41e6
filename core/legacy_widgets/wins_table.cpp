/*
 * Maps legacy window ids to a title, size and closability through a fixed table searched in order,
 * where the first entry with a matching id answers; can_zap applies it to the open window.
 */
#include "core/legacy_widgets/wins_table.h"

// Window 0 and ids not listed take the screen's size; of those only window 0 may not be closed.
static const wins_window_entry s_window_table[] = {
    {993, "Version and Updates", 600, 400, 1},
    {WIN_ALERT, "BE ADVISED", 420, 260, 0},
    {995, "SAY INTENTIONS", 300, 166, 0},
    {WIN_SAY_SELECT, "Keep Your Changed File?", 750, 146, 0},
    {WIN_SAY_ABORT, "Stop the Installation?", 700, 206, 0},
    {998, "Preferences", 700, 380, 1},
    {999, "Open", 561, 474, 0},
    {1000, "Save", 330, 474, 0},
    {1001, "Crash Reporter", 550, 300, 0},
    {1002, "Update Available", 550, 300, 0},
    {1003, "Joystick Quick-Config", 500, 150, 0},
    {1005, "Send Feedback", 550, 170, 0},
    {WIN_NONE, "", 1024, 768, 1},
};

const wins_window_entry* wins_table_entry(int id)
{
    for (const wins_window_entry& entry : s_window_table)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// Unlisted ids may be closed unless the open window is WIN_MAIN.
int can_zap()
{
    const wins_window_entry* entry = wins_table_entry(wins.open_win);
    if (entry != nullptr)
        return entry->closable;
    return wins.open_win == WIN_MAIN ? 0 : 1;
}
