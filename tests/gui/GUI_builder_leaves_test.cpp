// labels: unit
// The builder's leaves inspected without a window: each ADD_ makes the widget it names inside the current
// container with the controller's sides, its pictures and measures at the builder's scale; each PROP_ reaches
// the last widget; image radio groups and segmented controls hand their settings to the buttons they make;
// the dropdown never owns the controller; misuse is logged and ignored.
#include "core/GUI/GUI_builder.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_dropdown.h"
#include "core/GUI/GUI_edit_text.h"
#include "core/GUI/GUI_image.h"
#include "core/GUI/GUI_image_radio_button.h"
#include "core/GUI/GUI_picture_controls.h"
#include "core/GUI/GUI_row_col.h"
#include "core/GUI/GUI_slider.h"
#include "core/GUI/GUI_small_widgets.h"
#include "core/GUI/GUI_text.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_font_table.h"
#include "tests/gui/builder_log_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The returned pointer is kept only so that the environment is registered during static
// initialisation, before any test here runs; gtest takes ownership of the object passed to
// AddGlobalTestEnvironment.
testing::Environment* const s_log_environment = testing::AddGlobalTestEnvironment(new test_log_environment);

// The builder's measure rule computed apart from it: n × scale in float, truncated towards zero.
int expected_measure(int n, float scale)
{
    // The multiply happens in float and the result is cut toward zero. For example, 5 at 1.5 gives
    // 7.5 and then 7, 101 at 1.5 gives 151, and 120 at 2 gives 240. A negative product would also
    // move toward zero, so -7.5 would become -7.
    return int(std::trunc(float(n) * scale));
}

// The name with "2x" before its last dot, as a scale of 2 asks for.
std::string doubled(const std::string& base, const std::string& extension)
{
    // The base is passed without its extension because the dot is added here. For example,
    // doubled("logo", "png") gives "logo2x.png".
    return base + "2x." + extension;
}

// Builds the expected style from the same enum table the builder reads, so the comparison does not
// depend on hard-coded font numbers.
gui_font_style_info named(gui_font_style style)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    return info;
}

// Only the main font and main colour are compared, so two styles that differ in any other field
// still count as equal here.
void expect_same_style(const gui_font_style_info& actual, const gui_font_style_info& expected)
{
    EXPECT_EQ(actual.main_font, expected.main_font);
    EXPECT_EQ(actual.main_colour, expected.main_colour);
}

// A failed cast records a non-fatal failure and returns null. Every caller therefore asserts
// non-null before it dereferences the result.
template <class T> T* expect_class(gui_widget* widget)
{
    T* typed = dynamic_cast<T*>(widget);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// Checks all six phases, 0 through 5, against one label, which proves that a label was copied to
// every phase and not only to phase 0.
void expect_all_labels(const gui_basic_button& button, const std::string& label)
{
    for (int phase = 0; phase < 6; ++phase)
        EXPECT_EQ(button.phase_label[phase], label) << "phase " << phase;
}

// A minimal radio provider that enables every button and keeps one selection shared by all groups.
// Its only purpose is to check that the builder hands this provider, and not the controller, to
// the radio button.
class one_radio_group : public gui_radio_button_provider
{
public:
    bool is_rad_btn_enabled(int, int) override { return true; }
    void set_selected_rad_btn(int, int button) override { m_selected = button; }
    int get_selected_rad_btn(int) override { return m_selected; }

private:
    int m_selected = 0;
};

class BuilderLeaves : public testing::Test
{
protected:
    // Runs after each test and before the members are destroyed, and hands the controller a null
    // root.
    void TearDown() override { m_controller.set_this_as_my_root_widget(nullptr); }

    // The controller is seen through three of its provider bases. Pointers to different bases of
    // one object can have different addresses, so widgets' provider fields must be compared
    // against the matching base.
    gui_controls_provider* controls() { return &m_controller; }
    gui_command_provider* commands() { return &m_controller; }
    gui_text_provider* texts() { return &m_controller; }

    gui_widget_controller m_controller{"leaves"};
    // Used only by the ADD_image case, which checks that the image keeps this provider without
    // owning it.
    gui_simple_image_provider m_images{"tile.png"};
    // Handed to the image radio group as its selection; the test checks only that the pointer
    // reaches the tiles.
    int m_selection = 0;
};

// One builder call together with the checks for the widget it should make; the operation name
// labels failures through SCOPED_TRACE.
struct leaf_case
{
    const char* operation;
    std::function<void(gui_builder&)> add;
    std::function<void(gui_widget*)> check;
};

} // namespace

// Every leaf lands in the open row as the last widget, made with the arguments the operation names, at
// scale 2.
TEST_F(BuilderLeaves, EachAddMakesItsWidgetInTheCurrentContainer)
{
    // At scale 2 the picture names gain "2x" and the integer measures double, so a text width of
    // 120 becomes 240.
    constexpr float scale = 2.0f;
    // The check lambdas capture the fixture so they can compare against texts(), controls() and
    // commands().
    const leaf_case cases[] = {
        {"ADD_text style", [](gui_builder& b) { b.ADD_text(7, 3); },
         [&](gui_widget* w)
         {
             auto* t = expect_class<gui_text>(w);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->provider, texts());
             EXPECT_FALSE(t->owns_provider);
             EXPECT_EQ(t->id, 7);
             // Style enum 3 must produce the same style that font_style_from_enum gives for 3.
             expect_same_style(t->style, named(3));
         }},
        {"ADD_text font", [](gui_builder& b) { b.ADD_text(8, 1, 14); },
         [&](gui_widget* w)
         {
             auto* t = expect_class<gui_text>(w);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->provider, texts());
             // The two-number form builds its style directly from those numbers rather than from
             // the enum table.
             expect_same_style(t->style, gui_font_style_info(1, 14));
         }},
        {"ADD_text_static", [](gui_builder& b) { b.ADD_text_static("fixed", 1, 14); },
         [&](gui_widget* w)
         {
             auto* t = expect_class<gui_text>(w);
             ASSERT_NE(t, nullptr);
             // The static text owns a provider of its own, separate from the controller, and that
             // provider answers with the given string.
             EXPECT_TRUE(t->owns_provider);
             EXPECT_NE(t->provider, texts());
             std::string text;
             t->provider->get_text(t->id, text);
             EXPECT_EQ(text, "fixed");
         }},
        {"ADD_edit_text", [](gui_builder& b) { b.ADD_edit_text(9, 0, gui_edit_scroll_mode(1), 120, true); },
         [&](gui_widget* w)
         {
             auto* e = expect_class<gui_edit_text>(w);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->provider, texts());
             // 120 × 2 = 240. The width is a measure, so it is scaled.
             EXPECT_EQ(e->text_width, expected_measure(120, scale));
             EXPECT_EQ(e->scroll_mode, gui_edit_scroll_mode(1));
             EXPECT_TRUE(e->live);
             // The font comes from enum 0 through font_from_enum.
             EXPECT_EQ(e->font, font_from_enum(0));
         }},
        {"ADD_image", [&](gui_builder& b) { b.ADD_image(10, &m_images, pos_center, pos_end, 0.5f, true); },
         [&](gui_widget* w)
         {
             auto* i = expect_class<gui_image>(w);
             ASSERT_NE(i, nullptr);
             EXPECT_EQ(i->provider, &m_images);
             EXPECT_FALSE(i->owns_provider);
             EXPECT_EQ(i->h_pos, pos_center);
             EXPECT_EQ(i->v_pos, pos_end);
             EXPECT_TRUE(i->keep_aspect);
             // Alignment, aspect and opacity pass through unscaled; 0.5 stays 0.5 at scale 2.
             EXPECT_EQ(i->opacity, 0.5f);
         }},
        {"ADD_image_static",
         [](gui_builder& b) { b.ADD_image_static("logo.png", pos_start, pos_center, 0.25f, false); },
         [&](gui_widget* w)
         {
             auto* i = expect_class<gui_image>(w);
             ASSERT_NE(i, nullptr);
             EXPECT_TRUE(i->owns_provider);
             std::string name;
             i->provider->get_image(i->id, name);
             // The static image's own provider answers with the doubled name, "logo2x.png".
             EXPECT_EQ(name, doubled("logo", "png"));
             EXPECT_EQ(i->opacity, 0.25f);
         }},
        {"ADD_placard_image_v", [](gui_builder& b) { b.ADD_placard_image_v("bar.png"); },
         [&](gui_widget* w)
         {
             auto* p = expect_class<gui_placard>(w);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->image, doubled("bar", "png"));
             EXPECT_EQ(p->mode, bkgnd_stretch_v);
             // The vertical placard stretches its doubled picture and has no text provider.
             EXPECT_EQ(p->provider, nullptr);
         }},
        {"ADD_placard_dynamic", [](gui_builder& b) { b.ADD_placard_dynamic(11); },
         [&](gui_widget* w)
         {
             auto* p = expect_class<gui_placard>(w);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->provider, texts());
             EXPECT_EQ(p->text_id, 11);
             // The dynamic placard reads text id 11 from the controller and uses the scale mode.
             EXPECT_EQ(p->mode, bkgnd_scale);
             EXPECT_EQ(p->font, font_from_enum(0));
         }},
        {"ADD_placard_label", [](gui_builder& b) { b.ADD_placard_label("caption"); },
         [&](gui_widget* w)
         {
             auto* p = expect_class<gui_placard>(w);
             ASSERT_NE(p, nullptr);
             // The label placard has some provider, not necessarily the controller, and that
             // provider answers "caption".
             ASSERT_NE(p->provider, nullptr);
             std::string text;
             p->provider->get_text(p->text_id, text);
             EXPECT_EQ(text, "caption");
         }},
        {"ADD_slider",
         [](gui_builder& b) { b.ADD_slider(12, "thumb.png", "track.png", "fill.png", true, 30.5f); },
         [&](gui_widget* w)
         {
             auto* s = expect_class<gui_slider>(w);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->provider, controls());
             EXPECT_FALSE(s->owns_provider);
             EXPECT_EQ(s->thumb_res, doubled("thumb", "png"));
             EXPECT_EQ(s->track_res, doubled("track", "png"));
             EXPECT_EQ(s->fill_res, doubled("fill", "png"));
             EXPECT_TRUE(s->vertical);
             // The minimum length is a float and is scaled without truncation: 30.5 × 2 = 61.0.
             // The inset of 0.4 and swipe detection are set by the builder and are not arguments
             // of the call.
             EXPECT_EQ(s->min_length, 30.5f * scale);
             EXPECT_EQ(s->inset, 0.4f);
             EXPECT_TRUE(s->detect_swipes);
         }},
        {"ADD_detent_slider",
         [](gui_builder& b)
         { b.ADD_detent_slider(13, 0.5f, "thumb.png", "track.png", "fill.png", false, 10); },
         [&](gui_widget* w)
         {
             auto* s = expect_class<gui_slider>(w);
             ASSERT_NE(s, nullptr);
             EXPECT_TRUE(s->owns_provider);
             // The detent slider owns a wrapper that forwards to the controller with a step of
             // 0.5. The snap distance is compared with EXPECT_FLOAT_EQ because 0.05 is not exact
             // in binary.
             auto* wrapper = dynamic_cast<gui_detent_slider_provider_wrapper*>(s->provider);
             ASSERT_NE(wrapper, nullptr);
             EXPECT_EQ(wrapper->inner, controls());
             EXPECT_EQ(wrapper->detent_step, 0.5f);
             EXPECT_FLOAT_EQ(wrapper->snap_distance, 0.05f);
         }},
        {"ADD_wind_dial", [](gui_builder& b) { b.ADD_wind_dial(14, "dial.png", "needle.png"); },
         [&](gui_widget* w)
         {
             auto* d = expect_class<gui_wind_dial>(w);
             ASSERT_NE(d, nullptr);
             // Both dial pictures are doubled at scale 2.
             EXPECT_EQ(d->dial, doubled("dial", "png"));
             EXPECT_EQ(d->needle, doubled("needle", "png"));
             EXPECT_EQ(d->provider, controls());
         }},
        {"ADD_page_control",
         [](gui_builder& b) { b.ADD_page_control(15, "dot.png", "track.png", "bar.png"); },
         [&](gui_widget* w)
         {
             auto* p = expect_class<gui_page_control>(w);
             ASSERT_NE(p, nullptr);
             // The page control's pictures keep their names as given, even at scale 2.
             EXPECT_EQ(p->dot, "dot.png");
             EXPECT_EQ(p->track, "track.png");
             EXPECT_EQ(p->bar, "bar.png");
             EXPECT_EQ(p->provider, controls());
         }},
        {"ADD_swipe_rocker", [](gui_builder& b) { b.ADD_swipe_rocker("rocker.png", 16, 101, 102, true); },
         [&](gui_widget* w)
         {
             auto* r = expect_class<gui_swipe_rocker>(w);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->picture, doubled("rocker", "png"));
             // Command 101 is the high command and 102 the low one, in the order they were passed;
             // both go to the controller's command side without ownership.
             EXPECT_EQ(r->high_command, 101);
             EXPECT_EQ(r->low_command, 102);
             EXPECT_TRUE(r->vertical);
             EXPECT_EQ(r->provider, commands());
             EXPECT_FALSE(r->owns_provider);
         }},
        {"ADD_dropdown", [](gui_builder& b) { b.ADD_dropdown(17, false); },
         [&](gui_widget* w)
         {
             auto* d = expect_class<gui_dropdown>(w);
             ASSERT_NE(d, nullptr);
             // The dropdown uses the fixed picture "dropdown.png", which is not doubled. The
             // provider is compared through the dropdown-provider base for the address reason
             // given above.
             EXPECT_EQ(d->image, "dropdown.png");
             EXPECT_EQ(d->provider, static_cast<gui_dropdown_provider*>(&m_controller));
             EXPECT_EQ(d->style.main_colour, 86);
         }},
        {"ADD_dropdown_v11", [](gui_builder& b) { b.ADD_dropdown_v11(18); },
         [&](gui_widget* w)
         {
             auto* d = expect_class<gui_dropdown>(w);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->image, "dropdown.png");
             EXPECT_FALSE(d->owns_provider);
             // The v11 form uses style (0, 86) and never owns its provider.
             expect_same_style(d->style, gui_font_style_info(0, 86));
         }},
        {"ADD_image_radio_button outside a group",
         [](gui_builder& b) { b.ADD_image_radio_button("tiles.png", 1, 2, 30, 40, 19); },
         [&](gui_widget* w)
         {
             auto* r = expect_class<gui_image_radio_button>(w);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->picture, doubled("tiles", "png"));
             EXPECT_EQ(r->highlight, "");
             EXPECT_EQ(r->selection, nullptr);
             const int region[4] = {1, 2, 30, 40};
             // Outside a group the tile has no highlight and no selection. Its region stays in the
             // given pixel numbers while its picture name is still doubled.
             EXPECT_TRUE(std::equal(region, region + 4, r->region)) << "the region is not scaled";
         }},
    };
    // Each case gets a fresh builder and row, so the last widget and the child count start clean
    // for every case.
    for (const leaf_case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        gui_builder b(&m_controller, &g_pln_theme, scale);
        // A row is opened first because a leaf needs a current container; the misuse cases show
        // that a leaf added with no open container is refused.
        b.START_row(gui_row_col::align_left, gui_row_col::align_top, "row");
        gui_widget* row = b.current_container();
        c.add(b);
        gui_widget* leaf = b.last_widget();
        // The leaf must be a new widget placed directly under the row, and it must leave the row
        // open as the current container.
        ASSERT_NE(leaf, row);
        EXPECT_EQ(leaf->parent, row);
        EXPECT_EQ(row->count_children(), 1);
        EXPECT_EQ(b.current_container(), row) << "a leaf opens nothing";
        c.check(leaf);
        // The row is closed before finish is called, so the builder ends with no containers open.
        b.END_row();
        b.finish();
    }
}

// Expected values for each button case: the picture after doubling, the image row count, the
// stretch flag, the style, and the width minima.
struct button_case
{
    const char* operation;
    std::function<void(gui_builder&)> add;
    std::string image;
    int rows;
    bool stretch;
    gui_font_style_info style;
    int min_width, h_padding;
};

// The general buttons: the picture through `res`, the label on every phase, the style, the rows asked for,
// and the action buttons' fixed width minima (not scaled).
TEST_F(BuilderLeaves, ButtonsGetTheirPictureLabelStyleAndMinima)
{
    // The font forms take two numbers for the style and the named forms take one enum. Action
    // buttons expect a minimum width of 50 and padding of 15, which are fixed and not doubled at
    // scale 2, while toggle and momentary buttons keep 0.
    const button_case cases[] = {
        {"toggle, font", [](gui_builder& b) { b.ADD_toggle_button("t.png", 1, "T", 2, 33, true, false); },
         doubled("t", "png"), 6, false, gui_font_style_info(2, 33), 0, 0},
        {"toggle, named", [](gui_builder& b) { b.ADD_toggle_button("t.png", 1, "T", 4, false, true); },
         doubled("t", "png"), 4, true, named(4), 0, 0},
        {"momentary, font",
         [](gui_builder& b) { b.ADD_momentary_button("m.png", 2, "M", 1, 20, true, true); },
         doubled("m", "png"), 3, true, gui_font_style_info(1, 20), 0, 0},
        {"momentary, named", [](gui_builder& b) { b.ADD_momentary_button("m.png", 2, "M", 5, false, false); },
         doubled("m", "png"), 2, false, named(5), 0, 0},
        {"action, font",
         [](gui_builder& b) { b.ADD_action_button("a.png", 3, "A", 1, 21, true, true, false); },
         doubled("a", "png"), 3, true, gui_font_style_info(1, 21), 50, 15},
        {"action, named", [](gui_builder& b) { b.ADD_action_button("a.png", 3, "A", 6, false, true, true); },
         doubled("a", "png"), 2, true, named(6), 50, 15},
    };
    for (const button_case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        gui_builder b(&m_controller, &g_pln_theme, 2.0f);
        b.START_row(gui_row_col::align_left, gui_row_col::align_top, "row");
        c.add(b);
        auto* button = expect_class<gui_basic_button>(b.last_widget());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parent, b.current_container());
        EXPECT_EQ(button->image_res, c.image);
        EXPECT_EQ(button->image_rows, c.rows);
        EXPECT_EQ(button->stretch, c.stretch);
        // Phase 0's label is used as the reference, so the test shows that every phase carries the
        // same non-empty label without comparing it to the given text.
        expect_all_labels(*button, button->phase_label[0]);
        EXPECT_FALSE(button->phase_label[0].empty());
        expect_same_style(button->phase_style[0], c.style);
        EXPECT_EQ(button->min_width, c.min_width);
        EXPECT_EQ(button->h_padding, c.h_padding);
        // Action buttons must go to the command side without ownership; toggle and momentary
        // buttons must go to the controls side.
        if (auto* action = dynamic_cast<gui_action_button*>(button))
        {
            EXPECT_EQ(action->provider, commands());
            EXPECT_FALSE(action->owns_provider);
        }
        else if (auto* toggle = dynamic_cast<gui_toggle_button*>(button))
        {
            EXPECT_EQ(toggle->provider, controls());
        }
        else if (auto* momentary = dynamic_cast<gui_momentary_button*>(button))
        {
            EXPECT_EQ(momentary->provider, controls());
        }
        b.END_row();
        b.finish();
    }
}

// The label of a dynamic-text button is read from the controller, its picture used as given; radio buttons go
// to the provider passed.
TEST_F(BuilderLeaves, DynamicTextAndRadioButtons)
{
    one_radio_group radios;
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    // The dynamic-text button takes its label from the controller, so no label text is passed, and
    // its picture name stays "dyn.png" at scale 2.
    b.ADD_action_button_dynamic_text("dyn.png", 4, 2, 44, false, true, true);
    auto* dynamic = expect_class<gui_action_button_dynamic_text>(b.last_widget());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->image_res, "dyn.png");
    EXPECT_EQ(dynamic->text_provider, texts());
    EXPECT_EQ(dynamic->provider, commands());
    EXPECT_EQ(dynamic->min_width, 50);
    EXPECT_TRUE(dynamic->keep_aspect);
    expect_same_style(dynamic->phase_style[0], gui_font_style_info(2, 44));

    // The radio button keeps the given group 3 and the passed provider, gets six rows, and doubles
    // its picture.
    b.ADD_radio_button("radio.png", 3, 5, &radios, true);
    auto* radio = expect_class<gui_radio_button>(b.last_widget());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->image_res, doubled("radio", "png"));
    EXPECT_EQ(radio->group, 3);
    EXPECT_EQ(radio->provider, &radios);
    EXPECT_EQ(radio->image_rows, 6);
    EXPECT_TRUE(radio->stretch);
    EXPECT_EQ(radio->phase_style[0].main_colour, 86);
    // Both buttons sit in the one open column.
    EXPECT_EQ(b.current_container()->count_children(), 2);
    b.END_col();
    b.finish();
}

// Expected fixed picture, phase stack, label gap, phase 0 colour, and whether the case is an icon
// button.
struct std_button_case
{
    const char* operation;
    std::function<void(gui_builder&)> add;
    const char* image;
    const int* stack;
    int label_gap;
    int colour;
    bool icon;
};

// The standard buttons: fixed pictures, the six-row stacks, the label gap that puts a check box beside its
// label, colour 62 for check boxes and radios and 86 for push buttons, icons dimmed when disabled.
TEST_F(BuilderLeaves, StandardButtonsUseTheFixedPicturesAndStacks)
{
    // The standard pictures are not doubled at scale 2. Text check boxes and radios get a label
    // gap of 4 and colour 62; push buttons and all icon buttons get gap 0 and colour 86.
    const std_button_case cases[] = {
        {"action text", [](gui_builder& b) { b.ADD_action_button_std_text("Go", 1); }, "dg_pushbutton.png",
         dg_button_action_stack, 0, 86, false},
        {"toggle text", [](gui_builder& b) { b.ADD_toggle_button_std_text("Check", 2); }, "dg_checkbox.png",
         dg_button_value_stack, 4, 62, false},
        {"radio text", [](gui_builder& b) { b.ADD_radio_button_std_text("Pick", 7, 3); },
         "dg_radiobutton.png", dg_button_value_stack, 4, 62, false},
        {"action icon", [](gui_builder& b) { b.ADD_action_button_std_icon("icon.png", 4); },
         "dg_pushbutton.png", dg_button_action_stack, 0, 86, true},
        {"toggle icon", [](gui_builder& b) { b.ADD_toggle_button_std_icon("icon.png", 5); },
         "dg_pushbutton.png", dg_button_value_stack, 0, 86, true},
        {"radio icon", [](gui_builder& b) { b.ADD_radio_button_std_icon("icon.png", 7, 6); },
         "dg_pushbutton.png", dg_button_value_stack, 0, 86, true},
    };
    for (const std_button_case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        gui_builder b(&m_controller, &g_pln_theme, 2.0f);
        b.START_row(gui_row_col::align_left, gui_row_col::align_top, "row");
        c.add(b);
        auto* button = expect_class<gui_basic_button>(b.last_widget());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->image_res, c.image);
        EXPECT_EQ(button->image_rows, 6);
        // The button's six phase picture indices must match the named stack entry for entry.
        EXPECT_TRUE(std::equal(c.stack, c.stack + 6, button->phase_pic));
        EXPECT_EQ(button->label_gap, c.label_gap);
        EXPECT_TRUE(button->stretch);
        EXPECT_EQ(button->phase_style[0].main_colour, c.colour);
        if (c.icon)
        {
            EXPECT_EQ(button->icon_res, doubled("icon", "png"));
            EXPECT_EQ(button->phase_icon_color[0], 86);
            EXPECT_EQ(button->phase_icon_color[4], 62);
            const bool value_button = c.stack == dg_button_value_stack;
            // Icon colours: phase 0 is 86 and phase 4 is 62. Phase 5 is 62 only on value stacks
            // (toggle and radio); action stacks keep 86 there.
            EXPECT_EQ(button->phase_icon_color[5], value_button ? 62 : 86);
        }
        else
        {
            EXPECT_FALSE(button->phase_label[0].empty());
            expect_all_labels(*button, button->phase_label[0]);
        }
        // Only text push buttons are checked for dimming in phase 4 and for minima of 50 and 10.
        // Their padding is 10, unlike the 15 of ADD_action_button.
        if (c.stack == dg_button_action_stack && !c.icon)
        {
            EXPECT_EQ(button->phase_style[4].main_colour, 62) << "disabled push buttons are dimmed";
            EXPECT_EQ(button->min_width, 50);
            EXPECT_EQ(button->h_padding, 10);
        }
        if (auto* radio = dynamic_cast<gui_radio_button*>(button))
        {
            // Standard radios go to the controller's radio side with the given group 7.
            EXPECT_EQ(radio->group, 7);
            EXPECT_EQ(radio->provider, static_cast<gui_radio_button_provider*>(&m_controller));
        }
        b.END_row();
        b.finish();
    }
}

// Measures of the leaves at 1.5 truncate: 5 becomes 7, 3 becomes 4.
TEST_F(BuilderLeaves, MeasuresAtOneAndAHalfTruncate)
{
    // At scale 1.5 no name gains "2x", and integer measures lose their fraction: 101 × 1.5 = 151.5
    // gives 151.
    constexpr float scale = 1.5f;
    gui_builder b(&m_controller, &g_pln_theme, scale);
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    b.ADD_spacer_h(5);
    auto* spacer = expect_class<gui_spacer>(b.last_widget());
    ASSERT_NE(spacer, nullptr);
    int width = 0;
    // minimum_width writes through its reference argument; 5 × 1.5 = 7.5 truncates to 7.
    spacer->minimum_width(width);
    EXPECT_EQ(width, expected_measure(5, scale));
    EXPECT_EQ(width, 7);
    b.ADD_edit_text(1, 0, gui_edit_scroll_mode(0), 101, false);
    auto* edit = expect_class<gui_edit_text>(b.last_widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text_width, expected_measure(101, scale));
    b.ADD_slider(2, "thumb.png", "track.png", "fill.png", false, 33.0f);
    auto* slider = expect_class<gui_slider>(b.last_widget());
    ASSERT_NE(slider, nullptr);
    // Float lengths keep their fraction: 33 × 1.5 = 49.5.
    EXPECT_EQ(slider->min_length, 33.0f * scale);
    EXPECT_EQ(slider->thumb_res, "thumb.png") << "only a scale of 2 changes names";
    b.ADD_toggle_button("t.png", 3, "T", 0, 62, false, true);
    // The minima are set by a property on the last widget, and that property scales them too.
    b.PROP_button_set_width_minima(3, 7);
    auto* button = expect_class<gui_basic_button>(b.last_widget());
    ASSERT_NE(button, nullptr);
    // 3 × 1.5 = 4.5 truncates to 4.
    EXPECT_EQ(button->min_width, 4);
    // 7 × 1.5 = 10.5 truncates to 10.
    EXPECT_EQ(button->h_padding, expected_measure(7, scale));
    EXPECT_EQ(button->image_res, "t.png");
    b.END_col();
    b.finish();
}

// The properties of a class reach a last widget of that class.
TEST_F(BuilderLeaves, ClassPropertiesReachTheLastWidget)
{
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    b.ADD_text(1, 0, 62);
    // Each property acts on the text just added because it is the last widget.
    b.PROP_text_set_just(JUST_RIGHT);
    b.PROP_text_set_wrapping(false);
    auto* text = expect_class<gui_text>(b.last_widget());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->justification, JUST_RIGHT);
    EXPECT_FALSE(text->wrapping);

    // This form takes an id, 2, and no opacity; the scale property then sets 0.5 as given.
    b.ADD_image_static("logo.png", 2, pos_start, pos_start, false);
    b.PROP_image_set_scale(0.5f);
    auto* image = expect_class<gui_image>(b.last_widget());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale, 0.5f);
    EXPECT_EQ(image->id, 2);

    b.ADD_toggle_button("t.png", 3, "T", 0, 62, false, true);
    b.PROP_button_set_all_label("all", 17);
    // The phase label is set after the all-phase label, so phase 2 alone ends with "on" and colour
    // 18. Reversing the two calls would overwrite it with "all".
    b.PROP_button_set_phase_label(2, "on", 18);
    b.PROP_button_set_label_align(JUST_LEFT);
    auto* button = expect_class<gui_toggle_button>(b.last_widget());
    ASSERT_NE(button, nullptr);
    for (int phase : {0, 1, 3, 4, 5})
    {
        EXPECT_EQ(button->phase_label[phase], "all");
        EXPECT_EQ(button->phase_style[phase].main_colour, 17);
    }
    EXPECT_EQ(button->phase_label[2], "on");
    EXPECT_EQ(button->phase_style[2].main_colour, 18);
    EXPECT_EQ(button->label_align, JUST_LEFT);

    // The conversion changes the toggle in place: six rows, the value stack, a label gap of 0
    // (unlike the 4 of a standard check box), and icon colour 62 in phases 4 and 5.
    b.PROP_button_make_toggle_into_checkbox();
    EXPECT_EQ(button->image_rows, 6);
    EXPECT_TRUE(std::equal(dg_button_value_stack, dg_button_value_stack + 6, button->phase_pic));
    EXPECT_EQ(button->label_gap, 0);
    EXPECT_EQ(button->phase_icon_color[4], 62);
    EXPECT_EQ(button->phase_icon_color[5], 62);

    // The stationary slider adds nothing, so the button stays the last widget and the column keeps
    // its three children: text, image and button.
    b.ADD_stationary_slider(4, "stationary.png", false);
    EXPECT_EQ(b.last_widget(), button) << "a stationary slider makes nothing";
    EXPECT_EQ(b.current_container()->count_children(), 3);
    b.END_col();
    b.finish();
}

// The group's highlight (at the scale), colour and selection reach every tile added inside it; closing the
// group clears the highlight and the selection but keeps the colour.
TEST_F(BuilderLeaves, ImageRadioGroupsHandTheirSettingsToTheirTiles)
{
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_grid(2);
    // Every tile added until END_image_radio_group gets the doubled highlight, colour 23 and this
    // selection pointer.
    b.BEGIN_image_radio_group("glow.png", 23, &m_selection);
    b.ADD_image_radio_button("tiles.png", 0, 0, 10, 10, 1);
    auto* first = expect_class<gui_image_radio_button>(b.last_widget());
    b.ADD_image_radio_button("tiles.png", 10, 0, 20, 10, 2);
    auto* second = expect_class<gui_image_radio_button>(b.last_widget());
    b.END_image_radio_group();
    // Added after the group closed, this tile gets no highlight and no selection but still carries
    // colour 23.
    b.ADD_image_radio_button("tiles.png", 20, 0, 30, 10, 3);
    auto* outside = expect_class<gui_image_radio_button>(b.last_widget());
    ASSERT_TRUE(first && second && outside);
    for (gui_image_radio_button* tile : {first, second})
    {
        EXPECT_EQ(tile->highlight, doubled("glow", "png"));
        EXPECT_EQ(tile->highlight_color, 23);
        EXPECT_EQ(tile->selection, &m_selection);
    }
    EXPECT_EQ(outside->highlight, "");
    EXPECT_EQ(outside->highlight_color, 23);
    EXPECT_EQ(outside->selection, nullptr);
    b.END_grid();
    b.finish();
}

// The number of segments, and the picture each toggle should end with, in id order.
struct segment_case
{
    int segments;
    std::vector<std::string> images; // expected picture of each segment, in id order
};

class BuilderSegments : public testing::TestWithParam<segment_case>
{
protected:
    // Same reset as in BuilderLeaves.
    void TearDown() override { m_controller.set_this_as_my_root_widget(nullptr); }
    gui_widget_controller m_controller{"segments"};
};

// The segments' pictures by count (first; first and last; first, middles, last), one toggle per id in
// increasing order sharing the row's width, their labels, padding and state colours; the row stays the last
// widget and is closed.
TEST_P(BuilderSegments, PicturesLabelsAndColoursFollowTheSegments)
{
    const segment_case& c = GetParam();
    gui_builder b(&m_controller, &g_pln_theme, 2.0f);
    b.START_col(gui_row_col::align_h_fill, gui_row_col::align_top, "col");
    gui_widget* col = b.current_container();
    // The final two numbers show up in the checks as the phase 0 colour, 30, and the padding, 5,
    // which becomes 10 at scale 2.
    b.BEGIN_segmented_control("first.png", "middle.png", "last.png", 1, 30, 5);
    // Added in decreasing id order: the buttons still come in increasing order.
    for (int i = c.segments - 1; i >= 0; --i)
        b.ADD_segment(10 + i, "old");
    // Adding the same ids again does not add new buttons. The child count must still equal the
    // number of segments, and the labels must be the later "S" ones, so a repeated id replaces the
    // earlier entry.
    for (int i = 0; i < c.segments; ++i)
        b.ADD_segment(10 + i, "S" + std::to_string(i));
    // For id 10, phase 2 is set twice and the later value, 15, wins; phase 3 becomes 16. Id 99 has
    // no segment, so that call changes no button, and every other segment keeps 30.
    b.PROP_segment_state_color(10, 2, 14);
    b.PROP_segment_state_color(10, 2, 15);
    b.PROP_segment_state_color(10, 3, 16);
    b.PROP_segment_state_color(99, 2, 17);
    // Closing the control builds the row with one toggle per id and closes the row again.
    b.END_segmented_control();

    auto* row = expect_class<gui_row_col>(b.last_widget());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent, col);
    EXPECT_EQ(b.current_container(), col) << "the row is closed";
    EXPECT_EQ(row->default_ratio, 1.0f);
    EXPECT_EQ(row->fill, gui_row_col::fill_from_ratios);
    ASSERT_EQ(row->count_children(), c.segments);
    for (int i = 0; i < c.segments; ++i)
    {
        SCOPED_TRACE(i);
        auto* button = expect_class<gui_toggle_button>(row->get_nth_child(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->id, 10 + i);
        // Pictures by count: 1 gives first; 2 gives first and last; 5 gives first, three middles
        // and last.
        EXPECT_EQ(button->image_res, c.images[size_t(i)]);
        EXPECT_EQ(button->provider, static_cast<gui_controls_provider*>(&m_controller));
        EXPECT_TRUE(button->stretch);
        EXPECT_EQ(button->h_padding, expected_measure(5, 2.0f));
        EXPECT_EQ(button->min_width, 0);
        expect_all_labels(*button, "S" + std::to_string(i));
        const int phase2 = i == 0 ? 15 : 30;
        const int phase3 = i == 0 ? 16 : 30;
        EXPECT_EQ(button->phase_style[2].main_colour, phase2);
        EXPECT_EQ(button->phase_style[3].main_colour, phase3);
        EXPECT_EQ(button->phase_style[0].main_colour, 30);
    }
    // After END_segmented_control the row is the last widget, so a button property no longer
    // reaches any segment.
    b.PROP_button_set_all_label("reached", 1);
    for (int i = 0; i < c.segments; ++i)
        EXPECT_NE(static_cast<gui_basic_button*>(row->get_nth_child(i))->phase_label[0], "reached");
    b.END_col();
    b.finish();
}

// Counts of 1, 2 and 5 cover the first-only, first-and-last and middle picture cases.
INSTANTIATE_TEST_SUITE_P(Counts, BuilderSegments,
                         testing::Values(segment_case{1, {doubled("first", "png")}},
                                         segment_case{2, {doubled("first", "png"), doubled("last", "png")}},
                                         segment_case{5,
                                                      {doubled("first", "png"), doubled("middle", "png"),
                                                       doubled("middle", "png"), doubled("middle", "png"),
                                                       doubled("last", "png")}}));

// A dropdown asked to own its provider, which is the controller, must not: the screen is torn down once.
TEST(BuilderDropdownOwnership, TheControllerIsNeverOwnedByItsDropdown)
{
    // The controller is made on the heap so it can be deleted once at the end, after the builder's
    // scope has closed.
    auto* controller = new gui_widget_controller("owner");
    {
        gui_builder b(controller, &g_pln_theme, 1.0f);
        b.START_row(gui_row_col::align_left, gui_row_col::align_top, "row");
        const int first_line = builder_log_line_count();
        // The request to own the controller is refused with exactly one log line that names
        // ADD_dropdown, and the dropdown is still made.
        b.ADD_dropdown(5, true);
        const std::vector<std::string> lines = builder_log_lines_since(first_line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("gui_builder: ADD_dropdown"), std::string::npos) << lines[0];
        auto* dropdown = expect_class<gui_dropdown>(b.last_widget());
        ASSERT_NE(dropdown, nullptr);
        EXPECT_FALSE(dropdown->owns_provider);
        b.END_row();
        b.finish();
    }
    // Deleting the controller deletes the dropdown; an owning dropdown would delete the controller again.
    delete controller;
}

// Plain function pointers keep the table a constant aggregate that ValuesIn can copy.
struct prop_misuse_case
{
    const char* operation;
    void (*setup)(gui_builder&);
    void (*misuse)(gui_builder&);
};

// Leaves a spacer as the last widget, which fits no text, image or button property.
void open_col_with_spacer(gui_builder& b)
{
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    b.ADD_spacer();
}

// Leaves a static text as the last widget, which fits no image or button property.
void open_col_with_text(gui_builder& b)
{
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    b.ADD_text_static("t", 0, 62);
}

// Opens no container, so there is neither a last widget nor a current container.
void nothing(gui_builder&) {}

// Each entry pairs a setup with one call that cannot apply to it. The calls are: a property whose
// last widget is of the wrong class or missing, the checkbox conversion on an action button, phase
// 6 past the six phases, a null provider for an image or a radio button, and leaves added with no
// container open.
const prop_misuse_case k_prop_misuses[] = {
    {"PROP_text_set_just", nothing, [](gui_builder& b) { b.PROP_text_set_just(JUST_RIGHT); }},
    {"PROP_text_set_wrapping", open_col_with_spacer, [](gui_builder& b) { b.PROP_text_set_wrapping(false); }},
    {"PROP_image_set_scale", open_col_with_text, [](gui_builder& b) { b.PROP_image_set_scale(2.0f); }},
    {"PROP_button_set_all_label", open_col_with_text,
     [](gui_builder& b) { b.PROP_button_set_all_label("x", 1); }},
    {"PROP_button_set_phase_label", nothing,
     [](gui_builder& b) { b.PROP_button_set_phase_label(1, "x", 1); }},
    {"PROP_button_set_width_minima", open_col_with_spacer,
     [](gui_builder& b) { b.PROP_button_set_width_minima(1, 1); }},
    {"PROP_button_set_label_align", open_col_with_text,
     [](gui_builder& b) { b.PROP_button_set_label_align(0); }},
    {"PROP_button_make_toggle_into_checkbox",
     [](gui_builder& b)
     {
         b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
         b.ADD_action_button_std_text("act", 1);
     },
     [](gui_builder& b) { b.PROP_button_make_toggle_into_checkbox(); }},
    {"PROP_button_set_phase_label",
     [](gui_builder& b)
     {
         b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
         b.ADD_toggle_button_std_text("check", 1);
     },
     [](gui_builder& b) { b.PROP_button_set_phase_label(6, "x", 1); }},
    {"ADD_image", open_col_with_spacer,
     [](gui_builder& b) { b.ADD_image(1, nullptr, pos_start, pos_start, 1, false); }},
    {"ADD_radio_button", open_col_with_spacer,
     [](gui_builder& b) { b.ADD_radio_button("r.png", 1, 2, nullptr, true); }},
    {"ADD_text", nothing, [](gui_builder& b) { b.ADD_text(1, 0, 62); }},
    {"ADD_dropdown", nothing, [](gui_builder& b) { b.ADD_dropdown(1, false); }},
    {"ADD_image_radio_button", nothing,
     [](gui_builder& b) { b.ADD_image_radio_button("t.png", 0, 0, 1, 1, 1); }},
};

class BuilderLeafMisuse : public testing::TestWithParam<prop_misuse_case>
{
};

// A property without a fitting last widget, or a leaf with no container open, is logged and changes nothing.
TEST_P(BuilderLeafMisuse, IsLoggedAndIgnored)
{
    const prop_misuse_case& c = GetParam();
    gui_widget_controller controller("misused");
    gui_builder b(&controller, &g_pln_theme, 1.0f);
    c.setup(b);
    gui_widget* last = b.last_widget();
    gui_widget* current = b.current_container();
    // With no container open, current is null, so the child count is taken only when there is a
    // container.
    const int children = current ? current->count_children() : 0;
    std::string labels_before;
    if (auto* button = dynamic_cast<gui_basic_button*>(last))
        labels_before = button->phase_label[0];

    // Only the lines logged by the misuse count, because the setup may log lines of its own.
    const int first_line = builder_log_line_count();
    c.misuse(b);
    const std::vector<std::string> lines = builder_log_lines_since(first_line);
    ASSERT_EQ(lines.size(), 1u);
    // The line must carry the warning prefix, the operation's name and "ignored".
    EXPECT_NE(lines[0].find(std::string("W/GUI: gui_builder: ") + c.operation + " ignored"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(b.last_widget(), last);
    EXPECT_EQ(b.current_container(), current);
    if (current)
    {
        EXPECT_EQ(current->count_children(), children);
    }
    if (auto* button = dynamic_cast<gui_basic_button*>(last))
    {
        expect_all_labels(*button, labels_before);
        // The checkbox conversion must leave an action button's phase pictures on the action
        // stack.
        if (dynamic_cast<gui_action_button*>(button) != nullptr)
        {
            EXPECT_TRUE(std::equal(dg_button_action_stack, dg_button_action_stack + 6, button->phase_pic))
                << "an action button keeps its rows";
        }
    }
    if (auto* text = dynamic_cast<gui_text*>(last))
    {
        // The refused justification leaves the text at JUST_LEFT, the value it had when it was
        // made.
        EXPECT_EQ(text->justification, JUST_LEFT);
    }
    b.finish();
}

INSTANTIATE_TEST_SUITE_P(Misuses, BuilderLeafMisuse, testing::ValuesIn(k_prop_misuses));

// Without a controller the leaves that read it are refused and logged; static ones are still made.
TEST(BuilderLeavesWithoutController, LeavesThatReadTheControllerAreRefused)
{
    // With a null controller, every leaf that reads the controller is refused, while static leaves
    // still work.
    gui_builder b(nullptr, &g_pln_theme, 1.0f);
    b.START_col(gui_row_col::align_left, gui_row_col::align_top, "col");
    gui_widget* col = b.current_container();
    const int first_line = builder_log_line_count();
    // Five refusals are expected: text, slider, standard action button, dropdown and segment.
    // BEGIN and END of the segmented control add the row itself without a log line.
    b.ADD_text(1, 0, 62);
    b.ADD_slider(2, "thumb.png", "track.png", "fill.png", false, 10);
    b.ADD_action_button_std_text("Go", 3);
    b.ADD_dropdown(4, false);
    b.BEGIN_segmented_control("a.png", "b.png", "c.png", 0, 62, 2);
    b.ADD_segment(5, "five");
    b.END_segmented_control();
    EXPECT_EQ(builder_log_lines_since(first_line).size(), 5u);
    // The segmented row is the only child made so far, and it holds no segment.
    ASSERT_EQ(col->count_children(), 1) << "only the segments' row, empty";
    EXPECT_EQ(col->get_nth_child(0)->count_children(), 0);
    // Static leaves need no controller, so both are added and the column reaches three children.
    b.ADD_text_static("still", 0, 62);
    b.ADD_placard_label("made");
    EXPECT_EQ(col->count_children(), 3);
    b.END_col();
    // With no controller, finish is not called and the test deletes the builder's root itself.
    delete b.root();
}
