// labels: unit
#include "core/legacy_widgets/butn_number.h"

#include "tests/ui/field_test_support.h"

namespace
{

// The field sits at (X, Y); its digit cells are 10 units wide from X, so four cells cover X to X +
// 40, and presses at Y + 15 or Y - 10 fall on the band of up or down arrows.
const float X = 200, Y = 300;

class NumberField : public field_frames
{
protected:
    // The field under test: 4 digits, 1 decimal, range 0 to 1000.
    int field(float* value, float min = 0, float max = 1000)
    {
        // With 4 digits and 1 decimal the cells hold hundreds, tens, ones and tenths, as the arrow
        // cases show: 12.3 gains 100 on cell 0 and 0.1 on cell 3.
        return BTN_flt_range(X, Y, value, 4, 1, min, max, "Weight|kg{How heavy");
    }
    // A frame with a press on the arrow of cell `cell` (up or down), or on a point of the arrows' band.
    void press_arrow(float px, bool up) { frame(true, px, up ? Y + 15 : Y - 10); }
    // Cell 0 spans X to X + 10, so its centre is X + 5; cell 3's is X + 35, which is 235.
    static float cell_centre(int cell) { return X + 10.0f * static_cast<float>(cell) + 5; }
    // Focuses the field with its hot cell on `cell` by a click on it.
    void focus_cell(float* value, int cell, float min = 0)
    {
        // The click lands inside the cell at Y + 3, the row of the cells rather than the arrows'
        // band, so it focuses the field instead of stepping a digit.
        frame(true, X + 2 + 10.0f * static_cast<float>(cell) + 1, Y + 3);
        field(value, min);
        // A frame with no press draws the focused field again, so the records the tests read
        // afterwards show the hot cell without the click.
        frame();
        field(value, min);
    }
    // The hot cell's highlight is the only filled rectangle the field draws, at X + 2 + 10 times
    // the cell, e.g. X + 32 for cell 3; -1 stands for no highlight or more than one fill.
    float highlight_x() const
    {
        const auto fills = drawn_of(DRAW_RECT);
        return fills.size() == 1 ? fills[0]->x : -1;
    }
};

// Each case starts from 12.3. An up press on cell 0 adds 100, on cell 3 adds 0.1, a down press on
// cell 1 takes 10. A press exactly on X + 10 steps both neighbouring cells (12.3 + 100 + 10 =
// 122.3), and one right of X + 40 changes nothing.
TEST_F(NumberField, ArrowClicksStepTheirCellsPlaceValue)
{
    const struct
    {
        const char* name;
        float px;
        bool up;
        float result;
    } cases[] = {
        {"first cell up", cell_centre(0), true, 112.3f},
        {"last cell up", cell_centre(3), true, 12.4f},
        {"second cell down", cell_centre(1), false, 2.3f},
        {"on the line between cells 0 and 1", X + 10, true, 122.3f},
        {"right of the cells", X + 45, true, 12.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float value = 12.3f;
        press_arrow(c.px, c.up);
        EXPECT_EQ(field(&value), c.result != 12.3f ? 1 : 0);
        EXPECT_NEAR(value, c.result, 1e-4f);
        // Over the cells the cursor kind becomes 20 for the up arrows and 21 for the down arrows;
        // right of X + 40 it stays 0.
        EXPECT_EQ(mnw.cursor_kind, c.px <= X + 40 ? (c.up ? 20 : 21) : 0);
        EXPECT_EQ(focus_id, 0) << "an arrow click does not focus the field";
        // Reset so that one case's cursor kind cannot satisfy the next case's check.
        mnw.cursor_kind = 0;
    }
}

TEST_F(NumberField, TypedDigitsReplaceTheHotCellAndMoveOn)
{
    float value = 12.3f;
    focus_cell(&value, 2);
    // key takes a character and its virtual key code; the digit only reaches the value when the
    // field is drawn in the next frame.
    key('7', 55);
    frame();
    EXPECT_EQ(field(&value), 1);
    EXPECT_NEAR(value, 17.3f, 1e-4f);
    EXPECT_FLOAT_EQ(highlight_x(), X + 32) << "the highlight moved to the fourth cell";
    // The 5 lands on the tenths, cell 3, making 17.5, and the hot cell wraps to cell 0, where the
    // 9 makes 917.5 and moves the highlight on to cell 1.
    key('5', 53);
    key('9', 57);
    frame();
    field(&value);
    EXPECT_NEAR(value, 917.5f, 1e-3f) << "past the last cell typing wraps to the first";
    EXPECT_FLOAT_EQ(highlight_x(), X + 12);
}

// Arrow keys arrive as characters 28 to 31 with virtual keys 37 to 40. Moving the hot cell alone
// still makes the call return 1. Up and Down step the hot cell's place (tens: 12.3 to 22.3) and
// keep the highlight; the sign keys flip the value, and a result below min is clamped (5 to -5 to
// 0).
TEST_F(NumberField, KeysMoveTheHotCellStepItAndSetTheSign)
{
    const struct
    {
        const char* name;
        int cell;
        int ch, vkey;
        float min, start, result;
        float highlight;
        int changed;
    } cases[] = {
        {"Left on the first cell wraps to the last", 0, 28, 37, 0, 12.3f, 12.3f, X + 32, 1},
        {"Right on the last cell wraps to the first", 3, 29, 39, 0, 12.3f, 12.3f, X + 2, 1},
        {"Up on the tens", 1, 30, 38, 0, 12.3f, 22.3f, X + 12, 1},
        {"Down on the tenths", 3, 31, 40, 0, 12.3f, 12.2f, X + 32, 1},
        {"minus with min 0 is clamped back", 0, '-', 177, 0, 5, 0, X + 2, 1},
        {"plus with min -50", 0, '+', 176, -50, -12, 12, X + 2, 1},
        {"minus with min -50", 0, '-', 177, -50, 12, -12, X + 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float value = c.start;
        // min is passed to the focusing frames too: drawn with the default min of 0, a start of
        // -12 would already be clamped to 0 before the key arrives.
        focus_cell(&value, c.cell, c.min);
        key(c.ch, c.vkey);
        frame();
        EXPECT_EQ(field(&value, c.min), c.changed);
        EXPECT_NEAR(value, c.result, 1e-4f);
        EXPECT_FLOAT_EQ(highlight_x(), c.highlight);
    }
}

TEST_F(NumberField, KeyUpEntriesAndUnfocusedFramesChangeNothing)
{
    float value = 12.3f;
    focus_cell(&value, 0);
    // A key-up entry for a digit reaches the focused field but must not count as typing.
    BTN_dispatch_to_focus('7', 55, KEY_FLAG_UP);
    frame();
    EXPECT_EQ(field(&value), 0);
    EXPECT_NEAR(value, 12.3f, 1e-4f);
    EXPECT_EQ(BTN_dispatch_to_focus('a', 65, KEY_FLAG_DOWN), 0) << "letters are not the field's";
}

TEST_F(NumberField, TheValueIsBroughtIntoRangeCapacityAndDecimalsWithoutReportingAChange)
{
    const struct
    {
        int digits, decimals;
        float min, max, start, result;
    } cases[] = {
        {3, 0, 0, 5000, 1234, 999},  {3, 0, 0, 100, 150, 100},
        {3, 0, 10, 100, 2, 10},      {4, 1, -1000, 1000, -2.26f, -2.3f},
        {4, 2, 0, 99, 1.005f, 1.0f}, {2, 0, -99, 99, -150, -99},
        {12, 0, -10, 10, 5, 0},
    };
    // Each case draws with no input, so only the clamping acts: 1234 with 3 whole digits exceeds
    // the 999 the cells hold though max is 5000; 150 is cut to max 100, 2 raised to min 10, -2.26
    // rounded to one decimal, -150 cut to -99; 12 digits give a capacity of 0, so 5 becomes 0
    // inside a range of -10 to 10.
    for (const auto& c : cases)
    {
        float value = c.start;
        frame();
        EXPECT_EQ(BTN_flt_range(X, Y, &value, c.digits, c.decimals, c.min, c.max, ""), 0);
        EXPECT_NEAR(value, c.result, 1e-4f) << c.start;
    }
    // Three digits with one decimal hold 99.9 and ten whole digits hold 9999999999, while eleven
    // digits give a capacity of 0.
    EXPECT_FLOAT_EQ(BTN_number_capacity(0, 0), 0.09f);
    EXPECT_FLOAT_EQ(BTN_number_capacity(3, 1), 99.9f);
    EXPECT_FLOAT_EQ(BTN_number_capacity(10, 0), 9999999999.0f);
    EXPECT_FLOAT_EQ(BTN_number_capacity(11, 0), 0);
}

TEST_F(NumberField, TheWrappersAdaptTheirTypes)
{
    int whole = -5;
    frame();
    // -5 comes back as 0, with no change reported.
    EXPECT_EQ(BTN_int(X, Y, &whole, 3, 0, ""), 0);
    EXPECT_EQ(whole, 0);

    double precise = 1.23456789012345;
    EXPECT_EQ(BTN_dob_range(X, Y, &precise, 6, 5, 0, 10, ""), 0);
    EXPECT_DOUBLE_EQ(precise, 1.23456789012345) << "untouched while nothing changes";
    // BTN_dob writes back the float nearest 1.23457 even though it reports no change.
    EXPECT_EQ(BTN_dob(X, Y, &precise, 6, 5, 0, ""), 0);
    EXPECT_DOUBLE_EQ(precise, static_cast<double>(1.23457f));

    int ranged = 40;
    // Tens up on 40 gives 50, above the max of 45, so the call reports a change and stores 45.
    press_arrow(cell_centre(1), true);
    EXPECT_EQ(BTN_int_range(X, Y, &ranged, 3, 0, 45, ""), 1);
    EXPECT_EQ(ranged, 45);

    float grid = 3;
    // The press is at (135, 127): the field for column 1, row 2 sits at x 75 + 75 - 20 = 130 and y
    // 56 times 2 = 112, so this is cell 0's centre on the up arrows' band, and the tens digit of 3
    // goes up to make 13.
    frame(true, 75 * 1 + 75 - 20 + 5, 56 * 2 + 15);
    EXPECT_EQ(BTN_fltij(1, 2, &grid, 2, 0, 0, ""), 1);
    EXPECT_FLOAT_EQ(grid, 13);
}

TEST_F(NumberField, LatitudeAndLongitudeInDegreesAndMinutes)
{
    const struct
    {
        float first;
    } cases[] = {{-12.5f}, {0.25f}, {-0.25f}, {45.75f}};
    for (const auto& c : cases)
    {
        // With no input the call returns 0, gives back every start value unchanged, including
        // those between -1 and 0, and moves y down by 100, from 500 to 400.
        float first = c.first, second = 10.5f, y = 500;
        frame();
        EXPECT_EQ(enter_lat_lon(100, &y, &first, &second), 0);
        EXPECT_FLOAT_EQ(y, 400);
        EXPECT_NEAR(first, c.first, 1e-4f);
        EXPECT_NEAR(second, 10.5f, 1e-4f);
    }
    // The minutes of -12.5 are 30.000: typing a 4 on the tens of the minutes makes them 40.
    float first = -12.5f, second = 1, y = 500;
    // The click at (150 + 3, 450 + 3) lands on the first cell of the minutes in the frame where
    // this first call takes the focus.
    frame(true, 150 + 2 + 1, 450 + 3);
    enter_lat_lon(100, &y, &first, &second);
    key('4', 52);
    frame();
    // Each call moves y down, so it is set back to 500 for the fields to sit where they were
    // focused.
    y = 500;
    EXPECT_EQ(enter_lat_lon(100, &y, &first, &second), 1);
    // The degrees stay 12 and the minutes become 40, both taken with the value's sign: -(12 +
    // 40/60).
    EXPECT_NEAR(first, -12 - 40 / 60.0f, 1e-4f);
}

TEST_F(NumberField, TheAxisLabelCompletesTheHelpSentence)
{
    float value = 1;
    frame();
    // Only the main and second texts are drawn; the call must accept every axis and keep "-" labels as they
    // are.
    for (char axis : {'x', 'y', 'z', 'q', '-'})
        EXPECT_EQ(BTN_xyz(X, Y, &value, 1, "Arm|ft{the arm", axis, 4, 1, "ft"), 0);
    bool main = false, second = false;
    // The records of all five calls are searched, so one match of each text at its place is
    // enough.
    for (const draw_record* s : drawn_of(DRAW_STRING))
    {
        main |= s->text == "Arm" && s->x == X - 12;
        second |= s->text == "ft" && s->x == X + 52;
    }
    EXPECT_TRUE(main && second);
}

TEST_F(NumberField, DrawsTheBoxCellsHighlightAndNumber)
{
    float value = 12.3f;
    focus_cell(&value, 1);
    const auto frames = drawn_of(DRAW_FRAME1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0]->x, X + 19);
    EXPECT_FLOAT_EQ(frames[0]->y, Y + 3);
    EXPECT_FLOAT_EQ(frames[0]->width, 55);
    const auto fills = drawn_of(DRAW_RECT);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->colour, 67);
    // The highlight of cell 1 starts at X + 2 + 10 = X + 12, is 9 wide, one less than a cell, and
    // 11 tall from Y - 2.
    EXPECT_FLOAT_EQ(fills[0]->x, X + 12);
    EXPECT_FLOAT_EQ(fills[0]->y, Y - 2);
    EXPECT_FLOAT_EQ(fills[0]->width, 9);
    EXPECT_FLOAT_EQ(fills[0]->height, 11);
    bool number = false;
    // The drawn number only has to contain 12.3, so whatever surrounds it in the string is not
    // pinned.
    for (const draw_record* s : drawn_of(DRAW_STRING))
        number |= s->text.find("12.3") != std::string::npos && s->x == X + 4 && s->y == Y - 1 &&
                  s->colour == 54 && s->charset == 4;
    EXPECT_TRUE(number);

    frame();
    // A display-only number of the same size draws a narrower frame, 39 instead of 55, and no
    // highlight.
    BTN_display_number(X, Y, 7.5f, 4, 1, "Shown", 0);
    const auto shown = drawn_of(DRAW_FRAME1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0]->width, 24 + 15);
    EXPECT_TRUE(drawn_of(DRAW_RECT).empty());
}

} // namespace
