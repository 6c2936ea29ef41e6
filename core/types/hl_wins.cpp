#include "core/types/hl_wins.h"

#include "core/types/hl_globals.h"

wins_class wins;

static wins_start_hook s_start_hook = nullptr;

void wins_set_start_hook(wins_start_hook hook)
{
    s_start_hook = hook;
}

void wins_class::start_win(int id)
{
    if (s_start_hook != nullptr)
        s_start_hook(*this, id);
}

// Leaves `mnw` alone: the other records of this layer may not be made yet while `wins` is.
wins_class::wins_class() : win_w(800), win_h(600) {}

const std::string& wins_class::title() const
{
    return mnw.win_title;
}

void wins_class::set_title(const std::string& title)
{
    mnw.win_title = title;
}
