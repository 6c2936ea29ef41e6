// labels: xvfb
// The gallery's "form" screen, declared with the builder, behind the shell's real window and driven with
// real X input (XTest): the splitter's bar dragged past either end stops at the pane limits the builder
// gave it, and a click on the second tab writes that tab's id into the controller's int, so the tab view
// shows the page the builder named with that tab. Under the side column, the field takes typed keys and hands
// the edited text to the screen once, when the editing ends; the dropdown's list opens, takes a choice and
// closes; the slider's thumb dragged between values settles on a whole one.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_dropdown.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_slider.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_form_screen.h"

#include <GL/gl.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{

const gallery_form_block& block_of(int id)
{
    for (int i = 0; i < gallery_form_block_count; ++i)
        if (gallery_form_blocks[i].id == id)
            return gallery_form_blocks[i];
    return gallery_form_blocks[0];
}

// Whether the pixel shows the block's colour within rounding.
bool shows(int x, int y, const gallery_form_block& block)
{
    const unsigned char* p = gallery_captured_at(x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(block.rgb[c] * 255.0f + 0.5f)) > 3)
            return false;
    return true;
}

int middle(const int* box, int axis)
{
    return (box[axis] + box[axis + 2]) / 2;
}

bool is_black(int x, int y)
{
    const unsigned char* p = gallery_captured_at(x, y);
    return p[0] + p[1] + p[2] == 0;
}

// Pixels inside the box, an inset in from its edges, darker than half brightness.
int dark_pixels(const int* box, int inset)
{
    int count = 0;
    for (int y = box[1] + inset; y < box[3] - inset; ++y)
        for (int x = box[0] + inset; x < box[2] - inset; ++x)
        {
            const unsigned char* p = gallery_captured_at(x, y);
            count += p[0] + p[1] + p[2] < 3 * 128;
        }
    return count;
}

class form_window : public gallery_window_suite<gallery_form_screen>
{
protected:
    // The blocks draw with the white texture; the shell draws its pointer shapes from the legacy interface
    // sheet.
    static void SetUpTestSuite() { open_capturing_window(); }

    void set_up_screen() override
    {
        show(dynamic_cast<gallery_form_screen*>(gallery_make_form_screen("form")));
        ASSERT_NE(m_screen, nullptr);
        m_splitter = dynamic_cast<gui_splitter_widget*>(m_screen->find_by_id(gallery_form_splitter));
        ASSERT_NE(m_splitter, nullptr);
        m_tabs = dynamic_cast<gui_tabview*>(m_splitter->get_nth_child(1));
        ASSERT_NE(m_tabs, nullptr);
        rest_pointer(400, 300, 50);
    }

    float split() { return m_screen->get_control_value(gallery_form_splitter); }
    // A press held for 110 ms and its release at window point (x, y).
    void click_at(int x, int y) { gallery_window_suite::click_at(float(x), float(y), 110, 30); }
    void press(unsigned long keysym) { press_key(keysym, 110, 40); }
    template <class T> T* widget(int id)
    {
        T* typed = dynamic_cast<T*>(m_screen->find_by_id(id));
        EXPECT_NE(typed, nullptr) << id;
        return typed;
    }
    // Presses at (x, y), holds, moves along the row in steps of 10 pixels to `to_x`, and releases there.
    void drag(int x, int y, int to_x)
    {
        press_at(float(x), float(y));
        gallery_frames_for(110);
        while (x != to_x)
        {
            x = to_x > x ? std::min(to_x, x + 10) : std::max(to_x, x - 10);
            m_input.move(float(x), float(y));
            gallery_frames_for(15);
        }
        gallery_frames_for(110);
        m_input.button(false);
        gallery_frames_for(60);
    }
    void drag_bar_to(int to_x)
    {
        const int x = m_splitter->bounds[0] + int(split()) + m_splitter->bar / 2;
        drag(x, middle(m_splitter->bounds, 1), to_x);
        ASSERT_TRUE(gallery_frames_until([&] { return m_splitter->dragging == 0; }));
    }
    // The upper left-pane block ends where the bar begins.
    void expect_pane_edge_at(int at)
    {
        gui_widget* upper = m_screen->find_by_id(831);
        ASSERT_NE(upper, nullptr);
        EXPECT_EQ(upper->bounds[2], m_splitter->bounds[0] + at);
        const int y = middle(upper->bounds, 1);
        EXPECT_TRUE(shows(upper->bounds[2] - 2, y, block_of(831))) << "pane 1 reaches the bar at " << at;
        EXPECT_FALSE(shows(upper->bounds[2] + 1, y, block_of(831))) << "the bar follows at " << at;
    }

    gui_splitter_widget* m_splitter = nullptr;
    gui_tabview* m_tabs = nullptr;
};

TEST_F(form_window, TheBarStopsAtThePaneLimitsTheBuilderGave)
{
    ASSERT_EQ(split(), float(gallery_form_split));
    drag_bar_to(795);
    EXPECT_EQ(split(), float(gallery_form_pane1_limits[1]));
    capture();
    expect_pane_edge_at(gallery_form_pane1_limits[1]);

    drag_bar_to(5);
    EXPECT_EQ(split(), float(gallery_form_pane1_limits[0]));
    capture();
    expect_pane_edge_at(gallery_form_pane1_limits[0]);
}

TEST_F(form_window, ClickingTheSecondTabShowsThePageNamedWithIt)
{
    capture();
    gui_widget* grid_block = m_screen->find_by_id(841);
    gui_widget* page_block = m_screen->find_by_id(845);
    ASSERT_NE(grid_block, nullptr);
    ASSERT_NE(page_block, nullptr);
    const int grid_x = middle(grid_block->bounds, 0), grid_y = middle(grid_block->bounds, 1);
    EXPECT_TRUE(shows(grid_x, grid_y, block_of(841)));

    int tab[4];
    m_tabs->get_tab_bounds(1, tab);
    gallery_window_suite::click_at(float(middle(tab, 0)), float(middle(tab, 1)), 110, 0);
    ASSERT_TRUE(gallery_frames_until([&] { return m_screen->selected_tab == gallery_form_block_tab; }));
    capture();
    EXPECT_TRUE(shows(grid_x, grid_y, block_of(845))) << "the second page covers the first page's place";
    EXPECT_TRUE(shows(middle(page_block->bounds, 0), middle(page_block->bounds, 1), block_of(845)));
}

TEST_F(form_window, TypedKeysReachTheScreenOnceWhenTheEditingEnds)
{
    gui_widget* field = widget<gui_widget>(gallery_form_field);
    ASSERT_NE(field, nullptr);
    capture();
    EXPECT_EQ(dark_pixels(field->bounds, 3), 0) << "the empty field shows no glyph";

    click_at(middle(field->bounds, 0), middle(field->bounds, 1));
    for (unsigned long keysym : {XK_a, XK_b, XK_c, XK_BackSpace})
        press(keysym);
    EXPECT_TRUE(m_screen->field_writes.empty()) << "nothing is written while the field is edited";
    press(XK_Return);
    ASSERT_TRUE(gallery_frames_until([&] { return !m_screen->field_writes.empty(); }));
    gallery_frames_for(40);
    EXPECT_EQ(m_screen->field_writes, std::vector<std::string>{"ab"});
    capture();
    EXPECT_GT(dark_pixels(field->bounds, 3), 10) << "the text is drawn in the field";
}

TEST_F(form_window, TheDropdownListOpensTakesAChoiceAndCloses)
{
    auto* dropdown = widget<gui_dropdown>(gallery_form_dropdown);
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(m_screen->chosen, 0);
    click_at(middle(dropdown->bounds, 0), middle(dropdown->bounds, 1));
    ASSERT_TRUE(gallery_frames_until([&] { return dropdown->popup_open; }));
    EXPECT_EQ(gui_get_popup_focus(), dropdown);
    gui_widget* list = dropdown->popup_root;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count_children(), 3);
    int last[4];
    list->get_nth_child(2)->get_bounds(last);
    EXPECT_LT(last[3], dropdown->bounds[1]) << "the list hangs below the dropdown";
    capture();
    EXPECT_FALSE(is_black(last[0] + 4, middle(last, 1))) << "the last item is drawn";

    click_at(middle(last, 0), middle(last, 1));
    ASSERT_TRUE(gallery_frames_until([&] { return !dropdown->popup_open; }));
    EXPECT_EQ(m_screen->chosen, 2);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    capture();
    EXPECT_TRUE(is_black(last[0] + 4, middle(last, 1))) << "the list is gone";
}

TEST_F(form_window, ASliderDragSettlesOnAWholeValue)
{
    auto* slider = widget<gui_slider>(gallery_form_slider);
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(m_screen->get_control_value(gallery_form_slider), 0.0f);
    int thumb[4], track[4];
    slider->get_thumb_bounds(thumb);
    slider->get_track_bounds(track);
    // One unit of value is the thumb's travel over the range.
    const float along = float(thumb[2] - thumb[0]);
    const float unit =
        (float(track[2] - track[0]) - along * (1 - 2 * slider->inset)) / gallery_form_slider_max;
    const int x0 = middle(thumb, 0), y = middle(thumb, 1);
    const int target = x0 + int(std::lround(2.4f * unit));

    press_at(float(x0), float(y));
    gallery_frames_for(110);
    ASSERT_TRUE(slider->thumb_pressed);
    for (int x = x0; x < target; x = std::min(target, x + 6))
    {
        m_input.move(float(x + 6 > target ? target : x + 6), float(y));
        gallery_frames_for(15);
    }
    ASSERT_TRUE(gallery_frames_until(
        [&] { return std::fabs(slider->provider->get_control_value(gallery_form_slider) - 2.4f) < 0.15f; }))
        << slider->provider->get_control_value(gallery_form_slider);
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return !slider->thumb_pressed; }));
    gallery_frames_for(30);
    EXPECT_EQ(m_screen->get_control_value(gallery_form_slider), 2.0f);

    // The thumb is drawn at the detent.
    slider->get_thumb_bounds(thumb);
    EXPECT_NEAR(float(thumb[0]), float(track[0]) - slider->inset * along + 2 * unit, 1.0f);
    capture();
    EXPECT_FALSE(is_black(middle(thumb, 0), middle(thumb, 1)));
}

} // namespace
