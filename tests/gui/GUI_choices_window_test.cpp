// labels: xvfb
// The gallery's "choices" screen behind the shell's real window, driven with real X input (XTest): a press
// on the dropdown opens its list below it, a press on an item chooses that item and closes the list, and a
// drag of the slider's thumb is stored on the nearest detent when released. The window is read back where
// the layout puts the list's items and the thumb; the expected colours come from the committed pictures.
#include "core/GUI/GUI_dropdown.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_slider.h"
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
#include "tools/gallery/gallery_xe_screens.h"

#include <gtest/gtest.h>
#include <png.h>

#include <GL/gl.h>

#include <array>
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

using rgb = std::array<int, 3>;

// An RGBA picture with rows from the bottom, so that (x, y) are texels with y up.
struct rgba_picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    rgb at(int x, int y) const
    {
        const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

rgba_picture read_sheet(const std::string& name)
{
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/resources/bitmaps/interface/" + name;
    rgba_picture out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.rgba.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr);
    return out;
}

void one_frame()
{
    MACIBM_event_proc_once();
    gui_widget_controller::do_widgets_per_frame();
}

void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        one_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            one_frame();
            return condition();
        });
}

// The window's pixel at (x, y), y up, as the last frame drew it.
rgb shown_at(int x, int y)
{
    one_frame();
    glFinish();
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

bool near(const rgb& a, const rgb& b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > 3)
            return false;
    return true;
}

std::string text(const rgb& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class choices_window : public testing::Test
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
        g_vbo.init(131072, 32768);
        g_draw_context.init(1048576, 16384);
        tman.TEX_init();
        // The shell draws its own pointer shape over an enabled button from the legacy interface sheet.
        tman.load_texture(tex_fail_alert, BTN_SHEET_INTERFACE, 0x200482, 2, "RESOURCE:interface.png");
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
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
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
        m_screen.reset(static_cast<gallery_choices_screen*>(gallery_make_xe_screen("choices")));
        ASSERT_NE(m_screen, nullptr);
        gui_widget_controller::push_widget_controller(m_screen.get(), nullptr, nullptr);
        m_input.move(790, 590);
        frames_for(60);
    }
    void TearDown() override
    {
        m_input.button(false);
        frames_for(30);
        if (m_screen)
            gui_widget_controller::pop_widget_controller(m_screen.get(), gui_no_transition);
        frames_for(10);
    }
    // A press held for 150 ms and its release at window point (x, y).
    void click_at(float x, float y)
    {
        m_input.move(x, y);
        frames_for(30);
        m_input.button(true);
        frames_for(150);
        m_input.button(false);
    }
    template <class T> T* widget(int id)
    {
        return static_cast<T*>(m_screen->get_root_widget()->findByID(id));
    }

    static bool s_made;
    x_input m_input;
    std::unique_ptr<gallery_choices_screen> m_screen;
};

bool choices_window::s_made = false;

TEST_F(choices_window, TheListOpensBelowTheDropdownAnItemIsChosenAndTheListCloses)
{
    auto* dropdown = widget<gui_dropdown>(gallery_dropdown_id);
    ASSERT_NE(dropdown, nullptr);
    const rgba_picture items = read_sheet("button_rad_v11_dropdown.png");
    ASSERT_EQ(items.height, 4 * 24);
    const int* box = gallery_dropdown_box;
    const int band_bottom = box[1] + (box[3] - box[1] - gui_resource_y("dropdown.png")) / 2;
    EXPECT_EQ(shown_at(box[0] + 4, band_bottom - 30), (rgb{0, 0, 0})) << "nothing below the dropdown yet";

    click_at(float(box[0] + box[2]) / 2, float(box[1] + box[3]) / 2);
    ASSERT_TRUE(frames_until([&] { return dropdown->popup_open; }));
    EXPECT_EQ(gui_get_popup_focus(), dropdown);
    frames_for(30);
    gui_widget* list = dropdown->popup_root;
    ASSERT_EQ(list->count_children(), 3);
    int first[4], last[4];
    list->get_nth_child(0)->get_bounds(first);
    list->get_nth_child(2)->get_bounds(last);
    EXPECT_EQ(first[3], band_bottom) << "the list hangs from the picture's bottom edge";
    EXPECT_EQ(first[0], box[0]);
    EXPECT_EQ(first[2], box[2]);
    // Each item shows its row of the sheet near its left edge, left of its label: the selected first item
    // the "on" row (2), the others the "off" row (0).
    for (int n = 0; n < 3; ++n)
    {
        int item[4];
        list->get_nth_child(n)->get_bounds(item);
        const rgb expected = items.at(4, (n == 0 ? 2 : 0) * 24 + 12);
        const rgb shown = shown_at(item[0] + 4, (item[1] + item[3]) / 2);
        EXPECT_TRUE(near(shown, expected))
            << "item " << n << " shows " << text(shown) << " not " << text(expected);
    }

    click_at(float(last[0] + last[2]) / 2, float(last[1] + last[3]) / 2);
    ASSERT_TRUE(frames_until([&] { return !dropdown->popup_open; }));
    EXPECT_EQ(m_screen->selected, 2);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    frames_for(30);
    EXPECT_EQ(shown_at(last[0] + 4, (last[1] + last[3]) / 2), (rgb{0, 0, 0})) << "the list is gone";
    EXPECT_EQ(m_screen->selected, 2);
}

TEST_F(choices_window, ASliderDragLandsOnADetent)
{
    auto* slider = widget<gui_slider>(gallery_slider_id);
    ASSERT_NE(slider, nullptr);
    int thumb[4];
    slider->get_thumb_bounds(thumb);
    const float x0 = float(thumb[0] + thumb[2]) / 2, y = float(thumb[1] + thumb[3]) / 2;
    // One unit of value is the thumb's travel over the range of 10.
    int track[4];
    slider->get_track_bounds(track);
    const float along = float(thumb[2] - thumb[0]);
    const float unit = (float(track[2] - track[0]) - along * (1 - 2 * slider->inset)) / 10;

    m_input.move(x0, y);
    frames_for(30);
    m_input.button(true);
    frames_for(120);
    ASSERT_TRUE(slider->thumb_pressed);
    // Towards 7.4, in steps, the pointer held: the value shown follows it between detents.
    const float target = x0 + 2.4f * unit;
    for (float x = x0; x < target; x += 6)
    {
        m_input.move(x, y);
        frames_for(20);
    }
    m_input.move(target, y);
    ASSERT_TRUE(frames_until(
        [&] { return std::fabs(slider->provider->get_control_value(gallery_slider_id) - 7.4f) < 0.1f; }))
        << slider->provider->get_control_value(gallery_slider_id);
    m_input.button(false);
    ASSERT_TRUE(frames_until([&] { return m_screen->edits_ended == 1; }));
    EXPECT_EQ(m_screen->edits_begun, 1);
    EXPECT_FLOAT_EQ(m_screen->slider_value, 7);
    for (float written : m_screen->slider_writes)
        EXPECT_EQ(written, std::round(written)) << "only detents reach the screen";

    // The thumb is drawn at the detent: its sheet's normal row, centred in the box that 7 gives.
    frames_for(30);
    slider->get_thumb_bounds(thumb);
    EXPECT_NEAR(float(thumb[0]), float(track[0]) - slider->inset * along + 7 * unit, 1.0f);
    const rgba_picture sheet = read_sheet("slider_thumb.png");
    const rgb expected = sheet.at(sheet.width / 2, sheet.height / 4);
    const rgb shown = shown_at((thumb[0] + thumb[2]) / 2, (thumb[1] + thumb[3]) / 2);
    EXPECT_TRUE(near(shown, expected)) << text(shown) << " not " << text(expected);
}

} // namespace
