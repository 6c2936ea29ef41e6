// labels: xvfb
// The gallery's windows screen behind the shell's real window, driven with real X input (XTest) and read
// back from the X server: a click on the window behind brings it to the front, a drag by a window's frame
// moves it until the pointer meets the clamp at the screen's edges, and the close box, drawn from its
// picture (a light cross on a faint disc), hides its window.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_floating_window.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_windows_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{

const int k_width = 800, k_height = 600;

unsigned colour_of(const float rgb[3])
{
    unsigned out = 0;
    for (int c = 0; c < 3; ++c)
        out = out << 8 | unsigned(rgb[c] * 255.0f + 0.5f);
    return out;
}

bool near(unsigned a, unsigned b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 8)
            return false;
    return true;
}

using box_t = std::array<int, 4>;

class windows_screen : public gallery_window_suite<gallery_windows_screen>
{
protected:
    static void SetUpTestSuite()
    {
        gallery_window_options options;
        options.width = k_width;
        options.height = k_height;
        options.frame_proc = gui_widget_controller::do_widgets_per_frame;
        // The windows' contents are filled with the white texture, tinted.
        options.interface_sheet = false;
        open_window(options);
    }

    void set_up_screen() override
    {
        ASSERT_NE(m_checker.display(), nullptr);
        show(new gallery_windows_screen());
        m_input.move(790, 20);
        const int* red = gallery_windows[0].rect;
        ASSERT_TRUE(gallery_frames_until([&] { return near(pixel(red[0] + 10, red[3] - 10), colour(0)); }))
            << "the screen is drawn: " << std::hex << pixel(red[0] + 10, red[3] - 10);
    }

    // The pixel at (x, y) of the window, y up, as 0xRRGGBB.
    unsigned pixel(int x, int y) { return m_checker.grab(m_window).pixel(x, k_height - 1 - y); }
    // How many pixels of the box (left, bottom, right, top; y up) are not near `colour`.
    int others_in(const box_t& box, unsigned expected)
    {
        const x_picture picture = m_checker.grab(m_window);
        int count = 0;
        for (int y = box[1]; y < box[3]; ++y)
            for (int x = box[0]; x < box[2]; ++x)
                count += near(picture.pixel(x, k_height - 1 - y), expected) ? 0 : 1;
        return count;
    }
    unsigned colour(int window) { return colour_of(gallery_windows[window].rgb); }
    unsigned background() { return colour_of(gallery_windows_background); }
    gui_widget_controller* content(int window) { return m_screen->get_content(window); }
    gui_floating_window_mgr* manager() { return m_screen->get_manager(); }
    box_t position(int window)
    {
        box_t out;
        manager()->get_window_position(content(window), out.data());
        return out;
    }

    x_checker m_checker;
};

TEST_F(windows_screen, AClickOnTheWindowBehindBringsItToTheFront)
{
    const box_t red = {gallery_windows[0].rect[0], gallery_windows[0].rect[1], gallery_windows[0].rect[2],
                       gallery_windows[0].rect[3]};
    const box_t blue = {gallery_windows[1].rect[0], gallery_windows[1].rect[1], gallery_windows[1].rect[2],
                        gallery_windows[1].rect[3]};
    const int overlap_x = (std::max(red[0], blue[0]) + std::min(red[2], blue[2])) / 2;
    const int overlap_y = (std::max(red[1], blue[1]) + std::min(red[3], blue[3])) / 2;
    EXPECT_TRUE(manager()->is_window_in_front(content(0)));
    EXPECT_TRUE(near(pixel(overlap_x, overlap_y), colour(0))) << std::hex << pixel(overlap_x, overlap_y);
    // The close box and title of the window behind stay behind the window in front.
    const int blue_left = blue[0] - 15, blue_top = blue[3] + 15;
    const box_t hidden_close_box = {blue_left + 10, blue_top - 12, blue_left + 21, blue_top - 1};
    EXPECT_EQ(others_in(hidden_close_box, colour(0)), 0);

    click_at(float((std::max(red[2], blue[0]) + blue[2]) / 2), float((blue[1] + std::min(red[1], blue[3])) / 2));
    EXPECT_TRUE(gallery_frames_until([&] { return near(pixel(overlap_x, overlap_y), colour(1)); }))
        << std::hex << pixel(overlap_x, overlap_y);
    EXPECT_TRUE(manager()->is_window_in_front(content(1)));
    EXPECT_FALSE(manager()->is_window_in_front(content(0)));
    EXPECT_EQ(position(1), blue) << "a click on the content moves nothing";
}

TEST_F(windows_screen, ADragByTheFrameStopsAtTheScreensEdges)
{
    const box_t start = position(0);
    // A point on the top border band, clear of the close box and of the other window.
    const int grab_x = (start[0] + start[2]) / 2, grab_y = start[3] + 8;
    press_at(float(grab_x), float(grab_y));
    gallery_frames_for(120);
    for (int step = 1; step <= 10; ++step)
    {
        m_input.move(float(grab_x - 40 * step), float(grab_y + 30 * step));
        gallery_frames_for(15);
    }
    m_input.move(-200, float(k_height + 200));
    gallery_frames_for(60);
    m_input.button(false);
    // The pointer went beyond the left and top edges: the grabbed point stops at x 10 and y 600 - 28.
    // The shell numbers the rows of the window from 1 at the bottom, so the press is seen one row higher.
    const int dx = 10 - grab_x, dy = (k_height - 28) - (grab_y + 1);
    const box_t moved = {start[0] + dx, start[1] + dy, start[2] + dx, start[3] + dy};
    ASSERT_TRUE(gallery_frames_until([&] { return position(0) == moved; }))
        << position(0)[0] << "," << position(0)[1] << "," << position(0)[2] << "," << position(0)[3];
    ASSERT_TRUE(gallery_frames_until([&] { return near(pixel(moved[2] - 20, moved[1] + 20), colour(0)); }))
        << "the window is drawn where it went";
    EXPECT_TRUE(near(pixel(start[0] + 20, start[1] + 10), background())) << "and no longer where it was";
    EXPECT_TRUE(manager()->get_window_visible(content(0)));
}

TEST_F(windows_screen, TheCloseBoxHidesItsWindow)
{
    const box_t red = position(0);
    const int frame_left = red[0] - 15, frame_top = red[3] + 15;
    const box_t close_box = {frame_left + 10, frame_top - 12, frame_left + 21, frame_top - 1};
    const unsigned panel = pixel(frame_left + 40, frame_top - 7);
    EXPECT_FALSE(near(panel, background())) << "the frame's panel is drawn";
    EXPECT_GT(others_in(close_box, panel), 0) << "the close box is drawn";
    // The middle of the picture's normal row is its cross's light centre (the art's glyph colour).
    const unsigned cross = pixel(frame_left + 15, frame_top - 7);
    EXPECT_TRUE(near(cross, 0xF2F2F2)) << std::hex << cross;
    // Its corners stay the panel's: a round box, not a text's block.
    EXPECT_TRUE(near(pixel(frame_left + 10, frame_top - 12), panel));

    click_at(float(frame_left + 15), float(frame_top - 7));
    ASSERT_TRUE(gallery_frames_until([&] { return near(pixel(red[0] + 20, red[3] - 20), background()); }))
        << std::hex << pixel(red[0] + 20, red[3] - 20);
    EXPECT_FALSE(manager()->get_window_visible(content(0)));
    EXPECT_TRUE(manager()->has_window(content(0))) << "hidden, not destroyed";
    EXPECT_TRUE(manager()->is_window_in_front(content(1)));
    EXPECT_EQ(others_in(close_box, background()), 0);
}

} // namespace
