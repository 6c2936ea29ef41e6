// labels: unit
// The edge-packing container: placement by side in the shrinking cavity, minimum sizes with paddings and
// background bounds, sides that stay with their children when one leaves, and the background draw.
#include "core/GUI/GUI_packer.h"

#include "tests/gui/interface_image_folder.h"
#include "tests/gui/layout_support.h"

#include <gtest/gtest.h>

#include <memory>

static gui_packer* new_packer(int h_pad = 0, int v_pad = 0)
{
    auto* packer = new gui_packer("", bkgnd_stretch_h, nullptr, "p");
    packer->h_pad = h_pad;
    packer->v_pad = v_pad;
    return packer;
}

// The side is set before the leaf is created because the packer gives a child the current side
// when it is attached.
static sized_leaf* add(gui_packer* packer, gui_packer::side_t side, int min_w, int min_h, int area = 0)
{
    packer->set_cur_pack_position(side);
    return new sized_leaf(packer, min_w, min_h, area);
}

TEST(Packer, TopThenFillSplitTheBox)
{
    std::unique_ptr<gui_packer> packer(new_packer());
    auto* top = add(packer.get(), gui_packer::pack_top, 10, 20);
    auto* rest = add(packer.get(), gui_packer::pack_fill, 10, 10);
    lay_out(packer.get(), {0, 0, 100, 100});
    // Boxes read left, bottom, right, top with y growing upward, so the 20-high top child takes
    // rows 80..100 and the fill child gets the 0..80 left below it.
    EXPECT_EQ(box_of(top), (box_t{0, 80, 100, 100}));
    EXPECT_EQ(box_of(rest), (box_t{0, 0, 100, 80}));
}

TEST(Packer, EachSideTakesItsSliceOfWhatIsLeft)
{
    // Paddings of 2 across and 3 up and down apply at the outer edges and again between
    // neighbouring children.
    std::unique_ptr<gui_packer> packer(new_packer(2, 3));
    auto* left = add(packer.get(), gui_packer::pack_left, 10, 5);
    auto* right = add(packer.get(), gui_packer::pack_right, 20, 5);
    auto* bottom = add(packer.get(), gui_packer::pack_bottom, 5, 7);
    auto* top = add(packer.get(), gui_packer::pack_top, 5, 9);
    auto* middle = add(packer.get(), gui_packer::pack_center, 4, 6);
    auto* fill = add(packer.get(), gui_packer::pack_fill, 1, 1);
    auto* after_fill = add(packer.get(), gui_packer::pack_left, 8, 1);
    lay_out(packer.get(), {100, 100, 200, 200});
    // Cavity 102..198 x 103..197.
    EXPECT_EQ(box_of(left), (box_t{102, 103, 112, 197}));
    // Side children span the whole cavity height: the left one takes 10 columns from 102, the
    // right one 20 columns ending at 198.
    EXPECT_EQ(box_of(right), (box_t{178, 103, 198, 197}));
    // Cavity 114..176 after the two side children.
    EXPECT_EQ(box_of(bottom), (box_t{114, 103, 176, 110}));
    EXPECT_EQ(box_of(top), (box_t{114, 188, 176, 197}));
    // Cavity 114..176 x 113..185: centred at the floor of the halves.
    EXPECT_EQ(box_of(middle), (box_t{143, 146, 147, 152}));
    EXPECT_EQ(box_of(fill), (box_t{114, 113, 176, 185}));
    // Neither the centre nor the fill child shrinks the cavity, so this left child starts at 114
    // and overlaps the fill child.
    EXPECT_EQ(box_of(after_fill), (box_t{114, 113, 122, 185})) << "a child after a fill child still packs";
}

TEST(Packer, ACentreChildInAnOddCavityLandsOnTheFloorOfTheHalf)
{
    std::unique_ptr<gui_packer> packer(new_packer());
    auto* middle = add(packer.get(), gui_packer::pack_center, 4, 4);
    lay_out(packer.get(), {0, -11, 11, 0});
    // Rounding toward zero would give -7 here, so this case pins the floor on negative
    // coordinates.
    EXPECT_EQ(box_of(middle), (box_t{3, -8, 7, -4})) << "floor(3.5) = 3 and floor(-7.5) = -8";
}

TEST(Packer, MinimumSizes)
{
    {
        std::unique_ptr<gui_packer> packer(new_packer(4, 0));
        auto* first = add(packer.get(), gui_packer::pack_left, 10, 5);
        auto* second = add(packer.get(), gui_packer::pack_left, 20, 5);
        int w = 0;
        packer->get_minimum_width(w);
        // One padding before, between and after the two side children: 4 + 10 + 4 + 20 + 4 = 42.
        EXPECT_EQ(w, 4 + 10 + 4 + 20 + 4);
        lay_out(packer.get(), {50, 0, 50 + w, 30});
        EXPECT_EQ(box_of(first)[0], 54);
        // The second child starts after the first one's 10 columns and a padding: 54 + 10 + 4 =
        // 68.
        EXPECT_EQ(box_of(second)[0], 68);
    }
    {
        std::unique_ptr<gui_packer> packer(new_packer(2, 3));
        add(packer.get(), gui_packer::pack_left, 10, 0, 400);
        auto* top = add(packer.get(), gui_packer::pack_top, 30, 0, 1000);
        int w = 0, h = 0;
        packer->get_minimum_width(w);
        // The top child sits beside the left child, so their widths add, with one padding at the
        // outer left and one between them.
        EXPECT_EQ(w, 30 + 10 + 2 + 2) << "a top child widens only to its own width";
        packer->get_minimum_height(104, h);
        // The top child is asked at 104 less both outer paddings (4) and less the left child with
        // its gap (10 + 2 = 12), which is 88.
        EXPECT_EQ(top->last_height_width, 104 - 4 - 12);
        // (400 + 9) / 10 rounds 400 / 10 up to 40 rows for the left child, and one vertical
        // padding is added to that.
        EXPECT_EQ(h, (400 + 9) / 10 + 3) << "the side child is taller than the top child and its gap";
    }
    {
        std::unique_ptr<gui_packer> packer(new_packer(5, 7));
        int w = 0, h = 0;
        packer->get_minimum_width(w);
        packer->get_minimum_height(100, h);
        // With no children the minimum is the padding alone, and laying out the empty packer must
        // still go through.
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 7);
        lay_out(packer.get(), {0, 0, 40, 40});
    }
}

TEST(Packer, ChildrenAddedBeforeAnySideFillTheCavity)
{
    std::unique_ptr<gui_packer> packer(new_packer(1, 1));
    // No side was set, so this child is attached with the packer's default side and fills
    // everything inside the 1-pixel padding.
    auto* leaf = new sized_leaf(packer.get(), 3, 3);
    lay_out(packer.get(), {0, 0, 50, 60});
    EXPECT_EQ(box_of(leaf), (box_t{1, 1, 49, 59}));
}

// Sides belong to children: one leaving, or one attached at the front, shifts no side onto another child.
TEST(Packer, SidesStayWithTheirChildren)
{
    // 0 deletes the left child, 1 moves it to another parent, and 2 moves it away and then
    // attaches it again at the front, packed left.
    for (int how : {0, 1, 2})
    {
        SCOPED_TRACE(how);
        std::unique_ptr<gui_packer> packer(new_packer());
        auto* left = add(packer.get(), gui_packer::pack_left, 10, 5);
        auto* top = add(packer.get(), gui_packer::pack_top, 10, 20);
        auto* fill = add(packer.get(), gui_packer::pack_fill, 1, 1);
        std::unique_ptr<gui_widget> elsewhere(new sized_leaf(nullptr, 1, 1));
        int left_edge = 0;
        if (how == 0)
            delete left;
        else if (how == 1)
            left->set_parent(elsewhere.get());
        else
        {
            left->set_parent(elsewhere.get());
            // The side has to be set before set_parent_front so that the returning child is packed
            // left again.
            packer->set_cur_pack_position(gui_packer::pack_left);
            left->set_parent_front(packer.get());
            // Back at the front, the left child's 10 columns come before the top and fill
            // children.
            left_edge = 10;
        }
        // One side per child must remain after a removal or a re-attach; otherwise the remaining
        // sides would pair with the wrong children.
        ASSERT_EQ(packer->sides.size(), size_t(packer->count_children()));
        lay_out(packer.get(), {0, 0, 100, 100});
        EXPECT_EQ(box_of(top), (box_t{left_edge, 80, 100, 100}));
        EXPECT_EQ(box_of(fill), (box_t{left_edge, 0, 100, 80}));
    }
}

TEST(Packer, DebugName)
{
    gui_packer packer("", bkgnd_stretch_h, nullptr, "tools");
    // The debug name is "packer " followed by the name given to the constructor.
    EXPECT_EQ(packer.debug_name(), "packer tools");
}

class PackerBackground : public interface_image_folder
{
};

TEST_F(PackerBackground, TheImageBoundsTheMinimumSizeByMode)
{
    plain_picture("panel.png", 30, 45);
    const int img_w = gui_resource_x("panel.png"), img_h = gui_resource_y("panel.png");
    // This checks that the resource reports the size the picture was made with before the expected
    // bounds are derived from it.
    ASSERT_EQ(img_w, 30);
    struct
    {
        bkgnd_mode_t mode;
        int want_w, want_h;
    } cases[] = {
        {bkgnd_stretch_h, 2 * img_w / 3 + 1, img_h},
        {bkgnd_stretch_v, img_w, 2 * img_h / 3 + 1},
        {bkgnd_stretch_both, 2 * img_w / 3 + 1, 2 * img_h / 3 + 1},
        {bkgnd_scale, 0, 0},
    };
    // With the 30 x 45 image, stretch_h expects 2 * 30 / 3 + 1 = 21 wide and the full 45 high,
    // stretch_v 30 wide and 2 * 45 / 3 + 1 = 31 high, both 21 x 31, and scale no bound at all.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        gui_packer packer("panel.png", c.mode, nullptr, "bg");
        int w = 0, h = 0;
        packer.get_minimum_width(w);
        // The height is asked at the minimum width just found.
        packer.get_minimum_height(w, h);
        EXPECT_EQ(w, c.want_w);
        EXPECT_EQ(h, c.want_h);
        // Children larger than the image win over it.
        new sized_leaf(&packer, 100, 100);
        packer.get_minimum_width(w);
        packer.get_minimum_height(w, h);
        // A 100 x 100 child is larger than every image bound, so both minimums follow the child.
        EXPECT_EQ(w, 100);
        EXPECT_EQ(h, 100);
    }
}

TEST_F(PackerBackground, DrawsItsBackgroundOnlyWhenItHasOne)
{
    plain_picture("panel.png", 30, 30);
    for (const std::string& name : {std::string(""), std::string("panel.png")})
    {
        SCOPED_TRACE(name);
        gui_packer packer(name, bkgnd_stretch_both, nullptr, "bg");
        const int box[4] = {0, 0, 60, 60};
        m_dc.start_using_ctx();
        // Only the commands recorded after this index come from this draw, so anything recorded
        // earlier is not counted.
        const size_t before = m_dc.commands().size();
        packer.draw(&m_dc, box, box);
        size_t draws = 0;
        for (size_t i = before; i < m_dc.commands().size(); ++i)
            draws += m_dc.commands()[i].kind == OGL_draw_context::CMD_DRAW_ELEMENTS;
        m_dc.stop_using_ctx();
        // The packer with no image records no element draw, and the one with an image records
        // exactly one.
        EXPECT_EQ(draws, name.empty() ? 0u : 1u);
    }
}
