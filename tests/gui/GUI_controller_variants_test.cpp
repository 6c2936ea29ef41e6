// labels: unit
// The controllers that compose screens out of sub-controllers: layout controllers placing them by container
// id, stack and navigation stack controllers showing one at a time, layering controllers stacking them over
// one content, the navigation page's button texts, and who deletes what when they die.
#include "core/GUI/GUI_layering_controller.h"
#include "core/GUI/GUI_layout_controller.h"
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_stack_controller.h"
#include "core/GUI/GUI_widget.h"
#include "core/files/UTL_translate.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// Records, in order, the activation notices and destructor entries of every logged controller and
// test page. Tests compare it against exact sequences, so SetUp empties it before each test and
// make_active empties it after a push.
static std::vector<std::string> s_log;

// Logs its activation notices and its death; its root widget carries the id given.
template <class base_controller> class logged : public base_controller
{
public:
    // Any arguments after the root id are passed to the base constructor after the name;
    // make_stack uses this to hand the stack classes the container id 10.
    template <class... args>
    explicit logged(const std::string& controller_name, int root_id, args... more)
        : base_controller(controller_name, more...)
    {
        // A root id of 0 leaves the controller without a root widget, so a test can install its
        // own tree afterwards with give_containers or set_this_as_my_root_widget.
        if (root_id != 0)
            this->set_this_as_my_root_widget(new gui_widget(root_id, nullptr, gui_flag_none));
    }
    // The entry is "~" plus the controller name, for example "~L"; the order of these entries
    // shows who deleted whom, and when.
    ~logged() override { s_log.push_back("~" + this->get_name()); }
    void will_become_active(bool entering) override
    {
        // An entry reads like "second active 1"; the flag is written as 1 or 0 so expected logs
        // stay plain strings.
        s_log.push_back(this->get_name() + " active " + (entering ? "1" : "0"));
    }
    void did_become_inactive(bool leaving) override
    {
        s_log.push_back(this->get_name() + " inactive " + (leaving ? "1" : "0"));
    }
};

using plain_controller = logged<gui_widget_controller>;

// A minimal navigation page whose subscreen and button hooks do nothing, so only the base class's
// stored fields, texts and ownership are exercised.
class test_page : public gui_abstract_nav_page
{
public:
    // The base receives the navigation name, the controller name "page <name>", the help path
    // "help/<name>" and the two button flags; the nav-page test reads all of them back.
    test_page(const std::string& page_name, bool done, bool dismiss)
        : gui_abstract_nav_page(page_name, "page " + page_name, "help/" + page_name, done, dismiss)
    {
        // Every page gets a root widget with id 900, so a stack has something to hang in its
        // container.
        set_this_as_my_root_widget(new gui_widget(900, nullptr, gui_flag_none));
    }
    // Logs by navigation name rather than by controller name, so the entry is "~Top", not "~page
    // Top".
    ~test_page() override { s_log.push_back("~" + get_nav_name()); }
    void make_subscreens() override {}
    void update_nav_buttons() override {}
};

// A tree with two containers (ids 10 and 20) under a root (id 1).
static void give_containers(gui_widget_controller* controller)
{
    // The root is created first so the two containers can take it as their parent at construction
    // and need no further attaching.
    auto* root = new gui_widget(1, nullptr, gui_flag_none);
    new gui_widget(10, root, gui_flag_none);
    new gui_widget(20, root, gui_flag_none);
    controller->set_this_as_my_root_widget(root);
}

static gui_widget* widget_of(gui_widget_controller* controller, int id)
{
    // The controller must already have a root widget; the lookup searches only below that root.
    return controller->get_root_widget()->findByID(id);
}

static std::vector<gui_widget_controller*> children_of(gui_widget_controller* controller)
{
    return controller->get_children();
}

class ControllerVariants : public ::testing::Test
{
protected:
    void SetUp() override { s_log.clear(); }
    // Each test may leave controllers pushed or deletions scheduled, so these steps restore a
    // clean state before the next test.
    void TearDown() override
    {
        // Pops until nothing is on top, so nothing a test pushed stays active into the next test.
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
        // Runs one frame so deletions scheduled during the test happen now rather than in a later
        // test.
        gui_widget_controller::do_widgets_per_frame();
        UTL_translate_clear();
    }
    // Puts the controller on the controller stack without logging the push.
    static void make_active(gui_widget_controller* controller)
    {
        gui_widget_controller::push_widget_controller(controller, nullptr, nullptr);
        // Drops the push's own "active 1" entry, so tests see only the notices their steps cause.
        s_log.clear();
    }
};

// The first sub is added while the layout is inactive and the second after it is pushed, which
// separates silent adds from announced ones.
TEST_F(ControllerVariants, LayoutPlacesSubControllersInFrontOfTheContainerFoundById)
{
    auto* layout = new logged<gui_layout_widget_controller>("L", 0);
    give_containers(layout);
    auto* first = new plain_controller("first", 101);
    auto* second = new plain_controller("second", 102);

    layout->add_sub_widget_controller(10, first);
    EXPECT_TRUE(s_log.empty()) << "an inactive layout notifies nobody";
    make_active(layout);
    layout->add_sub_widget_controller(10, second);
    EXPECT_EQ(s_log, std::vector<std::string>{"second active 1"});

    gui_widget* container = widget_of(layout, 10);
    ASSERT_EQ(container->count_children(), 2);
    // Containers take the newest sub in front at child 0, while the layout's controller list keeps
    // the order of addition.
    EXPECT_EQ(container->get_nth_child(0), second->get_root_widget()) << "the last added is in front";
    EXPECT_EQ(container->get_nth_child(1), first->get_root_widget());
    EXPECT_EQ(children_of(layout), (std::vector<gui_widget_controller*>{first, second}));
    EXPECT_EQ(second->get_parent_controller(), layout);

    struct
    {
        int id;
        gui_widget_controller* sub;
        bool attached;
    } const cases[] = {{10, first, true}, {10, second, false}, {20, first, false}, {99, first, false}};
    // A sub counts as attached only at the id it was added under and only for itself: second is
    // attached at 10 but not under the pair (10, second) here, and 20 and 99 are never attached
    // for first.
    for (const auto& c : cases)
        EXPECT_EQ(layout->is_sub_widget_attached(c.id, c.sub), c.attached)
            << c.id << " " << c.sub->get_name();
    // With one argument, the question is whether anything at all is attached at that id.
    EXPECT_TRUE(layout->is_sub_widget_attached(10));
    EXPECT_FALSE(layout->is_sub_widget_attached(20));
    EXPECT_FALSE(layout->is_sub_widget_attached(99));

    s_log.clear();
    // Popping first produces the inactive notices, the layout before its subs in addition order;
    // the delete then logs the layout's destructor before those of its subs.
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    delete layout;
    EXPECT_EQ(s_log, (std::vector<std::string>{"L inactive 1", "first inactive 1", "second inactive 1", "~L",
                                               "~first", "~second"}))
        << "the layout owns what was added to it";
}

TEST_F(ControllerVariants, LayoutSubAddedWhileInactiveIsActivatedWithItsParent)
{
    auto* layout = new logged<gui_layout_widget_controller>("L", 0);
    give_containers(layout);
    auto* sub = new plain_controller("sub", 101);
    layout->add_sub_widget_controller(20, sub);

    // A layout that is itself a sub-controller of the screen on top.
    auto* host = new logged<gui_layout_widget_controller>("host", 0);
    // Nesting L inside host checks that activation reaches subs two levels down, in order from the
    // outside in.
    give_containers(host);
    host->add_sub_widget_controller(10, layout);
    EXPECT_TRUE(s_log.empty());
    gui_widget_controller::push_widget_controller(host, nullptr, nullptr);
    EXPECT_EQ(s_log, (std::vector<std::string>{"host active 1", "L active 1", "sub active 1"}));
    // Widget 101 is found from host's root because each sub's root widget hangs in a container of
    // its parent.
    EXPECT_EQ(host->get_root_widget()->findByID(101), sub->get_root_widget());
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    delete host;
}

TEST_F(ControllerVariants, LayoutRemovalDetachesAndHandsTheSubBack)
{
    auto* layout = new logged<gui_layout_widget_controller>("L", 0);
    give_containers(layout);
    // These controllers live on the test's stack frame, so each must be removed from every layout
    // before that layout is deleted, since a layout deletes whatever it still holds.
    plain_controller kept("kept", 101);
    plain_controller stray("stray", 102);
    // stray_holder gives stray's widget a parent that the removal is expected to take it away
    // from.
    auto* stray_holder = new gui_widget(5, nullptr, gui_flag_none);
    stray.get_root_widget()->set_parent(stray_holder);

    make_active(layout);
    layout->add_sub_widget_controller(10, &kept);
    s_log.clear();
    // Removing an attached sub only announces it as inactive; it is not destroyed and its links
    // are cleared.
    layout->remove_sub_widget_controller(&kept);
    EXPECT_EQ(s_log, std::vector<std::string>{"kept inactive 1"});
    EXPECT_EQ(kept.get_parent_controller(), nullptr);
    EXPECT_EQ(kept.get_root_widget()->parent, nullptr);
    EXPECT_TRUE(children_of(layout).empty());
    EXPECT_FALSE(layout->is_sub_widget_attached(10));

    // Never added: only its widget is detached.
    s_log.clear();
    // Removing a controller that was never added unlinks its widget from stray_holder but sends no
    // notice.
    layout->remove_sub_widget_controller(&stray);
    EXPECT_TRUE(s_log.empty());
    EXPECT_EQ(stray.get_root_widget()->parent, nullptr);
    EXPECT_EQ(stray_holder->count_children(), 0);

    // An unknown id detaches the widget from where it hung and still adopts the controller.
    stray.get_root_widget()->set_parent(stray_holder);
    // Id 77 matches no container in give_containers' tree, so the widget ends up with no parent
    // even though the controller is adopted.
    layout->add_sub_widget_controller(77, &stray);
    EXPECT_EQ(stray.get_root_widget()->parent, nullptr);
    EXPECT_EQ(stray.get_parent_controller(), layout);
    layout->remove_sub_widget_controller(&stray);
    delete stray_holder;

    // A child of another controller is not unlinked from it by a layout it never joined.
    auto* layout_b = new logged<gui_layout_widget_controller>("L2", 0);
    // kept now belongs to layout_b, and the removal through layout below must leave that link
    // alone.
    give_containers(layout_b);
    layout_b->add_sub_widget_controller(10, &kept);
    layout->remove_sub_widget_controller(&kept);
    EXPECT_EQ(kept.get_parent_controller(), layout_b);
    layout_b->remove_sub_widget_controller(&kept);
    // Pops layout, which make_active pushed, before it is deleted.
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    delete layout;
    delete layout_b;
    EXPECT_EQ(kept.get_parent_controller(), nullptr);
}

TEST_F(ControllerVariants, NavPageAnswersItsFieldsAndHandsItsTextsToTranslation)
{
    test_page settings("Settings", true, false);
    test_page odd("a-ß x9", false, true);
    EXPECT_EQ(settings.get_nav_name(), "Settings");
    EXPECT_EQ(settings.get_help_url(), "help/Settings");
    EXPECT_EQ(settings.get_name(), "page Settings");
    EXPECT_TRUE(settings.has_done_btn());
    EXPECT_FALSE(settings.has_dismiss_btn());
    EXPECT_FALSE(odd.has_done_btn());
    EXPECT_TRUE(odd.has_dismiss_btn());

    // Untranslated: the English texts, with the navigation name upper-cased byte by byte.
    std::string expected_odd = "BACK TO ";
    // The cast to unsigned char keeps the bytes of the multi-byte "ß" from reaching toupper as
    // negative values; the expected label is built the same byte-wise way.
    for (char c : std::string("a-ß x9"))
        expected_odd += char(std::toupper(static_cast<unsigned char>(c)));
    struct
    {
        std::string got, english;
    } const english[] = {{settings.get_done_button_text(), "DONE"},
                         {settings.get_dismiss_button_text(), "DISMISS"},
                         {settings.get_back_button_text(), "BACK TO SETTINGS"},
                         {odd.get_back_button_text(), expected_odd}};
    for (const auto& c : english)
        EXPECT_EQ(c.got, c.english);

    // Translated from the nominative row; the genitive row holds decoys.
    UTL_translate_begin_load(1);
    // Both rows get distinct prefixes, so an "n:" result proves the nominative row was read.
    for (const char* text : {"DONE", "DISMISS", "BACK TO SETTINGS"})
    {
        UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, text, std::string("n:") + text, nullptr);
        UTL_translate_add_entry(TRANSLATE_ROW_GENITIVE, text, std::string("g:") + text, nullptr);
    }
    UTL_translate_finish_load();
    EXPECT_EQ(settings.get_done_button_text(), "n:DONE");
    EXPECT_EQ(settings.get_dismiss_button_text(), "n:DISMISS");
    EXPECT_EQ(settings.get_back_button_text(), "n:BACK TO SETTINGS");
}

// A stack controller whose root holds the container (id 10) beside another widget.
template <class stack_class> static stack_class* make_stack(const std::string& name)
{
    // The name and root id 0 go to logged, which therefore adds no root; 10 is passed on to the
    // stack class's constructor, and give_containers then supplies the root.
    auto* stack = new logged<stack_class>(name, 0, 10);
    give_containers(stack);
    return stack;
}

TEST_F(ControllerVariants, StackShowsOnlyItsTopAndUncoversTheOneBelowOnPop)
{
    auto* stack = make_stack<gui_stack_widget_controller>("S");
    plain_controller a("A", 101), b("B", 102), c("C", 103);
    make_active(stack);
    gui_widget* container = widget_of(stack, 10);

    stack->push_sub_widget_controller(&a);
    stack->push_sub_widget_controller(&b);
    stack->push_sub_widget_controller(&c);
    // Each push first activates the newcomer, then retires the previous top, so A and B each
    // appear once active and once inactive.
    EXPECT_EQ(s_log, (std::vector<std::string>{"A active 1", "A inactive 1", "B active 1", "B inactive 1",
                                               "C active 1"}));
    EXPECT_EQ(stack->get_stack(), (std::vector<gui_widget_controller*>{&a, &b, &c}));
    EXPECT_EQ(children_of(stack), std::vector<gui_widget_controller*>{&c});
    ASSERT_EQ(container->count_children(), 1);
    EXPECT_EQ(container->get_nth_child(0), c.get_root_widget());
    // Covered controllers are fully detached, with no widget parent and no parent controller; only
    // the stack's list remembers them.
    for (plain_controller* covered : {&a, &b})
    {
        EXPECT_EQ(covered->get_root_widget()->parent, nullptr);
        EXPECT_EQ(covered->get_parent_controller(), nullptr);
    }

    s_log.clear();
    // Popping retires C and reactivates B, which becomes the only child and the container's single
    // widget again.
    stack->pop_sub_widget_controller(&c);
    EXPECT_EQ(s_log, (std::vector<std::string>{"C inactive 1", "B active 1"}));
    EXPECT_EQ(container->get_nth_child(0), b.get_root_widget());
    EXPECT_EQ(c.get_root_widget()->parent, nullptr);
    EXPECT_EQ(children_of(stack), std::vector<gui_widget_controller*>{&b});
    EXPECT_EQ(b.get_parent_controller(), stack);

    // The argument is not consulted: the top goes whatever is named.
    stack->pop_sub_widget_controller(&c);
    stack->pop_sub_widget_controller(nullptr);
    // After the pops named c and nullptr the stack is empty: B went first, then A.
    EXPECT_TRUE(stack->get_stack().empty());
    EXPECT_EQ(container->count_children(), 0);
    s_log.clear();
    stack->pop_sub_widget_controller(nullptr);
    EXPECT_TRUE(s_log.empty()) << "popping an empty stack does nothing";
    EXPECT_TRUE(children_of(stack).empty());
    // The stack leaves the controller stack before it is deleted; a, b and c are locals and are no
    // longer on it.
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    delete stack;
}

// The stack is never pushed, so pushing and popping rearrange the container's widgets without
// logging anything.
TEST_F(ControllerVariants, InactiveStackMovesWidgetsWithoutNotices)
{
    auto* stack = make_stack<gui_stack_widget_controller>("S");
    plain_controller a("A", 101), b("B", 102);
    stack->push_sub_widget_controller(&a);
    stack->push_sub_widget_controller(&b);
    stack->pop_sub_widget_controller(&b);
    EXPECT_TRUE(s_log.empty());
    EXPECT_EQ(widget_of(stack, 10)->get_nth_child(0), a.get_root_widget());
    // a is popped before the delete because it is a local.
    stack->pop_sub_widget_controller(&a);
    delete stack;
}

TEST_F(ControllerVariants, DestroyedStackDeletesItsTopAtOnceAndTheRestAtTheEndOfAFrame)
{
    auto* stack = make_stack<gui_stack_widget_controller>("S");
    // Heap-allocated subs, each with root id 100; the stack is expected to dispose of them.
    for (const char* name : {"A", "B", "C"})
        stack->push_sub_widget_controller(new plain_controller(name, 100));
    s_log.clear();
    delete stack;
    // The delete logs the stack itself, then its top C at once; A and B are queued instead.
    EXPECT_EQ(s_log, (std::vector<std::string>{"~S", "~C"}));
    ASSERT_EQ(gui_widget_controller::scheduled_deletions().size(), 2u);
    EXPECT_EQ(gui_widget_controller::scheduled_deletions()[0]->get_name(), "A") << "bottom first";
    // One frame runs the queue in stack order, so A and then B are destroyed.
    gui_widget_controller::do_widgets_per_frame();
    EXPECT_EQ(s_log, (std::vector<std::string>{"~S", "~C", "~A", "~B"}));

    // An empty stack schedules nothing for deletion.
    delete make_stack<gui_stack_widget_controller>("empty");
    EXPECT_TRUE(gui_widget_controller::scheduled_deletions().empty());
}

TEST_F(ControllerVariants, TopDeletedWhileOnTheStackLeavesItAndUncoversTheOneBelow)
{
    auto* stack = make_stack<gui_nav_stack_widget_controller>("N");
    auto* below = new test_page("Below", false, false);
    auto* top = new test_page("Top", false, false);
    stack->push_sub_widget_controller(below);
    stack->push_sub_widget_controller(top);
    make_active(stack);
    // Top is only queued; popping the stack and running a frame deletes it, after which the stack
    // must have forgotten it.
    top->schedule_delete();
    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    gui_widget_controller::do_widgets_per_frame();

    EXPECT_EQ(stack->get_stack(), std::vector<gui_widget_controller*>{below});
    EXPECT_EQ(stack->get_stack_pages(), std::vector<const gui_abstract_nav_page*>{below});
    EXPECT_EQ(children_of(stack), std::vector<gui_widget_controller*>{below});
    EXPECT_EQ(widget_of(stack, 10)->get_nth_child(0), below->get_root_widget());
    stack->pop_sub_widget_controller(below);
    EXPECT_TRUE(stack->get_stack().empty());
    // below was popped, so deleting the stack leaves it alone and it is deleted by hand.
    delete stack;
    delete below;
}

TEST_F(ControllerVariants, NavStackKeepsItsPagesBesideTheStack)
{
    auto* nav = make_stack<gui_nav_stack_widget_controller>("N");
    test_page home("Home", false, false), settings("Settings", true, false), sound("Sound", true, true);
    nav->push_sub_widget_controller(&home);
    nav->push_sub_widget_controller(&settings);
    nav->push_sub_widget_controller(&sound);
    // The page list runs parallel to the controller stack, bottom first.
    EXPECT_EQ(nav->get_stack_pages(), (std::vector<const gui_abstract_nav_page*>{&home, &settings, &sound}));
    EXPECT_EQ(nav->get_stack(), (std::vector<gui_widget_controller*>{&home, &settings, &sound}));
    EXPECT_EQ(children_of(nav), std::vector<gui_widget_controller*>{&sound});

    // Naming home has no effect: the top page, sound, is removed from both lists.
    nav->pop_sub_widget_controller(&home);
    EXPECT_EQ(nav->get_stack_pages(), (std::vector<const gui_abstract_nav_page*>{&home, &settings}));
    EXPECT_EQ(nav->get_stack(), (std::vector<gui_widget_controller*>{&home, &settings}));
    EXPECT_EQ(children_of(nav), std::vector<gui_widget_controller*>{&settings});
    // The label of the way back names the page below the top.
    EXPECT_EQ(nav->get_stack_pages()[0]->get_back_button_text(), "BACK TO HOME");
    // The third pop meets an empty stack and leaves it empty.
    nav->pop_sub_widget_controller(nullptr);
    nav->pop_sub_widget_controller(nullptr);
    nav->pop_sub_widget_controller(nullptr);
    EXPECT_TRUE(nav->get_stack_pages().empty());
    delete nav;
}

// A layer controller: its root widget holds a widget with the id given, as the content does.
static plain_controller* make_layer(const std::string& name, int inner_id)
{
    // Every layer's root has id 300; the inner id either collides with the content's widget 7 or
    // is unique, as with 8.
    auto* layer = new plain_controller(name, 300);
    new gui_widget(inner_id, layer->get_root_widget(), gui_flag_none);
    return layer;
}

TEST_F(ControllerVariants, LayersLieOverTheContentWithTheLastAddedOnTop)
{
    // Root id 0 leaves the root widget as the layering widget itself.
    auto* layering = new logged<gui_layering_widget_controller>("Y", 0);
    gui_layering_widget* layers = layering->get_layer_widget();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layering->get_root_widget(), layers);
    auto* content = new gui_widget(400, nullptr, gui_flag_none);
    new gui_widget(7, content, gui_flag_none);
    // Setting a root on a layering controller installs the widget as content inside the layer
    // widget, which stays the root.
    layering->set_this_as_my_root_widget(content);

    auto* low = make_layer("low", 7);
    auto* high = make_layer("high", 8);
    make_active(layering);
    layering->add_layered_widget_controller(low);
    layering->add_layered_widget_controller(high);
    EXPECT_EQ(s_log, (std::vector<std::string>{"low active 1", "high active 1"}));
    // Three children: high in front at 0, low at 1, and the content at the back at 2.
    ASSERT_EQ(layers->count_children(), 3);
    EXPECT_EQ(layers->get_nth_child(0), high->get_root_widget());
    EXPECT_EQ(layers->get_nth_child(1), low->get_root_widget());
    EXPECT_EQ(layers->get_nth_child(2), content);

    // Every child gets the layering widget's whole box.
    const int box[4] = {10, 20, 310, 220};
    // The same 300 x 200 box at (10, 20) is offered to the layer widget and compared to each
    // child's bounds.
    gui_repack_recursive(layers, box, box);
    for (int i = 0; i < 3; ++i)
    {
        int got[4];
        layers->get_nth_child(i)->get_bounds(got);
        EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(box, box + 4)) << i;
    }

    // Ids are looked up in the content only, never in a layer that has the same id.
    layering->hide_by_id(7);
    EXPECT_EQ(content->findByID(7)->opacity, 0.0f);
    EXPECT_EQ(low->get_root_widget()->findByID(7)->opacity, 1.0f);
    layering->set_opacity_by_id(7, 0.25f);
    EXPECT_EQ(content->findByID(7)->opacity, 0.25f);
    layering->show_by_id(7);
    EXPECT_EQ(content->findByID(7)->opacity, 1.0f);
    // Id 8 exists only in the high layer, so hiding it changes nothing.
    layering->hide_by_id(8);
    EXPECT_EQ(high->get_root_widget()->findByID(8)->opacity, 1.0f);

    s_log.clear();
    layering->remove_layered_widget_controller(low);
    EXPECT_EQ(s_log, std::vector<std::string>{"low inactive 1"});
    EXPECT_EQ(low->get_root_widget()->parent, nullptr);
    EXPECT_EQ(low->get_parent_controller(), nullptr);
    EXPECT_EQ(layers->count_children(), 2);
    // Removal hands low back, so the test deletes it itself.
    delete low;

    gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
    s_log.clear();
    delete layering;
    // Deleting the layering destroys high, which was still held, but not low.
    EXPECT_EQ(s_log, (std::vector<std::string>{"~Y", "~high"}));
}

TEST_F(ControllerVariants, NewContentReplacesOnlyTheContent)
{
    // An unlogged local whose layer is never removed, so the layer goes when the local is
    // destroyed.
    gui_layering_widget_controller layering("Y");
    gui_layering_widget* layers = layering.get_layer_widget();
    layering.hide_by_id(7); // no content yet: nothing to find, nothing happens
    layering.set_this_as_my_root_widget(new gui_widget(400, nullptr, gui_flag_none));
    auto* layer = make_layer("layer", 7);
    layering.add_layered_widget_controller(layer);

    auto* replacement = new gui_widget(401, nullptr, gui_flag_none);
    new gui_widget(7, replacement, gui_flag_none);
    layering.set_this_as_my_root_widget(replacement);
    EXPECT_EQ(layering.get_root_widget(), layers);
    ASSERT_EQ(layers->count_children(), 2);
    EXPECT_EQ(layers->get_nth_child(0), layer->get_root_widget());
    EXPECT_EQ(layers->get_nth_child(1), replacement);
    // Id 400 can no longer be found below the layer widget.
    EXPECT_EQ(layers->findByID(400), nullptr) << "the old content is deleted";

    layering.set_this_as_my_root_widget(replacement);
    // Installing the current content a second time keeps it rather than deleting it.
    EXPECT_EQ(layers->get_nth_child(1), replacement) << "the same content again stays";

    // A layer that was never added: its widget is detached and its parent link cleared.
    plain_controller stray("stray", 500);
    // stray was never added, yet the call still clears its parent link and leaves both children in
    // place.
    layering.remove_layered_widget_controller(&stray);
    EXPECT_EQ(stray.get_parent_controller(), nullptr);
    EXPECT_EQ(layers->count_children(), 2);
}
