// labels: unit
#include "core/legacy_widgets/OGLE.h"

#include "tests/ui/OGLE_test_box.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Copies the record's table of byte offsets at which each wrapped line starts.
std::vector<int> starts_of(const edit_box& box)
{
    return box.rec()->line_starts;
}

// Packs the selection as start, end and active end; an active end of 1 means keys move sel_end, 0
// means they move sel_start.
std::array<int, 3> selection_of(const edit_box& box)
{
    return {box.rec()->sel_start, box.rec()->sel_end, box.rec()->active_end};
}

// Uses each case's name field as the test name, so the names in a table must be unique
// identifiers.
template <class Case> std::string case_name(const testing::TestParamInfo<Case>& param_info)
{
    return param_info.param.name;
}
} // namespace

// ---- Word wrapping ----

struct wrap_case
{
    const char* name;
    std::string text;
    // The wrap width, in the same advance units as the letters.
    float width;
    std::vector<int> starts;
};

class Wrap : public testing::TestWithParam<wrap_case>
{
};

// Each line adds 10 to the logical height, so a table of n starts means a height of 10 times n.
TEST_P(Wrap, LineStartsAndHeight)
{
    const wrap_case& c = GetParam();
    edit_box box(c.text, c.width);
    // For "aaa bbb ccc" at 33, "aaa bbb" is 5+5+5+3+5+5+5 = 33 and fits exactly, the blank and
    // "ccc" do not, so the second line starts at byte 8, after the blank.
    EXPECT_EQ(starts_of(box), c.starts);
    EXPECT_EQ(box.logical_height, 10.0f * c.starts.size());
}

// Advances: letters 5, blank 3, "é" 6, line breaks 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Wrap,
    testing::Values(wrap_case{"EmptyTextHasOneLine", "", 100, {0}}, wrap_case{"ShortText", "abc", 100, {0}},
                    wrap_case{"WordPastTheWidthStartsALine", "aaa bbb ccc", 33, {0, 8}},
                    wrap_case{"WordEndingExactlyAtTheWidthFits", "aaa bbb", 33, {0}},
                    wrap_case{"BlanksBeforeABreakStayOnItsLine", "ab \ncd", 100, {0, 4}},
                    wrap_case{"CrLfIsOneBreak", "ab\r\ncd", 100, {0, 4}},
                    wrap_case{"LoneCrBreaks", "a\rb", 100, {0, 2}},
                    wrap_case{"TrailingBreakGivesNoEmptyLine", "ab\n", 100, {0}},
                    wrap_case{"EmptyLineBetweenBreaks", "ab\n\ncd", 100, {0, 3, 4}},
                    wrap_case{"WideWordGivesOneCharacterLines", "abcd", 12, {0, 1, 2}},
                    wrap_case{"WideWordNeverSplitsACharacter", "\xC3\xA9\xC3\xA9", 4, {0, 2}},
                    wrap_case{"BlanksEndingALineStayOnIt", "a bb", 12, {0, 2}},
                    wrap_case{"BlanksAfterABreakBeforeAWideWord", "a\n   bbbb", 12, {0, 2, 5, 6, 7}}),
    case_name<wrap_case>);

// Shrinking the text and calling Repaginate rebuilds the table from four starts to two, and the
// height drops to 20 to match.
TEST(OGLEWrap, ReWrapReusesAndShrinksTheTable)
{
    edit_box box("a\nb\nc\nd");
    ASSERT_EQ(starts_of(box), (std::vector<int>{0, 2, 4, 6}));
    box.text = "a\nb";
    box.Repaginate();
    EXPECT_EQ(starts_of(box), (std::vector<int>{0, 2}));
    EXPECT_EQ(box.logical_height, 20.0f);
}

// ---- Keys ----

struct key_case
{
    const char* name;
    std::string text;
    // The selection set before the key: start, end, and which end is active.
    int start, end, active;
    char key;
    // Nonzero means the key is pressed with shift, so the selection is extended instead of
    // collapsed.
    int extend;
    std::string want_text;
    int want_start, want_end, want_active;
};

class Keys : public testing::TestWithParam<key_case>
{
};

TEST_P(Keys, EditAndMove)
{
    const key_case& c = GetParam();
    edit_box box(c.text);
    box.select(c.start, c.end, c.active);
    box.Key(c.key, c.extend);
    EXPECT_EQ(box.text, c.want_text);
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{c.want_start, c.want_end, c.want_active}));
    // Only an edited text is checked for a re-wrap; every edited text in the table ends up as a
    // single line, so its table is {0}.
    if (box.text != c.text)
    {
        EXPECT_EQ(starts_of(box), std::vector<int>{0}) << "an edit re-wraps";
    }
}

// Multi-byte characters for the tables: E_ACUTE is two bytes, EURO and REPLACEMENT three each, and
// the expected offsets count those bytes.
#define E_ACUTE "\xC3\xA9"
#define EURO "\xE2\x82\xAC"
#define REPLACEMENT "\xEF\xBF\xBD"

// Worked cases: a lone high byte inserts the three-byte REPLACEMENT at 1, leaving the caret at 4;
// a selection of 5..9 in "abc" is clamped to 3, and Backspace then leaves "ab" with the caret at
// 2; any collapsing key leaves the active end at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(
        key_case{"EmptyLeft", "", 0, 0, 1, OGLE_KEY_LEFT, 0, "", 0, 0, 1},
        key_case{"EmptyBackspace", "", 0, 0, 1, OGLE_KEY_BACKSPACE, 0, "", 0, 0, 1},
        key_case{"EmptyDelete", "", 0, 0, 1, OGLE_KEY_DELETE, 0, "", 0, 0, 1},
        key_case{"RightAtTheEndStays", "abc", 3, 3, 1, OGLE_KEY_RIGHT, 0, "abc", 3, 3, 1},
        key_case{"LeftAtTheStartStays", "abc", 0, 0, 1, OGLE_KEY_LEFT, 0, "abc", 0, 0, 1},
        key_case{"RightStepsOverTwoBytes", "a" E_ACUTE "b", 1, 1, 1, OGLE_KEY_RIGHT, 0, "a" E_ACUTE "b", 3, 3,
                 1},
        key_case{"LeftStepsOverThreeBytes", "a" EURO "b", 4, 4, 1, OGLE_KEY_LEFT, 0, "a" EURO "b", 1, 1, 1},
        key_case{"BackspaceTakesBothBytes", "a" E_ACUTE "b", 3, 3, 1, OGLE_KEY_BACKSPACE, 0, "ab", 1, 1, 1},
        key_case{"DeleteTakesBothBytes", "a" E_ACUTE "b", 1, 1, 1, OGLE_KEY_DELETE, 0, "ab", 1, 1, 1},
        key_case{"LeftCollapsesToTheStart", "abcd", 1, 3, 1, OGLE_KEY_LEFT, 0, "abcd", 1, 1, 1},
        key_case{"RightCollapsesToTheEnd", "abcd", 1, 3, 0, OGLE_KEY_RIGHT, 0, "abcd", 3, 3, 1},
        key_case{"ShiftLeftMovesTheActiveStart", "abcd", 1, 3, 0, OGLE_KEY_LEFT, 1, "abcd", 0, 3, 0},
        key_case{"ShiftLeftPastTheOtherEndSwaps", "abcd", 2, 2, 1, OGLE_KEY_LEFT, 1, "abcd", 1, 2, 0},
        key_case{"ShiftRightMovesTheActiveEnd", "abcd", 1, 2, 1, OGLE_KEY_RIGHT, 1, "abcd", 1, 3, 1},
        key_case{"ShiftRightAtTheEndStays", "ab", 2, 2, 1, OGLE_KEY_RIGHT, 1, "ab", 2, 2, 1},
        key_case{"HomeMovesTheCaret", "abc", 2, 2, 1, OGLE_KEY_START, 0, "abc", 0, 0, 1},
        key_case{"EndMovesTheCaret", "abc", 1, 1, 1, OGLE_KEY_END, 0, "abc", 3, 3, 1},
        key_case{"HomeDropsTheSelection", "abcd", 1, 3, 1, OGLE_KEY_START, 0, "abcd", 0, 0, 1},
        key_case{"ShiftHomeExtends", "abc", 2, 2, 1, OGLE_KEY_START, 1, "abc", 0, 2, 0},
        key_case{"ShiftEndCrossesTheOtherEnd", "abc", 1, 2, 0, OGLE_KEY_END, 1, "abc", 2, 3, 1},
        key_case{"TypingReplacesTheSelection", "abcd", 1, 3, 1, 'x', 0, "axd", 2, 2, 1},
        key_case{"TypingAtTheCaret", "ab", 1, 1, 1, 'x', 0, "axb", 2, 2, 1},
        key_case{"ShiftedTypingIsTypingToo", "ab", 1, 1, 1, 'X', 1, "aXb", 2, 2, 1},
        key_case{"BackspaceDeletesTheSelection", "abcd", 1, 3, 0, OGLE_KEY_BACKSPACE, 0, "ad", 1, 1, 1},
        key_case{"DeleteDeletesTheSelection", "abcd", 1, 3, 1, OGLE_KEY_DELETE, 0, "ad", 1, 1, 1},
        key_case{"DeleteAtTheEnd", "ab", 2, 2, 0, OGLE_KEY_DELETE, 0, "ab", 2, 2, 1},
        key_case{"BackspaceAtTheStart", "ab", 0, 0, 0, OGLE_KEY_BACKSPACE, 0, "ab", 0, 0, 1},
        key_case{"PageUpIsNotInserted", "ab", 1, 1, 1, 11, 0, "ab", 1, 1, 1},
        key_case{"PageDownIsNotInserted", "ab", 1, 1, 1, 12, 0, "ab", 1, 1, 1},
        key_case{"NulIsNotInserted", "ab", 1, 1, 1, 0, 0, "ab", 1, 1, 1},
        key_case{"TabIsNotInserted", "ab", 1, 2, 1, '\t', 0, "ab", 1, 2, 1},
        key_case{"ReturnIsNotInserted", "ab", 1, 1, 1, '\r', 0, "ab", 1, 1, 1},
        key_case{"EscapeIsNotInserted", "ab", 1, 1, 1, 27, 0, "ab", 1, 1, 1},
        key_case{"LoneHighByteTypesTheReplacement", "ab", 1, 1, 1, '\xE9', 0, "a" REPLACEMENT "b", 4, 4, 1},
        key_case{"RightStepsOverCrLf", "a\r\nb", 1, 1, 1, OGLE_KEY_RIGHT, 0, "a\r\nb", 3, 3, 1},
        key_case{"LeftStepsOverCrLf", "a\r\nb", 3, 3, 1, OGLE_KEY_LEFT, 0, "a\r\nb", 1, 1, 1},
        key_case{"BackspaceTakesCrLf", "a\r\nb", 3, 3, 1, OGLE_KEY_BACKSPACE, 0, "ab", 1, 1, 1},
        key_case{"DeleteTakesCrLf", "a\r\nb", 1, 1, 1, OGLE_KEY_DELETE, 0, "ab", 1, 1, 1},
        key_case{"SelectionPastAShortenedTextIsClamped", "abc", 5, 9, 1, OGLE_KEY_BACKSPACE, 0, "ab", 2, 2,
                 1}),
    case_name<key_case>);

// ---- Multi-byte typing ----

struct mbcs_case
{
    const char* name;
    std::string text;
    int start, end;
    // The bytes handed to Key_MBCS in one call, with their count.
    std::string bytes;
    std::string want_text;
    int want_caret;
};

class KeyMBCS : public testing::TestWithParam<mbcs_case>
{
};

// column is set to 12 first so each case shows whether the call reset it: an insertion sets it to
// -1, a key that is not handled leaves it.
TEST_P(KeyMBCS, TypesOneCharacter)
{
    const mbcs_case& c = GetParam();
    edit_box box(c.text);
    box.select(c.start, c.end, 0);
    box.rec()->column = 12;
    box.Key_MBCS(static_cast<int>(c.bytes.size()), c.bytes.data(), 0);
    EXPECT_EQ(box.text, c.want_text);
    const bool typed = c.want_text != c.text;
    // Every case that types nothing starts with an empty selection, so it keeps its caret and its
    // active end of 0.
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{c.want_caret, c.want_caret, typed ? 1 : 0}));
    EXPECT_EQ(box.rec()->column, typed ? -1.0f : 12.0f) << "a key that is not handled changes nothing";
}

// Anything that is not one valid character becomes the three-byte REPLACEMENT: "xy" at 1 gives the
// caret 1+3 = 4, and the cut-short two-byte sequence in an empty text gives the caret 3.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyMBCS,
    testing::Values(mbcs_case{"TwoBytesAtTheCaret", "ab", 1, 1, E_ACUTE, "a" E_ACUTE "b", 3},
                    mbcs_case{"ThreeBytesOverTheSelection", "abcd", 1, 3, EURO, "a" EURO "d", 4},
                    mbcs_case{"FourBytes", "", 0, 0, "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E", 4},
                    mbcs_case{"OneByteIsAKey", "ab", 1, 1, "x", "axb", 2},
                    mbcs_case{"OneControlByteIsNotInserted", "ab", 1, 1, "\x0B", "ab", 1},
                    mbcs_case{"BrokenSequence", "ab", 1, 1, "\xC3\x28", "a" REPLACEMENT "b", 4},
                    mbcs_case{"OverlongForm", "ab", 1, 1, "\xC0\xAF", "a" REPLACEMENT "b", 4},
                    mbcs_case{"Surrogate", "ab", 1, 1, "\xED\xA0\x80", "a" REPLACEMENT "b", 4},
                    mbcs_case{"TwoCharactersAsOne", "ab", 1, 1, "xy", "a" REPLACEMENT "b", 4},
                    mbcs_case{"ShortLengthForALongSequence", "", 0, 0, "\xE2\x82", REPLACEMENT, 3}),
    case_name<mbcs_case>);

// ---- Vertical moves ----

struct move_step
{
    char key;
    int extend;
    // The selection expected after this step's key.
    int start, end, active; // the selection after the key
};

struct vertical_case
{
    const char* name;
    std::string text;
    float width;
    int start, end, active;
    std::vector<move_step> steps;
};

class VerticalMoves : public testing::TestWithParam<vertical_case>
{
};

// The steps run in turn on one box, so the column remembered by one vertical move carries into the
// next; each check names the step's index.
TEST_P(VerticalMoves, KeysInTurn)
{
    const vertical_case& c = GetParam();
    edit_box box(c.text, c.width);
    box.select(c.start, c.end, c.active);
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const move_step& step = c.steps[i];
        box.Key(step.key, step.extend);
        EXPECT_EQ(selection_of(box), (std::array<int, 3>{step.start, step.end, step.active}))
            << "after key " << i;
    }
}

// Worked case: the caret at 5 (x 25) goes down to the end of "ab" at 9, then down to 10+5 = 15 at
// the remembered x 25, and back up through 9 to 5; after Left to 14 the column becomes x 20, so
// the final Up lands on 4.
constexpr char UP = OGLE_KEY_UP, DOWN = OGLE_KEY_DOWN;

// "abcdef\nab\nabcdefg": lines start at 0, 7 and 10; letters are 5 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, VerticalMoves,
    testing::Values(
        vertical_case{"ColumnKeptOverAShortLine",
                      "abcdef\nab\nabcdefg",
                      1000,
                      5,
                      5,
                      1,
                      {{DOWN, 0, 9, 9, 1}, {DOWN, 0, 15, 15, 1}, {UP, 0, 9, 9, 1}, {UP, 0, 5, 5, 1}}},
        vertical_case{"ColumnForgottenAfterLeft",
                      "abcdef\nab\nabcdefg",
                      1000,
                      5,
                      5,
                      1,
                      {{DOWN, 0, 9, 9, 1},
                       {DOWN, 0, 15, 15, 1},
                       {OGLE_KEY_LEFT, 0, 14, 14, 1},
                       {UP, 0, 9, 9, 1},
                       {UP, 0, 4, 4, 1}}},
        vertical_case{"UpOnTheFirstLineGoesToTheStart", "abc\ndef", 1000, 2, 2, 1, {{UP, 0, 0, 0, 1}}},
        vertical_case{"DownOnTheLastLineGoesToTheEnd", "abc\ndef", 1000, 5, 5, 1, {{DOWN, 0, 7, 7, 1}}},
        vertical_case{"AcrossWrappedLines",
                      "aaaa bbbb cccc",
                      30,
                      2,
                      2,
                      1,
                      {{DOWN, 0, 7, 7, 1}, {DOWN, 0, 12, 12, 1}, {DOWN, 0, 14, 14, 1}}},
        vertical_case{"UpCollapsesToTheStart", "abcdef\nab", 1000, 2, 8, 1, {{UP, 0, 2, 2, 1}}},
        vertical_case{"DownCollapsesToTheEnd", "abcdef\nab", 1000, 2, 8, 0, {{DOWN, 0, 8, 8, 1}}},
        vertical_case{
            "ShiftUpMovesTheActiveEndAcrossTheOther", "abcdef\nab", 1000, 8, 8, 1, {{UP, 1, 1, 8, 0}}},
        vertical_case{"ShiftDownFromTheActiveStart", "abcdef\nab", 1000, 1, 3, 0, {{DOWN, 1, 3, 8, 1}}}),
    case_name<vertical_case>);

// ---- Pointer ----

struct pointer_action
{
    // true calls Drag, false calls Click with extend.
    bool drag;
    float x, y;
    int extend;
};

struct pointer_case
{
    const char* name;
    int start, end, active;
    std::vector<pointer_action> actions;
    int want_start, want_end, want_active;
};

class Pointer : public testing::TestWithParam<pointer_case>
{
};

TEST_P(Pointer, PlacesTheSelection)
{
    const pointer_case& c = GetParam();
    // Visible and logical box from (100, 50) to (300, 80): line 0 is y 70..80, line 1 is y 60..70.
    edit_box box("abc def\nxy");
    box.select(c.start, c.end, c.active);
    // column is set to 7 so the test can check that any click or drag resets it to -1.
    box.rec()->column = 7;
    for (const pointer_action& action : c.actions)
    {
        if (action.drag)
            box.Drag(action.x, action.y);
        else
            box.Click(action.x, action.y, action.extend);
    }
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{c.want_start, c.want_end, c.want_active}));
    EXPECT_EQ(box.rec()->column, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pointer,
    testing::Values(
        pointer_case{"ClickInsideTheFirstLine", 0, 0, 1, {{false, 112, 75, 0}}, 2, 2, 1},
        pointer_case{"ClickLeftOfTheBox", 3, 3, 1, {{false, 0, 75, 0}}, 0, 0, 1},
        pointer_case{"ClickRightOfALineStaysBeforeItsBreak", 0, 0, 1, {{false, 290, 75, 0}}, 7, 7, 1},
        pointer_case{"ClickAboveTheText", 3, 3, 1, {{false, 150, 95, 0}}, 0, 0, 1},
        pointer_case{"ClickBelowTheText", 0, 0, 1, {{false, 150, 55, 0}}, 10, 10, 1},
        pointer_case{"ClickOnTheSecondLine", 0, 0, 1, {{false, 106, 65, 0}}, 9, 9, 1},
        pointer_case{"ClickDropsASelection", 1, 5, 0, {{false, 106, 65, 0}}, 9, 9, 1},
        pointer_case{"ShiftClickBeforeTheSelection", 4, 6, 1, {{false, 106, 75, 1}}, 1, 6, 0},
        pointer_case{"ShiftClickAfterTheSelection", 1, 3, 0, {{false, 125, 75, 1}}, 1, 5, 1},
        pointer_case{"DragBackwardsSwaps", 0, 0, 1, {{false, 115, 75, 0}, {true, 105, 75, 0}}, 1, 3, 0},
        pointer_case{"DragOntoTheNextLine", 0, 0, 1, {{false, 110, 75, 0}, {true, 110, 65, 0}}, 2, 10, 1},
        pointer_case{"DragBackOverTheAnchor",
                     0,
                     0,
                     1,
                     {{false, 110, 75, 0}, {true, 125, 75, 0}, {true, 100, 75, 0}},
                     0,
                     2,
                     0}),
    case_name<pointer_case>);

// ---- Drawing ----

using box4 = std::array<float, 4>;

struct draw_case
{
    const char* name;
    std::string text;
    float visible_top, scroll_y;
    int start, end, show_caret;
    // The expected text of each drawn line with the y of its bottom.
    std::vector<std::pair<std::string, float>> strings;
    // The expected rectangles as left, bottom, right, top; a caret is a zero-width box.
    std::vector<box4> boxes;
};

class Drawing : public testing::TestWithParam<draw_case>
{
};

TEST_P(Drawing, LinesSelectionAndCaret)
{
    const draw_case& c = GetParam();
    // Wrapped at 30, and Repaginate runs after the visible box and the scroll are set so the
    // layout uses them.
    edit_box box(c.text, 30);
    box.visible[0] = 0;
    box.visible[1] = 0;
    box.visible[2] = 30;
    box.visible[3] = c.visible_top;
    box.scroll[1] = c.scroll_y;
    box.Repaginate();
    box.select(c.start, c.end, 1);
    box.Draw(c.show_caret);
    EXPECT_EQ(box.strings, c.strings);
    EXPECT_EQ(box.boxes, c.boxes);
}

// "aaaa bbbb cccc" wrapped at 30 gives "aaaa " (y 20..30), "bbbb " (10..20) and "cccc" (0..10).
const std::vector<std::pair<std::string, float>> k_three_lines = {{"aaaa ", 20}, {"bbbb ", 10}, {"cccc", 0}};

// Selecting 2..12 fills from x 10 to the box's right edge at 30 on the first line, the whole width
// on the second, and 0..10 on the last; 5..10 covers "bbbb ", which is 4*5+3 = 23 wide; a caret at
// the wrap point 5 is drawn at the start of the next line.
INSTANTIATE_TEST_SUITE_P(
    Table, Drawing,
    testing::Values(
        draw_case{"SelectionOverThreeLines",
                  "aaaa bbbb cccc",
                  30,
                  0,
                  2,
                  12,
                  1,
                  k_three_lines,
                  {{10, 20, 30, 30}, {0, 10, 30, 20}, {0, 0, 10, 10}}},
        draw_case{"SelectionInsideALine", "aaaa bbbb cccc", 30, 0, 1, 3, 1, k_three_lines, {{5, 20, 15, 30}}},
        draw_case{
            "SelectionOfOneWholeLine", "aaaa bbbb cccc", 30, 0, 5, 10, 1, k_three_lines, {{0, 10, 23, 20}}},
        draw_case{"CaretAtAWrapPointStartsTheNextLine",
                  "aaaa bbbb cccc",
                  30,
                  0,
                  5,
                  5,
                  1,
                  k_three_lines,
                  {{0, 10, 0, 20}}},
        draw_case{"CaretAtTheEnd", "aaaa bbbb cccc", 30, 0, 14, 14, 1, k_three_lines, {{20, 0, 20, 10}}},
        draw_case{"CaretHidden", "aaaa bbbb cccc", 30, 0, 2, 2, 0, k_three_lines, {}},
        draw_case{"CaretAboveTheVisibleLines",
                  "aaaa bbbb cccc",
                  20,
                  -10,
                  2,
                  2,
                  1,
                  {{"bbbb ", 10}, {"cccc", 0}},
                  {}},
        draw_case{"CaretOnAScrolledLine",
                  "aaaa bbbb cccc",
                  20,
                  -10,
                  7,
                  7,
                  1,
                  {{"bbbb ", 10}, {"cccc", 0}},
                  {{10, 10, 10, 20}}},
        draw_case{"EmptyText", "", 30, 0, 0, 0, 1, {{"", 20}}, {{0, 20, 0, 30}}},
        draw_case{"CrLfLine", "ab\r\ncd", 30, 0, 2, 2, 1, {{"ab\r\n", 20}, {"cd", 10}}, {{10, 20, 10, 30}}}),
    case_name<draw_case>);

// ---- Reveal ----

struct reveal_case
{
    const char* name;
    std::string text;
    float visible[4];
    float scroll_x;
    int caret;
    // The key pressed once the caret is placed; the reveal follows it.
    char key;
    float want_scroll[2];
    // How many times the box was asked to scroll.
    int want_calls;
};

class Reveal : public testing::TestWithParam<reveal_case>
{
};

// After the key the scroll must match, and drawing then checks the caret's box lies inside the
// visible box, whatever the scroll.
TEST_P(Reveal, KeepsTheCaretInView)
{
    const reveal_case& c = GetParam();
    edit_box box(c.text);
    for (int i = 0; i < 4; ++i)
        box.visible[i] = c.visible[i];
    box.scroll[0] = c.scroll_x;
    box.Repaginate();
    box.select(c.caret, c.caret, 1);
    // With a scroll of 20, Left moves the caret from 3 to 2 at x 10, so the scroll drops to 10;
    // End puts the caret at x 50 in a 30-wide box, so the scroll becomes 20.
    box.Key(c.key, 0);
    EXPECT_EQ(box.scroll[0], c.want_scroll[0]);
    EXPECT_EQ(box.scroll[1], c.want_scroll[1]);
    EXPECT_EQ(box.scroll_calls, c.want_calls);
    // Wherever it scrolled to, the caret is now inside the visible box.
    box.Draw(1);
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_GE(box.boxes[0][0], c.visible[0]);
    EXPECT_LE(box.boxes[0][0], c.visible[2]);
    EXPECT_GE(box.boxes[0][1], c.visible[1]);
    EXPECT_LE(box.boxes[0][3], c.visible[3]);
}

// "abcdefghjk" is 50 wide; the one-line box is 30 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, Reveal,
    testing::Values(
        reveal_case{"CaretLeftOfTheBoxLandsOnItsLeftEdge",
                    "abcdefghjk",
                    {100, 50, 130, 60},
                    20,
                    3,
                    OGLE_KEY_LEFT,
                    {10, 0},
                    1},
        reveal_case{"CaretRightOfTheBoxLandsOnItsRightEdge",
                    "abcdefghjk",
                    {100, 50, 130, 60},
                    0,
                    5,
                    OGLE_KEY_END,
                    {20, 0},
                    1},
        reveal_case{
            "CaretInsideDoesNotScroll", "abcdefghjk", {100, 50, 130, 60}, 0, 2, OGLE_KEY_RIGHT, {0, 0}, 0},
        reveal_case{
            "CaretBelowTheBoxScrollsDown", "a\nb\nc", {100, 50, 130, 60}, 0, 0, OGLE_KEY_DOWN, {0, -10}, 1}),
    case_name<reveal_case>);

// ---- Replacing text ----

struct replace_case
{
    const char* name;
    std::string text;
    int sel_start, sel_end;
    int start, end;
    std::string with;
    std::string want_text;
    int want_start, want_end;
};

class ReplaceText : public testing::TestWithParam<replace_case>
{
};

TEST_P(ReplaceText, KeepsTheSelectionOnItsBytes)
{
    const replace_case& c = GetParam();
    edit_box box(c.text);
    box.select(c.sel_start, c.sel_end, 1);
    // An empty replacement is passed as two null pointers, which deletes the range.
    box.DoReplaceText(c.start, c.end, c.with.empty() ? nullptr : c.with.data(),
                      c.with.empty() ? nullptr : c.with.data() + c.with.size());
    EXPECT_EQ(box.text, c.want_text);
    EXPECT_EQ(box.rec()->sel_start, c.want_start);
    EXPECT_EQ(box.rec()->sel_end, c.want_end);
}

// Replacing 1..3 with one byte shifts a selection of 5..6 back by one to 4..5; an end inside a
// replaced range moves with the new bytes, 4 becoming 5; a range of 2..99 in "abc" is clamped to
// 2..3.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceText,
    testing::Values(
        replace_case{"SelectionAfterTheRangeMoves", "abcdefg", 5, 6, 1, 3, "x", "axdefg", 4, 5},
        replace_case{"SelectionStartingInsideGrows", "abcdefg", 2, 4, 1, 3, "xyz", "axyzdefg", 2, 5},
        replace_case{"SelectionSwallowedByADeletion", "abcdefg", 2, 3, 1, 4, "", "aefg", 1, 1},
        replace_case{"SelectionBeforeTheRangeStays", "abcdefg", 0, 2, 3, 4, "xy", "abcxyefg", 0, 2},
        replace_case{"ExactlyTheSelectionLeavesTheNewBytesSelected", "abcd", 1, 3, 1, 3, "XYZ", "aXYZd", 1,
                     4},
        replace_case{"AtTheCaretLeavesTheCaretAfter", "abcd", 2, 2, 2, 2, "xy", "abxycd", 4, 4},
        replace_case{"RangePastTheTextIsClamped", "abc", 0, 0, 2, 99, "X", "abX", 0, 0}),
    case_name<replace_case>);

// ---- The record face and the lifecycle ----

TEST(OGLERecord, CreateCopiesTheCallbacksAndStartsEmpty)
{
    // The owner's record serves as the template for the callbacks, and GetRef returns the owner
    // passed in; the new record starts with no line table, an empty selection at 0, active end 1
    // and column -1.
    edit_box owner("ab cd");
    OGLE_Rec* rec = OGLE_Create(owner.rec(), &owner);
    EXPECT_EQ(OGLE_GetRef(rec), &owner);
    EXPECT_TRUE(rec->line_starts.empty());
    EXPECT_EQ(rec->sel_start, 0);
    EXPECT_EQ(rec->sel_end, 0);
    EXPECT_EQ(rec->active_end, 1);
    EXPECT_EQ(rec->column, -1.0f);

    // The line table is built before any selection or key uses it.
    OGLE_Repaginate(rec);
    // The ends are given reversed, so they are stored sorted with the start made active.
    OGLE_SetSelection(rec, 4, 1);
    int start = -1, end = -1;
    OGLE_GetSelection(rec, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(rec->active_end, 0) << "the ends crossed";
    // A null pointer for an end that is not wanted is accepted.
    OGLE_GetSelection(rec, nullptr, &end);
    // Typing replaces bytes 1..4 of "ab cd" with 'x', and the edit lands in the owner's text as
    // "axd".
    OGLE_Key(rec, 'x', 0);
    EXPECT_EQ(owner.text, "axd");
    OGLE_Destroy(rec);
    // Destroy accepts a null record.
    OGLE_Destroy(nullptr);
}

TEST(OGLERecord, SetSelectionClampsIntoTheText)
{
    edit_box box("abc");
    // -4 is raised to 0 and 10 lowered to the text's length, 3.
    box.SetSelection(-4, 10);
    int start = -1, end = -1;
    box.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
}

// An owner whose stepping, word-break and fitting answers point outside their ranges or do not move on.
class careless_box : public edit_box
{
public:
    using edit_box::edit_box;
    // Each override returns an answer outside its range or one that does not advance.
    const char* WordBreak(const char*, const char*) override { return nullptr; }
    const char* MBCS_Next(const char* p) override { return p; }
    int MBCS_NextPos(int pos) override { return pos + 50; }
    int MBCS_PrevPos(int) override { return -7; }
    int FitStringFwd(const char*, const char*, float) override { return 999; }
};

// Steps of +50 and -7 are clamped to 6 and 0; Delete at 0 with a clamped next position removes the
// whole text, and a click right of "ab" still lands at 2, before the break, despite a fit of 999.
TEST(OGLERecord, AnswersOutsideTheTextAreTakenBackIntoIt)
{
    careless_box box("ab  cd", 12);
    EXPECT_EQ(starts_of(box), (std::vector<int>{0, 4})) << "one character a word, and no endless loop";
    box.select(2, 2, 1);
    box.Key(OGLE_KEY_RIGHT, 0);
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{6, 6, 1}));
    box.Key(OGLE_KEY_LEFT, 0);
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{0, 0, 1}));
    box.Key(OGLE_KEY_DELETE, 0);
    EXPECT_EQ(box.text, "");
    box.text = "ab\ncd";
    box.Repaginate();
    box.Click(290, 75, 0);
    EXPECT_EQ(selection_of(box), (std::array<int, 3>{2, 2, 1}));
}
