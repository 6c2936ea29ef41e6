// labels: unit
#include "core/legacy_widgets/wins.h"

#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

#include <gtest/gtest.h>

#include <string>

// Runs without the fixture, so it sees the window state the process starts with. The fixture's
// TearDown restores the main window at 800 by 600, so fixture tests leave this same state behind.
TEST(LegacyWindows, MainWindowIsCurrentAtStart)
{
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(wins.width(), 800);
    EXPECT_EQ(wins.height(), 600);
}

// Each test opens its windows on a screen of its own and leaves the main window open on the old screen.
class LegacyWindowTable : public testing::Test
{
protected:
    // Screen size and scale are saved so each test can set its own. The 800 by 600 screen at scale
    // 1 set here is the base for the centring numbers worked out below.
    void SetUp() override
    {
        m_saved_w = wins.scr_w;
        m_saved_h = wins.scr_h;
        m_saved_scale = wins.ui_scale;
        screen(800, 600);
        wins.ui_scale = 1;
    }
    void TearDown() override
    {
        // Clearing the title before starting WIN_MAIN matters because the main window keeps
        // whatever title was already there.
        screen(m_saved_w, m_saved_h);
        wins.ui_scale = m_saved_scale;
        mnw.win_title.clear();
        wins.start_win(WIN_MAIN);
        wins.win_w = 800;
        wins.win_h = 600;
    }
    static void screen(int w, int h)
    {
        wins.scr_w = w;
        wins.scr_h = h;
    }

    int m_saved_w = 0, m_saved_h = 0;
    float m_saved_scale = 0;
};

struct window_entry_case
{
    int id;
    const char* title; // null: the title before opening stays
    // Expected results of width() and height() after the start.
    float width, height;
    // Expected value of can_zap() once the window is current.
    int closable;
};

class StartWin : public LegacyWindowTable, public testing::WithParamInterface<window_entry_case>
{
};

TEST_P(StartWin, TakesTitleAndSizeFromTheTable)
{
    const window_entry_case& entry = GetParam();
    mnw.win_title = "before";
    wins.start_win(entry.id);
    EXPECT_EQ(wins.current_id(), entry.id);
    EXPECT_EQ(wins.win_id, entry.id);
    // Entries with a null title (the main window, 1004 and an id outside the table) must leave the
    // "before" title untouched.
    EXPECT_EQ(mnw.win_title, entry.title != nullptr ? entry.title : "before");
    EXPECT_EQ(wins.title(), mnw.win_title);
    EXPECT_EQ(wins.width(), entry.width);
    EXPECT_EQ(wins.height(), entry.height);
    EXPECT_EQ(can_zap(), entry.closable);
}

// An id outside the table, such as 12345, behaves like the main window in title and size but
// reports closable. WIN_NONE gets an empty title and 1024 by 768.
INSTANTIATE_TEST_SUITE_P(Table, StartWin,
                         testing::Values(window_entry_case{WIN_MAIN, nullptr, 800, 600, 0},
                                         window_entry_case{993, "Version and Updates", 600, 400, 1},
                                         window_entry_case{994, "BE ADVISED", 420, 260, 0},
                                         window_entry_case{995, "SAY INTENTIONS", 300, 166, 0},
                                         window_entry_case{996, "Keep Your Changed File?", 750, 146, 0},
                                         window_entry_case{997, "Stop the Installation?", 700, 206, 0},
                                         window_entry_case{998, "Preferences", 700, 380, 1},
                                         window_entry_case{999, "Open", 561, 474, 0},
                                         window_entry_case{1000, "Save", 330, 474, 0},
                                         window_entry_case{1001, "Crash Reporter", 550, 300, 0},
                                         window_entry_case{1002, "Update Available", 550, 300, 0},
                                         window_entry_case{1003, "Joystick Quick-Config", 500, 150, 0},
                                         window_entry_case{1004, nullptr, 800, 600, 1},
                                         window_entry_case{1005, "Send Feedback", 550, 170, 0},
                                         window_entry_case{WIN_NONE, "", 1024, 768, 1},
                                         window_entry_case{12345, nullptr, 800, 600, 1}));

struct centring_case
{
    int scr_w, scr_h, id;
    float win_x, win_y;
};

class StartWinCentres : public LegacyWindowTable, public testing::WithParamInterface<centring_case>
{
};

// Example on 800 by 600 with 994, which is 420 by 260: x = (800 - 420) / 2 = 190 and y = (600 -
// 260) / 2 = 170.
TEST_P(StartWinCentres, CentresTheWindowAndHalvesAScreenTwoToThreeTimesAsWideAsHigh)
{
    const centring_case& c = GetParam();
    screen(c.scr_w, c.scr_h);
    wins.start_win(c.id);
    EXPECT_EQ(wins.win_x, c.win_x);
    EXPECT_EQ(wins.win_y, c.win_y);
    // Moving the window before starting it again shows the position is computed afresh on each
    // start, not kept.
    wins.win_x = wins.win_y = 77;
    wins.start_win(c.id);
    EXPECT_EQ(wins.win_x, c.win_x) << "opening it again centres it anew";
    EXPECT_EQ(wins.win_y, c.win_y);
}

// 2560 by 1024 is 2.5 times as wide as high, so its width counts as 1280, and 998 (700 by 380)
// gives ((1280 - 700) / 2, (1024 - 380) / 2) = (290, 322). 2000 by 1000, exactly twice as wide, is
// not halved and gives (2000 - 420) / 2 = 790. 3200 by 1000 is not halved either. On 801 by 601
// the x is 190.5, which becomes 191. On 400 by 300 the x is -10, which is held at 0.
INSTANTIATE_TEST_SUITE_P(
    Screens, StartWinCentres,
    testing::Values(centring_case{800, 600, 994, 190, 170}, centring_case{2560, 1024, 998, 290, 322},
                    centring_case{2400, 1000, 994, 390, 370}, centring_case{3200, 1000, 994, 1390, 370},
                    centring_case{2000, 1000, 994, 790, 370},
                    centring_case{801, 601, 994, 191, 171}, // halves away from zero
                    centring_case{400, 300, 994, 0, 20},    // wider than the screen
                    centring_case{800, 600, WIN_NONE, 0, 0}, centring_case{800, 600, WIN_MAIN, 0, 0}));

// The pointer position is relative to the current window: a window's start moves it to the new window's
// origin, so that it names the same place on the screen in every window, there and back again. A position
// from the second GL window of a set is not relative to a legacy window and stays.
TEST_F(LegacyWindowTable, TheStartKeepsThePointerWhereItIsOnTheScreen)
{
    // Starting the main window first puts the pointer in screen terms: the main window's origin is
    // (0, 0).
    wins.start_win(WIN_MAIN);
    mnw.mouse_x = 300;
    mnw.mouse_y = 250;
    // 994's origin (190, 170) is subtracted: 300 - 190 = 110 and 250 - 170 = 80.
    wins.start_win(994); // at (190, 170)
    EXPECT_EQ(mnw.mouse_x, 110);
    EXPECT_EQ(mnw.mouse_y, 80);
    // Moving between two legacy windows first adds back 994's origin and then subtracts 997's: 300
    // - 50 = 250 and 250 - 197 = 53.
    wins.start_win(997); // 700 by 206: at (50, 197)
    EXPECT_EQ(mnw.mouse_x, 250);
    EXPECT_EQ(mnw.mouse_y, 53);
    wins.start_win(WIN_MAIN);
    EXPECT_EQ(mnw.mouse_x, 300);
    EXPECT_EQ(mnw.mouse_y, 250);

    // While the position belongs to the second GL window, the start leaves both coordinates alone.
    // The flag is reset afterwards so later tests get the usual shift.
    wins.mouse_gl_window = 1;
    mnw.mouse_x = 900;
    wins.start_win(994);
    EXPECT_EQ(mnw.mouse_x, 900);
    EXPECT_EQ(mnw.mouse_y, 250);
    wins.mouse_gl_window = 0;
}

TEST_F(LegacyWindowTable, ScaleDividesTheOffsetAndAnUnsetScaleCountsAsOne)
{
    wins.ui_scale = 2;
    wins.start_win(994); // (800 - 840) / 2 is below 0; heights: (600 - 520) / 2 / 2 = 20
    EXPECT_EQ(wins.win_x, 0);
    EXPECT_EQ(wins.win_y, 20);
    // A scale of 0 gives the same position as scale 1, (190, 170), rather than anything derived
    // from the zero.
    wins.ui_scale = 0;
    wins.start_win(994);
    EXPECT_EQ(wins.win_x, 190);
    EXPECT_EQ(wins.win_y, 170);
}

TEST_F(LegacyWindowTable, OpeningClearsClicksWheelMenusFocusAndAllowsProgressFrames)
{
    // One text field is registered in a fresh focus ring and the window is given focus, so the
    // start has focus state to clear.
    BTN_begin_focus_ring();
    BTN_key_queue queue;
    ASSERT_EQ(BTN_register_focus(BTN_field_id(BTN_FIELD_TEXT, 10, 10), queue, 0, 1), 1);
    BTN_window_has_focus();
    mnw.clicked[0] = mnw.clicked[1] = 1;
    mnw.held[0] = mnw.held[1] = 1;
    mnw.wheel_clicks = 4;
    mbar.open_menu = 1519;
    // Set to 0 first so that the check for 1 afterwards shows the start set it.
    plot_init_lights = 0;
    wins.start_win(998);
    EXPECT_EQ(mnw.clicked[0] + mnw.clicked[1] + mnw.held[0] + mnw.held[1], 0)
        << "a click that opened a window is not seen by its widgets";
    EXPECT_EQ(mnw.wheel_clicks, 0);
    EXPECT_EQ(mbar.open_menu, -1);
    EXPECT_EQ(plot_init_lights, 1);
    EXPECT_EQ(focus_id, 0) << "the new window starts without a focused field";
    EXPECT_TRUE(BTN_focus_ring().empty());
    EXPECT_EQ(wind_focus, 0);
}

TEST_F(LegacyWindowTable, TitlesAreTranslatedWhenTheWindowOpens)
{
    // Only a window with a table title replaces mnw.win_title. Starting the main window keeps
    // "Save", and WIN_NONE's title is the empty string.
    wins.start_win(1000);
    EXPECT_EQ(mnw.win_title, "Save");
    wins.start_win(WIN_MAIN);
    EXPECT_EQ(mnw.win_title, "Save") << "the main window leaves the title as it was";
    wins.start_win(WIN_NONE);
    EXPECT_EQ(mnw.win_title, "");
}

TEST_F(LegacyWindowTable, OpeningAModalWindowResetsThePointerKind)
{
    // The main window keeps a pointer kind of 5. Starting 998 puts it back to 0.
    mnw.cursor_kind = 5;
    wins.start_win(WIN_MAIN);
    EXPECT_EQ(mnw.cursor_kind, 5);
    wins.start_win(998);
    EXPECT_EQ(mnw.cursor_kind, 0);
}
