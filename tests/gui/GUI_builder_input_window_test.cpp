// labels: xvfb
// The gallery's "form" screen, declared with the builder, behind the shell's real window and driven with
// real X input (XTest): the splitter's bar dragged past either end stops at the pane limits the builder
// gave it, and a click on the second tab writes that tab's id into the controller's int, so the tab view
// shows the page the builder named with that tab.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/tman.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "core/ui/legacy/butn_frame.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_xc_screens.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{

// The window's pixels as the last requested frame drew them, rows from the bottom.
bool s_capture = false;
std::vector<unsigned char> s_pixels;
int s_width = 0;

void form_frame()
{
    gui_widget_controller::do_widgets_per_frame();
    if (!s_capture)
        return;
    using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto read_pixels = reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"));
    s_width = wins.scr_w;
    s_pixels.assign(size_t(wins.scr_w) * size_t(wins.scr_h) * 4, 0);
    if (read_pixels != nullptr)
        read_pixels(0, 0, wins.scr_w, wins.scr_h, GL_RGBA, GL_UNSIGNED_BYTE, s_pixels.data());
    s_capture = false;
}

void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MACIBM_event_proc_once();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            return condition();
        });
}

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
    const unsigned char* p = &s_pixels[(size_t(y) * size_t(s_width) + size_t(x)) * 4];
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(block.rgb[c] * 255.0f + 0.5f)) > 3)
            return false;
    return true;
}

int middle(const int* box, int axis)
{
    return (box[axis] + box[axis + 2]) / 2;
}

class form_window : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        UTL_runloop_init();
        MACIBM_install_shell_hooks();
        wins.x_res_wind = 800;
        wins.y_res_wind = 600;
        MACIBM_open_display();
        s_made = MACIBM_make_first_window();
        if (!s_made)
            return;
        wins.start_win(WIN_MAIN);
        MACIBM_set_frame_proc(form_frame);
        g_vbo.init(131072, 32768);
        g_draw_context.init(1048576, 16384);
        // The blocks draw with the white texture; the shell draws its pointer shapes from the legacy
        // interface sheet.
        tman.TEX_init();
        tman.load_texture(tex_fail_alert, BTN_SHEET_INTERFACE, 0x200482, 2, "RESOURCE:interface.png");
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        MACIBM_set_frame_proc(nullptr);
        gui_mark_frame();
        gui_purge_unused();
        for (int ref : {1, 2, 3, 5, BTN_SHEET_INTERFACE})
            tman.unload_texture(ref);
        g_draw_context.kill();
        g_vbo.kill();
        MACIBM_close_windows();
        UTL_runloop_shutdown();
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_input.ok());
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
        m_screen = dynamic_cast<gallery_form_screen*>(gallery_make_xc_screen("form"));
        ASSERT_NE(m_screen, nullptr);
        gui_widget_controller::push_widget_controller(m_screen, nullptr, nullptr);
        m_splitter = dynamic_cast<gui_splitter_widget*>(m_screen->find_by_id(gallery_form_splitter));
        ASSERT_NE(m_splitter, nullptr);
        m_tabs = dynamic_cast<gui_tabview*>(m_splitter->get_nth_child(1));
        ASSERT_NE(m_tabs, nullptr);
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
        m_input.move(400, 300);
        frames_for(50);
    }
    void TearDown() override
    {
        m_input.button(false);
        frames_for(30);
        if (m_screen)
        {
            gui_widget_controller::pop_widget_controller(m_screen, gui_no_transition);
            delete m_screen;
        }
        gui_event_dispatcher::reset_state();
    }

    float split() { return m_screen->get_control_value(gallery_form_splitter); }
    void capture()
    {
        s_capture = true;
        ASSERT_TRUE(frames_until([] { return !s_capture; }));
    }
    // Presses at (x, y), holds, moves along the row in steps of 10 pixels to `to_x`, and releases there.
    void drag(int x, int y, int to_x)
    {
        m_input.move(float(x), float(y));
        frames_for(30);
        m_input.button(true);
        frames_for(110);
        while (x != to_x)
        {
            x = to_x > x ? std::min(to_x, x + 10) : std::max(to_x, x - 10);
            m_input.move(float(x), float(y));
            frames_for(15);
        }
        frames_for(110);
        m_input.button(false);
        frames_for(60);
    }
    void drag_bar_to(int to_x)
    {
        const int x = m_splitter->bounds[0] + int(split()) + m_splitter->bar / 2;
        drag(x, middle(m_splitter->bounds, 1), to_x);
        ASSERT_TRUE(frames_until([&] { return m_splitter->dragging == 0; }));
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

    static bool s_made;
    x_input m_input;
    gallery_form_screen* m_screen = nullptr;
    gui_splitter_widget* m_splitter = nullptr;
    gui_tabview* m_tabs = nullptr;
};

bool form_window::s_made = false;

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
    m_input.move(float(middle(tab, 0)), float(middle(tab, 1)));
    frames_for(30);
    m_input.button(true);
    frames_for(110);
    m_input.button(false);
    ASSERT_TRUE(frames_until([&] { return m_screen->selected_tab == gallery_form_block_tab; }));
    capture();
    EXPECT_TRUE(shows(grid_x, grid_y, block_of(845))) << "the second page covers the first page's place";
    EXPECT_TRUE(shows(middle(page_block->bounds, 0), middle(page_block->bounds, 1), block_of(845)));
}

} // namespace
