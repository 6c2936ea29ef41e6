// labels: unit
#include "core/legacy_widgets/butn_field_look.h"

#include "core/thread/qtim.h"
#include "core/legacy_widgets/butn_chars.h"
#include "core/legacy_widgets/butn_number.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"
#include "tests/ui/field_test_support.h"

#include <cstring>

namespace
{

// The field anchor and the text field's width. Every hit-box bound in the tables below is written
// relative to these.
const float X = 100, Y = 200, TEXT_WIDTH = 120;

enum field_kind
{
    TEXT_FIELD,
    CHARS_FIELD,
    NUMBER_FIELD
};

// One entry field of each kind at (X, Y): a text field 120 wide, a code of 4 cells and a number of 4 digits
// with 1 decimal; each with a help text of its own.
class FieldPointer : public field_frames
{
protected:
    // SetUp closes any menu, clears both help texts and saves the clock. The popup and help tests
    // change that shared state.
    void SetUp() override
    {
        field_frames::SetUp();
        mbar.open_menu = -1;
        help.frame_text.clear();
        help.shown_text = k_undef_msg;
        m_saved_time = xtim.elapsed;
    }
    // Puts back the clock and resets the menu, help and pointer state, because the tests change
    // these globals.
    void TearDown() override
    {
        mbar.open_menu = -1;
        help.frame_text.clear();
        help.shown_text = k_undef_msg;
        xtim.elapsed = m_saved_time;
        mnw.cursor_kind = 0;
        field_frames::TearDown();
    }

    // Draws one field of the given kind at the shared anchor. Each label holds its help text after
    // the '{'.
    void draw(field_kind kind)
    {
        switch (kind)
        {
        case TEXT_FIELD:
            BTN_enterstring(X, Y, &text, -1, "Name{Text help", TEXT_WIDTH, 0);
            break;
        case CHARS_FIELD:
            BTN_chars(X, Y, code, 4, "Code{Code help");
            break;
        case NUMBER_FIELD:
            BTN_flt_range(X, Y, &number, 4, 1, 0, 1000, "Weight|kg{Number help", nullptr);
            break;
        }
    }
    // A frame with the pointer resting at (px, py), no button pressed.
    void hover(float px, float py)
    {
        // The pointer is set after frame(), so the field drawn next sees (px, py) as this frame's
        // position.
        frame();
        mnw.mouse_x = px, mnw.mouse_y = py;
    }

    // Starting values, which the popup test puts back before every press so it can tell whether
    // anything changed.
    std::string text = "abc";
    char code[5] = "AB12";
    float number = 12.3f;
    float m_saved_time = 0;
};

// The help text is offered only inside the field's help box, edges included. For the text field
// that is x from X to X + 120 and y from Y - 5 to Y + 15. For the code and number fields it is x
// from X to X + 40 and y from Y - 2 to Y + 8. Half a unit beyond any edge offers nothing.
TEST_F(FieldPointer, HoveringAFieldOffersItsHelpTextWithinItsHelpBox)
{
    const struct
    {
        field_kind kind;
        float px, py;
        const char* help;
    } cases[] = {
        // A text field's help box reaches 5 units below its line and 15 above it.
        {TEXT_FIELD, X + 60, Y + 3, "Text help"},
        {TEXT_FIELD, X, Y - 5, "Text help"},
        {TEXT_FIELD, X + TEXT_WIDTH, Y + 15, "Text help"},
        {TEXT_FIELD, X + 60, Y + 15.5f, ""},
        {TEXT_FIELD, X - 0.5f, Y + 3, ""},
        {TEXT_FIELD, X + TEXT_WIDTH + 0.5f, Y + 3, ""},
        // Code and number fields: the strip of cells, y - 2 to y + 8, not the arrows above and below it.
        {CHARS_FIELD, X + 15, Y + 3, "Code help"},
        {CHARS_FIELD, X, Y - 2, "Code help"},
        {CHARS_FIELD, X + 40, Y + 8, "Code help"},
        {CHARS_FIELD, X + 15, Y + 15, ""},
        {CHARS_FIELD, X + 15, Y - 10, ""},
        {CHARS_FIELD, X + 40.5f, Y + 3, ""},
        {NUMBER_FIELD, X + 25, Y + 3, "Number help"},
        {NUMBER_FIELD, X, Y - 2, "Number help"},
        {NUMBER_FIELD, X + 40, Y + 8, "Number help"},
        {NUMBER_FIELD, X + 25, Y + 8.5f, ""},
        {NUMBER_FIELD, X + 25, Y - 2.5f, ""},
        {NUMBER_FIELD, X - 0.5f, Y + 3, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.px << ", " << c.py);
        // Cleared before each case, so a miss shows as an empty string rather than the previous
        // case's text.
        help.frame_text.clear();
        hover(c.px, c.py);
        draw(c.kind);
        EXPECT_EQ(help.frame_text, c.help);
    }
}

// mouse_help_per_wind must draw the hovered field's help text as the last string of the frame, and
// then clear the offer.
TEST_F(FieldPointer, TheHelpShowsTheHoveredFieldsTextAfterTheRest)
{
    const struct
    {
        field_kind kind;
        float px, py;
        const char* help;
    } cases[] = {
        {TEXT_FIELD, X + 60, Y + 3, "Text help"},
        {CHARS_FIELD, X + 15, Y + 3, "Code help"},
        {NUMBER_FIELD, X + 25, Y + 3, "Number help"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.help);
        // Each case starts with no shown text, so what is drawn comes from this frame's hover
        // alone.
        help.shown_text = k_undef_msg;
        // These clock values are the same for every case, so the three field kinds are compared
        // under identical timing.
        mnw.activity_time = 10;
        xtim.elapsed = 12;
        hover(c.px, c.py);
        draw(c.kind);
        help.mouse_help_per_wind(WIN_MAIN);
        const auto strings = drawn_of(DRAW_STRING);
        ASSERT_FALSE(strings.empty());
        EXPECT_EQ(strings.back()->text, c.help) << "the help box's text is the last string of the frame";
        // The offer in frame_text is gone once the help has been drawn. A field must offer it
        // again in every frame.
        EXPECT_EQ(help.frame_text, "") << "the offer lasts one frame";
    }
}

// The presses are run with no menu open (-1), menu 3 open and the popup list open. Only with no
// menu does a press act: a press on the field focuses it, and a press on an arrow steps a value
// and sets a pointer kind. The text never changes.
TEST_F(FieldPointer, WhileAMenuOrThePopUpListIsOpenAClickDoesNothing)
{
    struct press
    {
        field_kind kind;
        float px, py;
    };
    // A press on the field itself (which focuses it) and on an arrow (which steps a cell).
    const press presses[] = {
        {TEXT_FIELD, X + 10, Y + 3},  {CHARS_FIELD, X + 15, Y + 3},  {CHARS_FIELD, X + 15, Y + 15},
        {NUMBER_FIELD, X + 5, Y + 3}, {NUMBER_FIELD, X + 5, Y + 15},
    };
    const int menus[] = {-1, 3, MBAR_POPUP};
    for (const int menu : menus)
        for (const press& p : presses)
        {
            SCOPED_TRACE(testing::Message()
                         << "menu " << menu << ", kind " << p.kind << " at " << p.px << ", " << p.py);
            // Every value and the pointer kind are reset, so each press is judged on its own.
            text = "abc";
            std::strcpy(code, "AB12");
            number = 12.3f;
            mnw.cursor_kind = 0;
            mbar.open_menu = menu;
            frame(true, p.px, p.py);
            draw(p.kind);
            // The arrow presses are at Y + 15, which is above the cell strip's top at Y + 8.
            const bool on_arrow = p.py > Y + 8;
            const bool acted = menu == -1;
            EXPECT_EQ(focus_id != 0, acted && !on_arrow) << "the press focuses the field";
            EXPECT_EQ(std::string(code) != "AB12" || number != 12.3f, acted && on_arrow) << "the arrow steps";
            EXPECT_EQ(mnw.cursor_kind != 0, acted && on_arrow) << "the arrow asks for its pointer";
            EXPECT_EQ(text, "abc");
            // Drops any focus the press took, so the next press starts from no focus.
            BTN_unfocus_any();
        }
}

} // namespace
