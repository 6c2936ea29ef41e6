// labels: unit
#include "core/legacy_widgets/butn_chars.h"

#include "core/OGL/OGL_text.h"
#include "tests/ui/field_test_support.h"

#include <cstring>

namespace
{

const float X = 100, Y = 100;

// A four-cell code field at (X, Y). The frame helpers come from field_frames, and `code` holds the
// cells the field edits.
class CharsField : public field_frames
{
protected:
    // The label string carries "Code" before the '{' and the help text after it. The drawing test
    // checks that only "Code" is drawn as the label.
    void draw() { BTN_chars(X, Y, code, 4, "Code{The code"); }
    // Focuses the field with the hot cell on `cell`, by a click.
    void focus_cell(int cell)
    {
        // Cell n starts at X + 10n, so X + 10n + 5 is its middle, and Y + 3 lies inside the cell
        // strip. The press frame and draw register the field and focus it. The idle frame and
        // second draw let the result show in the records.
        frame(true, X + 10.0f * static_cast<float>(cell) + 5, Y + 3);
        draw();
        frame();
        draw();
    }
    // Returns the x of the single filled rect, or -1 when there are none or several. In these
    // tests a hot cell n puts it at X + 10n + 2.
    float highlight_x() const
    {
        const auto fills = drawn_of(DRAW_RECT);
        return fills.size() == 1 ? fills[0]->x : -1;
    }
    // Only the four cells are compared. The terminator in `code` is ignored.
    std::string cells() const { return std::string(code, 4); }

    // Four blanks and a terminator. The field is passed 4 as its cell count, so it never touches
    // the terminator.
    char code[5] = "    ";
};

// After "ab1" the hot cell is 3, which puts the highlight at X + 32. Then "z" fills cell 3, and
// "-" wraps around to fill cell 0, which leaves cell 1 hot at X + 12.
TEST_F(CharsField, TypedCharactersFillTheCellsUpperCasedAndWrap)
{
    focus_cell(0);
    type("ab1");
    frame();
    draw();
    EXPECT_EQ(cells(), "AB1 ");
    EXPECT_FLOAT_EQ(highlight_x(), X + 32);
    type("z-");
    frame();
    draw();
    EXPECT_EQ(cells(), "-B1Z") << "the fourth character wraps the hot cell to the first";
    EXPECT_FLOAT_EQ(highlight_x(), X + 12);
    // '+' is consumed by the focus ring (key returns 1). Neither it nor '.' changes any cell, so
    // the field drops keys it does not use.
    EXPECT_EQ(key('+', 176), 1) << "the ring accepts it";
    key('.', 185);
    frame();
    draw();
    EXPECT_EQ(cells(), "-B1Z") << "but it changes nothing";
}

// Left and Right wrap the hot cell at both ends. Up and Down leave the hot cell in place and step
// the character under it. The rows show: Up on A gives 9, Up on blank gives -, Up on ? gives
// blank, Down on - gives blank, Down on ? gives 1, and Down on lower-case z gives -.
TEST_F(CharsField, ArrowKeysMoveTheHotCellAndStepTheAlphabet)
{
    const struct
    {
        const char* name;
        const char* start;
        int cell, ch, vkey;
        const char* result;
        float highlight;
    } cases[] = {
        {"Right on the last cell", "ABCD", 3, 29, 39, "ABCD", X + 2},
        {"Left on the first cell", "ABCD", 0, 28, 37, "ABCD", X + 32},
        {"Up on A", "A   ", 0, 30, 38, "9   ", X + 2},
        {"Down on -", "-   ", 0, 31, 40, "    ", X + 2},
        {"Up on the blank", "    ", 0, 30, 38, "-   ", X + 2},
        {"Down on ?", "?   ", 0, 31, 40, "1   ", X + 2},
        {"Up on ?", "?   ", 0, 30, 38, "    ", X + 2},
        {"Down on a lower-case z", "z   ", 0, 31, 40, "-   ", X + 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture's `code` survives from one case to the next, so each case sets its own
        // starting cells.
        std::memcpy(code, c.start, 4);
        focus_cell(c.cell);
        key(c.ch, c.vkey);
        frame();
        draw();
        EXPECT_EQ(cells(), c.result);
        EXPECT_FLOAT_EQ(highlight_x(), c.highlight);
    }
}

// The arrows sit outside the cell strip, at Y + 15 above and Y - 10 below. X + 25 falls in cell
// 2's column.
TEST_F(CharsField, AClickOnAnArrowStepsOnlyThatCell)
{
    std::memcpy(code, "AAAA", 4);
    focus_cell(0);
    frame(true, X + 25, Y + 15); // cell 2's up arrow; the press drops the focus first
    draw();
    EXPECT_EQ(cells(), "AA9A");
    // Up and down arrows set different pointer kinds (20 here, 21 below), and the test checks
    // both.
    EXPECT_EQ(mnw.cursor_kind, 20);
    EXPECT_EQ(focus_id, 0) << "an arrow click does not take the focus";
    // At X + 20, on the boundary, both cells step. Cell 1 goes from A down to B and cell 2 from 9
    // down to A, which turns "AA9A" into "ABAA".
    frame(true, X + 20, Y - 10); // on the line between cells 1 and 2: both step down
    draw();
    EXPECT_EQ(cells(), "ABAA");
    EXPECT_EQ(mnw.cursor_kind, 21);
}

TEST_F(CharsField, KeyUpEntriesChangeNothingAndNoCellsDoNothing)
{
    std::memcpy(code, "AAAA", 4);
    focus_cell(1);
    // A key-up is dispatched straight to the focused field, and the draw that follows must leave
    // the cells alone.
    BTN_dispatch_to_focus('q', 81, KEY_FLAG_UP);
    frame();
    draw();
    EXPECT_EQ(cells(), "AAAA");
    // After a fresh frame, a zero cell count and a null buffer must each draw nothing at all.
    frame();
    BTN_chars(X, Y, code, 0, "");
    BTN_chars(X, Y, nullptr, 4, "");
    EXPECT_TRUE(drawn.empty());
}

// With cell 2 hot, the box record starts at X + 21 and is 51 wide, and the highlight sits at X +
// 22. The cells are drawn at (X + 3, Y - 1) in charset 4 and colour 54. The label is
// right-justified 6 units left of X.
TEST_F(CharsField, DrawsTheBoxHighlightAndText)
{
    std::memcpy(code, "AB12", 4);
    focus_cell(2);
    const auto frames = drawn_of(DRAW_FRAME1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0]->x, X + 21);
    EXPECT_FLOAT_EQ(frames[0]->width, 51);
    EXPECT_FLOAT_EQ(highlight_x(), X + 22);
    bool text = false, label = false;
    for (const draw_record* s : drawn_of(DRAW_STRING))
    {
        text |= s->text == "AB12" && s->x == X + 3 && s->y == Y - 1 && s->charset == 4 && s->colour == 54;
        label |= s->text == "Code" && s->x == X - 6 && s->just == JUST_RIGHT;
    }
    EXPECT_TRUE(text && label);
}

} // namespace
