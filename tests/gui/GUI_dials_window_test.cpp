// labels: xvfb
// The gallery's "dials" screen in a real window. The program draws the switch off, the needle pointing away
// from a wind from the east, three page dots with the middle one lit and a ten-page bar at its last page
// reaching the right edge; the expected pixels come from the committed pictures and the screen's own boxes.
// In-process behind the shell's window, real X input (XTest) drags the switch's thumb across and the switch
// turns on and is drawn at its right end, a swipe off the rocker's right end sends its command, and a drag
// left of the dial sets a wind from the west.
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_dials_screen.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A texel of a committed interface picture, blended over the window's black, as 0xRRGGBB.
unsigned sheet_texel(const std::string& name, int x, int y)
{
    gallery_rgba_picture sheet;
    if (!gallery_read_png(gallery_sheet_path(name), sheet))
        return 0xFFFFFFFF;
    const unsigned char* t = sheet.at(x, y);
    unsigned out = 0;
    for (int c = 0; c < 3; ++c)
        out = (out << 8) | unsigned(int(t[c]) * int(t[3]) / 255);
    return out;
}

bool near_colour(unsigned shown, unsigned expected)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((shown >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// What the window shows at (x, y), y up, from either kind of picture.
using shown_at = std::function<unsigned(int, int)>;

shown_at from_png(const gallery_rgba_picture& p)
{
    return [&p](int x, int y)
    {
        const unsigned char* v = p.at(x, y);
        return (unsigned(v[0]) << 16) | (unsigned(v[1]) << 8) | unsigned(v[2]);
    };
}

// The middle of the thumb's row at the switch's left (off) or right (on) end.
void switch_thumb_middle(bool on, int& x, int& y)
{
    const int* box = gallery_dials_switch_box;
    const int thumb_w = 32;
    x = on ? box[2] - thumb_w / 2 : box[0] + thumb_w / 2;
    y = (box[1] + box[3]) / 2;
}

// The thumb at its end; the other end shows the track, bare when off and filled when on.
void expect_switch_shows(const shown_at& shown, bool on)
{
    int x = 0, y = 0;
    switch_thumb_middle(on, x, y);
    EXPECT_TRUE(near_colour(shown(x, y), sheet_texel("switch_thumb.png", 16, 12)))
        << std::hex << shown(x, y) << " at the " << (on ? "right" : "left") << " end";
    int other_x = 0;
    switch_thumb_middle(!on, other_x, y);
    const char* picture = on ? gallery_dials_switch_fill : gallery_dials_switch_track;
    EXPECT_TRUE(near_colour(shown(other_x, y), sheet_texel(picture, 24, 12)))
        << std::hex << shown(other_x, y) << ": the " << (on ? "fill" : "bare track") << " at the other end";
    const int* box = gallery_dials_switch_box;
    EXPECT_EQ(shown(box[0] - 2, y), 0u) << "nothing left of the switch";
    EXPECT_EQ(shown(box[2] + 2, y), 0u) << "nothing right of the switch";
}

TEST(DialsProgram, ShowsEachControlWhereItsValuePutsIt)
{
    test_temp_dir dir("dials");
    const std::string png = dir + "dials.png";
    program_run run({"--lang=en", "--screen", "dials", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    gallery_rgba_picture picture;
    ASSERT_TRUE(gallery_read_png(png, picture));
    ASSERT_EQ(picture.width, 800);
    const shown_at shown = from_png(picture);

    expect_switch_shows(shown, false);

    // Three dots 12 wide with gaps of 12, centred: the middle one (page 1) in the current page's row.
    const int* few = gallery_dials_few_pages_box;
    const int first = few[0] + ((few[2] - few[0]) - 5 * 12) / 2, mid_y = (few[1] + few[3]) / 2;
    for (int k = 0; k < 3; ++k)
    {
        const int row = k == int(gallery_dials_start_few_page) ? 1 : 0;
        EXPECT_TRUE(
            near_colour(shown(first + 24 * k + 6, mid_y), sheet_texel("page_dot.png", 6, 12 * row + 6)))
            << "dot " << k << " shows " << std::hex << shown(first + 24 * k + 6, mid_y);
        EXPECT_EQ(shown(first + 24 * k + 18, mid_y), 0u) << "the gap after dot " << k;
    }

    // Ten pages over 200 pixels: the last page's bar covers the last 20 up to the right edge.
    const int* many = gallery_dials_many_pages_box;
    const int bar_y = (many[1] + many[3]) / 2;
    EXPECT_TRUE(near_colour(shown(many[2] - 10, bar_y), sheet_texel("page_bar.png", 12, 4)));
    EXPECT_TRUE(near_colour(shown(many[2] - 21, bar_y), sheet_texel("page_track.png", 24, 4)))
        << std::hex << shown(many[2] - 21, bar_y);
    EXPECT_TRUE(near_colour(shown(many[0] + 10, bar_y), sheet_texel("page_track.png", 10, 4)));

    // A wind from the east: the needle's head (wide) lies west of the centre, its tail (a thin shaft) east.
    const int* dial = gallery_dials_dial_box;
    const int cx = (dial[0] + dial[2]) / 2, cy = (dial[1] + dial[3]) / 2;
    const unsigned needle = sheet_texel("wind_needle.png", 6, 40);
    int head = 0, tail = 0;
    for (int dx = 26; dx <= 36; ++dx)
        for (int dy = 3; dy <= 4; ++dy)
        {
            head +=
                near_colour(shown(cx - dx, cy + dy), needle) + near_colour(shown(cx - dx, cy - dy), needle);
            tail +=
                near_colour(shown(cx + dx, cy + dy), needle) + near_colour(shown(cx + dx, cy - dy), needle);
        }
    EXPECT_GT(head, 10);
    EXPECT_EQ(tail, 0);
    EXPECT_TRUE(near_colour(shown(cx - 20, cy), needle)) << "the shaft runs west of the centre";
}

class dials_window : public gallery_window_suite<gallery_dials_screen>
{
protected:
    void set_up_screen() override
    {
        show(static_cast<gallery_dials_screen*>(gallery_make_dials_screen("dials")));
        rest_pointer(790, 590, 60);
    }
    // Presses at `from`, holds, moves to `to` in steps of 5 pixels with frames between, and lets go.
    void drag(float from_x, float from_y, float to_x, float to_y)
    {
        press_at(from_x, from_y);
        gallery_frames_for(120);
        const int steps = int(std::max(std::abs(to_x - from_x), std::abs(to_y - from_y)) / 5) + 1;
        for (int s = 1; s <= steps; ++s)
        {
            m_input.move(from_x + (to_x - from_x) * s / steps, from_y + (to_y - from_y) * s / steps);
            gallery_frames_for(20);
        }
        gallery_frames_for(60);
        m_input.button(false);
    }
    // The window's pixels now, y up.
    shown_at grab()
    {
        // Away from the controls, whose pointer shapes the shell draws over the window.
        m_input.move(790, 590);
        gallery_frames_for(60);
        m_picture = m_checker.grab(m_window);
        return [this](int x, int y) { return m_picture.pixel(x, m_picture.height - 1 - y); };
    }

    x_checker m_checker;
    x_picture m_picture;
};

TEST_F(dials_window, DraggingTheSwitchAcrossTurnsItOnAndDrawsItThere)
{
    gallery_dials_screen* screen = m_screen.get();
    ASSERT_EQ(screen->values[gallery_dials_switch], 0);
    expect_switch_shows(grab(), false);
    int x = 0, y = 0, to_x = 0;
    switch_thumb_middle(false, x, y);
    switch_thumb_middle(true, to_x, y);
    drag(float(x), float(y), float(to_x + 10), float(y));
    ASSERT_TRUE(gallery_frames_until([&] { return screen->values[gallery_dials_switch] == 1.0f; }));
    expect_switch_shows(grab(), true);

    // Back halfway and a little less: it settles off again.
    drag(float(to_x), float(y), float(to_x - 17), float(y));
    ASSERT_TRUE(gallery_frames_until([&] { return screen->values[gallery_dials_switch] == 0.0f; }));
    expect_switch_shows(grab(), false);
}

TEST_F(dials_window, ASwipeOffTheRockersRightEndSendsItsCommandOnce)
{
    gallery_dials_screen* screen = m_screen.get();
    const int* box = gallery_dials_rocker_box;
    const float y = float(box[1] + box[3]) / 2;
    drag(float(box[2] - 20), y, float(box[2] - 10), y); // released inside: nothing
    drag(float(box[2] - 20), y, float(box[2] + 30), y);
    ASSERT_TRUE(gallery_frames_until([&] { return screen->commands[gallery_dials_swipe_right] == 1; }));
    gallery_frames_for(60);
    EXPECT_EQ(screen->commands[gallery_dials_swipe_right], 1);
    EXPECT_EQ(screen->commands[gallery_dials_swipe_left], 0);
}

TEST_F(dials_window, DraggingWestOfTheDialSetsAWindFromTheWest)
{
    gallery_dials_screen* screen = m_screen.get();
    const int* box = gallery_dials_dial_box;
    const float cx = float(box[0] + (box[2] - box[0]) / 2), cy = float(box[1] + (box[3] - box[1]) / 2);
    // Far out, so that a pixel of rounding in the pointer's position turns the angle by well under a degree.
    drag(cx, cy + 20, cx - 90, cy);
    ASSERT_TRUE(
        gallery_frames_until([&] { return std::abs(screen->values[gallery_dials_dial] - 270.0f) < 1.0f; }))
        << screen->values[gallery_dials_dial];
}

} // namespace
