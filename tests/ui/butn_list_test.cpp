// labels: unit
#include "core/legacy_widgets/butn_list.h"

#include "core/OGL/OGL_text.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_listbox.h"
#include "core/legacy_widgets/help.h"
#include "tests/ui/frame_test_support.h"
#include "tests/ui/list_test_support.h"

#include <algorithm>

#include <gtest/gtest.h>

// The drop-down under test: its text at (200, 100); items "alpha", "beta" and "gamma".
static const float LIST_X = 200, LIST_Y = 100;
static const std::string ITEMS = "alpha,beta,gamma";

// Returns what BTN_textlist returns, which the tests below expect to be 1 only in the frame where
// a row is picked and 0 in every other frame. The label "Pick|after{help" is drawn as "Pick" and
// "after". The horizontal slider's test shows that the text after '{' becomes help text.
static int ask_list(int* selection)
{
    return BTN_textlist(LIST_X, LIST_Y, selection, ITEMS, "Pick|after{help", ',');
}

TEST(TextList, AClickOpensThePopupAndAPressOnARowPicksItOnce)
{
    list_frames frames;
    int selection = 0;
    // The pointer sits 3 units above the list's text origin, inside its hit box. The press and the
    // release arrive in the same frame.
    frames.begin(LIST_X, LIST_Y + 3, true, true);
    EXPECT_EQ(ask_list(&selection), 0);
    frames.end();
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP) << "a press and release in one frame still open it once";
    EXPECT_EQ(mnw.clicked[0], 0) << "the list took the press";
    EXPECT_EQ(frames.texts(), (std::vector<std::string>{"Pick", "after", "alpha", "beta", "gamma"}))
        << "the list's own text is not drawn while its pop-up shows the rows";

    // The release comes 0.3 after the opening press, with the pointer still on the list. The
    // pop-up must treat it as the end of the opening click, not as a pick.
    frames.begin(LIST_X, LIST_Y + 3, false, true, 0.3f);
    EXPECT_EQ(ask_list(&selection), 0);
    frames.end();
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP) << "the quick release of the opening click leaves it open";

    // The row's top and bottom come from the open pop-up's own layout, so aiming at their midpoint
    // hits the third row whatever row height the menu bar uses.
    const mbar_class::item_struct gamma = mbar.menus[MBAR_POPUP].items[2];
    frames.begin(LIST_X, (gamma.bottom + gamma.top) / 2.0f, true);
    EXPECT_EQ(ask_list(&selection), 1);
    EXPECT_EQ(selection, 2);
    frames.end();
    EXPECT_EQ(mbar.open_menu, -1);
    // This is a plain frame with no press. It checks that the pick from the previous frame is not
    // returned again, and that the list's own text, drawn last, now shows the picked item.
    frames.begin(LIST_X, 0);
    EXPECT_EQ(ask_list(&selection), 0) << "the pick is reported once";
    EXPECT_EQ(frames.texts().back(), "gamma");
}

TEST(TextList, PressingDraggingAndReleasingOnARowPicksIt)
{
    list_frames frames;
    int selection = 1;
    // The first frame presses on the list to open the pop-up. The second frame releases over
    // "alpha" 0.5 later, so a press, drag and release picks the row without a second click.
    frames.begin(LIST_X, LIST_Y + 3, true);
    ask_list(&selection);
    const mbar_class::item_struct alpha = mbar.menus[MBAR_POPUP].items[0];
    frames.begin(LIST_X, (alpha.bottom + alpha.top) / 2.0f, false, true, 0.5f);
    EXPECT_EQ(ask_list(&selection), 1);
    EXPECT_EQ(selection, 0);
}

TEST(TextList, APressTakenByAnEarlierWidgetOrOutsideTheBoxDoesNotOpenIt)
{
    list_frames frames;
    int selection = 0;
    frames.begin(LIST_X, LIST_Y + 3, true);
    // Clearing the press flag after the frame begins stands in for a widget drawn earlier in the
    // frame that consumed the press. The list must then leave the pop-up closed.
    mnw.clicked[0] = 0; // an earlier widget took it
    ask_list(&selection);
    EXPECT_EQ(mbar.open_menu, -1);
    // The hit box is centred on LIST_X + 10 and extends half the widest item plus 15 to each side.
    // For example, if "gamma" measured 40, half would be 35 and the box would run from x 175 to
    // 245. The loop presses one unit outside each edge.
    const float half = OGL_measure_string("gamma") / 2 + 15;
    for (float x : {LIST_X + 10 - half - 1, LIST_X + 10 + half + 1})
    {
        frames.begin(x, LIST_Y + 3, true);
        ask_list(&selection);
        EXPECT_EQ(mbar.open_menu, -1) << x;
    }
    // A press exactly on the right edge, 8 above the text origin, must open the list. So the box
    // includes its boundary.
    frames.begin(LIST_X + 10 + half, LIST_Y + 8, true);
    ask_list(&selection);
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP) << "the corner of the hit box is inside";
}

TEST(TextList, ItemsAreCutAtTheSeparatorAndTheSelectionClamped)
{
    struct items_case
    {
        const char* text;
        int selection_in;
        size_t rows;
        int selection_out;
    };
    // The cases show these rules. An empty string still yields one row. Empty items between or
    // after separators are kept, so "a,,b" and "a,b," both give three rows. The selection is
    // clamped into 0 to rows-1, so 7 becomes 2 and -3 becomes 0.
    const items_case cases[] = {
        {"", 3, 1, 0},
        {"a,,b", 1, 3, 1},
        {"a,b,", 7, 3, 2},
        {"a,b,c", -3, 3, 0},
    };
    for (const items_case& c : cases)
    {
        SCOPED_TRACE(c.text);
        list_frames frames;
        int selection = c.selection_in;
        frames.begin(LIST_X, LIST_Y + 3, true);
        BTN_textlist(LIST_X, LIST_Y, &selection, c.text, "", ',');
        EXPECT_EQ(selection, c.selection_out);
        EXPECT_EQ(mbar.menus[MBAR_POPUP].items.size(), c.rows);
    }
    list_frames frames;
    int selection = 0;
    // This frame has no press, so only the closed list is drawn and its frame record can be
    // measured.
    frames.begin(0, 0);
    BTN_textlist(LIST_X, LIST_Y, &selection, "", "", ',');
    const std::vector<draw_record> box = frames.of_kind(DRAW_FRAME1);
    ASSERT_EQ(box.size(), 1u);
    // The test expects the mode of the frame record to be 10.
    EXPECT_EQ(box[0].width, 48) << "an empty list draws its 20-unit minimum plus 28";
    EXPECT_EQ(box[0].mode, 10);
}

TEST(TextList, GermanDrawsANarrowerBoxButKeepsTheHitBox)
{
    list_frames frames;
    // Setting lang to 2 selects German, as the test's name says. The drawn box then uses 0.9 times
    // the widest item width, but the hit test below still uses the full width.
    mnw.lang = 2;
    int selection = 0;
    frames.begin(0, 0);
    ask_list(&selection);
    // The widest width is truncated to an integer before scaling. The expected box is max(20,
    // widest * 0.9) + 28.
    const float widest = static_cast<int>(OGL_measure_string("gamma"));
    EXPECT_FLOAT_EQ(frames.of_kind(DRAW_FRAME1)[0].width, std::max(20.0f, widest * 0.9f) + 28);
    // This press is on the right edge of the full-width hit box. It is outside the narrower drawn
    // box, yet it must still open the list.
    frames.begin(LIST_X + 10 + widest / 2 + 15, LIST_Y, true);
    ask_list(&selection);
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP);
}

TEST(TextList, ListsAtTheOriginStillTakeTheirPick)
{
    list_frames frames;
    int selection = 0;
    // The list sits at (0, 0). The pop-up's owner must still be recorded as non-zero, and a later
    // press on a row must still be delivered to this list as its pick.
    frames.begin(0, 3, true);
    BTN_textlist(0, 0, &selection, ITEMS, "", ',');
    ASSERT_EQ(mbar.open_menu, MBAR_POPUP);
    EXPECT_NE(mbar.popup_owner, 0);
    const mbar_class::item_struct beta = mbar.menus[MBAR_POPUP].items[1];
    frames.begin(0, (beta.bottom + beta.top) / 2.0f, true);
    EXPECT_EQ(BTN_textlist(0, 0, &selection, ITEMS, "", ','), 1);
    EXPECT_EQ(selection, 1);
}

TEST(TextList, AnyListSelectsByValueSkippingSeparators)
{
    // Each row is a value and a text. The "-" row shares value 2 with "B". Selecting by value 2
    // must skip the separator and show "B". A value that no row has, such as 9, falls back to the
    // first row, value 1, "A".
    const textlist_item_t rows[] = {{1, "A"}, {2, "-"}, {2, "B"}, {0, ""}};
    struct value_case
    {
        int value_in, value_out;
        const char* shown;
    };
    for (const value_case& c : {value_case{2, 2, "B"}, value_case{9, 1, "A"}})
    {
        list_frames frames;
        int value = c.value_in;
        frames.begin(0, 0);
        BTN_textlist_any(LIST_X, LIST_Y, &value, rows, "");
        EXPECT_EQ(value, c.value_out);
        EXPECT_EQ(frames.texts().back(), c.shown);
    }
}

TEST(TextList, TextFromOutsideIsMadeSafeForTheSeparators)
{
    // The '|' character becomes U+00A6 and the separator character becomes a space. Outside text
    // therefore cannot split one item into several items or labels.
    EXPECT_EQ(BTN_textlist_safe_item("a|b-c", '-'), "a\u00A6b c");
    list_frames frames;
    int selection = 1;
    // With '-' as the separator, this string holds two items, "/" and the cleaned name. Selection
    // 1 shows the second item.
    const std::string text = "/-" + BTN_textlist_safe_item("odd|name", '-');
    frames.begin(0, 0);
    BTN_textlist(LIST_X, LIST_Y, &selection, text, "", '-');
    EXPECT_EQ(frames.texts().back(), "odd\u00A6name");
}

static std::vector<draw_record> quads(const list_frames& frames)
{
    // Returns every quad drawn in the frames so far, in drawing order.
    return frames.of_kind(DRAW_QUAD);
}

// The three quads a vertical slider draws after its track: the up arrow, the thumb and the down arrow.
static std::vector<draw_record> slider_pieces(const list_frames& frames)
{
    const std::vector<draw_record> q = quads(frames);
    EXPECT_GE(q.size(), 3u);
    // If fewer than three quads were drawn, the expectation above fails. Three default records are
    // then returned so that callers can still index [1] without reading out of range.
    return q.size() >= 3 ? std::vector<draw_record>(q.end() - 3, q.end()) : std::vector<draw_record>(3);
}

static float slider_thumb_centre(const list_frames& frames)
{
    const draw_record thumb = slider_pieces(frames)[1];
    // The thumb's vertical centre is taken as the mean of the y values of its first two corners.
    return (thumb.corners[0][1] + thumb.corners[1][1]) / 2;
}

TEST(VerticalSlider, PlacesTheThumbStepsOnClicksAndRepeatsWhileHeld)
{
    list_frames frames;
    int value = 0;
    frames.begin(0, 0);
    // The arguments are slot 0, x 50, track from y 70 to y 290, and range 0 to 100. At value 0 the
    // thumb is centred at y 280, and at 100 it is centred at 79. Higher values therefore sit lower
    // on the screen.
    BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
    EXPECT_EQ(slider_thumb_centre(frames), 280);
    value = 100;
    frames.begin(0, 0);
    BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
    EXPECT_EQ(slider_thumb_centre(frames), 79);

    struct click_case
    {
        const char* name;
        float y;
        int expected;
    };
    // Each case starts from value 50, whose thumb lies near y 180. A press on the track beside the
    // thumb pages by 10, and a press on an arrow steps by 1. At y 290 both the up arrow and the
    // page-up part take the press, so 50 - 1 - 10 = 39.
    const click_case cases[] = {
        {"track above the thumb", 200, 40},
        {"track below the thumb", 100, 60},
        {"up arrow", 295, 49},
        {"down arrow", 60, 51},
        {"at y2: arrow and page", 290, 39},
    };
    for (const click_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        value = 50;
        frames.begin(50, c.y, true);
        BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
        EXPECT_EQ(value, c.expected);
        // Each press is released in the next frame, so the following case starts with nothing
        // grabbed.
        frames.begin(50, c.y, false, true);
        BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
    }

    value = 50;
    frames.begin(50, 295, true);
    BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
    // The press on the up arrow has already stepped the value to 49. From here the button counts
    // only as held past a quarter, with no new click, so each frame where the repeat tick fires
    // takes one more step.
    mnw.clicked[0] = 0;
    mnw.held_quarter[0] = 1;
    int repeats = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        xtim.ticks[15] = frame % 2; // the five-per-second tick every other frame
        repeats += xtim.ticks[15];
        BTN_vert_slider(0, 50, 70, 290, 0, 100, &value);
    }
    xtim.ticks[15] = 0;
    // Ticks fire on the 5 odd frames out of 10, so the expected value is 49 - 5 = 44.
    EXPECT_EQ(value, 49 - repeats);
    mnw.held[0] = mnw.held_quarter[0] = 0;
}

TEST(VerticalSlider, DraggingTheThumbFollowsThePointerWithinTheRange)
{
    list_frames frames;
    int value = 0;
    // A press at y 280, the thumb's centre for value 0, grabs slot 1. While it is held, the slider
    // returns 1.
    frames.begin(50, 280, true);
    EXPECT_EQ(BTN_vert_slider(1, 50, 70, 290, 0, 100, &value), 1);
    struct drag_case
    {
        float y;
        int expected;
    };
    // A pointer at 279 or 81 gives the ends of the range, 0 and 100. Pointers beyond them, at 20
    // and 300, are clamped to 100 and 0.
    for (const drag_case& c : {drag_case{279, 0}, drag_case{81, 100}, drag_case{20, 100}, drag_case{300, 0}})
    {
        frames.begin(200, c.y); // the pointer may leave the thumb; the slot stays grabbed
        EXPECT_EQ(BTN_vert_slider(1, 50, 70, 290, 0, 100, &value), 1);
        EXPECT_EQ(value, c.expected) << c.y;
        EXPECT_EQ(slider_pieces(frames)[1].colour, 56) << "lit while dragged";
    }
    // Releasing ends the drag. The slider returns 0 and keeps the last value it set.
    frames.begin(200, 100, false, true);
    EXPECT_EQ(BTN_vert_slider(1, 50, 70, 290, 0, 100, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST(VerticalSlider, AnEmptyRangeOrANegativeSlotChangesNothingItShouldNot)
{
    list_frames frames;
    int value = 5;
    frames.begin(0, 0);
    BTN_vert_slider(0, 50, 70, 290, 0, 10, &value);
    // The count of quads from a normal draw, minus the arrow, thumb and arrow pieces, gives the
    // number of quads the track alone uses.
    const size_t track_quads = quads(frames).size() - 3;
    frames.begin(50, 280, true);
    // With an empty range from 3 to 3, a press on the thumb's spot returns 0, leaves the value at
    // 5 and draws only the track.
    EXPECT_EQ(BTN_vert_slider(0, 50, 70, 290, 3, 3, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(quads(frames).size(), track_quads) << "only the track";
    value = 0;
    // No new frame begins, so the press from the earlier frame is still current. Slot -1 must
    // ignore it.
    EXPECT_EQ(BTN_vert_slider(-1, 50, 70, 290, 0, 100, &value), 0) << "a negative slot never grabs";
    EXPECT_EQ(value, 0);
}

// The horizontal slider under test: from x 100 to 300 on the line y 200, filled in colour 5.
static int horz_slider(float vleft, float vright, float* value, int active = 1)
{
    return BTN_horz_slider(100, 200, 200, 5, vleft, vright, value, active, "Level|max{How loud", "caption");
}

// Keeps only the records of one kind with one mode, and expects exactly one. A default record is
// returned when none is found, so the field checks that follow still run.
static draw_record only_record(const list_frames& frames, draw_kind kind, int mode)
{
    std::vector<draw_record> found;
    for (const draw_record& r : frames.of_kind(kind))
        if (r.mode == mode)
            found.push_back(r);
    EXPECT_EQ(found.size(), 1u) << "kind " << kind << " mode " << mode;
    return found.empty() ? draw_record() : found[0];
}

TEST(HorizontalSlider, FollowsTheHeldPointerWithinReachAndDrawsFillAndThumb)
{
    struct drag_case
    {
        const char* name;
        float vleft, vright, before;
        float pointer_x, pointer_y;
        bool held;
        int result;
        float after;
        float fill;  // width of the fill bar, from the value before the frame; 0: none drawn
        float thumb; // centre of the thumb, from the value after the frame
    };
    // The bar spans x 100 to 300 for the range. A pointer at x 150 is a quarter of the way along,
    // giving 2.5 on 0 to 10. A held pointer up to 19 units beyond the ends or off the line still
    // moves the value, but at 21 units it does not. The fill for 3.37 is 200 * 0.337 = 67.4, which
    // becomes 68, and 66.6 becomes 66, so the fill width is always even.
    const drag_case cases[] = {
        {"not held", 0, 10, 5, 150, 200, false, 0, 5, 100, 200},
        {"held at the left end", 0, 10, 5, 100, 200, true, 1, 0, 100, 100},
        {"held at a quarter", 0, 10, 5, 150, 200, true, 1, 2.5f, 100, 150},
        {"held beyond the right end, within reach", 0, 10, 5, 319, 219, true, 1, 10, 100, 300},
        {"held beyond the left end, within reach", 0, 10, 5, 81, 181, true, 1, 0, 100, 100},
        {"held just out of reach to the left", 0, 10, 5, 79, 200, true, 0, 5, 100, 200},
        {"held just out of reach above", 0, 10, 5, 200, 221, true, 0, 5, 100, 200},
        {"fill rounds half of a whole width away from zero", 0, 10, 3.37f, 0, 0, false, 0, 3.37f, 68, 167.4f},
        {"fill takes the even width below", 0, 10, 3.33f, 0, 0, false, 0, 3.33f, 66, 166.6f},
        {"a value below the range draws no fill", 0, 10, -4, 0, 0, false, 0, -4, 0, 100},
        {"reversed ends: values still run left to right", 10, 0, 10, 150, 200, true, 1, 2.5f, 0, 150},
        {"reversed ends: the fill is measured from the left value", 10, 0, 2.5f, 0, 0, false, 0, 2.5f, 150, 150},
        {"equal ends: thumb and fill in the middle", 4, 4, 4, 0, 0, false, 0, 4, 100, 200},
    };
    for (const drag_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list_frames frames;
        float value = c.before;
        frames.begin(c.pointer_x, c.pointer_y, c.held);
        EXPECT_EQ(horz_slider(c.vleft, c.vright, &value), c.result);
        EXPECT_FLOAT_EQ(value, c.after);

        // The bar is the single frame record with mode 7. It is centred at x 200, the middle of
        // its 200-unit span.
        const draw_record bar = only_record(frames, DRAW_FRAME1, 7);
        EXPECT_EQ(bar.x, 200);
        EXPECT_EQ(bar.y, 200);
        EXPECT_EQ(bar.width, 200);
        std::vector<draw_record> fills;
        for (const draw_record& r : frames.of_kind(DRAW_FRAME1))
            if (r.mode == 8)
                fills.push_back(r);
        EXPECT_EQ(fills.size(), c.fill == 0 ? 0u : 1u);
        if (!fills.empty())
        {
            EXPECT_EQ(fills[0].width, c.fill);
            // Because the fill is centred at 100 + width / 2, it always grows from the bar's left
            // end.
            EXPECT_EQ(fills[0].x, 100 + c.fill / 2) << "the fill starts at the bar's left end";
            EXPECT_EQ(fills[0].y, 204);
            EXPECT_EQ(fills[0].colour, 5);
        }

        const std::vector<draw_record> q = quads(frames);
        ASSERT_EQ(q.size(), 1u) << "the thumb";
        // The quad's corners are folded into a bounding box, so the checks do not depend on the
        // order in which the corners are stored.
        float left = q[0].corners[0][0], right = left, bottom = q[0].corners[0][1], top = bottom;
        for (const auto& corner : q[0].corners)
        {
            left = std::min(left, corner[0]);
            right = std::max(right, corner[0]);
            bottom = std::min(bottom, corner[1]);
            top = std::max(top, corner[1]);
        }
        EXPECT_NEAR((left + right) / 2, c.thumb, 1e-3);
        EXPECT_NEAR(right - left, 18, 1e-3);
        // The thumb is 18 wide and runs from 9 below the line at y 200 to 13 above it.
        EXPECT_NEAR(bottom, 191, 1e-3);
        EXPECT_NEAR(top, 213, 1e-3);
    }
}

TEST(HorizontalSlider, AnInactiveSliderNeitherMovesNorDrawsItsThumbButOffersItsHelp)
{
    list_frames frames;
    float value = 5;
    help.frame_text.clear();
    frames.begin(150, 205, true);
    // Passing active 0 must leave the value untouched, even though the pointer is held on the bar,
    // and must draw no thumb quad.
    EXPECT_EQ(horz_slider(0, 10, &value, 0), 0);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(quads(frames).empty());
    // The pointer is 5 above the line, and the help text after '{' in the label is offered.
    EXPECT_EQ(help.frame_text, "How loud") << "the pointer is on the bar";
    const std::vector<std::string> texts = frames.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "caption"), texts.end());

    help.frame_text.clear();
    frames.begin(150, 208);
    horz_slider(0, 10, &value, 0);
    EXPECT_EQ(help.frame_text, "") << "7 units above the line is off the bar";
}

// The thumb's extent is seen through the parts a press hits: on the thumb a press changes nothing, just
// above it a press pages up.
TEST(ScrollBar, ThumbLengthFollowsThePageWithAFloor)
{
    struct thumb_case
    {
        const char* name;
        int max;
        float last_on_thumb; // the thumb runs from the track's bottom (100) to here
    };
    const thumb_case cases[] = {{"page 10 of 100", 90, 110}, {"the 4% floor", 1000, 104}};
    for (const thumb_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list_frames frames;
        int value = 0;
        // The arguments are x 100, track from y 100 to 200, max c.max and page 10. A press half a
        // unit inside the thumb's top changes nothing and returns false.
        frames.begin(100, c.last_on_thumb - 0.5f, true);
        EXPECT_FALSE(BTN_vert_scrollbar(100, 100, 200, c.max, 10, &value));
        frames.begin(100, c.last_on_thumb, false, true);
        // The release clears the grab before the next press.
        BTN_vert_scrollbar(100, 100, 200, c.max, 10, &value);
        frames.begin(100, c.last_on_thumb + 0.5f, true);
        // Half a unit above the thumb is the page-up part, so the value moves from 0 to 10 and the
        // call returns true. With max 90, 100 values share a 100-unit track, so a page of 10 gives
        // a thumb 10 long. With max 1000 the thumb would be about 1, so the floor of 4% of the
        // track applies instead.
        EXPECT_TRUE(BTN_vert_scrollbar(100, 100, 200, c.max, 10, &value));
        EXPECT_EQ(value, 10);
        frames.begin(100, c.last_on_thumb, false, true);
        BTN_vert_scrollbar(100, 100, 200, c.max, 10, &value);
    }
    list_frames frames;
    int value = 3;
    frames.begin(100, 150, true);
    EXPECT_FALSE(BTN_vert_scrollbar(100, 100, 200, 0, 10, &value)) << "an empty range changes nothing";
    EXPECT_EQ(value, 3);
}

TEST(ScrollBar, PressesStepByPartAndDragsEndOnRelease)
{
    struct part_case
    {
        const char* name;
        float y;
        int value_in, expected;
    };
    // With max 90 and page 10, the thumb is 10 long and its bottom sits at 100 + value, since the
    // 90 units of travel map one to one onto 0 to 90. Value 50 puts the thumb at 150 to 160, so a
    // press at 150 hits it. Page up from 85 would reach 95 and is clamped to 90.
    const part_case cases[] = {
        {"page up clamps at max", 195, 85, 90},
        {"page down", 101, 50, 40},
        {"up arrow", 205, 50, 51},
        {"down arrow", 95, 50, 49},
        {"thumb", 150, 50, 50},
    };
    for (const part_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list_frames frames;
        int value = c.value_in;
        frames.begin(100, c.y, true);
        // The call returns true exactly when the press changed the value.
        EXPECT_EQ(BTN_vert_scrollbar(100, 100, 200, 90, 10, &value), c.value_in != c.expected);
        EXPECT_EQ(value, c.expected);
        frames.begin(100, c.y, false, true);
        BTN_vert_scrollbar(100, 100, 200, 90, 10, &value);
    }

    list_frames frames;
    int value = 0;
    frames.begin(100, 102, true); // on the thumb, 2 above its bottom
    BTN_vert_scrollbar(100, 100, 200, 90, 10, &value);
    // The pointer moves to y 147 and away from the bar in x. The thumb's bottom keeps the 2-unit
    // slop from the grab and lands at 145, giving value 45.
    frames.begin(300, 147);
    BTN_vert_scrollbar(100, 100, 200, 90, 10, &value);
    EXPECT_EQ(value, 45) << "the thumb's bottom follows the pointer less the slop";
    bool lit = false;
    for (const draw_record& q : quads(frames))
        lit = lit || q.colour == 56;
    EXPECT_TRUE(lit) << "the dragged thumb is lit";
    frames.begin(300, 147, false, true);
    BTN_vert_scrollbar(100, 100, 200, 90, 10, &value);
    // After the release, a hold at another spot with no new press must not resume the drag.
    frames.begin(300, 190);
    mnw.held[0] = 1;
    BTN_vert_scrollbar(100, 100, 200, 90, 10, &value);
    EXPECT_EQ(value, 45) << "a later hold elsewhere does not move it";
}

TEST(ScrollingList, ResolvesItsBoxScrollsByWheelAndBarAndWalksItsRows)
{
    list_frames frames;
    wins.win_w = 700;
    // wins.win_w is 700 and the right edge is given as -30. The test expects box_right to be 700 -
    // 30 = 670, so a negative right edge is counted back from the window's width.
    BTN_scrolling_list list(0, 12, 10, 100, -30, 200);
    frames.begin(0, 0);
    list.start(25);
    EXPECT_EQ(list.box_left, 10);
    EXPECT_EQ(list.box_right, 670);
    EXPECT_EQ(list.v_scroll, 0);
    int rows = 0;
    int first_y = 0;
    // next() walks all 25 rows even though they do not fit the box. The first row's y is the top
    // given to the constructor, 200.
    while (list.next())
    {
        if (rows == 0)
            first_y = list.y;
        ++rows;
    }
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(first_y, 200);
    EXPECT_EQ(list.scissors, nullptr);

    // A press on the bar's down arrow during start() raises v_scroll from 0 to 1.
    frames.begin(687, 95, true); // the down arrow of the bar at x 670 + 17
    list.start(25);
    EXPECT_EQ(list.v_scroll, 1);
    while (list.next())
    {
    }
    // This frame releases the earlier press. The single wheel click then scrolls back to 0, and
    // start() consumes it by clearing wheel_clicks.
    frames.begin(0, 0, false, true);
    mnw.wheel_clicks = 1;
    list.start(25);
    EXPECT_EQ(list.v_scroll, 0);
    EXPECT_EQ(mnw.wheel_clicks, 0);
    EXPECT_EQ(list.next(), 1);

    // A list with no rows still draws its single box frame, and its first next() returns 0.
    BTN_scrolling_list empty(0, 12, 10, 100, 200, 200);
    frames.begin(0, 0);
    empty.start(0);
    EXPECT_EQ(empty.next(), 0);
    EXPECT_EQ(frames.of_kind(DRAW_FRAME2).size(), 1u);
}

static std::string row_name(int index, void* names)
{
    // Adapts BTN_name_from_vector to the name callback signature. The void pointer carries the
    // vector of names.
    return BTN_name_from_vector(index, names);
}

static int row_kind(int index, void*)
{
    // Gives row 0 kind 1 and every other row kind 0. The folder-icon check below relies on this.
    return index == 0 ? 1 : 0;
}

TEST(ListBox, ShowsRowsAroundTheScrolledItemAndSelectsByClick)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("item" + std::to_string(i));
    auto ask = [&](float h, int* scroll, int* sel)
    {
        // The rows run from 0 to 39. The parameter h changes how many rows fit: 0 shows 21 and 100
        // shows 9. The scrolled item is drawn at the centre, at y 180.
        return BTN_list_and_search(0, 10, 180, 290, h, scroll, sel, 0, 39, nullptr, "", row_name, &names,
                                   nullptr, nullptr, row_kind, nullptr);
    };
    list_frames frames;
    int scroll = 20, sel = 20;
    frames.begin(0, 0);
    ask(0, &scroll, &sel);
    EXPECT_EQ(frames.of_kind(DRAW_STRING).size(), 21u);
    frames.begin(0, 0);
    ask(100, &scroll, &sel);
    EXPECT_EQ(frames.of_kind(DRAW_STRING).size(), 9u);

    scroll = 0;
    frames.begin(0, 0);
    ask(0, &scroll, &sel);
    const std::vector<draw_record> texts = frames.of_kind(DRAW_STRING);
    // At scroll 0 the 10 row slots above item 0 stay empty, so 21 - 10 = 11 strings are drawn.
    ASSERT_EQ(texts.size(), 11u) << "the rows above the first item stay empty";
    EXPECT_EQ(texts[0].text, "item0");
    EXPECT_EQ(texts[0].y, 180 - 4);
    int folder_icons = 0;
    for (const draw_record& q : quads(frames))
        folder_icons += q.corners[0][2] == 34.0f / 512 && q.corners[0][3] == 82.0f / 512;
    EXPECT_EQ(folder_icons, 1) << "row 0 is the only folder";

    struct click_case
    {
        float dy;
        int expected;
    };
    // The scrolled item 20 sits at y 180. A press 12 above lands on item 19 and a press 15 above
    // on item 18, so the boundary between those rows lies between the two. A press 30 below lands
    // on item 23. A single click selects and returns 0.
    for (const click_case& c : {click_case{12, 19}, click_case{15, 18}, click_case{-30, 23}})
    {
        scroll = 20;
        frames.begin(100, 180 + c.dy, true);
        EXPECT_EQ(ask(0, &scroll, &sel), 0);
        EXPECT_EQ(sel, c.expected) << c.dy;
    }
    frames.begin(100, 180, true);
    // A double click on the selected row makes the call return 1. Only that row is highlighted,
    // with one rectangle in colour 86.
    mnw.double_click[0] = 1;
    EXPECT_EQ(ask(0, &scroll, &sel), 1);
    const std::vector<draw_record> lit = frames.of_kind(DRAW_RECT);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].colour, 86);

    // Out-of-range inputs are clamped: scroll 100 becomes 39, the last row, and selection -5
    // becomes 0.
    scroll = 100;
    sel = -5;
    frames.begin(0, 0);
    ask(0, &scroll, &sel);
    EXPECT_EQ(scroll, 39);
    EXPECT_EQ(sel, 0);
}

TEST(Xpow, KeepsTheSignOfTheBase)
{
    EXPECT_FLOAT_EQ(xpow(-2, 3), -8);
    // The power is taken of the magnitude and the base's sign is put back, so -2 squared gives -4.
    // A zero base with a negative power gives 0, not infinity.
    EXPECT_FLOAT_EQ(xpow(-2, 2), -4);
    EXPECT_FLOAT_EQ(xpow(2, 2), 4);
    EXPECT_FLOAT_EQ(xpow(0, -1), 0);
}

TEST(HeadingDial, TurnsTowardsThePointerWhileHeld)
{
    list_frames frames;
    float heading = 0;
    // With the button held, the pointer 20 below the dial's centre turns the heading to 180, and
    // 20 to its left turns it to 270.
    frames.begin(100, 80);
    mnw.held[0] = 1;
    plot_dir(100, 100, &heading, 0, "", "");
    EXPECT_FLOAT_EQ(heading, 180);
    frames.begin(80, 100);
    mnw.held[0] = 1;
    plot_dir(100, 100, &heading, 0, "", "");
    EXPECT_FLOAT_EQ(heading, 270);
}

TEST(ListBox, TakesTheFocusOnAClickAndMovesByArrowsAndTypeAhead)
{
    std::vector<std::string> names = {"apple", "Banana", "berry", "cherry", "date"};
    int scroll = 2, sel = 2;
    auto ask = [&]
    {
        // The focus ring is restarted each frame before the list is drawn, so the list can
        // register itself as a focus target in every frame.
        BTN_begin_focus_ring();
        return BTN_list_and_search(0, 10, 180, 290, 0, &scroll, &sel, 0, 4, nullptr, "", row_name, &names,
                                   nullptr, nullptr, nullptr, nullptr);
    };
    list_frames frames;
    // Clears any focus left by earlier tests, so the click is the only thing that can focus the
    // list.
    BTN_unfocus_any();
    frames.begin(100, 180, true);
    ask();
    ASSERT_NE(focus_id, 0) << "the click focused the list";
    EXPECT_FALSE(frames.of_kind(DRAW_FRAMERECT).empty()) << "a focused list is outlined";

    struct key_case
    {
        const char* name;
        int ch, vkey;
        float pause;
        int expected;
    };
    // The pause is the time that passes before the frame in which the list handles the key.
    // Type-ahead matches prefixes without regard to case, so 'b' finds "Banana". Typing 'e' 0.1
    // later extends the prefix to "be", which finds "berry". After a pause of 2, 'd' starts a new
    // prefix and finds "date".
    const key_case cases[] = {
        {"down", 31, 40, 0.1f, 3},
        {"up", 30, 38, 0.1f, 2},
        {"b finds Banana", 'b', 66, 2, 1},
        {"then e: be finds berry", 'e', 69, 0.1f, 2},
        {"after a pause d starts anew", 'd', 68, 2, 4},
    };
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The dispatcher returns 1 when the focused list takes the key.
        EXPECT_EQ(BTN_dispatch_to_focus(c.ch, c.vkey, KEY_FLAG_DOWN), 1);
        frames.begin(0, 0, false, false, c.pause);
        ask();
        EXPECT_EQ(sel, c.expected);
    }
    // The focus is dropped so that later tests do not start with this list focused.
    BTN_unfocus_any();
}

// Through the shell's own frames: the menu bar's frame hooks route the press and release that open a
// drop-down and the press that picks a row, and draw the pop-up after the application's frame.
TEST(TextList, OpensAndPicksThroughTheShellsFrames)
{
    list_frames frames;
    hl_frame_hooks hooks{};
    mbar_fill_frame_hooks(hooks);
    MACIBM_set_frame_hooks(&hooks);
    int selection = 0, picked = 0;
    // The lambda captures selection and picked by reference, so it is uninstalled at the end of
    // the test, before these locals go out of scope.
    MACIBM_set_frame_proc([&] { picked += ask_list(&selection); });
    wins.start_win(WIN_MAIN);

    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, LIST_X, LIST_Y + 3);
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, LIST_X, LIST_Y + 3);
    // Older draw records are cleared, so the count below only sees what this event pass drew.
    frames.drawn.clear();
    MACIBM_event_proc_once();
    EXPECT_EQ(mbar.open_menu, MBAR_POPUP) << "one click opens it and its own release leaves it open";
    const std::vector<std::string> texts = frames.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "gamma"), 1) << "the pop-up's rows are drawn";

    const mbar_class::item_struct gamma = mbar.menus[MBAR_POPUP].items[2];
    MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, LIST_X, (gamma.bottom + gamma.top) / 2.0f);
    MACIBM_event_proc_once();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(mbar.open_menu, -1);
    // The release that follows the picking press must not report a second pick.
    MACIBM_queue_mouse_event(MOUSE_EVENT_UP, LIST_X, (gamma.bottom + gamma.top) / 2.0f);
    MACIBM_event_proc_once();
    EXPECT_EQ(picked, 1) << "the pick is reported once";

    // Uninstalls the frame procedure and the hooks, so later tests run without this test's frame
    // procedure or the menu bar's hooks.
    MACIBM_set_frame_proc(nullptr);
    MACIBM_set_frame_hooks(nullptr);
}
