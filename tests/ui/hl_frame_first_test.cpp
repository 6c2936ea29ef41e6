// labels: unit
// The first frame of a program: it starts the current legacy window and loads the language sheet, whatever
// the language.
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
