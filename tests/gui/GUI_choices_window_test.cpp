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
#include "core/OGL/OGL_font.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_colours_fixture.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_choices_screen.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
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

class choices_window : public gallery_window_suite<gallery_choices_screen>
{
protected:
    void set_up_screen() override
    {
        show(static_cast<gallery_choices_screen*>(gallery_make_choices_screen("choices")));
        ASSERT_NE(m_screen, nullptr);
        rest_pointer(790, 590, 60);
    }
    // A press held for 150 ms and its release at window point (x, y).
    void click_at(float x, float y) { gallery_window_suite::click_at(x, y, 150, 0); }
    template <class T> T* widget(int id)
    {
        return static_cast<T*>(m_screen->get_root_widget()->findByID(id));
    }

};

TEST_F(choices_window, TheListOpensBelowTheDropdownAnItemIsChosenAndTheListCloses)
{
    auto* dropdown = widget<gui_dropdown>(gallery_dropdown_id);
    ASSERT_NE(dropdown, nullptr);
    const gallery_sheet items = gallery_read_sheet("button_rad_v11_dropdown.png");
    ASSERT_EQ(items.height, 4 * 24);
    const int* box = gallery_dropdown_box;
    const int band_bottom = box[1] + (box[3] - box[1] - gui_resource_y("dropdown.png")) / 2;
    EXPECT_EQ(gallery_shown_at(box[0] + 4, band_bottom - 30), (gallery_rgb{0, 0, 0}))
        << "nothing below the dropdown yet";

    click_at(float(box[0] + box[2]) / 2, float(box[1] + box[3]) / 2);
    ASSERT_TRUE(gallery_frames_until([&] { return dropdown->popup_open; }));
    EXPECT_EQ(gui_get_popup_focus(), dropdown);
    gallery_frames_for(30);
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
        const gallery_rgb expected = items.at(4, (n == 0 ? 2 : 0) * 24 + 12);
        const gallery_rgb shown = gallery_shown_at(item[0] + 4, (item[1] + item[3]) / 2);
        EXPECT_TRUE(gallery_near(shown, expected))
            << "item " << n << " shows " << gallery_rgb_text(shown) << " not " << gallery_rgb_text(expected);
    }

    click_at(float(last[0] + last[2]) / 2, float(last[1] + last[3]) / 2);
    ASSERT_TRUE(gallery_frames_until([&] { return !dropdown->popup_open; }));
    EXPECT_EQ(m_screen->selected, 2);
    EXPECT_EQ(gui_get_popup_focus(), nullptr);
    gallery_frames_for(30);
    EXPECT_EQ(gallery_shown_at(last[0] + 4, (last[1] + last[3]) / 2), (gallery_rgb{0, 0, 0}))
        << "the list is gone";
    EXPECT_EQ(m_screen->selected, 2);
}

// The dropdown writes its selected item's label in the standard font, dark on the picture's light face:
// the dark pixels of the picture's band start at the label's inset and end where the label's width ends.
TEST_F(choices_window, TheDropdownShowsTheSelectedItemsLabel)
{
    auto* dropdown = widget<gui_dropdown>(gallery_dropdown_id);
    ASSERT_NE(dropdown, nullptr);
    OGL_font* font = dropdown->style.get_main_font();
    ASSERT_NE(font, nullptr) << "a dropdown without a font draws no label";
    int box[4];
    dropdown->get_bounds(box);
    const int picture_height = gui_resource_y("dropdown.png");
    const int band_bottom = box[1] + (box[3] - box[1] - picture_height) / 2;
    const int left = box[0] + 8, width = 100, bottom = band_bottom + 3, height = picture_height - 6;
    for (const int item : {0, 2})
    {
        SCOPED_TRACE(gallery_choice_labels[item]);
        m_screen->selected = item;
        gallery_frames_for(30);
        gallery_one_frame();
        glFinish();
        std::vector<unsigned char> band(size_t(width * height * 4));
        glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        int dark = 0, first = -1, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned char* p = &band[size_t((y * width + x) * 4)];
                if (p[0] + p[1] + p[2] >= 3 * 128)
                    continue;
                ++dark;
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        const float label_width = font->measure_string(gallery_choice_labels[item]);
        EXPECT_GT(dark, 20) << "the label's strokes";
        EXPECT_NEAR(float(left + first), float(box[0] + 15), 3.0f) << "the label starts at its inset";
        EXPECT_NEAR(float(left + last), float(box[0] + 15) + label_width, 3.0f)
            << "and is as wide as the text";
    }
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

    press_at(x0, y);
    gallery_frames_for(120);
    ASSERT_TRUE(slider->thumb_pressed);
    // Towards 7.4, in steps, the pointer held: the value shown follows it between detents.
    const float target = x0 + 2.4f * unit;
    for (float x = x0; x < target; x += 6)
    {
        m_input.move(x, y);
        gallery_frames_for(20);
    }
    m_input.move(target, y);
    ASSERT_TRUE(gallery_frames_until(
        [&] { return std::fabs(slider->provider->get_control_value(gallery_slider_id) - 7.4f) < 0.1f; }))
        << slider->provider->get_control_value(gallery_slider_id);
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return m_screen->edits_ended == 1; }));
    EXPECT_EQ(m_screen->edits_begun, 1);
    EXPECT_FLOAT_EQ(m_screen->slider_value, 7);
    for (float written : m_screen->slider_writes)
        EXPECT_EQ(written, std::round(written)) << "only detents reach the screen";

    // The thumb is drawn at the detent: its sheet's normal row, centred in the box that 7 gives.
    gallery_frames_for(30);
    slider->get_thumb_bounds(thumb);
    EXPECT_NEAR(float(thumb[0]), float(track[0]) - slider->inset * along + 7 * unit, 1.0f);
    const gallery_sheet sheet = gallery_read_sheet("slider_thumb.png");
    const gallery_rgb expected = sheet.at(sheet.width / 2, sheet.height / 4);
    const gallery_rgb shown = gallery_shown_at((thumb[0] + thumb[2]) / 2, (thumb[1] + thumb[3]) / 2);
    EXPECT_TRUE(gallery_near(shown, expected))
        << gallery_rgb_text(shown) << " not " << gallery_rgb_text(expected);
}

} // namespace
