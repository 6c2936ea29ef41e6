// labels: unit
// The first frame of a program: it starts the current legacy window and loads the language sheet, whatever
// the language; a box answered before the main loop's first frame leaves window 0 at the screen's size.
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/wins.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <vector>

static std::vector<int> s_sheets;

TEST(FirstFrame, StartsTheFirstWindowAndLoadsTheLanguageSheetOnce)
{
    hl_frame_hooks hooks{};
    hooks.load_language_sheet = [](int lang) { s_sheets.push_back(lang); };
    MACIBM_set_frame_hooks(&hooks);
    wins.open_win = WIN_NONE;
    mnw.win_title = "stale";
    mnw.wheel_clicks = 4;
    mnw.lang = 0;
    MACIBM_event_proc_once();
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(mnw.wheel_clicks, 0) << "the window was started";
    EXPECT_EQ(mnw.win_title, "stale") << "the main window leaves the title as it was";
    EXPECT_EQ(s_sheets, std::vector<int>{0}) << "English at once, though the language did not change";

    mnw.wheel_clicks = 4;
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.wheel_clicks, 4) << "only the first frame starts the window";
    EXPECT_EQ(s_sheets.size(), 1u);
    MACIBM_set_frame_hooks(nullptr);
}

// Start-up opens window -1 (1024 by 768 units) and, knowing no language, asks with the language box, whose
// frames come before the main loop's; answered, the box opens window -1 again. The main loop's first frame
// then starts window 0 at the screen's size, as a start that never asked has it: the wizard places its banner
// from the window's top.
TEST(FirstFrame, ABoxAnsweredBeforeTheMainLoopLeavesWindowZeroAtTheScreensSize)
{
    hl_frame_hooks hooks{};
    hooks.load_language_sheet = [](int lang) { s_sheets.push_back(lang); };
    MACIBM_set_frame_hooks(&hooks);
    wins.scr_w = 800;
    wins.scr_h = 600;
    wins.start_win(WIN_NONE);
    wins.start_win(WIN_ALERT);
    MACIBM_event_proc_once();
    MACIBM_event_proc_once();
    EXPECT_EQ(wins.current_id(), WIN_ALERT) << "the box's own frames leave it open";
    wins.start_win(WIN_NONE);
    MACIBM_event_proc_once();
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(wins.win_id, WIN_MAIN) << "window 0 is shown";
    EXPECT_EQ(wins.width(), 800);
    EXPECT_EQ(wins.height(), 600);
    EXPECT_EQ(wins.win_x, 0);
    EXPECT_EQ(wins.win_y, 0);
    mnw.wheel_clicks = 4;
    MACIBM_event_proc_once();
    EXPECT_EQ(mnw.wheel_clicks, 4) << "once started, later frames leave window 0 as it is";
    MACIBM_set_frame_hooks(nullptr);
}
