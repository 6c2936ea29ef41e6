// labels: unit
// Display modes without a display: which monitor modes are offered and picked, and how resize notices
// change the legacy window state.
#include "core/types/hl_wins.h"
#include "core/ui/hl_display.h"

#include <gtest/gtest.h>

TEST(MonitorModes, OnlyLargeTrueColourModesAtOfferedRatesAppearOnce)
{
    // The list starts with one default entry at index 0, so offered modes begin at index 1.
    g_res_vec.assign(1, monitor_res_struct{});
    struct mode_case
    {
        int width, height, depth, refresh;
        bool listed;
    };
    // Rejected here: the second 1024 x 768, 800 x 600, 1024 x 719 (one line short of the listed
    // 1024 x 768), a 16-bit mode and a 50 Hz one. A rate of 0 is listed, and its name carries no
    // rate.
    const mode_case cases[] = {
        {1024, 768, 32, 60, true},   {1024, 768, 32, 60, false}, {800, 600, 32, 60, false},
        {1280, 1024, 16, 60, false}, {1280, 720, 32, 50, false}, {1280, 720, 32, 0, true},
        {1920, 1080, 32, 140, true}, {1024, 719, 32, 60, false},
    };
    for (const mode_case& c : cases)
    {
        const size_t before = g_res_vec.size();
        add_mode_if_needed(c.width, c.height, c.depth, c.refresh);
        EXPECT_EQ(g_res_vec.size() - before, c.listed ? 1u : 0u)
            << c.width << "x" << c.height << " " << c.depth << " bit " << c.refresh << " Hz";
    }
    // The default entry plus three modes.
    ASSERT_EQ(g_res_vec.size(), 4u);
    EXPECT_EQ(g_res_vec[1].name, "1024 x 768, 32 bit (60 hz)");
    EXPECT_EQ(g_res_vec[2].name, "1280 x 720, 32 bit");

    wins = wins_class();
    EXPECT_EQ(MACIBM_get_picked_mode(), 0) << "the default entry matches an unpicked mode";
    // Index 3 is the 1920 x 1080 mode at 140 Hz; picking it sets the full-screen width and rate.
    EXPECT_TRUE(MACIBM_set_picked_mode(3));
    EXPECT_EQ(wins.x_res_full, 1920);
    EXPECT_EQ(wins.hz_full, 140);
    EXPECT_EQ(MACIBM_get_picked_mode(), 3);
    EXPECT_FALSE(MACIBM_set_picked_mode(3)) << "the same mode again changes nothing";
    EXPECT_FALSE(MACIBM_set_picked_mode(4)) << "one past the list picks nothing";
    EXPECT_EQ(wins.x_res_full, 1920);
    // With an empty list, the picked mode falls back to 0.
    g_res_vec.clear();
    EXPECT_EQ(MACIBM_get_picked_mode(), 0);
}

TEST(LiveResize, FollowsTheWindowAndKeepsTheWindowedSizeInFullScreen)
{
    wins = wins_class();
    // No legacy window is open.
    wins.open_win = WIN_NONE;
    wins.scr_w = 800;
    wins.scr_h = 600;
    // A zero side leaves the size as it was.
    MACIBM_live_resize(0, 300);
    EXPECT_EQ(wins.scr_w, 800) << "a zero side is ignored";
    MACIBM_live_resize(900, 700);
    EXPECT_EQ(wins.scr_w, 900);
    EXPECT_EQ(wins.scr_h, 700);
    EXPECT_EQ(wins.x_res_wind, 900);
    // The orthographic right edge follows the new width.
    EXPECT_EQ(wins.ortho_r, 900.0f);
    wins.is_full = 1;
    // In full screen the screen size follows the window, but the windowed size stays 900 x 700.
    MACIBM_live_resize(1920, 1080);
    EXPECT_EQ(wins.scr_w, 1920);
    EXPECT_EQ(wins.x_res_wind, 900) << "full screen keeps the remembered windowed size";
    EXPECT_EQ(wins.y_res_wind, 700);

    wins.is_full = 0;
    const int before = wins.x_res_wind;
    // Asking for windowed mode while already windowed.
    MACIBM_setres(0);
    EXPECT_EQ(wins.is_full, 0);
    EXPECT_EQ(wins.x_res_wind, before) << "already windowed: nothing at all";
}
