// labels: unit
#include "core/legacy_widgets/butn.h"

#include "core/OGL/OGL_text.h"
#include "tests/ui/widget_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

// ---- Push buttons, frame by frame ----

// One frame of input to the button at (100, 50), 80 wide, and what that frame must give.
struct button_step
{
    // The cursor position for the frame and the mouse state: press, release and held, and whether
    // a menu is open.
    float x, y;
    bool press, release, held, menu;
    // result is BTN_action's return value in that frame; lit is whether the button is drawn lit.
    int result;
    bool lit;
};

struct button_case
{
    const char* name;
    std::vector<button_step> steps;
    int memory_after; // btn_being_clicked after the last frame
};

class ButtonFrames : public WidgetFrames, public testing::WithParamInterface<button_case>
{
protected:
    // The lit look is recognised by any drawn piece whose v1 is 459.
    bool drawn_lit() const
    {
        for (const drawn_piece& p : pieces())
            if (p.v1 == 459)
                return true;
        return false;
    }
};

TEST_P(ButtonFrames, ResultAndLookOfEveryFrame)
{
    const button_case& c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const button_step& s = c.steps[i];
        frame(s.x, s.y, s.press, s.release, s.held);
        // Either 1519, as an open menu, or -1 for none.
        mbar.open_menu = s.menu ? 1519 : -1;
        EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "Go", "-"), s.result);
        EXPECT_EQ(drawn_lit(), s.lit);
    }
    // After the last frame the press memory must be 0 once the press has ended, or 1 while it is
    // still held.
    EXPECT_EQ(btn_being_clicked, c.memory_after);
}

// Presses and holds count only at (100, 50); x 200 is outside the button's span of 60 to 140.
// Holding on the button lights it, holding off it does not, and only a release on it fires.
static const button_step PRESS = {100, 50, true, false, true, false, 0, false};
static const button_step HOLD = {100, 50, false, false, true, false, 0, true};
static const button_step HOLD_OFF = {200, 50, false, false, true, false, 0, false};
static const button_step RELEASE = {100, 50, false, true, false, false, 1, false};
static const button_step RELEASE_OFF = {200, 50, false, true, false, false, 0, false};

// A press and release in one frame fire at once; a press elsewhere, or none at all, makes a
// release on the button do nothing; a menu opening before the release cancels the click, and a
// press made while a menu is open is never remembered; a release that comes with a new press fires
// once, and the new press is then followed to its own release.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ButtonFrames,
    testing::Values(
        button_case{"press_hold_release", {PRESS, HOLD, HOLD, RELEASE}, 0},
        button_case{"drag_off_and_release", {PRESS, HOLD, HOLD_OFF, RELEASE_OFF}, 0},
        button_case{"drag_off_and_back", {PRESS, HOLD_OFF, HOLD, RELEASE}, 0},
        button_case{"press_and_release_in_one_frame", {{100, 50, true, true, false, false, 1, false}}, 0},
        button_case{
            "press_elsewhere_release_here",
            {{10, 10, true, false, true, false, 0, false}, {100, 50, false, true, false, false, 0, false}},
            0},
        button_case{"release_without_press", {{100, 50, false, true, false, false, 0, false}}, 0},
        button_case{
            "menu_opens_before_the_release", {PRESS, HOLD, {100, 50, false, true, false, true, 0, false}}, 0},
        button_case{"press_while_a_menu_is_open",
                    {{100, 50, true, false, true, true, 0, false}, RELEASE_OFF, RELEASE_OFF},
                    0},
        button_case{"release_and_a_new_press_in_one_frame",
                    {PRESS, {100, 50, true, true, true, false, 1, false}, HOLD, RELEASE},
                    0},
        button_case{"held_on", {PRESS, HOLD, HOLD}, 1}),
    [](const testing::TestParamInfo<button_case>& param_info) { return std::string(param_info.param.name); });

using Buttons = WidgetFrames;

TEST_F(Buttons, AButtonAtTheOriginOrAtMinusOneWorksAndNeverFiresWithoutAPress)
{
    frame(-1, -1, false, true);
    EXPECT_EQ(BTN_action(-1, -1, 40, 0, 1, "x", "-"), 0) << "the empty press memory is not this button";
    // Buttons centred at 0 and at -1 still remember a real press and fire on its release.
    for (const float centre : {0.0f, -1.0f})
    {
        SCOPED_TRACE(centre);
        frame(centre, centre, true, false, true);
        EXPECT_EQ(BTN_action(centre, centre, 40, 0, 1, "x", "-"), 0);
        frame(centre, centre, false, true);
        EXPECT_EQ(BTN_action(centre, centre, 40, 0, 1, "x", "-"), 1);
    }
}

TEST_F(Buttons, AButtonNotDrawnInTheReleaseFrameKeepsThePressForALaterRelease)
{
    frame(100, 50, true, false, true);
    BTN_action(100, 50, 80, 0, 1, "Go", "-");
    frame(100, 50, false, true);
    // Another button drawn in the release frame does not clear the press memory, which stays 1.
    BTN_action(300, 50, 80, 0, 1, "Other", "-"); // another button sees the release
    EXPECT_EQ(btn_being_clicked, 1);
    // A frame without a release leaves Go unfired; the next release on it fires.
    frame(100, 50);
    EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "Go", "-"), 0);
    frame(100, 50, false, true);
    EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "Go", "-"), 1);
}

TEST_F(Buttons, ASecondCallInTheReleaseFrameDoesNotFireAgain)
{
    frame(100, 50, true, true);
    EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "Go", "-"), 1);
    // The first call consumes the release, so the same button drawn again in that frame returns 0.
    EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "Go", "-"), 0);
}

// With width 0 the button is as wide as its main text "Contact", measured without the spaces
// around the bar, plus 21. The hit area includes its edges, half across and 10 up or down, while
// half + 0.5 or 10.5 miss.
TEST_F(Buttons, WidthZeroIsTheMainTextsWidthPlus21WithEdgesInside)
{
    const float half = (OGL_measure_string("Contact") + 21) / 2;
    const struct
    {
        float dx, dy;
        int result;
    } cases[] = {{-half, 0, 1}, {half, 0, 1}, {0, 10, 1}, {0, -10, 1}, {half + 0.5f, 0, 0}, {0, 10.5f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        frame(200 + c.dx, 80 + c.dy, true, true);
        EXPECT_EQ(BTN_action(200, 80, 0, 0, 1, "Contact | extra { help", "-"), c.result);
    }
}

struct lit_case
{
    // on and mode go to BTN_action; lit and label_colour are what the frame must draw.
    int on, mode;
    bool click;
    bool lit;
    int label_colour;
};

class ButtonLooks : public WidgetFrames, public testing::WithParamInterface<lit_case>
{
};

TEST_P(ButtonLooks, OnLightsTogglesAndTheClickFrameShowsTheNewState)
{
    const lit_case& c = GetParam();
    // A click here is a press and a release in the same frame.
    frame(100, 50, c.click, c.click);
    EXPECT_EQ(BTN_action(100, 50, 80, c.on, c.mode, "Go", "-"), c.click ? 1 : 0);
    bool lit = false;
    for (const drawn_piece& p : pieces())
        lit = lit || p.v1 == 459;
    EXPECT_EQ(lit, c.lit);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, c.label_colour);
}

// Mode 0 lights while on, and a click shows the flipped state at once, so on = 1 clicked draws
// unlit; mode 1 stays unlit even while on; mode 2 lights like mode 0 and also colours the label 95
// instead of 52.
INSTANTIATE_TEST_SUITE_P(Modes, ButtonLooks,
                         testing::Values(lit_case{1, 0, false, true, 52}, lit_case{1, 0, true, false, 52},
                                         lit_case{0, 0, true, true, 52}, lit_case{1, 1, false, false, 52},
                                         lit_case{1, 2, false, true, 95}, lit_case{0, 2, false, false, 52},
                                         lit_case{0, 2, true, true, 95}));

TEST_F(Buttons, DrawsBarLabelNoteAndHandsOverItsHelp)
{
    frame(100, 50);
    BTN_action(100, 50, 80, 0, 1, "Go { Starts it.", "beside");
    const std::vector<drawn_piece> got = pieces();
    ASSERT_FALSE(got.empty());
    // The bar runs from 60 to 140, the centre 100 minus and plus half the width of 80.
    EXPECT_EQ(got.front().x1, 60);
    EXPECT_EQ(got.back().x2, 140);
    EXPECT_EQ(got.front().v1, 486);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Go");
    EXPECT_EQ(texts[0].x, 100);
    // The label is centred on x and drawn 4 below the button's y: 50 - 3 - 1 = 46.
    EXPECT_EQ(texts[0].y, 50 - 3 - 1);
    EXPECT_EQ(texts[0].just, JUST_CENTRE);
    EXPECT_EQ(texts[1].text, "beside");
    EXPECT_EQ(texts[1].colour, 54);
    // The note starts 10 right of the bar's end, 140 + 10 = 150, in colour 54, 7 above the
    // button's y, with a width of 500.
    EXPECT_EQ(texts[1].x, 100 + 40 + 10);
    EXPECT_EQ(texts[1].y, 57);
    EXPECT_EQ(texts[1].width, 500);
    // The text after the brace, without its leading space, becomes the frame's help.
    EXPECT_EQ(help.frame_text, "Starts it.");

    help.frame_text.clear();
    // A button drawn while a menu is open gives no help.
    mbar.open_menu = 3;
    BTN_action(100, 50, 80, 0, 1, "Go { Starts it.", "-");
    EXPECT_EQ(help.frame_text, "") << "no help while a menu is open";
}

TEST_F(Buttons, ATopLevelRecorderSeesOneRecordPerButton)
{
    std::vector<draw_record> top;
    // With a recorder installed from outside the widgets, only one record per button reaches it:
    // DRAW_BUTTON, carrying the text, the note, on as flag and the mode.
    OGL_set_draw_recorder([&](const draw_record& record) { top.push_back(record); });
    BTN_action(310, 20, 280, 1, 0, "KEEP", "note");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].kind, DRAW_BUTTON);
    EXPECT_EQ(top[0].text, "KEEP");
    EXPECT_EQ(top[0].note, "note");
    EXPECT_EQ(top[0].flag, 1);
    EXPECT_EQ(top[0].mode, 0);
}

TEST_F(Buttons, DeadButtonIsHalfAlphaAndInert)
{
    frame(100, 50, true, true);
    // A dead button ignores the press and release over it: no help, no press memory, and every
    // record it draws has alpha 0.5.
    BTN_action_dead(100, 50, 80, "Go { help", "-");
    EXPECT_EQ(help.frame_text, "");
    EXPECT_EQ(btn_being_clicked, 0);
    for (const draw_record& record : m_drawn)
        EXPECT_EQ(record.alpha, 0.5f);
}

// ---- Labels ----

struct label_line
{
    // One expected line: its text, position and justification.
    std::string text;
    float x, y;
    int just;
};

struct label_case
{
    const char* name;
    // place goes to BTN_util_draw_label; in the table 0 right-justifies, 1 centres, 2
    // left-justifies and 3 draws nothing.
    int place;
    std::string text;
    std::vector<label_line> lines;
};

class LabelDrawing : public WidgetFrames, public testing::WithParamInterface<label_case>
{
};

// Wrapped pairs in the table are written for a line step of 12, the standard font's paragraph step: a first
// line 6 above the single line's 99, the second 12 below it.
static float expected_label_y(float y_at_step_12)
{
    if (y_at_step_12 == 99)
        return 99;
    // Example: a line height of 12 gives 99 + 6 = 105 for the first line and 105 - 12 = 93 for the
    // second, the values in the table; a step of 14 would give 106 and 92.
    const float step = std::round(OGL_get_font_obj()->get_line_height());
    const float first = 99 + std::round(step / 2);
    return y_at_step_12 > 99 ? first : first - step;
}

TEST_P(LabelDrawing, WrapsIntoTheMostEvenTwoLines)
{
    const label_case& c = GetParam();
    // Drawn at y 100, a single line sits at 99, always in colour 52 with width 9999.
    BTN_util_draw_label(50, 100, c.place, c.text, 0, 1);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), c.lines.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(texts[i].text, c.lines[i].text);
        EXPECT_EQ(texts[i].x, c.lines[i].x);
        EXPECT_EQ(texts[i].y, expected_label_y(c.lines[i].y));
        EXPECT_EQ(texts[i].just, c.lines[i].just);
        EXPECT_EQ(texts[i].colour, 52);
        EXPECT_EQ(texts[i].width, 9999);
    }
}

// Twelve bytes stay on one line and fourteen wrap. The break falls where the lines are most even:
// "one two" and "three four" (7 and 10 bytes) beat a split after "one" or "three"; after a dash,
// "alphabet-" and "beta gamma" (9 and 10) beat 13 and 5. Text with no blank or dash, text starting
// with a dash (drawn without it) and centred text never wrap.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelDrawing,
    testing::Values(
        label_case{"twelve_bytes_stay", 0, "abcdef ghijk", {{"abcdef ghijk", 50, 99, JUST_RIGHT}}},
        label_case{"fourteen_bytes_wrap",
                   0,
                   "abcdef ghijklm",
                   {{"abcdef", 50, 105, JUST_RIGHT}, {"ghijklm", 50, 93, JUST_RIGHT}}},
        label_case{"most_even_blank",
                   2,
                   "one two three four",
                   {{"one two", 50, 105, JUST_LEFT}, {"three four", 50, 93, JUST_LEFT}}},
        label_case{"dash_stays_on_line_one",
                   2,
                   "alphabet-beta gamma",
                   {{"alphabet-", 50, 105, JUST_LEFT}, {"beta gamma", 50, 93, JUST_LEFT}}},
        label_case{"no_break_byte", 0, "abcdefghijklmnop", {{"abcdefghijklmnop", 50, 99, JUST_RIGHT}}},
        label_case{"leading_dash_never_wraps",
                   0,
                   "-one two three four",
                   {{"one two three four", 50, 99, JUST_RIGHT}}},
        label_case{
            "centred_never_wraps", 1, "one two three four", {{"one two three four", 50, 99, JUST_CENTRE}}},
        label_case{"other_places_draw_nothing", 3, "text", {}}, label_case{"empty", 0, "", {}}),
    [](const testing::TestParamInfo<label_case>& param_info) { return std::string(param_info.param.name); });

// The lines of a wrapped label keep the paragraph spacing of their font, so the second never touches the
// first: the step is the font's line height, at least the 12 units that its paragraphs use.
TEST_F(WidgetFrames, WrappedLabelLinesSitOneFontLineApart)
{
    BTN_util_draw_label(50, 100, 2, "Operating System to download Nimbrel for:", 0, 1);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 2u);
    const float step = texts[0].y - texts[1].y;
    EXPECT_EQ(step, std::round(OGL_get_font_obj()->get_line_height()));
    EXPECT_GE(step, 12);
    EXPECT_EQ((texts[0].y + texts[1].y) / 2, 99) << "the pair stays centred where one line would be";
}

TEST_F(WidgetFrames, LitLabelsUseTheLitColour)
{
    // Lit 1 draws the label in colour 95; the alpha argument, 0.5, reaches the record unchanged.
    BTN_util_draw_label(0, 0, 1, "x", 1, 0.5f);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, 95);
    EXPECT_EQ(texts[0].alpha, 0.5f);
}

// ---- Check boxes, radio boxes, tabs ----

struct bool_case
{
    const char* name;
    // The cases use kind 0 for check boxes and 1 for radio boxes; box_u, box_v and mark_v fill the
    // last four values of the expected pieces.
    int kind;
    int value;
    float px, py;
    bool press, menu;
    int result, value_after;
    float box_u, box_v, mark_v; // mark_v < 0: no mark drawn
};

class BoolBoxes : public WidgetFrames, public testing::WithParamInterface<bool_case>
{
};

TEST_P(BoolBoxes, DrawBoxAndMarkAndFlipOnAPressInside)
{
    const bool_case& c = GetParam();
    // The press is also held, and no release comes in this frame.
    frame(c.px, c.py, c.press, false, c.press);
    mbar.open_menu = c.menu ? 1519 : -1;
    int value = c.value;
    EXPECT_EQ(BTN_bool(200, 100, &value, "Left|Right{Tip", c.kind), c.result);
    EXPECT_EQ(value, c.value_after);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), c.mark_v < 0 ? 1u : 2u);
    // The box piece spans 191 to 209 across and 94 to 112 up, an 18-unit square; the mark, when
    // drawn, covers the same square.
    expect_piece(got[0], {451, 62, 191, 94, 209, 112, c.box_u, c.box_v, c.box_u + 18, c.box_v + 18});
    if (c.mark_v >= 0)
        expect_piece(got[1], {451, 62, 191, 94, 209, 112, c.box_u, c.mark_v, c.box_u + 18, c.mark_v + 18});
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Left");
    EXPECT_EQ(texts[0].x, 188);
    EXPECT_EQ(texts[0].just, JUST_RIGHT);
    EXPECT_EQ(texts[1].text, "Right");
    EXPECT_EQ(texts[1].x, 212);
    EXPECT_EQ(texts[1].just, JUST_LEFT);
    // The hover area for help is 192 to 208 by 96 to 112, the bounds the press cases find
    // inclusive (192, 96 and 208 hit; 208.5 and 95.5 miss), and no help comes while a menu is
    // open.
    const bool over = !c.menu && c.px >= 192 && c.px <= 208 && c.py >= 96 && c.py <= 112;
    EXPECT_EQ(help.frame_text, over ? "Tip" : "");
}

// The mark follows the value the box had on entry: 5 and 1 draw it though the press turns them to
// 0, and 0 turned to 1 does not. A non-zero value counts as on, so 5 flips to 0; a press with a
// menu open changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoolBoxes,
    testing::Values(bool_case{"check_off_to_on", 0, 0, 200, 100, true, false, 1, 1, 139, 178, -1},
                    bool_case{"check_five_to_off", 0, 5, 200, 100, true, false, 1, 0, 139, 178, 197},
                    bool_case{"radio_on_to_off", 1, 1, 200, 100, true, false, 1, 0, 83, 123, 142},
                    bool_case{"corner_inside", 0, 0, 192, 96, true, false, 1, 1, 139, 178, -1},
                    bool_case{"other_corner_inside", 0, 0, 208, 112, true, false, 1, 1, 139, 178, -1},
                    bool_case{"past_the_right", 0, 0, 208.5f, 100, true, false, 0, 0, 139, 178, -1},
                    bool_case{"below", 0, 0, 200, 95.5f, true, false, 0, 0, 139, 178, -1},
                    bool_case{"hover_only", 0, 1, 200, 100, false, false, 0, 1, 139, 178, 197},
                    bool_case{"menu_open", 0, 0, 200, 100, true, true, 0, 0, 139, 178, -1}),
    [](const testing::TestParamInfo<bool_case>& param_info) { return std::string(param_info.param.name); });

TEST_F(WidgetFrames, RadioForOneValueSelectsAndKeepsTheSelection)
{
    int value = 2;
    frame(50, 50, true);
    // A press on the radio for 3 sets the value to 3 and returns 1.
    EXPECT_EQ(BTN_is_int(50, 50, &value, 3, "three"), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(BTN_is_int(50, 50, &value, 3, "three"), 1) << "the selected radio still answers";
    EXPECT_EQ(value, 3);
    // In a frame with no press the radio for 4 is not selected and the value stays 3.
    frame(50, 50);
    EXPECT_EQ(BTN_is_int(50, 50, &value, 4, "four"), 0);
    EXPECT_EQ(value, 3);
}

// One press at (50, 50) reaches all three boxes in the same frame: byte 7 counts as on and becomes
// 0, char 0 becomes 1, and true becomes false.
TEST_F(WidgetFrames, TypedCheckBoxesStoreZeroOrOne)
{
    frame(50, 50, true);
    unsigned char byte = 7;
    char chr = 0;
    bool flag = true;
    EXPECT_EQ(BTN_xbyt(50, 50, &byte, "b"), 1);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(BTN_xchr(50, 50, &chr, "c"), 1);
    EXPECT_EQ(chr, 1);
    EXPECT_EQ(BTN_xbol(50, 50, &flag, "f"), 1);
    EXPECT_FALSE(flag);
    // Without a press nothing flips.
    frame(0, 0);
    EXPECT_EQ(BTN_xbol(50, 50, &flag, "f"), 0);
    EXPECT_FALSE(flag);
}

struct tab_case
{
    float px, py;
    bool menu;
    int result;
};

class Tabs : public WidgetFrames, public testing::WithParamInterface<tab_case>
{
};

TEST_P(Tabs, HitAreaReachesFurtherLeftAndAnswersWithAMenuOpen)
{
    const tab_case& c = GetParam();
    // The expected positions below hold for a window 400 high.
    wins.win_h = 400;
    frame(c.px, c.py, true);
    mbar.open_menu = c.menu ? 1519 : -1;
    int selected = 0;
    // Column 1, row 1: centre (141, 330).
    EXPECT_EQ(BTN_tab(1, 1, &selected, 5, "Tab"), c.result);
    EXPECT_EQ(selected, c.result ? 5 : 0);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 1u);
    // The piece's v values show the state: 486 when the press selected the tab, 459 otherwise; the
    // label goes from colour 51 to 50.
    const float v = c.result ? 486 : 459;
    // The tab is drawn from 92 to 190 across and 317 to 343 up, but presses count from 91 to 181
    // and 317 to 343, edges included, and an open menu does not block them.
    expect_piece(got[0], {451, 62, 92, 317, 190, 343, 204, v, 302, v + 26});
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 101);
    EXPECT_EQ(texts[0].y, 326);
    EXPECT_EQ(texts[0].colour, c.result ? 50 : 51);
}

INSTANTIATE_TEST_SUITE_P(Presses, Tabs,
                         testing::Values(tab_case{141, 330, false, 1}, tab_case{91, 317, false, 1},
                                         tab_case{181, 343, false, 1}, tab_case{181.5f, 330, false, 0},
                                         tab_case{90.5f, 330, false, 0}, tab_case{141, 343.5f, false, 0},
                                         tab_case{141, 330, true, 1}));
