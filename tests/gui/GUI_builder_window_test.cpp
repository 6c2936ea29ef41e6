// labels: xvfb
// The gallery's form screen, declared with the builder, drawn by the gallery program in a real window and
// read back at the boxes the program's own laid-out tree reports: every shown block in its colour, the
// header's background in its paddings and gaps and not beyond them, the left pane as wide as the splitter's
// position and shared 2:1, the splitter's bar between the panes, and the tab view's chosen page under its
// row of tabs, whose titles read on their faces, with the other page hidden, and the edit field, dropdown
// and slider under the side column's blocks, the slider at its minimum with no fill.
#include "core/TEX/colr.h"
#include "tests/gui/editor_text_support.h"
#include "tests/gui/gallery_colours_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_program.h"
#include "tools/gallery/gallery_form_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using box_t = std::array<int, 4>;
using rgb_t = std::array<int, 3>;

// An RGB picture with rows from the bottom, so that (x, y) are window pixels with y up.
struct rgb_picture : gallery_rgb_picture
{
    rgb_t at(int x, int y) const
    {
        const unsigned char* p = pixel(x, y);
        return {p[0], p[1], p[2]};
    }
};

// Within 2 per channel: colours such as 0.75 land on either side of a half step.
bool near(const rgb_t& got, const rgb_t& want)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[size_t(c)] - want[size_t(c)]) > 2)
            return false;
    return true;
}

std::string show(const rgb_t& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

rgb_t block_colour(const gallery_form_block& block)
{
    return {int(block.rgb[0] * 255.0f + 0.5f), int(block.rgb[1] * 255.0f + 0.5f),
            int(block.rgb[2] * 255.0f + 0.5f)};
}

rgb_t table_colour(int entry)
{
    float rgba[4];
    colr.drawn_colour(entry, 1.0f, rgba);
    return {int(rgba[0] * 255 + 0.5f), int(rgba[1] * 255 + 0.5f), int(rgba[2] * 255 + 0.5f)};
}

// The boxes of the widgets the tree names "<class>:<id>-<address> (l,b to r,t)", by id.
std::map<int, box_t> boxes_by_id(const std::string& tree)
{
    std::map<int, box_t> out;
    std::istringstream lines(tree);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t cls = line.find("Widget class ");
        const size_t colon = line.find(':', cls);
        const size_t open = line.find(" (", colon);
        if (cls == std::string::npos || colon == std::string::npos || open == std::string::npos)
            continue;
        int id = 0;
        box_t b{};
        if (std::sscanf(line.c_str() + colon + 1, "%d", &id) == 1 &&
            std::sscanf(line.c_str() + open, " (%d,%d to %d,%d)", &b[0], &b[1], &b[2], &b[3]) == 4)
            out[id] = b;
    }
    return out;
}

class FormGallery : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        const std::string png = m_dir + "form.png";
        program_run run({"--lang=en", "--screen", "form", "--png", png, "--tree"}, {},
                        program_path("nim_gui_gallery"));
        ASSERT_EQ(run.wait(), 0) << run.err();
        ASSERT_TRUE(gallery_read_rgb_png(png, m_picture));
        ASSERT_EQ(m_picture.width, 800);
        ASSERT_EQ(m_picture.height, 600);
        m_boxes = boxes_by_id(run.out());
        for (int i = 0; i < gallery_form_block_count; ++i)
            ASSERT_EQ(m_boxes.count(gallery_form_blocks[i].id), 1u) << gallery_form_blocks[i].id << run.out();
        ASSERT_EQ(m_boxes.count(gallery_form_splitter), 1u) << run.out();
    }
    const box_t& box(int id) { return m_boxes[id]; }
    rgb_t at(int x, int y) const { return m_picture.at(x, y); }

    test_temp_dir m_dir{"form_gallery"};
    rgb_picture m_picture;
    std::map<int, box_t> m_boxes;
};

const rgb_t k_black = {0, 0, 0};

} // namespace

TEST_F(FormGallery, EveryShownBlockShowsItsColourOverItsWholeBox)
{
    for (int i = 0; i < gallery_form_block_count; ++i)
    {
        const gallery_form_block& block = gallery_form_blocks[i];
        if (!block.shown)
            continue;
        const box_t& b = box(block.id);
        EXPECT_GE(b[2] - b[0], block.min_w) << block.id;
        EXPECT_GE(b[3] - b[1], block.min_h) << block.id;
        const int points[5][2] = {{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2},
                                  {b[0], b[1]},
                                  {b[2] - 1, b[1]},
                                  {b[0], b[3] - 1},
                                  {b[2] - 1, b[3] - 1}};
        for (const auto& p : points)
            EXPECT_TRUE(near(at(p[0], p[1]), block_colour(block)))
                << "block " << block.id << " at " << p[0] << "," << p[1] << ": " << show(at(p[0], p[1]));
    }
}

// The header's background fills exactly its paddings around the blocks and the gaps between them, inside
// the packer's margin.
TEST_F(FormGallery, TheHeaderBackgroundFillsItsPaddingsAndGaps)
{
    const rgb_t fill = table_colour(gallery_form_header_colour);
    const box_t& first = box(811);
    const box_t& last = box(813);
    const int mid_y = (first[1] + first[3]) / 2;
    const int pad = gallery_form_header_padding;
    for (int d = 1; d <= pad; ++d)
    {
        EXPECT_TRUE(near(at(first[0] - d, mid_y), fill))
            << "left padding, " << d << ": " << show(at(first[0] - d, mid_y));
        EXPECT_TRUE(near(at(last[2] - 1 + d, mid_y), fill)) << "right padding, " << d;
        EXPECT_TRUE(near(at(first[0] + 5, first[3] - 1 + d), fill)) << "top padding, " << d;
        EXPECT_TRUE(near(at(first[0] + 5, first[1] - d), fill)) << "bottom padding, " << d;
    }
    EXPECT_TRUE(near(at(first[0] - pad - 1, mid_y), k_black)) << "outside the header";
    // The header spans the window within the packer's margin; pixels its row could not share out stay
    // with the header's background after the last block.
    for (int x = last[2]; x < m_picture.width - gallery_form_margin; ++x)
        EXPECT_TRUE(near(at(x, mid_y), fill)) << "right of the last block, " << x;
    EXPECT_TRUE(near(at(m_picture.width - gallery_form_margin, mid_y), k_black)) << "outside the header";
    EXPECT_TRUE(near(at(first[0] + 5, first[3] + pad), k_black)) << "above the header";
    EXPECT_TRUE(near(at(first[0] + 5, first[1] - pad - 1), k_black)) << "below the header";

    const box_t& second = box(812);
    EXPECT_EQ(last[0] - second[2], gallery_form_header_gap);
    for (int x = second[2]; x < last[0]; ++x)
        EXPECT_TRUE(near(at(x, mid_y), fill)) << "the gap at " << x;
}

// The splitter's first pane is as wide as the position the controller holds, shared 2:1 from the top; the
// bar between the panes is drawn from the theme's picture, neither black nor a pane's colour.
TEST_F(FormGallery, TheSplitterSharesItsBoxAtThePositionTheControllerHolds)
{
    const box_t& splitter = box(gallery_form_splitter);
    const box_t& upper = box(831);
    const box_t& lower = box(832);
    EXPECT_EQ(upper[0], splitter[0]);
    EXPECT_EQ(upper[2] - splitter[0], gallery_form_split);
    EXPECT_EQ(lower[3], upper[1]);
    EXPECT_NEAR(double(upper[3] - upper[1]), 2.0 * double(lower[3] - lower[1]), 3.0);

    const box_t& grid_first = box(843); // the grid's lower left block
    ASSERT_GT(grid_first[0], upper[2]) << "the bar lies between the panes";
    const int bar_x = (upper[2] + grid_first[0]) / 2;
    const int bar_y = (splitter[1] + splitter[3]) / 2;
    const rgb_t bar = at(bar_x, bar_y);
    EXPECT_FALSE(near(bar, k_black)) << show(bar);
    for (int i = 0; i < gallery_form_block_count; ++i)
    {
        const gallery_form_block& block = gallery_form_blocks[i];
        if (block.id == 831 || block.id == 832 || block.id == 841)
        {
            EXPECT_FALSE(near(bar, block_colour(block))) << block.id;
        }
    }
}

// The right pane's tab view shows the page whose tab the controller holds, below the row of tabs drawn
// from its picture; the other page is laid out in the same box and not drawn.
TEST_F(FormGallery, TheTabViewShowsTheChosenPageUnderItsTabs)
{
    const gallery_form_block* hidden = nullptr;
    for (int i = 0; i < gallery_form_block_count; ++i)
        if (!gallery_form_blocks[i].shown)
            hidden = &gallery_form_blocks[i];
    ASSERT_NE(hidden, nullptr);
    const box_t& page = box(hidden->id);
    const box_t& splitter = box(gallery_form_splitter);
    const box_t& top_left = box(841);
    EXPECT_EQ(page[3], top_left[3]) << "both pages start under the tab row";
    EXPECT_EQ(page[2], splitter[2]);
    EXPECT_GT(splitter[3], page[3]) << "room for the tabs";
    for (int x : {page[0] + 1, (page[0] + page[2]) / 2, page[2] - 2})
        for (int y : {page[1] + 1, (page[1] + page[3]) / 2, page[3] - 2})
            EXPECT_FALSE(near(at(x, y), block_colour(*hidden))) << "hidden page drawn at " << x << "," << y;

    // The tabs: something drawn above the page at the first tab, black beyond the last one.
    int tab_ink = 0;
    for (int y = page[3]; y < splitter[3]; ++y)
        for (int x = page[0]; x < page[0] + 20; ++x)
            tab_ink += !near(at(x, y), k_black);
    EXPECT_GT(tab_ink, 0);
    EXPECT_TRUE(near(at(page[2] - 2, (page[3] + splitter[3]) / 2), k_black)) << "no tab at the right end";
}

// The tabs' titles read on their faces, the chosen tab's as the other's, by the body of their strokes.
TEST_F(FormGallery, TheTabTitlesReadOnTheirFaces)
{
    const gallery_sheet sheet = gallery_read_sheet(gallery_form_tab_image);
    ASSERT_GT(sheet.width, 0);
    const int tab_w = sheet.width, tab_h = sheet.height / 2;
    // The tab row stands on the pages' top, from their left edge.
    const box_t& page = box(841);
    const editor_pixel_reader pixel = [&](int x, int y) { return at(x, y); };
    for (int j = 0; j < 2; ++j)
    {
        const int tab[4] = {page[0] + j * tab_w, page[3], page[0] + (j + 1) * tab_w, page[3] + tab_h};
        const rgb_t face = at(tab[0] + 8, tab[1] + 3);
        const rgb_t row_face = sheet.at(8, (j + 1 == gallery_form_selected_tab ? tab_h : 0) + 3);
        ASSERT_TRUE(near(face, row_face)) << "tab " << j << " shows " << show(face);
        // Inside the rim and its rounded corners: the title alone on the face.
        const int title[4] = {tab[0] + 6, tab[1] + 1, tab[2] - 6, tab[3] - 6};
        EXPECT_GE(editor_stroke_contrast(pixel, title, face), 4.5) << "tab " << j << " on " << show(face);
    }
}

// Under the column's blocks, each 10 pixels apart: the edit field's well, the dropdown's picture and the
// slider's track are drawn across their boxes, with the window bare in the gaps between them.
TEST_F(FormGallery, TheColumnsControlsAreDrawnUnderItsBlocks)
{
    ASSERT_EQ(m_boxes.count(gallery_form_dropdown), 1u);
    ASSERT_EQ(m_boxes.count(gallery_form_slider), 1u);
    const box_t& above = box(822);
    const box_t& dropdown = box(gallery_form_dropdown);
    const box_t& slider = box(gallery_form_slider);
    EXPECT_EQ(dropdown[0], above[0]);
    EXPECT_EQ(dropdown[2], above[2]);
    EXPECT_EQ(slider[3] + 10, dropdown[1]);
    const int mid_x = (above[0] + above[2]) / 2;
    // The field fills the space between the lower block and the dropdown, less the two gaps.
    const int field_bottom = dropdown[3] + 10, field_top = above[1] - 10;
    ASSERT_GT(field_top, field_bottom);
    const int field_y = (field_bottom + field_top) / 2;
    EXPECT_FALSE(near(at(mid_x, field_y), k_black)) << "the field's well";
    EXPECT_FALSE(near(at(mid_x, (dropdown[1] + dropdown[3]) / 2), k_black)) << "the dropdown";
    EXPECT_FALSE(near(at(mid_x, (slider[1] + slider[3]) / 2), k_black)) << "the slider's track";
    for (int gap_y : {field_top + 5, field_bottom - 5, dropdown[1] - 5, slider[1] - 5})
        EXPECT_TRUE(near(at(mid_x, gap_y), k_black))
            << "a gap at " << gap_y << ": " << show(at(mid_x, gap_y));
    // The slider starts at its minimum, so it has nothing to fill: no blue fill shows in its box and nothing
    // sticks out left of it.
    int fill_pixels = 0;
    for (int y = slider[1]; y < slider[3]; ++y)
    {
        for (int x = slider[0]; x < slider[2]; ++x)
            fill_pixels += at(x, y)[2] > at(x, y)[0] + 60;
        for (int x = slider[0] - 8; x < slider[0]; ++x)
            EXPECT_TRUE(near(at(x, y), k_black)) << "left of the slider at " << x << "," << y;
    }
    EXPECT_EQ(fill_pixels, 0);
}
