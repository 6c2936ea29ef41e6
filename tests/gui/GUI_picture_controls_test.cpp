// labels: unit
// The swipe rocker, the wind dial and the page control against pictures of chosen sizes: which releases send
// a command, the compass angles a drag sets and where the needle points, the dots and the bar of the page
// control, their minimum sizes and what each draws.
#include "core/GUI/GUI_picture_controls.h"
#include "core/types/hl_globals.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace
{

class command_log : public gui_command_provider
{
public:
    explicit command_log(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~command_log() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void btn_command_received(int id) override { received.push_back(id); }
    bool is_cmnd_btn_enabled(int) override { return true; }
    std::vector<int> received;

private:
    bool* m_destroyed;
};

class value_store : public gui_controls_provider
{
public:
    void get_control_limits(int id, float& min, float& max) override
    {
        min = limits[id].first;
        max = limits[id].second;
    }
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float value) override
    {
        values[id] = value;
        ++writes;
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override { ++brackets; }
    void end_control_edit(int) override { ++brackets; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
    std::map<int, std::pair<float, float>> limits;
    std::map<int, float> values;
    int writes = 0;
    int brackets = 0;
};

constexpr int k_high = 41, k_low = 42;

class picture_controls : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        sheet("rocker.png", 30, 40); // rows of 20
        sheet("dial.png", 40, 36);
        sheet("needle.png", 8, 100); // rows of 50
        sheet("dot.png", 10, 24);    // rows of 12
        sheet("track.png", 60, 8);
        sheet("bar.png", 12, 8);
    }
};

// The middle of the needle's far end, where its tip is drawn.
void needle_tip(const float* corners, float& x, float& y)
{
    x = (corners[2] + corners[4]) / 2;
    y = (corners[3] + corners[5]) / 2;
}

TEST_F(picture_controls, RockerSendsACommandOnlyForAReleaseBeyondAnEndAndPastTwentyPixels)
{
    // A horizontal rocker from 100 to 200 and a vertical one from 50 to 150; press and release along the
    // working axis (the other coordinate stays inside).
    const struct
    {
        bool vertical;
        float press, release;
        int command; // 0: none
    } cases[] = {
        {false, 195, 210, 0},      // 10 beyond the right edge, 15 of travel
        {false, 195, 216, k_high}, // 16 beyond it, 21 of travel
        {false, 195, 215, 0},      // exactly 20 of travel is not more than 20
        {false, 150, 199, 0},      // far, but released inside
        {false, 180, 200, 0},      // on the edge is not beyond it
        {false, 105, 84, k_low},   // left, 21 of travel
        {false, 105, 85, 0},       // left, 20 of travel
        {false, 150, 99, k_low},   // from the middle to just past the left edge
        {false, 250, 260, 0},      // beyond the edge but not 20 past a press outside it
        {true, 145, 171, k_high},  // vertical: above the top
        {true, 55, 34, k_low},     // below the bottom
        {true, 145, 160, 0},       // above the top, 15 of travel
    };
    for (const auto& c : cases)
    {
        command_log commands;
        gui_swipe_rocker rocker(nullptr, "rocker.png", 7, k_high, k_low, &commands, false, c.vertical);
        if (c.vertical)
            rocker.set_bounds(0, 50, 30, 150);
        else
            rocker.set_bounds(100, 0, 200, 20);
        const float across = 10;
        const float px = c.vertical ? across : c.press, py = c.vertical ? c.press : across;
        const float rx = c.vertical ? across : c.release, ry = c.vertical ? c.release : across;
        EXPECT_EQ(rocker.click_down(px, py, 0, 1), gui_ate_it);
        EXPECT_TRUE(rocker.pressed);
        EXPECT_EQ(rocker.click_drag(rx, ry, 0), gui_ate_it);
        EXPECT_TRUE(commands.received.empty()) << "a drag sends nothing";
        rocker.click_up(rx, ry, 0);
        EXPECT_FALSE(rocker.pressed);
        const std::vector<int> expected = c.command ? std::vector<int>{c.command} : std::vector<int>{};
        EXPECT_EQ(commands.received, expected) << (c.vertical ? "vertical" : "horizontal") << " pressed at "
                                               << c.press << " released at " << c.release;
    }
}

TEST_F(picture_controls, RockerCancelEndsThePressAndItsDestructorDeletesOnlyAnOwnedProvider)
{
    command_log commands;
    {
        gui_swipe_rocker rocker(nullptr, "rocker.png", 7, k_high, k_low, &commands, false, false);
        rocker.set_bounds(100, 0, 200, 20);
        rocker.click_down(195, 10, 0, 1);
        rocker.click_cancel(0);
        EXPECT_FALSE(rocker.pressed);
        // A release after the cancel belongs to no press of the rocker.
        rocker.click_up(260, 10, 0);
        EXPECT_TRUE(commands.received.empty());
        rocker.click_down(195, 10, 0, 1);
        rocker.click_up(260, 10, 0);
        EXPECT_EQ(commands.received, std::vector<int>{k_high});
    }
    EXPECT_EQ(commands.received.size(), 1u) << "a provider it does not own survives the rocker";

    bool destroyed = false;
    delete new gui_swipe_rocker(nullptr, "rocker.png", 7, k_high, k_low, new command_log(&destroyed), true,
                                false);
    EXPECT_TRUE(destroyed);
}

TEST_F(picture_controls, RockerDrawsItsPressedRowStretchedAndMeasuresOneRow)
{
    command_log commands;
    gui_swipe_rocker rocker(nullptr, "rocker.png", 7, k_high, k_low, &commands, false, false);
    int w = 0, h = 0;
    rocker.minimum_width(w);
    rocker.minimum_height(w, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    rocker.set_bounds(100, 0, 200, 20);
    const int box[4] = {100, 0, 200, 20};
    for (int row : {0, 1})
    {
        restart_recording();
        rocker.pressed = row == 1;
        rocker.draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, gui_get_resource_tex_obj("rocker.png"));
        EXPECT_EQ(draws[0].points(),
                  layout_points("rocker.png", 100, 0, 200, 20, 0, row, 1, 2, pos_stretch, pos_stretch));
    }
}

TEST(wind_dial_angle, CompassDirectionsLieInTheHalfOpenTurn)
{
    const struct
    {
        float dx, dy, degrees;
    } cases[] = {
        {0, 1, 360}, {1, 0, 90},   {0, -1, 180},  {-1, 0, 270},
        {1, 1, 45},  {-1, 1, 315}, {-1, -1, 225}, {0, 0, 360}, // on the centre: straight up
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gui_wind_dial_angle(c.dx, c.dy), c.degrees, 1e-4) << c.dx << "," << c.dy;
    // All the way round, in small steps, every answer lies in (0, 360] and follows the pointer clockwise.
    for (int step = 0; step < 3600; ++step)
    {
        const double bearing = (step + 0.5) / 10.0; // degrees clockwise from up
        const double r = bearing * M_PI / 180.0;
        const float angle = gui_wind_dial_angle(float(std::sin(r)), float(std::cos(r)));
        EXPECT_GT(angle, 0.0f);
        EXPECT_LE(angle, 360.0f);
        EXPECT_NEAR(angle, bearing, 1e-3) << "at " << bearing;
    }
    // Just left of straight up is just under a whole turn, never 0 or less.
    const float near_north = gui_wind_dial_angle(-1e-6f, 1);
    EXPECT_GT(near_north, 359.9f);
    EXPECT_LE(near_north, 360.0f);
}

TEST_F(picture_controls, DialDragsWriteTheDirectionFromItsCentre)
{
    value_store values;
    gui_wind_dial dial(5, "dial.png", "needle.png", &values, nullptr);
    dial.set_bounds(100, 100, 200, 180); // centre (150, 140)
    const struct
    {
        float x, y, degrees;
    } drags[] = {{50, 140, 270}, {150, 300, 360}, {300, 140, 90}, {150, 0, 180}, {190, 180, 45}};
    EXPECT_EQ(dial.click_down(150, 150, 0, 1), gui_ate_it);
    EXPECT_TRUE(dial.pressed);
    for (const auto& d : drags)
    {
        EXPECT_EQ(dial.click_drag(d.x, d.y, 0), gui_ate_it);
        EXPECT_NEAR(values.values[5], d.degrees, 1e-4) << d.x << "," << d.y;
    }
    EXPECT_EQ(values.writes, 5);
    EXPECT_EQ(values.brackets, 0) << "the dial writes without an edit bracket";
    dial.click_up(150, 0, 0);
    EXPECT_FALSE(dial.pressed);
    dial.click_down(150, 150, 0, 1);
    dial.click_cancel(0);
    EXPECT_FALSE(dial.pressed);

    // An odd-sized box measures from its middle rounded down.
    dial.set_bounds(0, 0, 101, 51);
    float cx = 0, cy = 0;
    dial.get_centre(cx, cy);
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 25);
}

TEST_F(picture_controls, NeedlePointsAwayFromTheValue)
{
    value_store values;
    gui_wind_dial dial(5, "dial.png", "needle.png", &values, nullptr);
    dial.set_bounds(100, 100, 200, 200); // centre (150, 150); the needle row is 8 x 50
    const struct
    {
        float value;
        float tip_dx, tip_dy; // unit direction of the tip from the centre
    } cases[] = {{90, -1, 0}, {450, -1, 0}, {-270, -1, 0}, {360, 0, -1},
                 {180, 0, 1}, {270, 1, 0},  {1, 0, -1},    {45, -0.70710678f, -0.70710678f}};
    for (const auto& c : cases)
    {
        float corners[8];
        ASSERT_TRUE(dial.get_needle_corners(c.value, corners)) << c.value;
        float tx = 0, ty = 0;
        needle_tip(corners, tx, ty);
        EXPECT_NEAR(tx, 150 + 25 * c.tip_dx, 0.5) << "value " << c.value;
        EXPECT_NEAR(ty, 150 + 25 * c.tip_dy, 0.5) << "value " << c.value;
        // The quad keeps the row's size: its near edge is 8 wide, its sides 50 long.
        EXPECT_NEAR(std::hypot(corners[6] - corners[0], corners[7] - corners[1]), 8, 1e-3);
        EXPECT_NEAR(std::hypot(corners[2] - corners[0], corners[3] - corners[1]), 50, 1e-3);
    }
    for (float v : {90.0f, 0.0f, 359.0f, 1e9f, -1e9f})
    {
        const float r = gui_wind_dial_needle_rotation(v);
        EXPECT_GE(r, 0.0f) << v;
        EXPECT_LT(r, 360.0f) << v;
    }
    // A value that is no number draws no needle, and the rotation still ends.
    float corners[8];
    EXPECT_FALSE(dial.get_needle_corners(std::numeric_limits<float>::infinity(), corners));
    EXPECT_FALSE(dial.get_needle_corners(std::nanf(""), corners));
}

TEST_F(picture_controls, DialDrawsItsPictureCentredThenTheNeedleRowOfItsState)
{
    value_store values;
    values.values[5] = 90;
    gui_wind_dial dial(5, "dial.png", "needle.png", &values, nullptr);
    dial.set_bounds(100, 100, 200, 200);
    const int box[4] = {100, 100, 200, 200};
    for (int row : {0, 1})
    {
        restart_recording();
        dial.pressed = row == 1;
        dial.draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].points(),
                  layout_points("dial.png", 100, 100, 200, 200, 0, 0, 1, 1, pos_center, pos_center));
        EXPECT_EQ(draws[1].texture, gui_get_resource_tex_obj("needle.png"));
        float corners[8];
        ASSERT_TRUE(dial.get_needle_corners(90, corners));
        std::set<std::array<float, 4>> expected;
        // Rows of 50 texels, in the texture as loaded (which may be larger than the picture).
        const TEX_obj* texture = gui_get_resource_tex_obj("needle.png");
        const float s_right = 8.0f / float(texture->dx_tot);
        const float t_low = row * 50.0f / float(texture->dy_tot),
                    t_high = (row + 1) * 50.0f / float(texture->dy_tot);
        const float st[4][2] = {{0, t_low}, {0, t_high}, {s_right, t_high}, {s_right, t_low}};
        for (int i = 0; i < 4; ++i)
            expected.insert({corners[2 * i], corners[2 * i + 1], st[i][0], st[i][1]});
        EXPECT_EQ(draws[1].points(), expected) << "row " << row;
    }
    values.values[5] = std::numeric_limits<float>::infinity();
    restart_recording();
    dial.draw(&m_dc, box, box);
    EXPECT_EQ(recorded_draws().size(), 1u) << "the dial alone";
}

TEST_F(picture_controls, DialShowsTheDragCursorWhileHoveredAndMeasuresDialOrNeedle)
{
    value_store values;
    gui_wind_dial dial(5, "dial.png", "needle.png", &values, nullptr);
    dial.set_bounds(100, 100, 200, 200);
    const struct
    {
        float x, y;
        bool eaten;
        int cursor;
    } cases[] = {{150, 150, true, 19}, {100, 200, true, 19}, {250, 150, false, 7}};
    for (const auto& c : cases)
    {
        mnw.mouse_x = c.x, mnw.mouse_y = c.y;
        int cursor = 7;
        EXPECT_EQ(dial.cursor_adjust(c.x, c.y, &cursor) == gui_ate_it, c.eaten) << c.x;
        EXPECT_EQ(cursor, c.cursor);
    }
    int w = 0, h = 0;
    dial.minimum_width(w);
    dial.minimum_height(w, h);
    EXPECT_EQ(w, 50); // a needle row of 50 is longer than the dial's 40
    EXPECT_EQ(h, 50);
    sheet("long_dial.png", 64, 70);
    gui_wind_dial big(6, "long_dial.png", "needle.png", &values, nullptr);
    big.minimum_width(w);
    big.minimum_height(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 70);
}

TEST_F(picture_controls, PageDotsLightTheValueCountedFromTheLowerLimit)
{
    // Dots 10 wide in a box from 100 to 300: 2n - 1 dot widths centred.
    const struct
    {
        float min, max, value;
        int lit; // index of the lit dot, -1 none
    } cases[] = {
        {0, 2, 1, 1},     {0, 2, 0, 0},   {0, 2, 2, 2}, {1, 3, 2, 1},
        {5, 7, 7, 2},     {-2, 0, -2, 0}, {0, 6, 3, 3}, // seven pages are still dots
        {0, 2, 0.5f, -1},
    };
    for (const auto& c : cases)
    {
        value_store values;
        values.limits[3] = {c.min, c.max};
        values.values[3] = c.value;
        gui_page_control pages(3, &values, nullptr, "dot.png", "track.png", "bar.png");
        pages.set_bounds(100, 0, 300, 20);
        const int n = int(c.max - c.min + 1);
        EXPECT_EQ(pages.page_count(), n);
        int w = 0, h = 0;
        pages.minimum_width(w);
        pages.minimum_height(w, h);
        EXPECT_EQ(w, (2 * n - 1) * 10);
        EXPECT_EQ(h, 12);
        restart_recording();
        const int box[4] = {100, 0, 300, 20};
        pages.draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(int(draws.size()), n) << c.min << ".." << c.max;
        const int first = 100 + (200 - (2 * n - 1) * 10) / 2;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(draws[k].points(), layout_points("dot.png", first + 20 * k, 0, first + 20 * k + 10, 20,
                                                       0, k == c.lit ? 1 : 0, 1, 2, pos_start, pos_center))
                << "dot " << k << " of limits " << c.min << ".." << c.max << " at value " << c.value;
    }
}

TEST_F(picture_controls, ThreePagesGiveThreeDotsFiveDotWidthsWideTheMiddleLit)
{
    value_store values;
    values.limits[3] = {0, 2};
    values.values[3] = 1;
    gui_page_control pages(3, &values, nullptr, "dot.png", "track.png", "bar.png");
    int w = 0;
    pages.minimum_width(w);
    EXPECT_EQ(w, 5 * gui_resource_x("dot.png"));
    pages.set_bounds(0, 0, w, 12);
    for (int k = 0; k < 3; ++k)
    {
        int box[4];
        pages.get_dot_bounds(k, box);
        EXPECT_EQ(box[0], 2 * k * 10) << "the row fills its minimum width exactly";
        EXPECT_EQ(box[2], 2 * k * 10 + 10);
    }
}

TEST_F(picture_controls, ManyPagesSlideABarWhoseLastPageReachesTheRightEdge)
{
    // Ten pages over 205 pixels: pages 20 wide, the last one 25.
    const struct
    {
        float min, max, value;
        int left, right;
    } cases[] = {
        {0, 9, 0, 100, 120},  {0, 9, 4, 180, 200}, {0, 9, 9, 280, 305}, {1, 10, 10, 280, 305},
        {1, 10, 1, 100, 120}, {0, 7, 7, 275, 305}, // eight pages: already the bar, 25 wide
        {0, 9, 25, 280, 300},                      // beyond the limits: kept on the track
        {0, 9, -3, 100, 120},
    };
    for (const auto& c : cases)
    {
        value_store values;
        values.limits[3] = {c.min, c.max};
        values.values[3] = c.value;
        gui_page_control pages(3, &values, nullptr, "dot.png", "track.png", "bar.png");
        pages.set_bounds(100, 0, 305, 8);
        int bar[4];
        pages.get_bar_bounds(bar);
        EXPECT_EQ(bar[0], c.left) << "value " << c.value << " of " << c.min << ".." << c.max;
        EXPECT_EQ(bar[2], c.right) << "value " << c.value << " of " << c.min << ".." << c.max;
        int w = 0, h = 0;
        pages.minimum_width(w);
        pages.minimum_height(w, h);
        EXPECT_EQ(w, 60);
        EXPECT_EQ(h, 8);

        restart_recording();
        const int box[4] = {100, 0, 305, 8};
        pages.draw(&m_dc, box, box);
        const auto draws = recorded_draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].points(),
                  layout_points("track.png", 100, 0, 305, 8, 0, 0, 1, 1, pos_stretch, pos_center));
        EXPECT_EQ(draws[1].points(),
                  layout_points("bar.png", c.left, 0, c.right, 8, 0, 0, 1, 1, pos_stretch, pos_center));
    }
}

TEST_F(picture_controls, LimitsWithoutPagesDrawNothing)
{
    const struct
    {
        float min, max;
    } cases[] = {{2, 0}, {0, -0.5f}, {std::nanf(""), 3}};
    for (const auto& c : cases)
    {
        value_store values;
        values.limits[3] = {c.min, c.max};
        gui_page_control pages(3, &values, nullptr, "dot.png", "track.png", "bar.png");
        pages.set_bounds(0, 0, 100, 20);
        EXPECT_EQ(pages.page_count(), 0);
        int w = -1;
        pages.minimum_width(w);
        EXPECT_EQ(w, 0);
        restart_recording();
        const int box[4] = {0, 0, 100, 20};
        pages.draw(&m_dc, box, box);
        EXPECT_TRUE(recorded_draws().empty()) << c.min << ".." << c.max;
    }
    // Limits absurdly far apart still give a bounded count (the bar form).
    value_store values;
    values.limits[3] = {0, 1e30f};
    gui_page_control pages(3, &values, nullptr, "dot.png", "track.png", "bar.png");
    EXPECT_GE(pages.page_count(), pages.max_dots);
}

} // namespace
