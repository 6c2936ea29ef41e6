// labels: xvfb
// The gallery's "fields" screen in a real window. The program draws each edit field's well from the
// committed "fill_box.png" with the grow field's text on it in dark glyphs. In-process behind the shell's
// window, real X input (XTest) clicks into the one-line field, types "abc" and BackSpace and ends the editing
// with Return: the screen's provider receives "ab" once, at that commit.
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_fields_screen.h"

#include <gtest/gtest.h>
#include <png.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

int brightness(const unsigned char* p)
{
    return int(p[0]) + int(p[1]) + int(p[2]);
}

// Pixels of the box (inset by `inset`) darker than half the well's brightness.
int dark_pixels(const gallery_rgba_picture& picture, const int* box, int inset, int well)
{
    int dark = 0;
    for (int y = box[1] + inset; y < box[3] - inset; ++y)
        for (int x = box[0] + inset; x < box[2] - inset; ++x)
            dark += brightness(picture.at(x, y)) * 2 < well;
    return dark;
}

TEST(FieldsProgram, EachWellShowsTheFillBoxAndOnlyTheGrowFieldHoldsText)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    test_temp_dir dir("fields");
    const std::string png = dir + "fields.png";
    program_run run({"--lang=en", "--screen", "fields", "--png", png}, {}, program_path("nim_gui_gallery"));
    ASSERT_EQ(run.wait(), 0) << run.err();
    gallery_rgba_picture picture, sheet;
    ASSERT_TRUE(gallery_read_png(png, picture));
    ASSERT_TRUE(gallery_read_png(gallery_sheet_path("fill_box.png"), sheet));
    // Row 0 of the two rows, its middle texel: what the stretched middle of every well shows.
    const unsigned char* texel = sheet.at(sheet.width / 2, sheet.height / 4);
    const int well = brightness(texel);
    for (const gallery_field_layout* field : {&gallery_line_field, &gallery_grow_field})
    {
        const int* box = field->box;
        const unsigned char* shown = picture.at(box[2] - 8, box[1] + 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], texel[c], 3) << "field " << field->id << " channel " << c;
        EXPECT_EQ(brightness(picture.at(box[2] + 5, box[1] + 8)), 0) << "the window is bare beside it";
    }
    EXPECT_EQ(dark_pixels(picture, gallery_line_field.box, 3, well), 0) << "the empty field shows no glyph";
    EXPECT_GT(dark_pixels(picture, gallery_grow_field.box, 3, well), 50) << "the grow field's text is drawn";
}

class fields_window : public gallery_window_suite<gallery_fields_screen>
{
protected:
    gallery_fields_screen* push()
    {
        show(static_cast<gallery_fields_screen*>(gallery_make_fields_screen("fields")));
        rest_pointer(790, 590, 60);
        return m_screen.get();
    }
    // A press held for 120 ms, then its release, with frames running throughout.
    void press(unsigned long keysym) { press_key(keysym, 120, 60); }
};

TEST_F(fields_window, TypingAndBackspaceReachTheProviderAtTheCommit)
{
    gallery_fields_screen* screen = push();
    const int* box = gallery_line_field.box;
    click_at(float(box[0] + box[2]) / 2, float(box[1] + box[3]) / 2, 120, 60);
    for (unsigned long keysym : {XK_a, XK_b, XK_c, XK_BackSpace})
        press(keysym);
    EXPECT_TRUE(screen->writes.empty()) << "a field that is not live writes nothing while it is edited";
    press(XK_Return);
    ASSERT_TRUE(gallery_frames_until([&] { return !screen->writes.empty(); }));
    gallery_frames_for(60);
    using write = std::pair<int, std::string>;
    EXPECT_EQ(screen->writes, std::vector<write>{write(gallery_line_field.id, "ab")});
    EXPECT_EQ(screen->texts[gallery_line_field.id], "ab");
}

} // namespace
