// labels: xvfb
// The gallery's tabs screen behind the shell's real window, driven with real X input (XTest) and read back
// from the frame just before its swap: a click on a tab lights that tab and shows its page, and every tab's
// title reads on its face, the lit one's as the others'; a click on the
// closed drawer's handle slides its content up into view and a second click sends it back; a drag of the
// handle upwards, let go past half-way, opens the drawer through its drag recognizer.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_drawer.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/editor_text_support.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/ogl/OGL_swap_reader_fixture.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_tabs_screen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int k_width = 800, k_height = 600;

// The frame read just before its swap, when asked for.
gallery_rgba_picture g_frame;

// Whether the pixel shows the colour (0 to 1 per channel) within a step of rounding.
bool shows(const unsigned char* pixel, const float* rgb)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(rgb[c] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}

class tabs_window : public gallery_window_suite<gallery_tabs_controller>
{
protected:
    static void SetUpTestSuite()
    {
        gallery_window_options options;
        options.width = k_width;
        options.height = k_height;
        options.frame_proc = gui_widget_controller::do_widgets_per_frame;
        options.interface_sheet = false;
        open_window(options);
        if (!s_made)
            return;
        g_frame.width = k_width;
        g_frame.height = k_height;
        OGL_swap_reader_install(&g_frame.rgba, k_width, k_height);
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        OGL_swap_reader_remove();
        gallery_window_close();
    }

    void set_up_screen() override
    {
        show(static_cast<gallery_tabs_controller*>(gallery_make_tabs_screen("tabs")));
        ASSERT_NE(m_screen, nullptr);
        gui_widget* root = m_screen->get_root_widget();
        m_view = dynamic_cast<gui_tabview*>(root->findByID(gallery_tabview_id));
        m_drawer = dynamic_cast<gui_drawer*>(root->findByID(gallery_drawer_id));
        ASSERT_NE(m_view, nullptr);
        ASSERT_NE(m_drawer, nullptr);
        rest_pointer(790, 590, 60);
    }

    // Reads the next frame.
    void read_frame()
    {
        OGL_swap_reader_arm();
        ASSERT_TRUE(gallery_frames_until([] { return !OGL_swap_reader_armed(); }));
    }
    // The centre of tab `index` in window pixels.
    void tab_centre(int index, float* out) const
    {
        int tab[4];
        m_view->get_tab_bounds(index, tab);
        out[0] = 0.5f * float(tab[0] + tab[2]);
        out[1] = 0.5f * float(tab[1] + tab[3]);
    }
    bool drawer_at_rest_at(float ratio) const { return std::abs(m_drawer->get_open_rat() - ratio) < 0.001f; }

    gui_tabview* m_view = nullptr;
    gui_drawer* m_drawer = nullptr;
};

TEST_F(tabs_window, AClickOnATabLightsItAndShowsItsPage)
{
    gallery_rgba_picture sheet;
    ASSERT_TRUE(gallery_read_png(gallery_sheet_path(gallery_tab_image), sheet));
    const int tab_h = sheet.height / 2;
    const int* box = gallery_tabview_box;
    const int page_x = (box[0] + box[2]) / 2, page_y = (box[1] + box[3] - tab_h) / 2;
    for (int pick : {3, 2, 1})
    {
        float at[2];
        tab_centre(pick - 1, at);
        click_at(at[0], at[1]);
        ASSERT_TRUE(gallery_frames_until([&] { return m_screen->selected_tab == pick; })) << "tab " << pick;
        read_frame();
        EXPECT_TRUE(shows(g_frame.at(page_x, page_y), gallery_tab_page_rgb[pick - 1]))
            << "page " << pick << " shows " << int(g_frame.at(page_x, page_y)[0]) << ","
            << int(g_frame.at(page_x, page_y)[1]) << "," << int(g_frame.at(page_x, page_y)[2]);
        // Each tab's face a few pixels in from its lower left corner, away from the title: the selected
        // row for the chosen tab, the normal row for the others.
        for (int j = 0; j < 3; ++j)
        {
            int tab[4];
            m_view->get_tab_bounds(j, tab);
            const int row = j == pick - 1 ? 1 : 0;
            EXPECT_TRUE(gallery_shows_texel(g_frame.at(tab[0] + 8, tab[1] + 3), sheet.at(8, row * tab_h + 3)))
                << "tab " << j << " with " << pick << " chosen";
        }
    }
}

TEST_F(tabs_window, EveryTabTitleReadsOnItsFace)
{
    const editor_pixel_reader at = [](int x, int y)
    {
        const unsigned char* p = g_frame.at(x, y);
        return editor_rgb{p[0], p[1], p[2]};
    };
    for (int pick : {1, 3})
    {
        float centre[2];
        tab_centre(pick - 1, centre);
        click_at(centre[0], centre[1]);
        ASSERT_TRUE(gallery_frames_until([&] { return m_screen->selected_tab == pick; })) << "tab " << pick;
        read_frame();
        for (int j = 0; j < 3; ++j)
        {
            int tab[4];
            m_view->get_tab_bounds(j, tab);
            const editor_rgb face = at(tab[0] + 8, tab[1] + 3);
            // Inside the rim and its rounded corners: the title alone on the face.
            const int title[4] = {tab[0] + 6, tab[1] + 1, tab[2] - 6, tab[3] - 6};
            EXPECT_GE(editor_stroke_contrast(at, title, face), 4.5)
                << "tab " << j << " with " << pick << " chosen, on " << face[0] << "," << face[1] << ","
                << face[2];
        }
    }
}

TEST_F(tabs_window, AClickOnTheHandleSlidesTheDrawerOpenAndAnotherClosesIt)
{
    const int* box = gallery_drawer_box;
    const int* size = gallery_drawer_content_size;
    const int mid_x = (box[0] + box[2]) / 2;
    // Open, the content rests under the handle at the top; its middle is bare window while closed.
    const int open_mid_y = box[3] - m_drawer->handle_size - size[1] / 2;
    read_frame();
    EXPECT_EQ(g_frame.at(mid_x, open_mid_y)[0], 0);
    EXPECT_EQ(m_screen->get_control_value(gallery_drawer_id), 0.0f);

    int handle[4];
    m_drawer->get_handle_pos(handle);
    click_at(float(mid_x), 0.5f * float(handle[1] + handle[3]));
    ASSERT_TRUE(gallery_frames_until([&] { return drawer_at_rest_at(1.0f); }));
    EXPECT_EQ(m_screen->get_control_value(gallery_drawer_id), 1.0f);
    read_frame();
    EXPECT_TRUE(shows(g_frame.at(mid_x, open_mid_y), gallery_drawer_content_rgb));
    EXPECT_TRUE(
        shows(g_frame.at(mid_x, box[3] - m_drawer->handle_size - size[1] + 2), gallery_drawer_content_rgb));

    m_drawer->get_handle_pos(handle);
    EXPECT_EQ(handle[3], box[3]) << "the handle rests at the top edge";
    click_at(float(mid_x), 0.5f * float(handle[1] + handle[3]));
    ASSERT_TRUE(gallery_frames_until([&] { return drawer_at_rest_at(0.0f); }));
    EXPECT_EQ(m_screen->get_control_value(gallery_drawer_id), 0.0f);
    read_frame();
    EXPECT_EQ(g_frame.at(mid_x, open_mid_y)[0], 0);
}

TEST_F(tabs_window, ADragOfTheHandleUpPastHalfWayOpensTheDrawer)
{
    const int* box = gallery_drawer_box;
    const float x = 0.5f * float(box[0] + box[2]);
    int handle[4];
    m_drawer->get_handle_pos(handle);
    float y = 0.5f * float(handle[1] + handle[3]);
    press_at(x, y);
    gallery_frames_for(120);
    // Three quarters of the way up, in steps of 20 pixels.
    const float way = 0.75f * float(box[3] - box[1]);
    for (float moved = 0; moved < way; moved += 20)
    {
        y += 20;
        m_input.move(x, y);
        gallery_frames_for(30);
    }
    EXPECT_TRUE(m_drawer->gesturing) << "the drag recognizer has the handle";
    EXPECT_GT(m_drawer->get_open_rat(), 0.6f) << "the content follows the pointer";
    EXPECT_EQ(m_screen->get_control_value(gallery_drawer_id), 1.0f) << "written on the way past half-way";
    gallery_frames_for(150); // slowly: no fling
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return drawer_at_rest_at(1.0f); }));
    EXPECT_FALSE(m_drawer->gesturing);
    EXPECT_EQ(m_screen->get_control_value(gallery_drawer_id), 1.0f);
}

} // namespace
