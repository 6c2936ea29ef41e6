// labels: unit
#include "core/legacy_widgets/butn.h"

#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/ui/hl_frame.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <vector>

// The button under test: centred at (100, 50), 80 wide, so its hit box is x 60 to 140 and y 40 to 60, edges
// included.
static const float BUTTON_X = 100, BUTTON_Y = 50, BUTTON_WIDTH = 80;

// Asks whether the button under test was clicked in the current frame. Every call passes the same
// centre, width, label and note, so every case in the table hits the same box.
static int ask_button()
{
    return BTN_action(BUTTON_X, BUTTON_Y, BUTTON_WIDTH, 0, 1, "Go", "-");
}

// One press-and-release scenario: whether a press is queued, where it lands, where the release
// lands, and the click result expected in the frame of the release.
struct click_case
{
    const char* name;
    bool press;
    float press_x, press_y;
    float release_x, release_y;
    int clicked;
};

// The edge rows put presses and releases exactly on the bounds 60/40 and 140/60, which count as
// inside. The rows at 140.5 and 60.5 are half a unit out and miss, so the box includes all four
// edges and nothing past them.
static const click_case s_click_cases[] = {
    {"inside, inside", true, 100, 50, 110, 55, 1},
    {"outside, inside", true, 30, 50, 100, 50, 0},
    {"inside, outside", true, 100, 50, 100, 70, 0},
    {"no press, inside", false, 0, 0, 100, 50, 0},
    {"left and bottom edges are inside", true, 60, 40, 60, 40, 1},
    {"right and top edges are inside", true, 140, 60, 140, 60, 1},
    {"just past the right edge", true, 100, 50, 140.5f, 50, 0},
    {"just past the top edge", true, 100, 60.5f, 100, 50, 0},
};

// Each case runs three frames. In the press frame there is no click while the button is held. In
// the release frame at most one click is reported, and only to the first query. The frame after
// that reports none.
TEST(ButtonAction, ReportsAClickThatBeganAndEndedOnItOnceInTheFrameOfTheRelease)
{
    for (const click_case& c : s_click_cases)
    {
        SCOPED_TRACE(c.name);
        // Without a press, the release arrives on its own. The "no press, inside" row expects that
        // to give no click, so a release alone never counts.
        if (c.press)
            MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, c.press_x, c.press_y);
        MACIBM_event_proc_once();
        EXPECT_EQ(ask_button(), 0) << "held, not yet released";

        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, c.release_x, c.release_y);
        MACIBM_event_proc_once();
        EXPECT_EQ(ask_button(), c.clicked);
        // A second query in the same frame gets 0, so the first BTN_action call of a frame takes
        // the click.
        EXPECT_EQ(ask_button(), 0) << "the click fires once";

        // This extra frame with no events also separates one case from the next.
        MACIBM_event_proc_once();
        EXPECT_EQ(ask_button(), 0) << "the next frame does not";
    }
}

struct label_width_case
{
    float width;
    const char* label;
    float click_dx; // from the button's centre
    int clicked;
};

// A width of 0 or less makes the button size itself from its label. The bounds are probed half a
// unit inside and half a unit outside the derived right edge.
TEST(ButtonAction, WidthZeroOrLessIsTheLabelsWidthPlus21)
{
    // The button is the label's width in the standard font plus 21 wide.
    const float half = (OGL_measure_string("OK") + 21) / 2;
    // Each row holds a width, a label, an x offset from the centre and the expected result. With
    // half = (width of "OK" + 21) / 2, an offset of half - 0.5 hits and half + 0.5 misses, for
    // both 0 and -5. An offset of -half, the left edge, hits.
    const label_width_case cases[] = {
        {0, "OK", half - 0.5f, 1},  {0, "OK", half + 0.5f, 0},  {0, "OK", -half, 1},
        {-5, "OK", half - 0.5f, 1}, {-5, "OK", half + 0.5f, 0},
    };
    for (const label_width_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " dx " << c.click_dx);
        // Press and release are queued together, so both are handled in one frame, and that frame
        // is the one that reports the click.
        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 100 + c.click_dx, 50);
        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 100 + c.click_dx, 50);
        MACIBM_event_proc_once();
        EXPECT_EQ(BTN_action(100, 50, c.width, 0, 1, c.label, "-"), c.clicked);
    }
    // One more frame after the loop, so the last case's release is no longer current for the next
    // test.
    MACIBM_event_proc_once();
}

// BTN_action and BTN_fillwin each hand exactly one record to the recorder, and each carries its
// call's arguments unchanged.
TEST(ButtonAction, DrawsWhatItWasGiven)
{
    std::vector<draw_record> drawn;
    OGL_set_draw_recorder([&](const draw_record& record) { drawn.push_back(record); });
    BTN_action(310, 20, 280, 0, 1, "KEEP", "-");
    BTN_fillwin(1, 24);
    // The recorder captures the local vector by reference, so it is removed before the vector goes
    // out of scope.
    OGL_set_draw_recorder(nullptr);

    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].kind, DRAW_BUTTON);
    EXPECT_EQ(drawn[0].x, 310);
    EXPECT_EQ(drawn[0].y, 20);
    EXPECT_EQ(drawn[0].width, 280);
    EXPECT_EQ(drawn[0].text, "KEEP");
    EXPECT_EQ(drawn[0].note, "-");
    EXPECT_EQ(drawn[0].flag, 0);
    EXPECT_EQ(drawn[0].mode, 1);
    EXPECT_EQ(drawn[1].kind, DRAW_WINDOW_FILL);
    EXPECT_EQ(drawn[1].flag, 1);
    EXPECT_EQ(drawn[1].mode, 24);
}
