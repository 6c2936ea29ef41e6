// labels: unit
// Picture buttons without a window: phases, sheet rows by kind, the clickable box, press, drag and release,
// the kinds' providers (toggle, momentary edits, radio groups, commands, the provider's text as label),
// minimum sizes against sheets of chosen sizes, and the image radio tile.
#include "core/GUI/GUI_button.h"
#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_image_radio_button.h"
#include "core/OGL/OGL_font.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// A button whose enabled and on answers the test sets, counting the hooks it hears.
class probe_button : public gui_basic_button
{
public:
    // Forwards the sheet name, its row count and the two stretch flags to the base, with 7 as the
    // base's first argument, no parent and a default font style; the empty default sheet gives a
    // button with no picture.
    explicit probe_button(const std::string& sheet = "", int rows = 1, bool stretch_bg = false,
                          bool keep_ratio = false)
        : gui_basic_button(7, nullptr, sheet, rows, stretch_bg, gui_font_style_info(), keep_ratio)
    {
    }
    // The base asks these overrides for its enabled and on answers, so a test sets the public
    // fields and then reads get_state_now or clicks.
    int is_enabled() override { return enabled; }
    int is_on() override { return on; }
    // Each hook only counts its calls; the press, release and swipe tests check these counts, for
    // instance one up and no action after a swipe.
    void got_down_click() override { ++downs; }
    void got_up_click() override { ++ups; }
    void got_action_click() override { ++actions; }

    // A new probe is enabled and off, with every hook count at zero.
    int enabled = 1, on = 0, downs = 0, ups = 0, actions = 0;
};

// Every provider the buttons speak to, keeping values per id and logging edits.
class fake_provider : public gui_controls_provider,
                      public gui_radio_button_provider,
                      public gui_command_provider,
                      public gui_text_provider
{
public:
    // Every id shares the limits 0 to 1 and the single value below, so one fake can serve any
    // control id.
    void get_control_limits(int, float& min, float& max) override { min = 0, max = 1; }
    float get_control_value(int) override { return value; }
    // The toggle test expects the log "bse" for one click: begin, a lower-case set inside the
    // edit, then end.
    void set_control_value(int, float v) override
    {
        value = v;
        log += open_edits > 0 ? "s" : "S"; // a capital marks a change made outside an edit
    }
    bool is_control_enabled(int) override { return enabled; }
    // open_edits counts begins less ends, so the momentary test can check it is back at 0 after
    // every sequence of events.
    void begin_control_edit(int) override
    {
        ++open_edits;
        log += "b";
    }
    void end_control_edit(int) override
    {
        --open_edits;
        log += "e";
    }
    void control_subscribe(int, UTL_listener*, long, long) override {}

    // Radio, command and control answers all follow the one enabled flag, so clearing it disables
    // every kind of button at once.
    bool is_rad_btn_enabled(int, int) override { return enabled; }
    // One selection is kept per group, indexed by the group number; the tests use groups 2 and 3.
    void set_selected_rad_btn(int group, int button) override { selected[group] = button; }
    int get_selected_rad_btn(int group) override { return selected[group]; }

    void btn_command_received(int id) override { commands.push_back(id); }
    bool is_cmnd_btn_enabled(int) override { return enabled; }

    // The text is copied out on each call; the dynamic-text test changes this field between draws
    // to force a relabel.
    void get_text(int, std::string& out) override { out = text; }
    // The text is read-only: set_text returns 0 and can_edit says no.
    int set_text(int, const std::string&) override { return 0; }
    bool can_edit(int) override { return false; }
    void text_subscribe(int, UTL_listener*, long, long) override {}

    float value = 0;
    bool enabled = true;
    int open_edits = 0;
    std::string log;
    // Every group starts with button 0 selected, which matches none of the radio ids used below.
    int selected[4] = {0, 0, 0, 0};
    std::vector<int> commands;
    std::string text;
};

// Bounds are given as left, bottom, right, top, with y growing upward.
void place(gui_widget& w, int l, int b, int r, int t)
{
    w.set_bounds(l, b, r, t);
}

// The phase is the sum of pressed (1) and on (2) while enabled, 0 to 3; disabled gives 4, or 5
// when on, whatever the pressed flag is.
TEST(basic_button, PhaseFollowsEnabledPressedAndOn)
{
    const struct
    {
        int enabled, pressed, on, phase;
    } cases[] = {{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 1, 2}, {1, 1, 1, 3},
                 {0, 0, 0, 4}, {0, 1, 0, 4}, {0, 0, 1, 5}, {0, 1, 1, 5}};
    probe_button b;
    for (const auto& c : cases)
    {
        b.enabled = c.enabled, b.pressed = c.pressed, b.on = c.on;
        EXPECT_EQ(b.get_state_now(), c.phase) << c.enabled << c.pressed << c.on;
    }
    // After the loop the button is enabled, unpressed and on, phase 2, so debug_name reports the
    // label set for phase 2.
    b.enabled = 1, b.pressed = 0, b.on = 1;
    b.set_phase_label(2, "on label");
    EXPECT_EQ(b.debug_name(), "on label");
}

// Every setter that changes what the button measures must mark both minimum width and minimum
// height stale, so the next repack measures again.
TEST(basic_button, SettersOfLayoutFieldsMarkBothMinimaStale)
{
    probe_button b;
    const std::vector<void (*)(probe_button&)> setters = {
        [](probe_button& x) { x.set_phase_pic(1, 2); },
        [](probe_button& x) { x.set_all_pic(3); },
        [](probe_button& x) { x.reset_image_stack(6, dg_button_value_stack, 4); },
        [](probe_button& x) { x.set_phase_label(0, "a"); },
        [](probe_button& x) { x.set_all_label("b", 5); },
        [](probe_button& x) { x.set_all_icon("", 2, 1, 9); },
        [](probe_button& x) { x.set_phase_icon(3, 1, 8); },
        [](probe_button& x) { x.set_width_minima(10, 2); }};
    for (size_t i = 0; i < setters.size(); ++i)
    {
        // Clearing both bits before each setter makes the check see only the marks that setter
        // made.
        b.reval_repack(gui_repack_min_w | gui_repack_min_h);
        setters[i](b);
        EXPECT_EQ(b.repack_bits & (gui_repack_min_w | gui_repack_min_h), gui_repack_min_w | gui_repack_min_h)
            << "setter " << i;
    }
    b.reval_repack(gui_repack_min_w | gui_repack_min_h);
    // Alignment moves the label inside the box but does not change the minimum size, so it leaves
    // both bits clear.
    b.set_label_align(0);
    EXPECT_EQ(b.repack_bits & (gui_repack_min_w | gui_repack_min_h), 0);
    // With an action stack and a third argument of 0, the six phase rows are copied from the
    // stack, image_rows becomes 6 and label_gap 0.
    b.reset_image_stack(6, dg_button_action_stack, 0);
    for (int phase = 0; phase < 6; ++phase)
        EXPECT_EQ(b.phase_pic[phase], dg_button_action_stack[phase]);
    EXPECT_EQ(b.image_rows, 6);
    EXPECT_EQ(b.label_gap, 0);
}

// A label splits at each newline and every empty line is dropped, so the empty label and a label
// of only newlines both give no lines.
TEST(basic_button, LabelsSplitAtNewlinesAndDropEmptyLines)
{
    const struct
    {
        const char* label;
        std::vector<std::string> lines;
    } cases[] = {{"", {}},
                 {"\n\n\n", {}},
                 {"one", {"one"}},
                 {"one\n\ntwo", {"one", "two"}},
                 {"\nlead\ntrail\n", {"lead", "trail"}}};
    for (const auto& c : cases)
        EXPECT_EQ(gui_button_label_lines(c.label), c.lines) << c.label;
}

// With no sheet the textured box is all zeros and the clickable box is the whole widget, top and
// right edges included.
TEST(basic_button, WithoutPicturesTheWholeWidgetIsPressable)
{
    probe_button b;
    place(b, 300, 400, 360, 430);
    int box[4];
    b.get_textured_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), std::vector<int>(4, 0));
    b.get_clickable_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{300, 400, 360, 430}));
    // y 430 lies on the top edge and still counts as a press.
    EXPECT_EQ(b.click_down(359.5f, 430.0f, 0, 1), gui_ate_it);
    EXPECT_EQ(b.pressed, 1);
    // A release inside the widget fires both the up hook and the action, and it clears pressed.
    b.click_up(301, 401, 0);
    EXPECT_EQ(b.actions, 1);
    EXPECT_EQ(b.ups, 1);
    EXPECT_EQ(b.pressed, 0);
}

class button_sheets : public widget_images
{
};

// Worked example: a 100 by 100 widget at 100 with a 20 by 20 row, centred, gives 140..160; growing
// that by 10 on each side gives 130..170.
TEST_F(button_sheets, ClickableBoxIsTheTexturedBoxGrownByTenAndClippedToTheWidget)
{
    sheet("sq.png", 20, 60); // three rows of 20 x 20
    probe_button b("sq.png", 3);
    place(b, 100, 100, 200, 200);
    // Centred at natural row size: 140..160 across and up.
    int box[4];
    b.get_background_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{140, 140, 160, 160}));
    b.get_clickable_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{130, 130, 170, 170}));

    const struct
    {
        float x, y;
        int pressed;
    } presses[] = {{170.9f, 170.9f, 1}, {130, 130, 1}, {171, 150, 0}, {150, 129.9f, 0}, {150, 150, 1}};
    for (const auto& p : presses)
    {
        b.click_down(p.x, p.y, 0, 1);
        EXPECT_EQ(b.pressed, p.pressed) << p.x << "," << p.y;
        // Cancelling clears pressed, so each case starts unpressed.
        b.click_cancel(0);
    }

    // A narrow widget clips the grown box to its own edges.
    place(b, 145, 100, 155, 200);
    // A 10-pixel-wide widget clips the grown box to x 145..155, while y keeps 130..170.
    b.get_clickable_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{145, 130, 155, 170}));

    // A check box lays its picture at the left edge.
    b.reset_image_stack(3, dg_button_value_stack, 4);
    // With the value stack and a gap of 4, the 20 by 20 picture sits at x 100..120 and is centred
    // vertically at 140..160.
    place(b, 100, 100, 200, 200);
    b.get_background_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{100, 140, 120, 160}));
}

// Each look pairs the constructor flags and label gap with the placement that layout_points should
// get: a plain sheet is centred, stretch stretches, stretch with ratio scales, and a label gap
// moves the picture to the start.
TEST_F(button_sheets, EachPhaseDrawsItsRowAndIconAtTheWidgetsOpacity)
{
    sheet("rows.png", 30, 60); // three rows of 30 x 20
    sheet("icons.png", 8, 16); // two rows of 8 x 8
    const struct
    {
        bool stretch, keep_aspect;
        int label_gap;
        pos_t h, v;
    } looks[] = {{false, false, 0, pos_center, pos_center},
                 {true, false, 0, pos_stretch, pos_stretch},
                 {true, true, 0, pos_scale, pos_scale},
                 {false, false, 4, pos_start, pos_center}};
    for (const auto& look : looks)
    {
        probe_button b("rows.png", 3, look.stretch, look.keep_aspect);
        b.label_gap = look.label_gap;
        // Phases 2 and 3 use rows 1 and 2; phase 0 keeps row 0.
        b.set_phase_pic(2, 1);
        b.set_phase_pic(3, 2);
        // The icon sheet has two rows; every phase gets row 0, and then phase 3 alone is moved to
        // row 1.
        b.set_all_icon("icons.png", 2, 0, 62);
        b.set_phase_icon(3, 1, 70);
        place(b, 10, 10, 110, 60);
        int box[4];
        b.get_bounds(box);
        for (int phase : {0, 3})
        {
            restart_recording();
            // Phase 0 is off and unpressed; phase 3 is on and pressed.
            b.on = phase >= 2, b.pressed = phase % 2;
            b.draw(&m_dc, box, box);
            const auto draws = recorded_draws();
            // With no label, a draw makes exactly two calls: the background row first, then the
            // icon.
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].texture, gui_get_resource_tex_obj("rows.png"));
            EXPECT_EQ(draws[0].points(),
                      layout_points("rows.png", 10, 10, 110, 60, 0, b.phase_pic[phase], 1, 3, look.h, look.v))
                << "phase " << phase << " gap " << look.label_gap;
            // Whatever the look, the icon is centred in the widget.
            EXPECT_EQ(draws[1].points(), layout_points("icons.png", 10, 10, 110, 60, 0, b.phase_icon[phase],
                                                       1, 2, pos_center, pos_center));
        }
    }
}

// A check box's minimum width is its picture width, plus the gap of 4, plus the widest of its
// phase labels; its minimum height is the larger of the row height and one rounded line height.
TEST_F(button_sheets, LabelsMeasureWithTheirFont)
{
    sheet("check.png", 20, 120);
    const gui_font_style_info style(0, 62);
    OGL_font* font = style.get_main_font();
    ASSERT_NE(font, nullptr);
    const float line_h = font->get_minimum_height_for_aligned_text();

    probe_button check("check.png", 6);
    check.phase_style[0] = check.phase_style[2] = style;
    check.reset_image_stack(6, dg_button_value_stack, 4);
    check.set_phase_label(0, "Remember me");
    check.set_phase_label(2, "Me");
    int w = 0, h = 0;
    check.minimum_width(w);
    // Both labels, the one for phase 0 and the one for phase 2, are measured; "Remember me" is the
    // wider, so it sets the width.
    EXPECT_EQ(w, 20 + 4 + int(font->measure_string("Remember me")));
    check.minimum_height(w, h);
    EXPECT_EQ(h, std::max(20, int(std::lround(line_h))));

    probe_button push;
    for (auto& phase_style : push.phase_style)
        phase_style = style;
    // After the empty line is dropped, two lines remain: the width is the wider line plus 7 of
    // padding on each side, and the height is two line heights, rounded.
    push.set_all_label("one\n\ntwo three");
    push.set_width_minima(0, 7);
    push.minimum_width(w);
    // The first argument of set_width_minima is a floor on the width and the second is the padding
    // on each side, as the tests below also show: 50 beats 24, and 70 gives 140.
    EXPECT_EQ(w, int(font->measure_string("two three")) + 14);
    push.minimum_height(w, h);
    EXPECT_EQ(h, int(std::lround(2 * line_h)));
}

// The label's lines are stacked one line height apart and centred as a block on the widget's middle: line i
// of n is centred (n - 1 - 2i) h / 2 above it, each queued in the phase's style at the anchor that the
// alignment or the check box's gap gives, unwrapped and without a fixed advance.
TEST_F(button_sheets, LabelLinesAreStackedAboutTheMiddleAtTheAlignedAnchor)
{
    sheet("check.png", 20, 120);
    const gui_font_style_info style(0, 70);
    OGL_font* font = style.get_main_font();
    ASSERT_NE(font, nullptr);
    const float h = font->get_minimum_height_for_aligned_text();
    const struct
    {
        const char* name;
        const char* label;
        const char* sheet;
        int align;
        float x;
        just_t just;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line, centred", "Solo", "", 1, 110, 1, {"Solo"}},
        {"two lines, left", "Top\nBottom", "", 0, 17, 0, {"Top", "Bottom"}},
        {"empty lines dropped, right", "\nOne\n\nTwo\nThree\n", "", 2, 203, 2, {"One", "Two", "Three"}},
        {"beside a check box", "Tick\nme", "check.png", 1, 10 + 4 + 20, 0, {"Tick", "me"}},
    };
    // This is the vertical middle of the widget's 20..120 span, 70.
    const float middle = (20 + 120) / 2.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        probe_button b(c.sheet, 6);
        for (auto& phase_style : b.phase_style)
            phase_style = style;
        if (c.sheet[0] != '\0')
            b.reset_image_stack(6, dg_button_value_stack, 4);
        b.set_all_label(c.label);
        b.set_label_align(c.align);
        b.set_width_minima(0, 7);
        b.set_opacity(0.5f);
        place(b, 10, 20, 210, 120);
        int box[4];
        b.get_bounds(box);
        OGL_draw_context dc; // never given streams: strings are only queued
        b.draw(&dc, box, box);
        // The label's strings go to the second layer, under one style choice that holds the font,
        // the colour and the alpha for every line.
        ASSERT_EQ(dc.layers().size(), 2u);
        ASSERT_EQ(dc.layers()[1].size(), 1u);
        const auto& choice = *dc.layers()[1].begin();
        EXPECT_EQ(choice.first.font, font);
        EXPECT_EQ(choice.first.colour, 70);
        // The text alpha is the widget's opacity of 0.5.
        EXPECT_FLOAT_EQ(choice.first.alpha, 0.5f);
        const auto& calls = choice.second;
        ASSERT_EQ(calls.size(), c.lines.size());
        const float n = float(c.lines.size());
        for (size_t i = 0; i < calls.size(); ++i)
        {
            SCOPED_TRACE(c.lines[i]);
            const float centre = middle + (n - 1 - 2 * float(i)) * h / 2;
            EXPECT_EQ(calls[i].text, c.lines[i]);
            // The anchor x is the widget's centre 110 when centred, 10 + 7 when left-aligned and
            // 210 - 7 when right-aligned; beside the check box it is 10 + 4 + 20, left-justified
            // even though align is 1.
            EXPECT_FLOAT_EQ(calls[i].x, c.x);
            EXPECT_FLOAT_EQ(calls[i].y, font->aligned_y_for_box(centre, centre));
            EXPECT_EQ(calls[i].just, c.just);
            EXPECT_FLOAT_EQ(calls[i].wrap_width, 9999);
            EXPECT_FLOAT_EQ(calls[i].advance, 0);
        }
    }
}

// The icon row, 10 by 40, is centred at 45..55 by 30..70 and the 40 by 10 background at 30..70 by
// 45..55; their union is 30..70 on both axes.
TEST_F(button_sheets, IconAndBackgroundUniteIntoTheTexturedBox)
{
    sheet("wide.png", 40, 10);
    sheet("tall.png", 10, 80); // two rows of 10 x 40
    probe_button b("wide.png", 1);
    b.set_all_icon("tall.png", 2, 1, 62);
    place(b, 0, 0, 100, 100);
    int box[4];
    b.get_icon_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{45, 30, 55, 70}));
    b.get_textured_bounds(box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{30, 30, 70, 70}));
}

TEST_F(button_sheets, MinimumSizesFollowTheSheets)
{
    sheet("check.png", 20, 120);
    sheet("ratio.png", 100, 60);
    probe_button check("check.png", 6);
    check.reset_image_stack(6, dg_button_value_stack, 4);
    // A floor of 10 is below the picture and gap, so the width stays 24; a floor of 50 wins.
    check.set_width_minima(10, 0);
    int w = 0, h = 0;
    check.minimum_width(w);
    EXPECT_EQ(w, 20 + 4); // no font, no label width
    check.set_width_minima(50, 0);
    check.minimum_width(w);
    EXPECT_EQ(w, 50);
    // With no ratio kept, the minimum height is one row, 120 / 6, whatever width is passed.
    check.minimum_height(100, h);
    EXPECT_EQ(h, 120 / 6);

    // Keeping the ratio scales the row height with the width offered, while the minimum width
    // stays the sheet width of 100.
    probe_button ratio("ratio.png", 6, true, true);
    ratio.minimum_height(50, h);
    EXPECT_EQ(h, 5); // 60 * 50 / 100 / 6
    ratio.minimum_width(w);
    EXPECT_EQ(w, 100);
    ratio.set_width_minima(0, 70);
    ratio.minimum_width(w);
    EXPECT_EQ(w, 140); // the padding on both sides of an empty label

    // With no sheet, the minimum height is 0 even when stretch and ratio are set.
    probe_button bare("", 1, true, true);
    bare.minimum_height(50, h);
    EXPECT_EQ(h, 0);
}

// The edge at 200 is inside and 201 is outside; a disabled button never takes the cursor, and a
// cursor that is not taken keeps its incoming value of 5.
TEST(basic_button, CursorIsAPointingHandOverAnEnabledButtonOnly)
{
    const struct
    {
        int enabled;
        float mouse_x, mouse_y;
        bool eaten;
    } cases[] = {{1, 150, 150, true}, {1, 200, 200, true}, {1, 201, 150, false}, {0, 150, 150, false}};
    for (const auto& c : cases)
    {
        probe_button b;
        place(b, 100, 100, 200, 200);
        b.enabled = c.enabled;
        // The global mouse position is set to the same point as the arguments.
        mnw.mouse_x = c.mouse_x, mnw.mouse_y = c.mouse_y;
        int cursor = 5;
        const gui_event_result r = b.cursor_adjust(c.mouse_x, c.mouse_y, &cursor);
        EXPECT_EQ(r == gui_ate_it, c.eaten) << c.mouse_x << " enabled " << c.enabled;
        EXPECT_EQ(cursor, c.eaten ? 18 : 5);
    }
}

// click_down takes every press, even one outside the button, and each release calls the up hook;
// only a press and a release both on an enabled button fire the action.
TEST(basic_button, ReleaseFiresOnlyForAPressThatBeganOnTheEnabledButton)
{
    const struct
    {
        float press_x, release_x;
        int enabled, actions;
    } cases[] = {
        {150, 150, 1, 1}, // press and release on it
        {150, 250, 1, 0}, // released off the button
        {250, 150, 1, 0}, // pressed elsewhere, released on it
        {150, 150, 0, 0}, // disabled
    };
    for (const auto& c : cases)
    {
        probe_button b;
        place(b, 100, 100, 200, 200);
        b.enabled = c.enabled;
        EXPECT_EQ(b.click_down(c.press_x, 150, 0, 1), gui_ate_it);
        b.click_up(c.release_x, 150, 0);
        EXPECT_EQ(b.actions, c.actions) << c.press_x << " -> " << c.release_x << " enabled " << c.enabled;
        EXPECT_EQ(b.ups, 1);
        EXPECT_EQ(b.pressed, 0);
    }
}

// The simulated clock is set before the press; a drag of 3 pixels keeps the press, but one of 20
// pixels passes the event up, drops the press and calls the up hook once.
TEST(basic_button, ASwipeGivesThePressUpOnce)
{
    probe_button b;
    place(b, 100, 100, 200, 200);
    xtim.sim_elapsed = 10;
    b.click_down(150, 150, 0, 1);
    EXPECT_EQ(b.downs, 1);
    // Within 0.1 s, 20 pixels sideways is a swipe.
    EXPECT_EQ(b.click_drag(153, 150, 0), gui_ate_it);
    EXPECT_EQ(b.pressed, 1);
    EXPECT_EQ(b.click_drag(170, 150, 0), gui_pass_it_up);
    EXPECT_EQ(b.pressed, 0);
    EXPECT_EQ(b.ups, 1);
    // After the swipe, the release finds no press and fires no action.
    b.click_up(170, 150, 0);
    EXPECT_EQ(b.actions, 0);

    // A press that began outside the button (here: none of its own) calls no hook on a swipe.
    probe_button off;
    place(off, 300, 300, 400, 400);
    off.click_down(150, 150, 0, 1);
    EXPECT_EQ(off.click_drag(180, 150, 0), gui_pass_it_up);
    EXPECT_EQ(off.downs + off.ups + off.actions, 0);
}

// On six-row sheets, enabled phases 0 to 3 use rows 2 to 5 and disabled phases use rows 0 and 1;
// four-row sheets fall back to row 0 when disabled; momentary and action sheets have fewer rows,
// and each case lists the row every phase maps to.
TEST(button_kinds, SheetRowsByKindAndPhase)
{
    fake_provider p;
    gui_font_style_info style;
    // The fourth constructor argument picks the larger of each kind's two row counts.
    gui_toggle_button toggle6(nullptr, "", 1, true, false, &p, style);
    gui_toggle_button toggle4(nullptr, "", 1, false, false, &p, style);
    gui_radio_button radio6(nullptr, "", 0, 1, false, &p, style, true);
    gui_radio_button radio4(nullptr, "", 0, 1, false, &p, style, false);
    gui_momentary_button mom3(nullptr, "", 1, true, false, &p, style);
    gui_momentary_button mom2(nullptr, "", 1, false, false, &p, style);
    gui_action_button act3(nullptr, "", 1, true, false, &p, false, style, false);
    gui_action_button act2(nullptr, "", 1, false, false, &p, false, style, false);
    const struct
    {
        gui_basic_button* button;
        int rows;
        int row[6];
    } cases[] = {{&toggle6, 6, {2, 3, 4, 5, 0, 1}}, {&toggle4, 4, {0, 1, 2, 3, 0, 0}},
                 {&radio6, 6, {2, 3, 4, 5, 0, 1}},  {&radio4, 4, {0, 1, 2, 3, 0, 0}},
                 {&mom3, 3, {1, 2, 0, 0, 0, 0}},    {&mom2, 2, {0, 0, 0, 1, 0, 0}},
                 {&act3, 3, {1, 2, 0, 0, 0, 0}},    {&act2, 2, {0, 1, 0, 0, 0, 0}}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].button->image_rows, cases[i].rows) << "case " << i;
        for (int phase = 0; phase < 6; ++phase)
            EXPECT_EQ(cases[i].button->phase_pic[phase], cases[i].row[phase])
                << "case " << i << " phase " << phase;
    }
}

// Only a start of exactly 0 turns the toggle on; every other start ends at 0, including 0.5, which
// is shown off, and NaN, for which the on check is skipped.
TEST(button_kinds, ToggleFlipsItsValueWithinOneEdit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float before;
        int shown_on;
        float after;
    } cases[] = {{0, 0, 1}, {1, 1, 0}, {0.5f, 0, 0}, {-1, 1, 0}, {nan, 0, 0}, {7, 1, 0}};
    for (const auto& c : cases)
    {
        fake_provider p;
        p.value = c.before;
        gui_toggle_button t(nullptr, "", 5, true, false, &p, gui_font_style_info());
        place(t, 0, 0, 50, 20);
        if (!std::isnan(c.before))
        {
            EXPECT_EQ(t.is_on(), c.shown_on) << c.before;
        }
        t.click_down(10, 10, 0, 1);
        t.click_up(10, 10, 0);
        EXPECT_EQ(p.value, c.after) << c.before;
        // One click always makes a single set inside one edit.
        EXPECT_EQ(p.log, "bse") << c.before;
    }
    // With the provider disabled, a click opens no edit and leaves the value at 0, and the button
    // shows phase 4.
    fake_provider off;
    off.enabled = false;
    gui_toggle_button t(nullptr, "", 5, true, false, &off, gui_font_style_info());
    place(t, 0, 0, 50, 20);
    t.click_down(10, 10, 0, 1);
    t.click_up(10, 10, 0);
    EXPECT_EQ(off.value, 0);
    EXPECT_EQ(off.log, "");
    EXPECT_EQ(t.get_state_now(), 4);
}

// Pointer events on a button placed at (0, 0, 100, 100).
enum momentary_event
{
    press_in,
    press_out,
    release_in,
    release_out,
    cancel,
    swipe
};

// Every edit a press inside begins is ended exactly once, whether the pointer is released inside
// or outside, cancelled or swiped away; a press outside, or a release with no press, opens no
// edit.
TEST(button_kinds, MomentaryEndsEveryEditItBeganExactlyOnce)
{
    const struct
    {
        std::vector<momentary_event> events;
        const char* log;
    } cases[] = {{{press_in, release_in}, "be"},
                 {{press_in, release_out}, "be"},
                 {{press_in, cancel}, "be"},
                 {{press_in, swipe, release_in}, "be"},
                 {{press_in, swipe, cancel}, "be"},
                 {{press_out, release_in}, ""},
                 {{press_out, release_out}, ""},
                 {{release_in}, ""},
                 {{press_in, release_in, press_in, cancel}, "bebe"}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        fake_provider p;
        gui_momentary_button m(nullptr, "", 3, true, false, &p, gui_font_style_info());
        place(m, 0, 0, 100, 100);
        gui_widget elsewhere(nullptr, gui_flag_none);
        // The simulated clock is set once, so all the events of a case happen at the same time.
        xtim.sim_elapsed = 20;
        for (momentary_event e : cases[i].events)
            switch (e)
            {
            case press_in:
                m.click_down(50, 50, 0, 1);
                break;
            case press_out:
                m.click_down(150, 50, 0, 1);
                break;
            case release_in:
                m.click_up(50, 50, 0);
                break;
            case release_out:
                m.click_up(150, 50, 0);
                break;
            case cancel:
                m.click_cancel(0);
                break;
            case swipe:
                // A vertical drag of 40 pixels is passed up for a momentary button, which ends its
                // edit.
                EXPECT_EQ(m.click_drag(50, 90, 0), gui_pass_it_up) << "case " << i;
                break;
            }
        EXPECT_EQ(p.log, cases[i].log) << "case " << i;
        EXPECT_EQ(p.open_edits, 0) << "case " << i;
    }
}

// Selection goes through the provider, keyed by group, so each button's phase reads on (2) only
// while its group's selection holds its id.
TEST(button_kinds, RadioButtonsOfOneGroupShowOneSelection)
{
    fake_provider p;
    gui_font_style_info style;
    gui_radio_button a(nullptr, "", 2, 11, false, &p, style, true);
    gui_radio_button b(nullptr, "", 2, 12, false, &p, style, true);
    // This button has id 11 like a, but it belongs to group 3, whose selection is untouched, so it
    // stays off.
    gui_radio_button other_group(nullptr, "", 3, 11, false, &p, style, true);
    place(a, 0, 0, 40, 20);
    place(b, 50, 0, 90, 20);
    place(other_group, 100, 0, 140, 20);
    a.click_down(10, 10, 0, 1);
    a.click_up(10, 10, 0);
    EXPECT_EQ(p.get_selected_rad_btn(2), 11);
    EXPECT_EQ(a.get_state_now(), 2);
    EXPECT_EQ(b.get_state_now(), 0);
    EXPECT_EQ(other_group.get_state_now(), 0);
    b.click_down(60, 10, 0, 1);
    b.click_up(60, 10, 0);
    EXPECT_EQ(a.get_state_now(), 0);
    EXPECT_EQ(b.get_state_now(), 2);
}

// Counts destructions through a counter it does not own, so the test can tell whether a button
// deleted its provider.
class counted_command : public gui_command_provider
{
public:
    explicit counted_command(int* destroyed) : m_destroyed(destroyed) {}
    ~counted_command() override { ++*m_destroyed; }
    void btn_command_received(int id) override { last = id; }
    bool is_cmnd_btn_enabled(int) override { return enabled; }
    int last = 0;
    bool enabled = true;

private:
    int* m_destroyed;
};

// Only the button built with the owning flag set deletes its provider when it goes out of scope;
// the borrowed one is destroyed at the end of the test, after the check.
TEST(button_kinds, ActionButtonsSendTheirIdAndDeleteOnlyAnOwnedProvider)
{
    int destroyed = 0;
    auto* owned = new counted_command(&destroyed);
    counted_command kept(&destroyed);
    {
        gui_action_button mine(nullptr, "", 21, false, false, owned, true, gui_font_style_info(), false);
        gui_action_button borrowed(nullptr, "", 22, false, false, &kept, false, gui_font_style_info(), false);
        place(borrowed, 0, 0, 40, 20);
        borrowed.click_down(5, 5, 0, 1);
        EXPECT_EQ(borrowed.get_state_now(), 1);
        borrowed.click_up(5, 5, 0);
        EXPECT_EQ(kept.last, 22);
        EXPECT_EQ(borrowed.get_state_now(), 0);
        // Enabled is asked of the provider on each read, so turning off the command turns the
        // button's phase to 4 at once.
        kept.enabled = false;
        // Never on; disabled on a two-row sheet shows row 0 like the normal phase.
        EXPECT_EQ(borrowed.get_state_now(), 4);
        EXPECT_EQ(borrowed.phase_pic[4], borrowed.phase_pic[0]);
    }
    EXPECT_EQ(destroyed, 1);
}

// A draw copies the provider's text into all six phase labels and marks both minima stale only
// when that text differs from the current label; the same text leaves the bits clear.
TEST(button_kinds, DynamicTextRelabelsOnlyWhenTheTextChanged)
{
    fake_provider p;
    p.text = "Start";
    gui_action_button_dynamic_text b(nullptr, "", 9, true, false, &p, &p, false, gui_font_style_info(),
                                     false);
    place(b, 0, 0, 80, 20);
    int box[4] = {0, 0, 80, 20};
    const int stale = gui_repack_min_w | gui_repack_min_h;
    b.reval_repack(gui_repack_bits(stale));
    b.draw(nullptr, box, box);
    for (int phase = 0; phase < 6; ++phase)
        EXPECT_EQ(b.phase_label[phase], "Start");
    EXPECT_EQ(b.repack_bits & stale, stale);
    b.reval_repack(gui_repack_bits(stale));
    b.draw(nullptr, box, box);
    EXPECT_EQ(b.repack_bits & stale, 0);
    p.text = "Stop";
    b.draw(nullptr, box, box);
    EXPECT_EQ(b.repack_bits & stale, stale);
    EXPECT_EQ(b.debug_name(), "Stop");
}

// The tile's minimum is half its sheet region: (51 - 10) / 2 and (61 - 20) / 2, truncated to 20.
TEST(image_radio, ReleaseOnTheTileSelectsItAndTheRegionIsHalved)
{
    int selection = 0;
    gui_image_radio_button a(nullptr, "hi.png", 62, 31, &selection, "tiles.png", 10, 20, 51, 61);
    gui_image_radio_button b(nullptr, "hi.png", 62, 32, &selection, "tiles.png", 0, 0, 40, 40);
    int w = 0, h = 0;
    a.minimum_width(w);
    a.minimum_height(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    // The tile cancels its press on a vertical drag.
    EXPECT_EQ(a.flags & gui_flag_cancel_on_v_drag, gui_flag_cancel_on_v_drag);
    place(a, 0, 0, 20, 20);
    place(b, 30, 0, 50, 20);

    EXPECT_EQ(a.click_down(5, 5, 0, 1), gui_ate_it);
    EXPECT_EQ(a.click_drag(25, 5, 0), gui_ate_it);
    // (25, 5) is outside the tile at 0..20, so this release selects nothing; the release at 20.7
    // falls inside and selects 31.
    a.click_up(25, 5, 0);
    EXPECT_EQ(selection, 0);
    a.click_up(20.7f, 20.7f, 0);
    EXPECT_EQ(selection, 31);
    // b was never pressed, yet a release at its corner (30, 0) still selects 32.
    b.click_up(30, 0, 0);
    EXPECT_EQ(selection, 32);
}

} // namespace
