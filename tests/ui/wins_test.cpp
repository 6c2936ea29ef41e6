// labels: unit
#include "core/ui/wins.h"

#include "core/types/hl_globals.h"

#include <gtest/gtest.h>

#include <string>

TEST(LegacyWindows, MainWindowIsCurrentAtStart)
{
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(wins.width(), 800);
    EXPECT_EQ(wins.height(), 600);
}

struct window_entry_case
{
    int id;
    const char* title;
    float width, height;
};

class StartWin : public testing::TestWithParam<window_entry_case>
{
};

TEST_P(StartWin, TakesTitleAndSizeFromTheTable)
{
    const window_entry_case& entry = GetParam();
    wins.start_win(WIN_SAY_ABORT == entry.id ? WIN_SAY_SELECT : WIN_SAY_ABORT); // something else first
    wins.start_win(entry.id);
    EXPECT_EQ(wins.current_id(), entry.id);
    EXPECT_EQ(wins.title(), entry.title);
    EXPECT_EQ(wins.width(), entry.width);
    EXPECT_EQ(wins.height(), entry.height);
    wins.start_win(WIN_MAIN);
}

INSTANTIATE_TEST_SUITE_P(Table, StartWin,
                         testing::Values(window_entry_case{WIN_MAIN, "", 800, 600},
                                         window_entry_case{WIN_ALERT, "BE ADVISED", 420, 260},
                                         window_entry_case{996, "SAY INTENTIONS", 750, 146},
                                         window_entry_case{997, "SAY INTENTIONS", 700, 206},
                                         window_entry_case{12345, "", 0, 0}));

TEST(LegacyWindows, StartingAWindowSetsTheShellRecords)
{
    mnw.wheel_clicks = 4;
    mnw.win_title = "old";
    plot_init_lights = 0;
    wins.start_win(WIN_SAY_SELECT);
    EXPECT_EQ(mnw.win_title, "SAY INTENTIONS");
    EXPECT_EQ(mnw.wheel_clicks, 0) << "unconsumed wheel steps do not reach the new window";
    EXPECT_EQ(plot_init_lights, 1) << "start-up progress frames may now be drawn";
    mnw.wheel_clicks = -2;
    wins.start_win(WIN_MAIN);
    EXPECT_EQ(mnw.win_title, "");
    EXPECT_EQ(mnw.wheel_clicks, 0);
}
