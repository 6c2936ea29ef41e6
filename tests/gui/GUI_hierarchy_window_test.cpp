// labels: xvfb
// The gallery's "hierarchy" screen behind the shell's real window, driven with real X input (XTest) and read
// back from the frame it draws: the add button puts a new node at the end of the tree, where it shows as the
// lowest row, highlighted as the selection; the up button moves it above its neighbour, and the highlight
// moves one row up with it. The names stand on a light panel and read on it, and a leaf's name ("terrain")
// starts where its sibling groups' names start, past their triangles. Pixels are read in the name column at
// the rows the table's layout gives.
#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/editor_text_support.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_hierarchy_screen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using rgb_t = std::array<int, 3>;

rgb_t pixel(int x, int y)
{
    const unsigned char* p = gallery_captured_at(x, y);
    return {p[0], p[1], p[2]};
}

class hierarchy_window : public gallery_window_suite<gallery_hierarchy_screen>
{
protected:
    // The swatches draw with the white texture; the shell draws its pointer shapes from the legacy interface
    // sheet.
    static void SetUpTestSuite() { open_capturing_window(); }

    void set_up_screen() override
    {
        show(dynamic_cast<gallery_hierarchy_screen*>(gallery_make_hierarchy_screen("hierarchy")));
        ASSERT_NE(m_screen, nullptr);
        rest_pointer(400, 300, 50);
    }

    // Presses the button's middle for longer than 100 ms and releases, then waits for the tree to change.
    void press_button(int id, const std::function<bool()>& done)
    {
        gui_widget* b = m_screen->get_root_widget()->findByID(id);
        ASSERT_NE(b, nullptr);
        click_at(float(b->bounds[0] + b->bounds[2]) / 2, float(b->bounds[1] + b->bounds[3]) / 2, 120, 0);
        ASSERT_TRUE(gallery_frames_until(done)) << "button " << id;
        gallery_frames_for(30);
    }
    // A point of the name column of a row, right of any name the row shows.
    std::array<int, 2> name_point(int row)
    {
        float cell[4];
        m_screen->table->get_cell_bounds(row, 1, cell);
        return {int(cell[2]) - 8, int((cell[1] + cell[3]) / 2)};
    }
    rgb_t row_colour(int row)
    {
        const std::array<int, 2> at = name_point(row);
        return pixel(at[0], at[1]);
    }
};

TEST_F(hierarchy_window, AnAddedNodeIsSelectedAndMovesUpWithItsHighlight)
{
    const std::vector<std::string> start = gallery_scene_top_names(m_screen->tree());
    ASSERT_EQ(start, (std::vector<std::string>{"sky", "terrain", "objects"}));
    capture();
    const rgb_t plain = row_colour(0);
    for (int row = 1; row < 3; ++row)
        EXPECT_EQ(row_colour(row), plain) << "nothing is selected yet: row " << row;

    press_button(gui_hierarchy_controller::cmd_add,
                 [&] { return m_screen->tree().root.children.size() == 4; });
    ASSERT_EQ(m_screen->contents.get_num_rows(), 4);
    EXPECT_EQ(m_screen->contents.sel, m_screen->tree().root.children.back().get());
    capture();
    const rgb_t highlight = row_colour(0);
    EXPECT_NE(highlight, plain) << "the new node, lowest, is highlighted";
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(row_colour(row), plain) << row;
    // The highlight fills the row's name cell across, from its left edge to its right.
    float cell[4];
    m_screen->table->get_cell_bounds(0, 1, cell);
    EXPECT_EQ(pixel(int(cell[0]) + 60, int(cell[1]) + 2), highlight);
    EXPECT_EQ(pixel(int(cell[0]) + 60, int(cell[1]) - 3), plain) << "nothing below the lowest row";

    press_button(gui_hierarchy_controller::cmd_up,
                 [&] { return m_screen->tree().root.children[2]->name == "node 1"; });
    EXPECT_EQ(gallery_scene_top_names(m_screen->tree()),
              (std::vector<std::string>{"sky", "terrain", "node 1", "objects"}));
    capture();
    EXPECT_EQ(row_colour(1), highlight) << "the highlight moved up one row with the node";
    for (int row : {0, 2, 3})
        EXPECT_EQ(row_colour(row), plain) << row;
}

// Rows from the bottom: "objects" (0), "terrain" (1, a leaf), "sky" (2).
TEST_F(hierarchy_window, NamesReadOnTheirPanelAndALeafLinesUpWithItsSiblingGroups)
{
    capture();
    const rgb_t panel = row_colour(0);
    for (int row = 1; row < 3; ++row)
        EXPECT_EQ(row_colour(row), panel) << row;
    const editor_pixel_reader at = [](int x, int y) { return pixel(x, y); };
    const int triangle = gui_resource_x("disclose.png") / 2;
    ASSERT_GT(triangle, 0);
    int text_start[3] = {0, 0, 0};
    for (int row = 0; row < 3; ++row)
    {
        float cell[4];
        m_screen->table->get_cell_bounds(row, 1, cell);
        const int box[4] = {int(cell[0]), int(cell[1]), int(cell[2]), int(cell[3])};
        // A group's triangle takes the cell's first `triangle` pixels; its name starts after them.
        const int from = row == 1 ? box[0] : box[0] + triangle;
        text_start[row] = editor_leftmost_ink(at, from, box[2], box[1], box[3], panel);
        ASSERT_GE(text_start[row], 0) << "row " << row << " shows its name";
        const editor_rgb ink = editor_strongest_ink(at, box, panel);
        EXPECT_GE(editor_contrast(ink, panel), 4.5) << "row " << row;
    }
    EXPECT_NEAR(text_start[1], text_start[0], 2) << "\"terrain\" against \"objects\"";
    EXPECT_NEAR(text_start[1], text_start[2], 2) << "\"terrain\" against \"sky\"";
}

} // namespace
