// labels: xvfb
// The gallery's switcher screen behind the shell's real window, driven with real X input (XTest): a quick
// swipe of 80 pixels to the left, each step more than 4 pixels, turns the 600-pixel switcher to the next
// page, which then glides into place; a press that does not move leaves the page alone. The shown page holds
// a check box: a press and release on it flips it, while a press on it that sets off sideways is handed to
// the switcher, which turns the page and leaves the check box as it was.
#include "core/GUI/GUI_button.h"
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_content_screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{

class switcher_window : public gallery_window_suite<>
{
protected:
    static void SetUpTestSuite()
    {
        // Each frame lays the screen out and draws it, as the gallery program's frame does.
        gallery_window_options options;
        options.frame_proc = gui_widget_controller::do_widgets_per_frame;
        open_window(options);
    }

    void set_up_screen() override
    {
        show(gallery_make_content_screen("switcher"));
        ASSERT_NE(m_screen, nullptr);
        m_switcher = dynamic_cast<gui_switcher*>(m_screen->get_root_widget()->findByID(gallery_switcher_id));
        ASSERT_NE(m_switcher, nullptr);
        rest_pointer(400, 300, 50);
    }

    float value() { return m_screen->get_control_value(gallery_switcher_id); }
    float toggle_value() { return m_screen->get_control_value(gallery_switcher_toggle_id); }

    // The check box on the shown page.
    gui_basic_button* toggle()
    {
        return dynamic_cast<gui_basic_button*>(
            m_screen->get_root_widget()->findByID(gallery_switcher_toggle_id));
    }
    // The window point in the middle of the check box's picture, where a press takes.
    void toggle_point(float& x, float& y)
    {
        int box[4];
        toggle()->get_textured_bounds(box);
        x = float(box[0] + box[2]) / 2;
        y = float(box[1] + box[3]) / 2;
    }

    gui_switcher* m_switcher = nullptr;
};

TEST_F(switcher_window, AQuickSwipeTurnsToTheNextPage)
{
    ASSERT_EQ(value(), 2.0f);
    m_input.move(500, 300);
    m_input.button(true);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking != 0; }))
        << "the switcher took the press";
    for (int step = 1; step <= 8; ++step)
    {
        m_input.move(500.0f - 10.0f * float(step), 300);
        gallery_frames_for(15);
    }
    gallery_frames_for(40);
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking == 0; }));
    EXPECT_EQ(value(), 3.0f) << "80 px of 600 at over 4 px a step is a fling";
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->position == 2.0f; }))
        << "glides onto the third page";
    EXPECT_EQ(m_switcher->get_nth_child(2)->bounds[0], gallery_switcher_box[0]);
}

TEST_F(switcher_window, APressThatDoesNotMoveKeepsThePage)
{
    m_input.move(300, 200);
    m_input.button(true);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking != 0; }));
    gallery_frames_for(110);
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking == 0; }));
    gallery_frames_for(50);
    EXPECT_EQ(value(), 2.0f);
    EXPECT_EQ(m_switcher->position, 1.0f);
}

TEST_F(switcher_window, APressAndReleaseOnThePagesCheckBoxFlipsItAndKeepsThePage)
{
    ASSERT_NE(toggle(), nullptr);
    ASSERT_EQ(toggle_value(), 0.0f);
    float x, y;
    toggle_point(x, y);
    press_at(x, y);
    ASSERT_TRUE(gallery_frames_until([&] { return toggle()->pressed != 0; }))
        << "the check box took the press";
    gallery_frames_for(110);
    EXPECT_EQ(m_switcher->tracking, 0) << "the switcher never saw it";
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return toggle()->pressed == 0; }));
    gallery_frames_for(50);
    EXPECT_EQ(toggle_value(), 1.0f) << "flipped once";
    EXPECT_EQ(value(), 2.0f);
    EXPECT_EQ(m_switcher->position, 1.0f);
}

TEST_F(switcher_window, ASwipeThatStartsOnTheCheckBoxIsHandedToTheSwitcher)
{
    ASSERT_NE(toggle(), nullptr);
    float x, y;
    toggle_point(x, y);
    press_at(x, y);
    ASSERT_TRUE(gallery_frames_until([&] { return toggle()->pressed != 0; }));
    // 20 pixels sideways within a tenth of a second is a swipe: the check box gives the press up and the
    // switcher takes the drag over from there.
    m_input.move(x - 10, y);
    gallery_frames_for(20);
    m_input.move(x - 20, y);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking != 0; }))
        << "the switcher took the drag";
    EXPECT_EQ(toggle()->pressed, 0) << "the check box let go";
    // Carry on quickly: each step over 4 pixels, 80 more in all, is a fling onto the next page.
    for (int step = 1; step <= 8; ++step)
    {
        m_input.move(x - 20 - 10.0f * float(step), y);
        gallery_frames_for(15);
    }
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->position > 1.05f; }))
        << "the pages follow the drag";
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return m_switcher->tracking == 0; }));
    EXPECT_EQ(value(), 3.0f) << "the page turned";
    gallery_frames_for(50);
    EXPECT_EQ(toggle_value(), 0.0f) << "a swipe never flips the check box";
}

} // namespace
