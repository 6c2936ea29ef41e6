// labels: xvfb
// The gallery's "properties" screen behind the shell's real window, driven with real X input (XTest): a
// double click on the "Count" value cell selects it and starts editing it, typed digits replace the text and
// Return stores the number into the record, whose other bytes stay as they were. The window is read back at
// the cell boxes the table's layout gives: the selected cell shows the palette's colour 0, taken from the
// committed palette picture. The names and values stand on a light panel and read on it, by their strongest
// pixels and by the body of their strokes, and a property's name ("Label") starts where the name of its
// sibling group ("Size") starts, past the group's triangle.
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/editor_text_support.h"
#include "tests/gui/gallery_colours_fixture.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_properties_screen.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Pixels of the box's left half that differ from `ground`: the glyphs of the cell's text.
int inked_pixels(const int* box, const gallery_rgb& ground)
{
    gallery_one_frame();
    glFinish();
    const int width = (box[2] - box[0]) / 2, height = box[3] - box[1];
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    glReadPixels(box[0], box[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int inked = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        inked += !gallery_near({pixels[i], pixels[i + 1], pixels[i + 2]}, ground);
    return inked;
}

class properties_window : public gallery_window_suite<gallery_properties_screen>
{
protected:
    void set_up_screen() override
    {
        show(static_cast<gallery_properties_screen*>(gallery_make_properties_screen("properties")));
        ASSERT_NE(m_screen, nullptr);
        rest_pointer(790, 10, 60);
    }
    // A press held for 120 ms and its release, at window point (x, y).
    void click_at(float x, float y) { gallery_window_suite::click_at(x, y, 120, 40); }
    void press(unsigned long keysym) { press_key(keysym, 120, 60); }
    pnl_table* table()
    {
        gui_widget* root = m_screen->get_root_widget();
        for (int i = 0; root != nullptr && i < root->count_children(); ++i)
            if (pnl_table* found = dynamic_cast<pnl_table*>(root->get_nth_child(i)))
                return found;
        return nullptr;
    }
    int row_named(const std::string& name)
    {
        for (int row = 0; row < m_screen->content.get_num_rows(); ++row)
        {
            pnl_cell_content cell;
            m_screen->content.get_nth_cell(0, row, cell);
            if (cell.text_value == name)
                return row;
        }
        return -1;
    }
    // The cell's box in whole window pixels.
    void cell_box(const std::string& name, int column, int* box)
    {
        float out[4] = {0, 0, 0, 0};
        table()->get_cell_bounds(row_named(name), column, out);
        for (int i = 0; i < 4; ++i)
            box[i] = int(out[i]);
    }
};

TEST_F(properties_window, ATypedNumberIsStoredIntoTheRecordAtReturn)
{
    ASSERT_NE(table(), nullptr);
    const gallery_sheet palette = gallery_read_sheet("palette.png");
    ASSERT_GT(palette.width, 0);
    // Colour 0 is the bottom one of the eight bands, sampled at 7/8 of the width.
    const gallery_rgb selected = palette.at(palette.width * 7 / 8, palette.height / 16);

    int count_box[4], label_box[4];
    cell_box("Count", 1, count_box);
    cell_box("Label", 1, label_box);
    ASSERT_GT(count_box[2] - count_box[0], 50) << "the value column takes the window's spare width";
    EXPECT_EQ(count_box[3] - count_box[1], 18);
    const int probe_x = count_box[2] - 6, probe_y = (count_box[1] + count_box[3]) / 2;
    EXPECT_FALSE(gallery_near(gallery_shown_at(probe_x, probe_y), selected)) << "nothing is selected yet";

    std::vector<unsigned char> before(sizeof(gallery_record));
    std::memcpy(before.data(), &m_screen->record, before.size());
    const int typed = m_screen->record.count * 3 + 7;

    const float x = float(count_box[0] + 30), y = float(count_box[1] + count_box[3]) / 2;
    click_at(x, y);
    ASSERT_TRUE(gallery_frames_until([&] { return m_screen->content.sel_row != nullptr; }));
    const gallery_rgb shown = gallery_shown_at(probe_x, probe_y);
    EXPECT_TRUE(gallery_near(shown, selected))
        << "the selected cell shows " << gallery_rgb_text(shown) << " not " << gallery_rgb_text(selected);
    EXPECT_FALSE(
        gallery_near(gallery_shown_at(label_box[2] - 6, (label_box[1] + label_box[3]) / 2), selected))
        << "another row stays unselected";
    click_at(x, y);
    ASSERT_TRUE(gallery_frames_until([&] { return table()->is_editing != 0; }));

    for (char digit : std::to_string(typed))
        press(XK_0 + (digit - '0'));
    EXPECT_EQ(std::memcmp(before.data(), &m_screen->record, before.size()), 0)
        << "nothing stored while typing";
    press(XK_Return);
    ASSERT_TRUE(gallery_frames_until([&] { return m_screen->record.count == typed; }));
    EXPECT_EQ(table()->is_editing, 0);
    EXPECT_EQ(m_screen->counter.will_change, 1);
    EXPECT_EQ(m_screen->counter.changed, 1);

    // Only the bytes of the count changed.
    std::vector<unsigned char> after(sizeof(gallery_record));
    std::memcpy(after.data(), &m_screen->record, after.size());
    const size_t at = offsetof(gallery_record, count);
    for (size_t i = 0; i < after.size(); ++i)
    {
        if (i >= at && i < at + sizeof(xint))
            continue;
        EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_NE(std::memcmp(before.data() + at, after.data() + at, sizeof(xint)), 0);
    // The stored number is drawn in the still selected cell.
    EXPECT_TRUE(gallery_near(gallery_shown_at(probe_x, probe_y), selected));
    EXPECT_GT(inked_pixels(count_box, selected), 10);
}

TEST_F(properties_window, NamesAndValuesReadOnTheirPanelAndALeafLinesUpWithItsSiblingGroup)
{
    gallery_one_frame();
    glFinish();
    const int width = 800, height = 600;
    std::vector<unsigned char> shown(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    const editor_pixel_reader at = [&](int x, int y)
    {
        const unsigned char* p = &shown[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return editor_rgb{p[0], p[1], p[2]};
    };
    int size_name[4], label_name[4];
    cell_box("Size", 0, size_name);
    cell_box("Label", 0, label_name);
    const editor_rgb panel = at(label_name[2] - 4, (label_name[1] + label_name[3]) / 2);
    EXPECT_EQ(panel, at(400, 300)) << "one panel under the table and below it";
    const int triangle = gui_resource_x("disclose.png") / 2;
    ASSERT_GT(triangle, 0);
    // The names (palette colour 7, red) read by the body of their strokes too, not only by their strongest
    // pixel; past the triangle's room a name's box holds its text alone.
    for (const char* name : {"Visible", "Size", "Count", "Weight", "Label", "Finish"})
    {
        int box[4];
        cell_box(name, 0, box);
        EXPECT_GE(editor_contrast(editor_strongest_ink(at, box, panel), panel), 4.5) << name;
        box[0] += triangle;
        EXPECT_GE(editor_stroke_contrast(at, box, panel), 4.5) << name << "'s strokes";
    }
    for (const char* name : {"Count", "Weight", "Label", "Finish"})
    {
        int box[4];
        cell_box(name, 1, box);
        EXPECT_GE(editor_contrast(editor_strongest_ink(at, box, panel), panel), 4.5) << name << "'s value";
        EXPECT_GE(editor_stroke_contrast(at, box, panel), 4.5) << name << "'s value's strokes";
    }
    const int size_text =
        editor_leftmost_ink(at, size_name[0] + triangle, size_name[2], size_name[1], size_name[3], panel);
    const int label_text =
        editor_leftmost_ink(at, label_name[0], label_name[2], label_name[1], label_name[3], panel);
    ASSERT_GE(size_text, 0);
    ASSERT_GE(label_text, 0);
    EXPECT_NEAR(label_text, size_text, 2);
}

} // namespace
