// labels: xvfb
// The gallery's "panes" screen behind the shell's real window, driven with real X input (XTest) and read
// back from the frame it draws: dragging the splitter's bar moves it by the pointer's travel, the panes'
// colours end where the layout puts the bar, and a drag past either pane's smallest width stops at it; a
// click on the disclosure's triangle closes the section, so its blocks leave the window, and another
// opens it again. The section's title lies inside its header band, clear of the band's edges.
#include "core/GUI/GUI_disclosure.h"
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_panes_screen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Whether the pixel shows the colour (each channel 0 to 1) within rounding.
bool shows(int x, int y, const float* rgb)
{
    const unsigned char* p = gallery_captured_at(x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(rgb[c] * 255.0f + 0.5f)) > 3)
            return false;
    return true;
}

bool black(int x, int y)
{
    const unsigned char* p = gallery_captured_at(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

class panes_window : public gallery_window_suite<>
{
protected:
    // The swatches draw with the white texture; the shell draws its pointer shapes from the legacy interface
    // sheet.
    static void SetUpTestSuite() { open_capturing_window(); }

    void set_up_screen() override
    {
        show(gallery_make_panes_screen("panes"));
        ASSERT_NE(m_screen, nullptr);
        gui_widget* root = m_screen->get_root_widget();
        m_splitter = dynamic_cast<gui_splitter_widget*>(root->findByID(gallery_panes_splitter_id));
        m_section = dynamic_cast<gui_disclosure*>(root->findByID(gallery_panes_disclosure_id));
        ASSERT_NE(m_splitter, nullptr);
        ASSERT_NE(m_section, nullptr);
        rest_pointer(400, 300, 50);
    }

    float split() { return m_screen->get_control_value(gallery_panes_splitter_id); }
    // Presses on the bar's middle, holds, moves along the row in steps of 10 pixels to each x in turn, and
    // releases at the last.
    void drag_bar(const std::vector<int>& stops)
    {
        const int y = (gallery_panes_splitter_box[1] + gallery_panes_splitter_box[3]) / 2;
        int x = gallery_panes_splitter_box[0] + int(split()) + m_splitter->bar / 2;
        press_at(float(x), float(y));
        ASSERT_TRUE(gallery_frames_until([&] { return m_splitter->dragging != 0; }))
            << "the splitter took the press";
        gallery_frames_for(110);
        for (int stop : stops)
            while (x != stop)
            {
                x = stop > x ? std::min(stop, x + 10) : std::max(stop, x - 10);
                m_input.move(float(x), float(y));
                gallery_frames_for(15);
            }
        gallery_frames_for(110);
        m_input.button(false);
        ASSERT_TRUE(gallery_frames_until([&] { return m_splitter->dragging == 0; }));
    }
    // The panes' colours meet the bar where the split puts it, at three heights.
    void expect_panes_at(int at)
    {
        const int* box = gallery_panes_splitter_box;
        const int bar_left = box[0] + at, bar_right = bar_left + m_splitter->bar;
        for (int y : {box[1] + 3, (box[1] + box[3]) / 2, box[3] - 3})
        {
            EXPECT_TRUE(shows(box[0] + 2, y, gallery_panes_rgb[0])) << y;
            EXPECT_TRUE(shows(bar_left - 2, y, gallery_panes_rgb[0])) << "pane 1 reaches the bar at " << at;
            EXPECT_TRUE(shows(bar_right + 1, y, gallery_panes_rgb[1]))
                << "pane 2 starts after the bar at " << at;
            EXPECT_TRUE(shows(box[2] - 2, y, gallery_panes_rgb[1])) << y;
            for (int x : {bar_left + 1, (bar_left + bar_right) / 2, bar_right - 2})
            {
                EXPECT_FALSE(shows(x, y, gallery_panes_rgb[0])) << "the bar is drawn at " << x;
                EXPECT_FALSE(shows(x, y, gallery_panes_rgb[1])) << "the bar is drawn at " << x;
            }
        }
    }

    gui_splitter_widget* m_splitter = nullptr;
    gui_disclosure* m_section = nullptr;
};

TEST_F(panes_window, DraggingTheBarMovesItByThePointersTravel)
{
    ASSERT_GT(m_splitter->bar, 2);
    capture();
    expect_panes_at(int(gallery_panes_split));

    const int start = gallery_panes_splitter_box[0] + int(gallery_panes_split) + m_splitter->bar / 2;
    drag_bar({start + 100});
    EXPECT_FLOAT_EQ(split(), gallery_panes_split + 100);
    capture();
    EXPECT_EQ(m_splitter->get_nth_child(0)->bounds[2],
              gallery_panes_splitter_box[0] + int(gallery_panes_split) + 100);
    expect_panes_at(int(gallery_panes_split) + 100);
}

TEST_F(panes_window, ADragPastEitherPaneLimitStopsThere)
{
    const int* box = gallery_panes_splitter_box;
    const int highest = box[2] - box[0] - m_splitter->bar - gallery_panes_pane2_min;
    drag_bar({795});
    EXPECT_FLOAT_EQ(split(), float(highest));
    capture();
    expect_panes_at(highest);
    EXPECT_EQ(m_splitter->get_nth_child(1)->bounds[2] - m_splitter->get_nth_child(1)->bounds[0],
              gallery_panes_pane2_min);

    drag_bar({5});
    EXPECT_FLOAT_EQ(split(), float(gallery_panes_pane1_min));
    capture();
    expect_panes_at(gallery_panes_pane1_min);
}

TEST_F(panes_window, ClickingTheTriangleClosesAndOpensTheSection)
{
    const int* box = gallery_panes_disclosure_box;
    const int block_y = box[1] + gallery_panes_block_size[0][1] / 2;
    capture();
    ASSERT_TRUE(shows(box[0] + 10, block_y, gallery_panes_block_rgb[0])) << "the first block lies lowest";
    ASSERT_TRUE(shows(box[0] + 10, box[1] + gallery_panes_block_size[0][1] + 5, gallery_panes_block_rgb[1]));

    const float x = float(box[0] + gui_disclosure::k_icon_inset + m_section->icon_width() / 2);
    const float y = float(box[3] - m_section->header_height() / 2);
    for (float expected : {0.0f, 1.0f})
    {
        press_at(x, y);
        ASSERT_TRUE(gallery_frames_until([&] { return m_section->pressed != 0; }))
            << "the triangle took the press";
        EXPECT_EQ(m_screen->get_control_value(gallery_panes_disclosure_id), expected);
        gallery_frames_for(110);
        m_input.button(false);
        ASSERT_TRUE(gallery_frames_until([&] { return m_section->pressed == 0; }));
        capture();
        if (expected == 0)
        {
            EXPECT_TRUE(black(box[0] + 10, block_y)) << "the blocks leave with the closed section";
            EXPECT_TRUE(black(box[0] + 10, box[1] + gallery_panes_block_size[0][1] + 5));
            EXPECT_EQ(m_section->get_nth_child(0)->bounds[1], m_section->get_nth_child(0)->bounds[3]);
        }
        else
            EXPECT_TRUE(shows(box[0] + 10, block_y, gallery_panes_block_rgb[0])) << "open again";
    }
}

// The title's glyphs (darker than the light band, or faint over the black window outside it) keep a margin
// of at least 3 pixels from the band's top and bottom edges.
TEST_F(panes_window, TheTitleSitsInsideItsHeaderBandWithAMargin)
{
    capture();
    const int* box = gallery_panes_disclosure_box;
    const int band_top = box[3], band_bottom = box[3] - m_section->header_height();
    ASSERT_GE(m_section->header_height(), 12);
    const int title_left = box[0] + m_section->icon_width() + gui_disclosure::k_title_gap;
    int lowest = band_top + 100, highest = band_bottom - 100;
    for (int y = band_bottom - 8; y < band_top + 8; ++y)
        for (int x = title_left; x < title_left + 50; ++x)
        {
            const unsigned char* p = gallery_captured_at(x, y);
            const int sum = p[0] + p[1] + p[2];
            if (sum > 0 && sum < 300)
                lowest = std::min(lowest, y), highest = std::max(highest, y);
        }
    ASSERT_LE(lowest, highest) << "the title shows";
    EXPECT_GE(lowest, band_bottom + 3) << "bottom margin";
    EXPECT_LE(highest, band_top - 1 - 3) << "top margin";
}

} // namespace
