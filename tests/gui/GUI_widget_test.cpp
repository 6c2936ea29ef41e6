// labels: unit
// The widget tree without drawing: layout marks and their walk up the ancestors, boxes, minimum-size
// caches, the layout pass, hit collection and the cursor walk, re-parenting and destruction.
#include "core/GUI/GUI_widget.h"

#include "core/GUI/GUI_decorator.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using box_t = std::array<int, 4>;

static box_t box_of(const gui_widget& w)
{
    box_t out;
    w.get_bounds(out.data());
    return out;
}

// A widget that logs what the base calls on it, so that tests see which virtual operations ran.
class probe_widget : public gui_widget
{
public:
    probe_widget(gui_widget* owner, std::vector<std::string>* log, const std::string& name, int new_id = -1)
        : gui_widget(new_id, owner, gui_flag_none), m_log(log), m_name(name)
    {
    }
    ~probe_widget() override
    {
        if (m_log)
            m_log->push_back("~" + m_name);
    }
    void repack() override { m_log->push_back("repack " + m_name); }
    void minimum_width(int& out) override
    {
        m_log->push_back("minw " + m_name);
        out = m_min_w;
    }
    void minimum_height(int width, int& out) override
    {
        m_log->push_back("minh " + m_name + " " + std::to_string(width));
        out = width / 2;
    }
    void child_added(gui_widget* child) override
    {
        m_log->push_back(m_name + " +" + std::to_string(child->id));
    }
    void child_removed(gui_widget* child) override
    {
        m_log->push_back(m_name + " -" + std::to_string(child->id));
    }
    gui_event_result cursor_adjust(float, float, int* cursor) override
    {
        if (m_cursor == 0)
            return gui_pass_it_up;
        *cursor = m_cursor;
        return gui_ate_it;
    }

    std::vector<std::string>* m_log;
    std::string m_name;
    int m_min_w = 0;
    int m_cursor = 0;
};

class counting_decorator : public gui_decorator
{
public:
    explicit counting_decorator(int* deaths) : m_deaths(deaths) {}
    ~counting_decorator() override { ++*m_deaths; }
    void draw_before(OGL_draw_context*, float, int const*, int const*) override {}
    void draw_after(OGL_draw_context*, float, int const*, int const*) override {}
    int* m_deaths;
};

// Three generations, all marks cleared, so that each case starts from a clean tree.
struct clean_chain
{
    gui_widget root{nullptr, gui_flag_none};
    gui_widget* mid = new gui_widget(&root, gui_flag_none);
    gui_widget* leaf = new gui_widget(mid, gui_flag_none);
    clean_chain()
    {
        for (gui_widget* w : {&root, mid, leaf})
            w->repack_bits = 0;
    }
};

TEST(WidgetMarks, NewWidgetIsFullyMarkedWithDefaults)
{
    gui_widget w(7, nullptr, gui_flag_clip_children);
    EXPECT_EQ(w.repack_bits, 15);
    EXPECT_EQ(w.getID(), 7);
    EXPECT_EQ(w.flags, 0x10);
    EXPECT_EQ(w.opacity, 1.0f);
    EXPECT_EQ(box_of(w), (box_t{0, 0, 0, 0}));
    EXPECT_EQ(gui_widget(nullptr, gui_flag_none).getID(), -1);
}

struct mark_case
{
    int leaf_before, mid_before, root_before;
    int raised;
    int leaf_after, mid_after, root_after;
};

class WidgetMarkWalk : public ::testing::TestWithParam<mark_case>
{
};

TEST_P(WidgetMarkWalk, MarksClimbToTheFirstAncestorThatHasThem)
{
    const mark_case& c = GetParam();
    clean_chain t;
    t.leaf->repack_bits = c.leaf_before;
    t.mid->repack_bits = c.mid_before;
    t.root.repack_bits = c.root_before;
    t.leaf->inval_repack(gui_repack_bits(c.raised));
    EXPECT_EQ(t.leaf->repack_bits, c.leaf_after);
    EXPECT_EQ(t.mid->repack_bits, c.mid_after);
    EXPECT_EQ(t.root.repack_bits, c.root_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WidgetMarkWalk,
    ::testing::Values(
        // A stale minimum width makes every ancestor's stale and has it repack; the grandparent also
        // learns that a child must repack.
        mark_case{0, 0, 0, gui_repack_min_w, 4, 4 | 1, 4 | 1 | 2},
        // A repack mark becomes a child mark above.
        mark_case{0, 0, 0, gui_repack_me, 1, 2, 2},
        // Bits the leaf already has go nowhere.
        mark_case{1, 0, 0, gui_repack_me, 1, 0, 0},
        // The walk ends at the first ancestor that already had everything it would receive.
        mark_case{0, 2, 0, gui_repack_me, 1, 2, 0},
        // Only the new part of the bits travels: min_h is new, repack_me was there, so the parent repacks
        // without a child mark and passes its own new repack mark on as one.
        mark_case{1, 0, 0, gui_repack_me | gui_repack_min_h, 9, 8 | 1, 8 | 1 | 2},
        // A child mark stays a child mark.
        mark_case{0, 0, 0, gui_repack_child, 2, 2, 2}));

TEST(WidgetMarks, RevalClearsWhatIsSetAndAnswersWhetherAnythingWas)
{
    gui_widget w(nullptr, gui_flag_none);
    w.repack_bits = gui_repack_me | gui_repack_min_h;
    EXPECT_TRUE(w.reval_repack(gui_repack_me | gui_repack_min_w));
    EXPECT_EQ(w.repack_bits, gui_repack_min_h);
    EXPECT_FALSE(w.reval_repack(gui_repack_me | gui_repack_child));
    EXPECT_EQ(w.repack_bits, gui_repack_min_h);
}

TEST(WidgetBounds, SameBoxChangesNothingAndMovesShiftTheSubtreeWithoutMarks)
{
    clean_chain t;
    t.root.set_bounds(0, 0, 100, 50);
    t.mid->set_bounds(10, 10, 60, 40);
    t.leaf->set_bounds(20, 15, 30, 25);
    for (gui_widget* w : {&t.root, t.mid, t.leaf})
        w->repack_bits = 0;

    t.mid->set_bounds(10, 10, 60, 40);
    EXPECT_EQ(t.mid->repack_bits, 0);

    t.root.set_bounds(5, -3, 105, 47);
    EXPECT_EQ(box_of(t.root), (box_t{5, -3, 105, 47}));
    EXPECT_EQ(box_of(*t.mid), (box_t{15, 7, 65, 37}));
    EXPECT_EQ(box_of(*t.leaf), (box_t{25, 12, 35, 22}));
    for (gui_widget* w : {&t.root, t.mid, t.leaf})
        EXPECT_EQ(w->repack_bits, 0);

    t.leaf->parent_moved_by(-25, -12);
    EXPECT_EQ(box_of(*t.leaf), (box_t{0, 0, 10, 10}));
}

TEST(WidgetBounds, ResizeMarksRepackAndStaleHeightOnlyForANewWidth)
{
    std::vector<std::string> log;
    probe_widget w(nullptr, &log, "w");
    w.set_bounds(0, 0, 80, 20);
    int h = 0;
    w.get_minimum_height(80, h);
    EXPECT_EQ(h, 40);
    w.repack_bits = 0;

    // Taller only: the width the height was computed for still holds.
    w.set_bounds(0, 0, 80, 30);
    EXPECT_EQ(w.repack_bits, gui_repack_me);

    w.repack_bits = 0;
    w.set_bounds(0, 0, 120, 30);
    EXPECT_EQ(w.repack_bits, gui_repack_me | gui_repack_min_h);

    // Back to the width of the cached height: only the repack mark.
    w.repack_bits = 0;
    w.set_bounds(0, 0, 80, 30);
    EXPECT_EQ(w.repack_bits, gui_repack_me);
}

TEST(WidgetBounds, ResizeDoesNotMoveChildren)
{
    gui_widget root(nullptr, gui_flag_none);
    gui_widget* child = new gui_widget(&root, gui_flag_none);
    child->set_bounds(1, 2, 3, 4);
    root.set_bounds(10, 10, 50, 50);
    EXPECT_EQ(box_of(*child), (box_t{1, 2, 3, 4}));
}

TEST(WidgetMinimumSizes, CachedUntilStaleAndMarkedParentsAskAgain)
{
    std::vector<std::string> log;
    probe_widget parent(nullptr, &log, "p");
    probe_widget* leaf = new probe_widget(&parent, &log, "l", 3);
    leaf->m_min_w = 17;
    log.clear();

    int out = 0;
    leaf->get_minimum_width(out);
    leaf->get_minimum_width(out);
    EXPECT_EQ(out, 17);
    EXPECT_EQ(log, (std::vector<std::string>{"minw l"}));

    // A changed leaf: its cache and its ancestors' go stale, nothing else.
    leaf->m_min_w = 23;
    parent.repack_bits = 0;
    leaf->inval_repack(gui_repack_min_w);
    EXPECT_EQ(parent.repack_bits, gui_repack_min_w | gui_repack_me);
    log.clear();
    leaf->get_minimum_width(out);
    EXPECT_EQ(out, 23);
    EXPECT_EQ(log, (std::vector<std::string>{"minw l"}));

    // The height is not compared with the width asked for: only the stale mark decides.
    log.clear();
    leaf->get_minimum_height(50, out);
    leaf->get_minimum_height(90, out);
    EXPECT_EQ(out, 25);
    EXPECT_EQ(leaf->min_height_width, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"minh l 50"}));
}

// A container that places its children side by side, to drive the layout pass.
class row_widget : public probe_widget
{
public:
    using probe_widget::probe_widget;
    void repack() override
    {
        probe_widget::repack();
        int x = bounds[0];
        for (gui_widget* child : children)
        {
            child->set_bounds(x, bounds[1], x + 10, bounds[3]);
            x += 10;
        }
    }
};

TEST(WidgetLayoutPass, VisitsOnlyMarkedBranchesAndClearsTheirMarks)
{
    std::vector<std::string> log;
    row_widget root(nullptr, &log, "root");
    row_widget* a = new row_widget(&root, &log, "a");
    row_widget* b = new row_widget(&root, &log, "b");
    new probe_widget(a, &log, "a0");
    new probe_widget(b, &log, "b0");
    log.clear();

    int box[4] = {0, 0, 100, 20};
    gui_repack_recursive(&root, box, box);
    // The row placed a and b, whose resize marked them again, and each placed its own child.
    EXPECT_EQ(log,
              (std::vector<std::string>{"repack root", "repack a", "repack a0", "repack b", "repack b0"}));
    for (gui_widget* w :
         {static_cast<gui_widget*>(&root), static_cast<gui_widget*>(a), static_cast<gui_widget*>(b)})
        EXPECT_EQ(w->repack_bits & (gui_repack_me | gui_repack_child), 0);
    EXPECT_EQ(box_of(*b), (box_t{10, 0, 20, 20}));
    EXPECT_EQ(box_of(*b->get_nth_child(0)), (box_t{10, 0, 20, 20}));

    // A second pass with a mark deep in b: a is not visited, the root keeps its box with a null box.
    log.clear();
    b->get_nth_child(0)->inval_repack(gui_repack_me);
    gui_repack_recursive(&root, nullptr, box);
    EXPECT_EQ(log, (std::vector<std::string>{"repack b0"}));
    EXPECT_EQ(box_of(root), (box_t{0, 0, 100, 20}));
    EXPECT_EQ(root.repack_bits & gui_repack_child, 0);
}

// A widget whose layout marks it again, as one waiting for something outside does.
class restless_widget : public gui_widget
{
public:
    using gui_widget::gui_widget;
    void repack() override { inval_repack(gui_repack_me); }
};

TEST(WidgetLayoutPass, AChildStillMarkedKeepsItsParentsChildMark)
{
    gui_widget root(nullptr, gui_flag_none);
    new restless_widget(&root, gui_flag_none);
    int box[4] = {0, 0, 10, 10};
    gui_repack_recursive(&root, box, box);
    EXPECT_NE(root.repack_bits & gui_repack_child, 0);
    EXPECT_EQ(root.repack_bits & gui_repack_me, 0);
}

// Two overlapping children: index 0 at 0..50, index 1 at 40..100, inside a 0..100 root, with a grandchild
// under child 1.
struct hit_tree
{
    std::vector<std::string> log;
    probe_widget root{nullptr, &log, "root", 1};
    probe_widget* front = new probe_widget(&root, &log, "front", 2);
    probe_widget* back = new probe_widget(&root, &log, "back", 3);
    probe_widget* inner = new probe_widget(back, &log, "inner", 4);
    hit_tree()
    {
        root.set_bounds(0, 0, 100, 100);
        front->set_bounds(0, 0, 50, 50);
        back->set_bounds(40, 0, 100, 50);
        inner->set_bounds(60, 10, 70, 20);
    }
    std::vector<int> hits(float x, float y)
    {
        std::vector<gui_widget*> list;
        root.get_all_click_eligible_widgets_recursive(x, y, 0, 1, list);
        std::vector<int> ids;
        for (gui_widget* w : list)
            ids.push_back(w->id);
        return ids;
    }
};

struct hit_case
{
    float x, y;
    std::vector<int> ids;
};

class WidgetHits : public ::testing::TestWithParam<hit_case>
{
};

TEST_P(WidgetHits, DescendantsBeforeAncestorsFrontChildFirstEdgesInside)
{
    hit_tree t;
    EXPECT_EQ(t.hits(GetParam().x, GetParam().y), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Table, WidgetHits,
                         ::testing::Values(hit_case{45, 10, {2, 3, 1}},       // the overlap: front first
                                           hit_case{70, 20, {4, 3, 1}},       // right and top edges of inner
                                           hit_case{60.9f, 10.9f, {4, 3, 1}}, // truncated to 60, 10
                                           hit_case{100, 100, {1}},           // the root's far corner
                                           hit_case{100.5f, 50, {3, 1}},      // truncated onto the edge
                                           hit_case{101, 50, {}},             // outside the root
                                           hit_case{-1, 5, {}}));

TEST(WidgetHits, HiddenWidgetsAndTheirSubtreesAreNotHitNorAskedForCursors)
{
    hit_tree t;
    t.back->m_cursor = 5;
    t.inner->m_cursor = 9;
    int cursor = 0;
    EXPECT_EQ(t.root.try_cursor_recursive(65, 15, &cursor), t.inner);
    EXPECT_EQ(cursor, 9);
    EXPECT_EQ(t.root.try_cursor_recursive(90, 40, &cursor), t.back);
    EXPECT_EQ(cursor, 5);
    // The front child passes, so the overlap falls through to the back child.
    EXPECT_EQ(t.root.try_cursor_recursive(45, 10, &cursor), t.back);

    t.back->set_opacity(0);
    EXPECT_EQ(t.hits(65, 15), (std::vector<int>{1}));
    cursor = 0;
    EXPECT_EQ(t.root.try_cursor_recursive(65, 15, &cursor), nullptr);
    EXPECT_EQ(cursor, 0);
    int out[4];
    EXPECT_FALSE(t.back->get_visible_bounds(out));
    EXPECT_FALSE(t.inner->get_visible_bounds(out));
    mnw.mouse_x = 65, mnw.mouse_y = 15;
    EXPECT_FALSE(t.inner->is_hovered());
    EXPECT_EQ(t.inner->get_opacity(), 0.0f);
}

TEST(WidgetVisibleBounds, ClippedByEveryAncestor)
{
    hit_tree t;
    t.inner->set_bounds(90, 40, 130, 80);
    int out[4] = {};
    ASSERT_TRUE(t.inner->get_visible_bounds(out));
    EXPECT_EQ((box_t{out[0], out[1], out[2], out[3]}), (box_t{90, 40, 100, 50}));

    // Fully outside its parent: nothing visible.
    t.inner->set_bounds(0, 60, 30, 90);
    EXPECT_FALSE(t.inner->get_visible_bounds(out));
    // An empty intermediate box hides the subtree even when the leaf lies inside the root.
    t.inner->set_bounds(60, 10, 70, 20);
    t.back->set_bounds(40, 0, 40, 50);
    EXPECT_FALSE(t.inner->get_visible_bounds(out));
}

struct hover_case
{
    float mouse_x, mouse_y;
    bool hovered;
};

class WidgetHover : public ::testing::TestWithParam<hover_case>
{
};

TEST_P(WidgetHover, BoxClippedByTheParentsVisibleBoxEdgesIncluded)
{
    hit_tree t;
    t.inner->set_bounds(90, 40, 130, 80);
    mnw.mouse_x = GetParam().mouse_x;
    mnw.mouse_y = GetParam().mouse_y;
    EXPECT_EQ(t.inner->is_hovered(), GetParam().hovered);
}

INSTANTIATE_TEST_SUITE_P(Table, WidgetHover,
                         ::testing::Values(hover_case{95, 45, true}, hover_case{100, 50, true},
                                           hover_case{100.7f, 50.2f, true}, hover_case{101, 45, false},
                                           hover_case{110, 60, false}, hover_case{89, 45, false}));

TEST(WidgetOpacity, ProductOfTheAncestorsOwnOpacities)
{
    hit_tree t;
    t.root.set_opacity(0.5f);
    t.back->set_opacity(0.5f);
    t.inner->set_opacity(0.8f);
    EXPECT_FLOAT_EQ(t.inner->get_opacity(), 0.2f);
    EXPECT_FLOAT_EQ(t.inner->opacity, 0.8f);
}

TEST(WidgetTree, SearchesAndChildAccess)
{
    hit_tree t;
    gui_widget* twin = new gui_widget(4, t.front, gui_flag_none);
    // Index order: the front child's subtree is searched before the back child's.
    EXPECT_EQ(t.root.findByID(4), twin);
    EXPECT_EQ(t.root.findByID(3), t.back);
    EXPECT_EQ(t.root.findByID(1), &t.root);
    EXPECT_EQ(t.root.findByID(77), nullptr);
    t.inner->setID(77);
    EXPECT_EQ(t.root.findByID(77), t.inner);

    EXPECT_EQ(t.root.count_children(), 2);
    EXPECT_EQ(t.root.get_nth_child(0), t.front);
    EXPECT_EQ(t.root.get_nth_child(1), t.back);
    EXPECT_EQ(t.root.get_nth_child(-1), nullptr);
    EXPECT_EQ(t.root.get_nth_child(2), nullptr);
    EXPECT_EQ(t.root.get_last_child(), t.back);
    EXPECT_EQ(t.inner->get_last_child(), nullptr);
    EXPECT_TRUE(t.root.contains_child(t.back));
    EXPECT_FALSE(t.root.contains_child(t.inner));
    EXPECT_TRUE(t.inner->is_in_tree(&t.root));
    EXPECT_TRUE(t.inner->is_in_tree(t.inner));
    EXPECT_FALSE(t.inner->is_in_tree(t.front));
}

TEST(WidgetTree, ReattachingMovesToTheBackOrTheFrontWithNoticesAndMarks)
{
    hit_tree t;
    probe_widget* third = new probe_widget(&t.root, &t.log, "third", 5);
    for (gui_widget* w : std::vector<gui_widget*>{&t.root, t.front, t.back, t.inner, third})
        w->repack_bits = 0;
    t.log.clear();

    t.front->set_parent(&t.root);
    EXPECT_EQ(t.root.children, (std::vector<gui_widget*>{t.back, third, t.front}));
    EXPECT_EQ(t.log, (std::vector<std::string>{"root -2", "root +2"}));
    EXPECT_EQ(t.root.repack_bits, gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    EXPECT_EQ(t.front->repack_bits, 0);

    t.log.clear();
    third->set_parent_front(&t.root);
    EXPECT_EQ(t.root.children, (std::vector<gui_widget*>{third, t.back, t.front}));
    EXPECT_EQ(t.log, (std::vector<std::string>{"root -5", "root +5"}));

    // A widget that must repack tells its new parent that a child must.
    t.root.repack_bits = 0;
    t.back->repack_bits = 0;
    t.inner->repack_bits = gui_repack_me;
    t.inner->set_parent(third);
    EXPECT_EQ(t.back->children.size(), 0u);
    EXPECT_EQ(t.back->repack_bits, gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    EXPECT_EQ(third->repack_bits, 15);
    EXPECT_EQ(t.inner->parent, third);

    t.inner->set_parent(nullptr);
    EXPECT_EQ(t.inner->parent, nullptr);
    EXPECT_FALSE(third->contains_child(t.inner));
    delete t.inner;
}

TEST(WidgetTree, HangingAWidgetUnderItsOwnSubtreeIsRefused)
{
    hit_tree t;
    for (gui_widget* w : std::vector<gui_widget*>{&t.root, t.front, t.back, t.inner})
        w->repack_bits = 0;
    t.log.clear();
    t.back->set_parent(t.inner);
    t.back->set_parent_front(t.back);
    t.root.set_parent(t.inner);
    EXPECT_EQ(t.back->parent, &t.root);
    EXPECT_EQ(t.root.parent, nullptr);
    EXPECT_EQ(t.root.children, (std::vector<gui_widget*>{t.front, t.back}));
    EXPECT_TRUE(t.inner->children.empty());
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(t.root.repack_bits, 0);
    // The walks still end.
    EXPECT_EQ(t.hits(65, 15), (std::vector<int>{4, 3, 1}));
}

TEST(WidgetTree, DestructionTakesTheSubtreeAndDecoratorsButNoRecognizer)
{
    std::vector<std::string> log;
    int decorator_deaths = 0;
    probe_widget root(nullptr, &log, "root", 1);
    probe_widget* mid = new probe_widget(&root, &log, "mid", 2);
    probe_widget* leaf = new probe_widget(mid, &log, "leaf", 3);
    new probe_widget(mid, &log, "leaf2", 4);
    mid->add_decorator(new counting_decorator(&decorator_deaths));
    leaf->add_decorator(new counting_decorator(&decorator_deaths));
    leaf->add_decorator(new counting_decorator(&decorator_deaths));
    // A recognizer pointer that must never be touched: it is not a real object.
    auto* not_owned = reinterpret_cast<gui_gesture_recognizer*>(&decorator_deaths);
    leaf->add_gesture_recognizer(not_owned);
    EXPECT_EQ(leaf->gesture_recognizers, (std::vector<gui_gesture_recognizer*>{not_owned}));
    log.clear();

    delete mid;
    EXPECT_EQ(decorator_deaths, 3);
    EXPECT_EQ(root.count_children(), 0);
    // The dying widget's parent hears of it; its own children are cut loose first and tell nobody.
    EXPECT_EQ(log, (std::vector<std::string>{"~mid", "root -2", "~leaf", "~leaf2"}));
}

TEST(WidgetEvents, BaseAnswers)
{
    gui_widget w(nullptr, gui_flag_none);
    std::string tip = "kept";
    EXPECT_EQ(w.get_help_tip(0, 0, &tip), gui_pass_it_up);
    EXPECT_EQ(tip, "kept");
    w.help_tip = "Drag to pan";
    EXPECT_EQ(w.get_help_tip(0, 0, &tip), gui_ate_it);
    EXPECT_EQ(tip, "Drag to pan");

    EXPECT_EQ(w.click_down(0, 0, 0, 1), gui_pass_it_up);
    EXPECT_EQ(w.click_drag(0, 0, 1), gui_ate_it);
    EXPECT_EQ(w.scroll_wheel(0, 0, 1), gui_pass_it_up);
    int cursor = 3;
    EXPECT_EQ(w.cursor_adjust(0, 0, &cursor), gui_pass_it_up);
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(w.drag_enter(0, 0, nullptr), 0);
    EXPECT_EQ(w.drag_within(0, 0, nullptr), 0);
    EXPECT_EQ(w.drag_drop(0, 0, nullptr), 0);
    EXPECT_TRUE(w.gesture_can_begin(nullptr));
    EXPECT_NE(gui_ate_it, gui_pass_it_up);
}

TEST(WidgetDebug, NameAndDumpNameTheMostDerivedClass)
{
    std::vector<std::string> log;
    probe_widget root(nullptr, &log, "root", 12);
    root.set_bounds(1, 2, 30, 40);
    root.set_opacity(0.5f);
    gui_widget* child = new gui_widget(3, &root, gui_flag_none);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(&root));
    EXPECT_EQ(root.debug_name(), std::string("Widget class probe_widget:12-") + address);

    testing::internal::CaptureStdout();
    root.debug_dump(2);
    std::string dump = testing::internal::GetCapturedStdout();
    std::string expected = "  Widget " + root.debug_name() + " (1,2 to 30,40) vis=0.5, 1 children.\n" +
                           "    child 0:\n" + "      Widget " + child->debug_name() +
                           " (0,0 to 0,0) vis=1.0, 0 children.\n";
    EXPECT_EQ(dump, expected);
    EXPECT_NE(child->debug_name().find("gui_widget:3-"), std::string::npos);
}

TEST(WidgetScreenHelpers, MouseInBoxIsInclusiveAndTruncates)
{
    int box[4] = {10, 20, 30, 40};
    mnw.mouse_x = 30.9f, mnw.mouse_y = 40.5f;
    EXPECT_TRUE(gui_is_mouse_in_box(box));
    mnw.mouse_x = 31, mnw.mouse_y = 40;
    EXPECT_FALSE(gui_is_mouse_in_box(box));
    mnw.mouse_x = 10, mnw.mouse_y = 19.5f;
    EXPECT_FALSE(gui_is_mouse_in_box(box));
}

TEST(WidgetScreenHelpers, WindowBoxesComeFromTheLegacyWindowAndThePixelSize)
{
    wins.win_w = 812.7f;
    wins.win_h = 600.2f;
    wins.scr_w = 1024;
    wins.scr_h = 768;
    int window[4] = {-1, -1, -1, -1};
    platform_get_window_boundes(window);
    EXPECT_EQ((box_t{window[0], window[1], window[2], window[3]}), (box_t{0, 0, 812, 600}));
    int screen[4] = {-1, -1, -1, -1};
    gui_get_screen_bounds(screen);
    EXPECT_EQ((box_t{screen[0], screen[1], screen[2], screen[3]}), (box_t{0, 0, 1024, 768}));
}
