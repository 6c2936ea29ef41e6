// labels: unit
// The builder's trees inspected without a window: measures and image names at the builder's scale, the
// container each START_ makes and where it hangs, nesting and closing, the last widget, the root handed to
// the controller by finish (a scroll controller opened first included), and misuse logged and ignored.
#include "core/GUI/GUI_builder.h"

#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_disclosure.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_small_widgets.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_squisher.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_font_table.h"
#include "tests/gui/builder_log_support.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Registers the log environment with gtest before any test runs; gtest takes ownership of the
// object, and the misuse tests read the builder's warnings through it.
testing::Environment* const s_log_environment = testing::AddGlobalTestEnvironment(new test_log_environment);

// A widget that tells when it is destroyed.
class watched_widget : public gui_widget
{
public:
    // The flag behind gone must outlive the widget, since the destructor writes through the
    // pointer.
    watched_widget(int widget_id, gui_widget* owner, bool* gone)
        : gui_widget(widget_id, owner, gui_flag_none), m_gone(gone)
    {
    }
    // Sets the caller's flag, so a test can tell whether the controller deleted a tree it held.
    ~watched_widget() override { *m_gone = true; }

private:
    bool* m_gone;
};

// Every handler swallows the event and does nothing; the class serves only as a provider whose
// address the mouse catcher must keep.
class null_catcher : public gui_mouse_catcher_provider
{
public:
    gui_event_result mouse_click_down(float, float, int, int) override { return gui_ate_it; }
    gui_event_result mouse_click_drag(float, float, int) override { return gui_ate_it; }
    void mouse_click_up(float, float, int) override {}
    void mouse_click_cancel(int) override {}
};

// Each test gets a fresh controller, so a tree handed over by finish is released when the fixture
// goes.
class BuilderTest : public testing::Test
{
protected:
    gui_widget_controller m_controller{"built"};
};

// The pixel measure as the builder's rule states it, computed apart from the builder: n × scale in float,
// truncated towards zero.
int expected_measure(int n, float scale)
{
    // Multiplied in float, then cut towards zero: 5 at 1.5 gives 7.5 and so 7, and -3 at 1.5 gives
    // -4.5 and so -4.
    return int(std::trunc(float(n) * scale));
}

// One run of the scale test: the builder's scale, the image name passed to START_packer, and the
// name the packer is expected to end up with.
struct scale_case
{
    float scale;
    const char* background;
    const char* expected_background;
};

// A separate controller per parameter, so each scale case builds and finishes its own tree.
class BuilderScale : public testing::TestWithParam<scale_case>
{
protected:
    gui_widget_controller m_controller{"scaled"};
};

// Only scale 2.0 changes names: "2x" goes before the last dot ("archive.tar.png" gives
// "archive.tar2x.png"), a name without a dot gets "2x." appended, and an empty name stays empty;
// 1.5, 1.0 and 0.5 keep the plain name.
const scale_case k_scales[] = {
    {2.0f, "dropdown.png", "dropdown2x.png"},
    {1.5f, "dropdown.png", "dropdown.png"},
    {1.0f, "dropdown.png", "dropdown.png"},
    {2.0f, "archive.tar.png", "archive.tar2x.png"},
    {2.0f, "plain", "plain2x."},
    {2.0f, "", ""},
    {0.5f, "dropdown.png", "dropdown.png"},
};

} // namespace

// Paddings, gaps, spacers and bounds are scaled and truncated; the packer's background gets the name of
// the scale's variant.
TEST_P(BuilderScale, MeasuresAndImageNamesFollowTheScale)
{
    const scale_case& c = GetParam();
    // Fed only the table's scale, so every expected figure below comes from expected_measure
    // rather than from the builder.
    gui_builder b(&m_controller, &g_pln_theme, c.scale);
    b.START_packer(c.background, bkgnd_stretch_both, "outer");
    // Right after a START_ the last widget is the container just made, which is why the casts here
    // and below pick up the packer and the frame.
    auto* packer = static_cast<gui_packer*>(b.last_widget());
    b.PROP_packer_set_padding(3, 5);
    b.START_frame(gui_row_col::align_left, gui_row_col::align_top, 3, 3, 3, 3, 1, "frame");
    auto* frame = static_cast<gui_row_col*>(b.last_widget());
    // A horizontal spacer gets only a minimum width; its minimum height stays 0.
    b.ADD_spacer_h(5);
    auto* wide = static_cast<gui_spacer*>(b.last_widget());
    b.ADD_spacer_v(7);
    auto* tall = static_cast<gui_spacer*>(b.last_widget());
    // The bounds land on the current container, the frame, not on the vertical spacer added just
    // before; at 1.5 they become 15, 30, 46 and 70.
    b.PROP_widget_set_bounds(10, 20, 31, 47);
    b.END_frame();
    b.END_packer();
    b.finish();

    // At 2.0 "dropdown.png" must come back as "dropdown2x.png"; at any other scale in the table
    // the name is left as given.
    EXPECT_EQ(packer->background, c.expected_background);
    EXPECT_EQ(packer->background_mode, bkgnd_stretch_both);
    EXPECT_EQ(packer->h_pad, expected_measure(3, c.scale));
    EXPECT_EQ(packer->v_pad, expected_measure(5, c.scale));
    // All four frame paddings were given as 3, so each must equal the scaled 3: 6 at 2.0, 4 at
    // 1.5, 1 at 0.5.
    for (int pad : {frame->pad_left, frame->pad_bottom, frame->pad_right, frame->pad_top})
        EXPECT_EQ(pad, expected_measure(3, c.scale));
    EXPECT_EQ(frame->gap, expected_measure(1, c.scale));
    EXPECT_EQ(wide->min_w, expected_measure(5, c.scale));
    EXPECT_EQ(wide->min_h, 0);
    EXPECT_EQ(tall->min_h, expected_measure(7, c.scale));
    EXPECT_EQ(box_of(frame), (box_t{expected_measure(10, c.scale), expected_measure(20, c.scale),
                                    expected_measure(31, c.scale), expected_measure(47, c.scale)}));
}

INSTANTIATE_TEST_SUITE_P(Scales, BuilderScale, testing::ValuesIn(k_scales));

// The figures a screen designer relies on, stated outright.
TEST(BuilderScaleFigures, TwoDoublesAndOneAndAHalfTruncates)
{
    // No controller is needed here: scaled and res are pure arithmetic on the builder's scale.
    gui_builder doubled(nullptr, &g_pln_theme, 2.0f);
    EXPECT_EQ(doubled.scaled(3), 6);
    EXPECT_EQ(doubled.scaled(1), 2);
    EXPECT_EQ(doubled.res("dropdown.png"), "dropdown2x.png");
    gui_builder half_again(nullptr, &g_pln_theme, 1.5f);
    // 3 × 1.5 is 4.5, truncated to 4; 5 × 1.5 is 7.5, truncated to 7.
    EXPECT_EQ(half_again.scaled(3), 4);
    EXPECT_EQ(half_again.scaled(5), 7);
    EXPECT_EQ(half_again.scaled(-3), -4) << "towards zero";
    // The float overload keeps the fraction: 2.5 × 1.5 is exactly 3.75.
    EXPECT_EQ(half_again.scaled(2.5f), 3.75f);
    EXPECT_EQ(half_again.res("dropdown.png"), "dropdown.png");
}

// Each START_ makes its container inside the current one, opens it, and makes it the last widget.
TEST_F(BuilderTest, RowsColumnsDivisionsAndFramesGetTheirLayoutArguments)
{
    // Scale 1.0, so the zero paddings checked below are the defaults and not the result of
    // scaling.
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    struct expected_row_col
    {
        gui_orientation_t orientation;
        gui_row_col::fill_t fill;
        gui_row_col::align_h_t h;
        gui_row_col::align_v_t v;
        float default_ratio;
        const char* name;
    };
    std::vector<std::pair<gui_row_col*, expected_row_col>> made;
    auto note = [&](const expected_row_col& e) {
        // dynamic_cast, so a START_ that made the wrong type shows up as a null pointer in the
        // loop below rather than as a bad read.
        made.push_back({dynamic_cast<gui_row_col*>(b.last_widget()), e});
    };
    using rc = gui_row_col;
    b.START_row(rc::align_h_center, rc::align_bottom, "row");
    note({gui_horizontal, rc::fill_from_minimum, rc::align_h_center, rc::align_bottom, 0.0f, "row"});
    b.START_col(rc::align_right, rc::align_v_center, "col");
    note({gui_vertical, rc::fill_from_minimum, rc::align_right, rc::align_v_center, 0.0f, "col"});
    // The divisions fill by ratios, stretch along their main axis and start with a default ratio
    // of 1; a row or column fills from its minimum with ratio 0.
    b.START_h_div(rc::align_top, "h_div");
    note({gui_horizontal, rc::fill_from_ratios, rc::align_h_fill, rc::align_top, 1.0f, "h_div"});
    b.START_v_div(rc::align_left, "v_div");
    note({gui_vertical, rc::fill_from_ratios, rc::align_left, rc::align_v_fill, 1.0f, "v_div"});
    // A frame aligned to fill horizontally gets default ratio 1.0, while a left-aligned frame
    // keeps 0.0.
    b.START_frame(rc::align_h_fill, rc::align_top, "filling frame");
    note({gui_horizontal, rc::fill_from_minimum, rc::align_h_fill, rc::align_top, 1.0f, "filling frame"});
    b.START_frame(rc::align_left, rc::align_top, "plain frame");
    note({gui_horizontal, rc::fill_from_minimum, rc::align_left, rc::align_top, 0.0f, "plain frame"});
    // Nothing was closed, so all six containers are still on the stack.
    ASSERT_EQ(b.open_containers(), 6);

    // The first container hangs nowhere; each later one must hang in the one opened just before
    // it.
    gui_widget* parent = nullptr;
    for (const auto& [widget, e] : made)
    {
        ASSERT_NE(widget, nullptr) << e.name;
        EXPECT_EQ(widget->parent, parent) << e.name;
        EXPECT_EQ(widget->orientation, e.orientation) << e.name;
        EXPECT_EQ(widget->fill, e.fill) << e.name;
        EXPECT_EQ(widget->align_h, e.h) << e.name;
        EXPECT_EQ(widget->align_v, e.v) << e.name;
        EXPECT_EQ(widget->default_ratio, e.default_ratio) << e.name;
        EXPECT_EQ(widget->label, e.name);
        // The six containers were made without measures, so their paddings and gap must add up to
        // zero.
        EXPECT_EQ(widget->pad_left + widget->pad_bottom + widget->pad_right + widget->pad_top + widget->gap,
                  0);
        parent = widget;
    }
    // The root is the first container opened, whatever is opened inside it afterwards.
    EXPECT_EQ(b.root(), made.front().first);
    b.finish();
}

TEST_F(BuilderTest, TheOtherContainersAreMadeWithTheControllerAsTheirProvider)
{
    null_catcher catcher;
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    // With only a name, the packer gets an empty background drawn in bkgnd_scale mode.
    b.START_packer("frame");
    auto* packer = dynamic_cast<gui_packer*>(b.last_widget());
    // Each container is opened and closed at once, so all seven become direct children of the
    // packer, in this order.
    b.START_grid(3);
    auto* grid = dynamic_cast<gui_grid*>(b.last_widget());
    b.END_grid();
    b.START_ladder(true);
    auto* ladder = dynamic_cast<gui_ladder*>(b.last_widget());
    b.END_ladder();
    b.START_squisher(41);
    auto* squisher = dynamic_cast<gui_squisher*>(b.last_widget());
    b.END_squisher();
    b.START_switcher(42);
    auto* switcher = dynamic_cast<gui_switcher*>(b.last_widget());
    b.END_switcher();
    b.START_switcher_swipable(43);
    auto* swipable = dynamic_cast<gui_switcher*>(b.last_widget());
    b.END_switcher();
    b.START_mouse_catcher(&catcher);
    auto* mouse = dynamic_cast<gui_mouse_catcher*>(b.last_widget());
    b.END_mouse_catcher();
    b.START_growl_overlay();
    auto* growl = dynamic_cast<gui_growl_message*>(b.last_widget());
    b.END_growl_overlay();
    b.END_packer();
    b.finish();

    ASSERT_NE(packer, nullptr);
    EXPECT_EQ(packer->background, "");
    EXPECT_EQ(packer->background_mode, bkgnd_scale);
    EXPECT_EQ(packer->name, "frame");
    // Checked together before any of them is dereferenced below.
    ASSERT_TRUE(grid && ladder && squisher && switcher && swipable && mouse && growl);
    EXPECT_EQ(grid->columns, 3);
    EXPECT_TRUE(ladder->vertical);
    EXPECT_EQ(squisher->getID(), 41);
    // The controller is converted to its provider base before comparing, so the pointers are
    // compared as the same base-class address the builder stored.
    EXPECT_EQ(squisher->provider, static_cast<gui_controls_provider*>(&m_controller));
    EXPECT_EQ(switcher->getID(), 42);
    EXPECT_FALSE(switcher->swipable);
    EXPECT_EQ(switcher->provider, static_cast<gui_controls_provider*>(&m_controller));
    EXPECT_TRUE(swipable->swipable);
    // The mouse catcher keeps the provider passed in, not the controller.
    EXPECT_EQ(mouse->provider, &catcher);
    const std::vector<gui_widget*> in_order = {grid, ladder, squisher, switcher, swipable, mouse, growl};
    ASSERT_EQ(packer->count_children(), int(in_order.size()));
    for (int i = 0; i < packer->count_children(); ++i)
        EXPECT_EQ(packer->get_nth_child(i), in_order[size_t(i)]) << i;
    // With nothing closing over it, the packer is the root that finish hands to the controller.
    EXPECT_EQ(m_controller.get_root_widget(), packer);
}

// Closing names are not matched: END_row closes the column opened last. The last widget stays the last
// thing added, not the container closed.
TEST_F(BuilderTest, EndOperationsCloseTheInnermostContainerWhateverTheirName)
{
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    b.START_row(gui_row_col::align_left, gui_row_col::align_top, "outer");
    gui_widget* outer = b.last_widget();
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "inner");
    gui_widget* inner = b.last_widget();
    // Made without a parent; ADD_custom_widget attaches it to the current container, here the
    // column.
    auto* leaf = new sized_leaf(nullptr, 10, 10);
    b.ADD_custom_widget(leaf);
    EXPECT_EQ(leaf->parent, inner);
    // Closes the column "inner", the innermost container, even though it is named as a row.
    b.END_row();
    EXPECT_EQ(b.current_container(), outer);
    // Closing does not change the last widget, so properties set now would still reach the leaf.
    EXPECT_EQ(b.last_widget(), leaf);
    auto* second = new sized_leaf(nullptr, 5, 5);
    b.ADD_custom_widget(second);
    EXPECT_EQ(second->parent, outer) << "added after the close: beside the column";
    EXPECT_EQ(outer->get_nth_child(0), inner);
    EXPECT_EQ(outer->get_nth_child(1), second);
    // Closes the row "outer", leaving the stack empty.
    b.END_col();
    EXPECT_EQ(b.open_containers(), 0);
    EXPECT_EQ(b.root(), outer);
    b.finish();
    EXPECT_EQ(m_controller.get_root_widget(), outer);
}

// Widgets made elsewhere: a custom container is attached and opened, a custom widget attached; the two
// helpers only keep the books; a placeholder joins the current container.
TEST_F(BuilderTest, CustomWidgetsHelpersAndPlaceholders)
{
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    // Made without a parent; with nothing open, BEGIN_custom_container makes it the root as well
    // as the current container.
    auto* custom = new gui_widget(7, nullptr, gui_flag_none);
    b.BEGIN_custom_container(custom);
    EXPECT_EQ(b.root(), custom);
    EXPECT_EQ(b.current_container(), custom);
    // A placeholder joins the custom container and becomes the last widget, with the id given.
    b.ADD_wc_placeholder(8);
    auto* placeholder = dynamic_cast<gui_wc_placeholder*>(b.last_widget());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getID(), 8);
    EXPECT_EQ(placeholder->parent, custom);

    // Lives on the stack: neither helper attaches it, so no tree ever owns it.
    gui_widget loose(9, nullptr, gui_flag_none);
    b.control_add_helper(&loose);
    EXPECT_EQ(b.last_widget(), &loose);
    EXPECT_EQ(loose.parent, nullptr);
    // Pushing the loose widget on top of the stack makes it the current container without giving
    // it a parent.
    b.container_push_helper(&loose);
    EXPECT_EQ(b.current_container(), &loose);
    EXPECT_EQ(loose.parent, nullptr) << "pushing does not attach";
    EXPECT_EQ(b.root(), custom) << "the root stays the first container";
    // Pops the loose widget, so the custom container is current again.
    b.END_custom_container();

    auto* nested = new gui_widget(10, nullptr, gui_flag_none);
    // Opened while the custom container is current, so it hangs there.
    b.BEGIN_custom_container(nested);
    EXPECT_EQ(nested->parent, custom);
    b.END_custom_container();
    // The first END pops the nested container, the second the outer custom one, leaving nothing
    // open.
    b.END_custom_container();
    b.finish();
    // The nested widget is reachable by id through the root the controller received.
    EXPECT_EQ(m_controller.find_by_id(10), nested);
}

// A container opened with an empty stack has no parent; so does a custom widget added then.
TEST_F(BuilderTest, WithNothingOpenWidgetsAreMadeWithoutAParent)
{
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    auto* alone = new gui_widget(3, nullptr, gui_flag_none);
    gui_widget holder(4, nullptr, gui_flag_none);
    // Given a parent first, to show that adding takes it off again when nothing is open.
    alone->set_parent(&holder);
    b.ADD_custom_widget(alone);
    EXPECT_EQ(alone->parent, nullptr) << "taken off its old parent";
    EXPECT_EQ(b.root(), nullptr) << "a custom widget is not a container";
    // A grid opened on an empty stack has no parent and becomes the root.
    b.START_grid(2);
    EXPECT_EQ(b.last_widget()->parent, nullptr);
    EXPECT_EQ(b.root(), b.last_widget());
    b.END_grid();
    b.finish();
    // The widget hangs in no tree, so the test deletes it itself.
    delete alone;
}

// A packer's sides, padding and a row's ratio apply to the children added afterwards.
TEST_F(BuilderTest, ContainerOperationsReachTheCurrentContainer)
{
    // Scale 2.0, so the padding and gap values below come out doubled.
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_packer("sides");
    auto* packer = static_cast<gui_packer*>(b.current_container());
    const gui_packer::side_t sides[] = {gui_packer::pack_left,   gui_packer::pack_bottom,
                                        gui_packer::pack_right,  gui_packer::pack_top,
                                        gui_packer::pack_center, gui_packer::pack_fill};
    // Member-function pointers listed in the same order as the sides above, so the i-th child
    // added must carry the i-th side.
    void (gui_builder::*const choose[])() = {&gui_builder::pack_left,   &gui_builder::pack_bottom,
                                             &gui_builder::pack_right,  &gui_builder::pack_top,
                                             &gui_builder::pack_center, &gui_builder::pack_fill};
    for (auto op : choose)
    {
        (b.*op)();
        // Each side applies to the child added next; six calls and six children give six recorded
        // sides.
        b.ADD_custom_widget(new sized_leaf(nullptr, 1, 1));
    }
    ASSERT_EQ(packer->sides.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(packer->sides[i], sides[i]) << i;

    b.START_h_div(gui_row_col::align_top, "shares");
    // The h_div is now the current container, so the ratio and paddings that follow reach it and
    // not the packer.
    auto* row = static_cast<gui_row_col*>(b.current_container());
    auto* first = new sized_leaf(nullptr, 1, 1);
    b.ADD_custom_widget(first);
    // Set after the first child was added, so the first keeps the division's default ratio 1.0 and
    // only later children get 3.0.
    b.PROP_row_col_set_fill_ratio(3.0f);
    auto* second = new sized_leaf(nullptr, 1, 1);
    b.ADD_custom_widget(second);
    EXPECT_EQ(row->ratios[first], 1.0f);
    EXPECT_EQ(row->ratios[second], 3.0f);
    // At scale 2.0 the four paddings become 2, 4, 6 and 8, and the gap is left plus right, 2 + 6 =
    // 8.
    b.PROP_row_col_set_padding(1, 2, 3, 4);
    EXPECT_EQ((box_t{row->pad_left, row->pad_bottom, row->pad_right, row->pad_top}), (box_t{2, 4, 6, 8}));
    EXPECT_EQ(row->gap, 2 + 6) << "the four-value form's gap is the main axis' paddings added";
    // The five-value form sets the gap outright: 5 at scale 2.0 is 10.
    b.PROP_row_col_set_padding(1, 1, 1, 1, 5);
    EXPECT_EQ(row->gap, 10);
    b.END_h_div();
    b.END_packer();
    b.finish();

    // Laid out in a 200 x 100 box, the 1:3 ratios share the row's inner width 188 - 10.
    lay_out(packer, {0, 0, 200, 100});
    // Boxes read left, bottom, right, top, so c[0] - a[2] is the space between the two children,
    // which must be the gap of 10.
    lay_out(packer, {0, 0, 200, 100});
    const box_t a = box_of(first), c = box_of(second);
    EXPECT_EQ(c[0] - a[2], 10);
    // The second child should be three times as wide as the first; a margin of 3 allows for pixels
    // lost to truncation.
    EXPECT_NEAR(double(c[2] - c[0]), 3.0 * double(a[2] - a[0]), 3.0);
}

// finish deletes the controller's old tree and hangs the new root where the old one hung; a second call
// changes nothing.
TEST_F(BuilderTest, FinishHandsTheRootToTheControllerInTheOldRootsPlace)
{
    gui_widget host(1, nullptr, gui_flag_none);
    bool old_gone = false;
    auto* old_root = new watched_widget(2, nullptr, &old_gone);
    // The controller already holds a tree, and that root hangs under a host; finish must delete it
    // and put the new root in its place.
    m_controller.set_this_as_my_root_widget(old_root);
    old_root->set_parent(&host);

    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    b.START_col(gui_row_col::align_h_fill, gui_row_col::align_top, "new");
    gui_widget* new_root = b.root();
    b.END_col();
    // Building alone leaves the controller's old tree untouched; only finish swaps it.
    EXPECT_FALSE(old_gone) << "nothing changes before finish";
    b.finish();
    EXPECT_TRUE(old_gone);
    EXPECT_EQ(m_controller.get_root_widget(), new_root);
    EXPECT_EQ(new_root->parent, &host);
    // The host still has exactly one child, so the old root was taken out and not left beside the
    // new one.
    ASSERT_EQ(host.count_children(), 1);

    // A second finish must neither delete nor move the tree handed over by the first.
    b.finish();
    EXPECT_EQ(m_controller.get_root_widget(), new_root) << "a second finish keeps the tree";
    EXPECT_EQ(host.get_nth_child(0), new_root);
    new_root->set_parent(nullptr); // the controller, not the host, deletes it
}

// The scroll bars and the drawer's handle measure their pictures as they are made: plain ones of a chosen
// size.
class BuilderPicturesTest : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        // Sheets for the scroll bars, plus a handle of known size, so the drawer test can check
        // how the handle is measured.
        scroll_sheets();
        sheet("handle.png", k_handle_w, k_handle_h);
    }
    static constexpr int k_handle_w = 20;
    static constexpr int k_handle_h = 40;
    void TearDown() override
    {
        // The controller lets go of the built tree first, then the base teardown runs.
        m_controller.set_this_as_my_root_widget(nullptr);
        widget_images::TearDown();
    }
    gui_widget_controller m_controller{"scrolled"};
};

// A screen that opens with a scroll controller hands over the scroll controller, which owns the content
// area and both bars; the builder's own children land in the content area.
TEST_F(BuilderPicturesTest, AScrollControllerOpenedFirstIsTheRootAndOwnsItsBars)
{
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    // Scale 2.0, so the content area's background becomes "scroll_bg2x.png".
    b.START_scroll_controller(0, 1, 0, "scroll_bg.png");
    // After START_scroll_controller the current container is the content area, not the scroll
    // controller itself.
    gui_widget* area = b.current_container();
    auto* content = new sized_leaf(nullptr, 100, 900);
    // Lands in the content area, since that is the current container.
    b.ADD_custom_widget(content);
    b.END_scroll_controller();
    b.finish();

    // Opened first, the scroll controller and not its content area is what finish hands over as
    // the root.
    auto* scroll = dynamic_cast<gui_scroll_controller*>(m_controller.get_root_widget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(b.root(), scroll);
    EXPECT_EQ(scroll->get_content_area(), area);
    EXPECT_EQ(scroll->get_content_area()->background, "scroll_bg2x.png");
    EXPECT_EQ(scroll->theme, &g_pln_theme);
    EXPECT_EQ(content->parent, area);
    // The scroll controller holds three children, the content area and the two bars, and each of
    // them hangs directly in it.
    ASSERT_EQ(scroll->count_children(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scroll->get_nth_child(i)->parent, scroll) << i;
    EXPECT_TRUE(m_controller.contains_widget(content));
}

// Opened inside another container, the scroll controller hangs there and the outer container stays root.
TEST_F(BuilderPicturesTest, ANestedScrollControllerHangsInItsParent)
{
    gui_builder b(&m_controller, &g_pln_theme, 1.0f);
    b.START_packer("outer");
    gui_widget* outer = b.root();
    b.START_scroll_controller(1, 1, 1, "");
    // After START_scroll_controller the last widget is the content area, the same widget that
    // became current in the previous test.
    auto* area = dynamic_cast<gui_scroller*>(b.last_widget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->zoomable, 1);
    // The content area hangs in the scroll controller, which hangs in the outer packer.
    EXPECT_EQ(area->parent->parent, outer);
    b.END_scroll_controller();
    EXPECT_EQ(b.current_container(), outer);
    // Closing the scroll controller returns to the packer and leaves the content area as the last
    // widget.
    EXPECT_EQ(b.last_widget(), area);
    b.END_packer();
    b.finish();
    EXPECT_EQ(m_controller.get_root_widget(), outer);
}

// Misuse is written to the log and otherwise leaves the tree and the builder's state as they were.
struct misuse_case
{
    const char* operation;
    // Run before the snapshot, so only the change made by the misuse itself is compared.
    void (*setup)(gui_builder&); // what is open before the misuse
    void (*misuse)(gui_builder&);
};

// A row, which is neither a packer nor a splitter nor a tab view, for operations meant for those.
void open_row(gui_builder& b)
{
    b.START_row(gui_row_col::align_left, gui_row_col::align_top, "row");
}
// A packer, for row and column operations and END_tab, none of which apply to it.
void open_packer(gui_builder& b)
{
    b.START_packer("packer");
}
// Leaves the stack empty and no last widget, for operations that need something open or something
// made.
void open_nothing(gui_builder&) {}

// Each entry pairs the operation name that must appear in the warning with a setup and the call
// that misuses it.
const misuse_case k_misuses[] = {
    {"END_row", open_nothing, [](gui_builder& b) { b.END_row(); }},
    {"END_packer", [](gui_builder& b) { open_row(b), b.END_row(); }, [](gui_builder& b) { b.END_packer(); }},
    {"pack_left", open_row, [](gui_builder& b) { b.pack_left(); }},
    {"pack_fill", open_nothing, [](gui_builder& b) { b.pack_fill(); }},
    {"PROP_packer_set_padding", open_row, [](gui_builder& b) { b.PROP_packer_set_padding(4, 4); }},
    {"PROP_row_col_set_padding", open_packer, [](gui_builder& b) { b.PROP_row_col_set_padding(1, 1, 1, 1); }},
    {"PROP_row_col_set_padding", open_packer,
     [](gui_builder& b) { b.PROP_row_col_set_padding(1, 1, 1, 1, 1); }},
    {"PROP_row_col_set_fill_ratio", open_packer, [](gui_builder& b) { b.PROP_row_col_set_fill_ratio(2.0f); }},
    {"PROP_widget_set_bounds", open_nothing, [](gui_builder& b) { b.PROP_widget_set_bounds(0, 0, 9, 9); }},
    {"ADD_wc_placeholder", open_nothing, [](gui_builder& b) { b.ADD_wc_placeholder(5); }},
    {"ADD_spacer_h", open_nothing, [](gui_builder& b) { b.ADD_spacer_h(5); }},
    {"PROP_set_id", open_nothing, [](gui_builder& b) { b.PROP_set_id(5); }},
    {"PROP_set_help_tip", open_nothing, [](gui_builder& b) { b.PROP_set_help_tip("tip"); }},
    {"PROP_add_decorator", open_nothing,
     [](gui_builder& b) { b.PROP_add_decorator(new gui_decorator_solid_bkgnd(1, 1.0f)); }},
    {"PROP_add_decorator_solid_bkgnd", open_nothing,
     [](gui_builder& b) { b.PROP_add_decorator_solid_bkgnd(1, 1); }},
    {"split_limits", open_row, [](gui_builder& b) { b.split_limits(1, 2, 3, 4); }},
    {"BEGIN_tab", open_row, [](gui_builder& b) { b.BEGIN_tab(1, "one"); }},
    {"END_tab", open_packer, [](gui_builder& b) { b.END_tab(); }},
    {"ADD_custom_widget", open_row, [](gui_builder& b) { b.ADD_custom_widget(nullptr); }},
    {"BEGIN_custom_container", open_row, [](gui_builder& b) { b.BEGIN_custom_container(nullptr); }},
};

class BuilderMisuse : public testing::TestWithParam<misuse_case>
{
};

TEST_P(BuilderMisuse, IsLoggedAndIgnored)
{
    const misuse_case& c = GetParam();
    // A controller per case, so one case's tree never reaches another.
    gui_widget_controller controller("misused");
    gui_builder b(&controller, &g_pln_theme, 1.0f);
    c.setup(b);
    // Snapshot of the builder's state and of the current container's bounds and paddings, for
    // comparison after the misuse.
    gui_widget* root = b.root();
    gui_widget* last = b.last_widget();
    gui_widget* current = b.current_container();
    const int open = b.open_containers();
    box_t before{};
    int pads_before[5] = {};
    if (current)
        before = box_of(current);
    if (auto* row = dynamic_cast<gui_row_col*>(current))
    {
        const int pads[5] = {row->pad_left, row->pad_bottom, row->pad_right, row->pad_top, row->gap};
        std::copy(pads, pads + 5, pads_before);
    }

    // Counting lines first lets the check see only what this one misuse wrote.
    const int first_line = builder_log_line_count();
    c.misuse(b);
    const std::vector<std::string> lines = builder_log_lines_since(first_line);
    ASSERT_EQ(lines.size(), 1u);
    // The warning must read "W/GUI: gui_builder: ", then the operation's name, then " ignored".
    EXPECT_NE(lines[0].find(std::string("W/GUI: gui_builder: ") + c.operation + " ignored"),
              std::string::npos)
        << lines[0];

    EXPECT_EQ(b.root(), root);
    EXPECT_EQ(b.last_widget(), last);
    EXPECT_EQ(b.current_container(), current);
    EXPECT_EQ(b.open_containers(), open);
    if (current)
    {
        EXPECT_EQ(box_of(current), before);
        // The setups add no children or decorators, so any found now were added by the misuse.
        EXPECT_EQ(current->count_children(), 0);
        EXPECT_EQ(current->decorators.size(), 0u);
    }
    if (auto* row = dynamic_cast<gui_row_col*>(current))
    {
        const int pads[5] = {row->pad_left, row->pad_bottom, row->pad_right, row->pad_top, row->gap};
        EXPECT_TRUE(std::equal(pads, pads + 5, pads_before));
        // A row opened with START_row starts with ratio 0, so a different value means the fill
        // ratio was applied after all.
        EXPECT_EQ(row->default_ratio, 0.0f);
    }
    if (auto* packer = dynamic_cast<gui_packer*>(current))
    {
        // An untouched packer still packs to pack_fill and has no padding.
        EXPECT_EQ(packer->current_side, gui_packer::pack_fill);
        EXPECT_EQ(packer->h_pad + packer->v_pad, 0);
    }
    b.finish();
}

INSTANTIATE_TEST_SUITE_P(Misuses, BuilderMisuse, testing::ValuesIn(k_misuses));

// The properties of the last widget reach whatever was made or added last, at the builder's scale.
TEST_F(BuilderTest, PropertiesReachTheLastWidget)
{
    // Scale 2.0, so the texture and frame images below take their "2x" names.
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_packer("p");
    // Reaches the packer, the last widget at this point.
    b.PROP_set_id(50);
    b.PROP_add_decorator_rounded_solid_bkgnd(12, 9, 0.5f);
    auto* leaf = new sized_leaf(nullptr, 1, 1);
    b.ADD_custom_widget(leaf);
    // Now the custom leaf is the last widget, so this id and every property after it apply to the
    // leaf.
    b.PROP_set_id(51);
    b.PROP_set_help_tip("a tip");
    b.PROP_add_decorator_solid_bkgnd(14, 0.25f);
    b.PROP_add_decorator_tex_bkgnd("knob.png", 0.75f, pos_center, pos_end);
    b.PROP_add_decorator_frame("before.png", "after.png");
    b.END_packer();
    b.finish();

    gui_widget* packer = m_controller.find_by_id(50);
    ASSERT_NE(packer, nullptr);
    EXPECT_EQ(m_controller.find_by_id(51), leaf);
    EXPECT_EQ(leaf->help_tip, "a tip");
    ASSERT_EQ(packer->decorators.size(), 1u);
    auto* rounded = dynamic_cast<gui_decorator_rounded_solid_bkgnd*>(packer->decorators[0]);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(rounded->colour, 12);
    // The corner radius is stored as given, 9, even at scale 2.0.
    EXPECT_EQ(rounded->radius, 9) << "not scaled";
    EXPECT_EQ(rounded->alpha, 0.5f);
    // The leaf's decorators are kept in the order they were added.
    ASSERT_EQ(leaf->decorators.size(), 3u);
    auto* solid = dynamic_cast<gui_decorator_solid_bkgnd*>(leaf->decorators[0]);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->colour, 14);
    EXPECT_EQ(solid->alpha, 0.25f);
    auto* tex = dynamic_cast<gui_decorator_tex_bkgnd*>(leaf->decorators[1]);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->image, "knob2x.png");
    EXPECT_EQ(tex->h_pos, pos_center);
    EXPECT_EQ(tex->v_pos, pos_end);
    auto* frame = dynamic_cast<gui_decorator_depth_frame*>(leaf->decorators[2]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->before_image, "before2x.png");
    EXPECT_EQ(frame->after_image, "after2x.png");
}

// Without a controller the switchers, splitters, disclosures and drawers, which read their provider at once,
// are replaced by plain widgets so that the nesting stays whole; the misuse is logged.
TEST(BuilderWithoutController, SwitchersAreRefusedButTheNestingHolds)
{
    // No controller: the containers that need a provider are refused, and finish is refused too.
    gui_builder b(nullptr, &g_pln_theme, 1.0f);
    b.START_packer("outer");
    // finish hands nothing over, so the test takes the root itself and deletes it at the end.
    std::unique_ptr<gui_widget> root(b.root());
    const int first_line = builder_log_line_count();
    b.START_switcher(5);
    // The refused switcher is not a gui_switcher but still carries the id 5.
    EXPECT_EQ(dynamic_cast<gui_switcher*>(b.last_widget()), nullptr);
    EXPECT_EQ(b.last_widget()->getID(), 5);
    b.END_switcher();
    b.START_switcher_swipable(6);
    b.END_switcher();
    b.START_h_splitter(0, 0, 7);
    b.END_h_splitter();
    b.START_v_splitter(0, 0, 8);
    EXPECT_EQ(b.last_widget()->getID(), 8);
    b.END_v_splitter();
    b.START_disclosure(9, "title", "", bkgnd_stretch_h);
    EXPECT_EQ(dynamic_cast<gui_disclosure*>(b.last_widget()), nullptr);
    b.END_disclosure();
    // The handle name is never loaded, because no drawer is made.
    b.START_drawer(10, gui_drawer::drawer_left, "no such handle.png");
    EXPECT_EQ(b.last_widget()->getID(), 10);
    b.END_drawer();
    EXPECT_EQ(b.current_container(), root.get());
    // The six refused containers still open and close in turn, each hanging in the packer.
    EXPECT_EQ(root->count_children(), 6);
    b.finish();
    const std::vector<std::string> lines = builder_log_lines_since(first_line);
    // Each refusal writes one line, in the order of the calls, and finish adds the seventh.
    const char* const refused[] = {"START_switcher ignored",
                                   "START_switcher_swipable ignored",
                                   "START_h_splitter ignored",
                                   "START_v_splitter ignored",
                                   "START_disclosure ignored",
                                   "START_drawer ignored",
                                   "finish ignored"};
    ASSERT_EQ(lines.size(), std::size(refused));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(refused[i]), std::string::npos) << lines[i];
}

// A look without splitter pictures, so that the bars measure 0 and nothing is loaded.
const gui_theme k_bare_theme = {"a.png", "a.png", "a.png", "a.png", "a.png",
                                "a.png", "a.png", "d.png", "",      ""};

// Splitters get the theme and the controls side, side by side or stacked, and their limits at the scale.
TEST(BuilderSplitters, AreMadeWithTheThemeTheControllerAndScaledLimits)
{
    gui_widget_controller controller("split");
    const float scale = 1.5f;
    gui_builder b(&controller, &k_bare_theme, scale);
    b.START_h_splitter(11, 12, 13);
    auto* side_by_side = dynamic_cast<gui_splitter_widget*>(b.last_widget());
    ASSERT_NE(side_by_side, nullptr);
    // Applies to the current splitter only; at 1.5 the limits become 75, 291, 4 and 1500.
    b.split_limits(50, 194, 3, 1000);
    // Opened while the first splitter is current, so the stacked splitter hangs in it.
    b.START_v_splitter(0, 0, 14);
    auto* stacked = dynamic_cast<gui_splitter_widget*>(b.last_widget());
    ASSERT_NE(stacked, nullptr);
    // Names are not matched: END_h_splitter closes the stacked splitter, and END_v_splitter then
    // closes the first one.
    b.END_h_splitter();
    b.END_v_splitter();
    b.finish();

    EXPECT_EQ(side_by_side->vertical, 0);
    EXPECT_EQ(stacked->vertical, 1);
    EXPECT_EQ(stacked->parent, side_by_side);
    EXPECT_EQ(side_by_side->pane1_control, 11);
    EXPECT_EQ(side_by_side->pane2_control, 12);
    EXPECT_EQ(side_by_side->split_control, 13);
    // The split control id also serves as the splitter widget's id.
    EXPECT_EQ(side_by_side->getID(), 13);
    EXPECT_EQ(stacked->split_control, 14);
    EXPECT_EQ(side_by_side->theme, &k_bare_theme);
    EXPECT_EQ(side_by_side->provider, static_cast<gui_controls_provider*>(&controller));
    EXPECT_EQ(side_by_side->pane1_min, expected_measure(50, scale));
    EXPECT_EQ(side_by_side->pane1_max, expected_measure(194, scale));
    EXPECT_EQ(side_by_side->pane2_min, expected_measure(3, scale));
    EXPECT_EQ(side_by_side->pane2_max, expected_measure(1000, scale));
    EXPECT_EQ(stacked->pane1_max, gui_splitter_widget::k_no_limit)
        << "limits reach only the current splitter";
    EXPECT_EQ(controller.get_root_widget(), side_by_side);
}

// A disclosure gets its title, the header image for the scale, the theme, the standard font and the
// controller; a tab view its picture for the scale and the application's int, and the tabs opened with
// BEGIN_tab name the pages added until END_tab.
TEST(BuilderSections, DisclosuresAndTabViewsWithTheirPages)
{
    gui_widget_controller controller("sections");
    int selected = 2;
    gui_builder b(&controller, &k_bare_theme, 2.0f);
    b.START_disclosure(21, "Options", "header.png", bkgnd_stretch_both);
    auto* section = dynamic_cast<gui_disclosure*>(b.last_widget());
    ASSERT_NE(section, nullptr);
    // The tab view keeps a pointer to the int, so the int must outlive the tab view.
    b.START_tabview("tab.png", 2, &selected);
    auto* tabs = dynamic_cast<gui_tabview*>(b.last_widget());
    ASSERT_NE(tabs, nullptr);
    // BEGIN_tab opens no container; it names whatever is added before END_tab as the page for tab
    // 1.
    b.BEGIN_tab(1, "First");
    auto* first = new gui_widget(31, nullptr, gui_flag_none);
    b.ADD_custom_widget(first);
    b.END_tab();
    EXPECT_EQ(b.current_container(), tabs) << "END_tab closes no container";
    b.BEGIN_tab(2, "Second");
    // A column is the page of tab 2; it is closed before END_tab so the tab view is current again.
    b.START_col(gui_row_col::align_h_fill, gui_row_col::align_top, "page");
    gui_widget* second = b.last_widget();
    b.END_col();
    b.END_tab();
    b.END_tabview();
    b.END_disclosure();
    EXPECT_EQ(b.open_containers(), 0);
    b.finish();

    EXPECT_EQ(section->getID(), 21);
    EXPECT_EQ(section->title, "Options");
    EXPECT_EQ(section->header_image, "header2x.png");
    EXPECT_EQ(section->header_mode, bkgnd_stretch_both);
    EXPECT_EQ(section->theme, &k_bare_theme);
    EXPECT_EQ(section->font, font_from_enum(0));
    EXPECT_EQ(section->provider, static_cast<gui_controls_provider*>(&controller));
    EXPECT_EQ(tabs->parent, section);
    EXPECT_EQ(tabs->tab_image, "tab2x.png");
    EXPECT_EQ(tabs->image_rows, 2);
    EXPECT_EQ(tabs->selected, &selected);
    EXPECT_EQ(tabs->font, font_from_enum(0));
    // Pages are keyed by tab id, and titles by page widget.
    EXPECT_EQ(tabs->pages[1], first);
    EXPECT_EQ(tabs->pages[2], second);
    EXPECT_EQ(tabs->titles[first], "First");
    EXPECT_EQ(tabs->titles[second], "Second");
    EXPECT_EQ(controller.get_root_widget(), section);
}

// A drawer gets the controller, its edge and the handle picture for the scale: at 2.0 the "2x" name, whose
// picture measures twice the plain one's size.
TEST_F(BuilderPicturesTest, DrawersTakeTheHandlePictureForTheScale)
{
    struct drawer_case
    {
        float scale;
        gui_drawer::gui_drawer_pos_t edge;
        const char* image;
        // A picture twice the plain size, measured the same way, gives twice the handle: 20
        // sideways and 20 up or down at 2.0.
        int handle; // half the picture's width sideways, a quarter of its height up or down
    };
    const drawer_case cases[] = {
        {1.0f, gui_drawer::drawer_left, "handle.png", k_handle_w / 2},
        {2.0f, gui_drawer::drawer_right, "handle2x.png", k_handle_w},
        {1.0f, gui_drawer::drawer_top, "handle.png", k_handle_h / 4},
        {2.0f, gui_drawer::drawer_bottom, "handle2x.png", k_handle_h / 2},
        {1.5f, gui_drawer::drawer_bottom, "handle.png", k_handle_h / 4},
    };
    // Each case builds with a fresh controller and builder, so only that case's handle name and
    // scale apply.
    for (const drawer_case& c : cases)
    {
        gui_widget_controller controller("drawers");
        gui_builder b(&controller, &g_pln_theme, c.scale);
        b.START_packer("holder");
        // Always given the plain name; the builder turns it into "handle2x.png" at 2.0 only, so
        // the 1.5 case keeps the plain picture and its size.
        b.START_drawer(61, c.edge, "handle.png");
        auto* drawer = dynamic_cast<gui_drawer*>(b.last_widget());
        auto* content = new gui_widget(62, nullptr, gui_flag_none);
        b.ADD_custom_widget(content);
        b.END_drawer();
        b.END_packer();
        b.finish();
        // These checks come after finish, so they see the drawer as it stands in the handed-over
        // tree.
        ASSERT_NE(drawer, nullptr) << c.scale;
        EXPECT_EQ(drawer->getID(), 61);
        EXPECT_EQ(drawer->edge, c.edge);
        EXPECT_EQ(drawer->handle_image, c.image);
        EXPECT_EQ(drawer->handle_size, c.handle) << c.scale << " " << c.edge;
        EXPECT_EQ(drawer->provider, static_cast<gui_controls_provider*>(&controller));
        // The drawer hangs in the holder packer, which is the builder's root.
        EXPECT_EQ(drawer->parent, b.root());
        EXPECT_EQ(content->parent, drawer);
    }
}
