// labels: unit
#include "core/legacy_widgets/butn_text.h"

#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "external/WIN/WIN_keys.h"
#include "tests/ui/field_test_support.h"

#include <cstring>

namespace
{

// Field a sits 50 above field b; both boxes are 120 wide.
const float AX = 100, AY = 200, BX = 100, BY = 150, WIDTH = 120;
// The Win32 virtual-key codes for Left, Home, End, Page Up and Page Down.
const int VK_LEFT = 37, VK_HOME = 36, VK_END = 35, VK_PRIOR = 33, VK_NEXT = 34;

// A fake clipboard that holds what it is given.
std::string s_clipboard_text;
// When false, fake_put keeps the old text and reports failure; the cut case uses this to check
// that nothing is deleted.
bool s_clipboard_serves = true;
bool fake_put(const char* text)
{
    if (s_clipboard_serves)
        s_clipboard_text = text;
    return s_clipboard_serves;
}
// An empty held text reads as a failed get, so pasting from an empty clipboard changes nothing.
bool fake_get(std::string* text)
{
    *text = s_clipboard_text;
    return !text->empty();
}
const BTN_clipboard_calls s_fake_clipboard = {fake_put, fake_get};

class TextField : public field_frames
{
protected:
    void SetUp() override
    {
        field_frames::SetUp();
        // Resetting the engine first keeps a focus, selection or caret left by an earlier test
        // from reaching this one.
        reset_engine();
        BTN_set_clipboard(&s_fake_clipboard);
        s_clipboard_text.clear();
        s_clipboard_serves = true;
        // The Shift state is global and one test turns it on, so it is cleared here and again in
        // TearDown.
        WIN_process_modifier_keys().linkey_shft = 0;
    }
    void TearDown() override
    {
        // Removing the fake leaves the widgets without clipboard calls once this suite ends.
        BTN_set_clipboard(nullptr);
        WIN_process_modifier_keys().linkey_shft = 0;
        field_frames::TearDown();
    }

    // Hands the shared engine to a field elsewhere, so that the next field to take it starts afresh.
    void reset_engine()
    {
        std::string scratch;
        BTN_unfocus_any();
        frame();
        // The throwaway field sits far off at (-900, -900) and asks for auto focus, so it takes
        // the engine from whatever field held it; the second unfocus then frees it.
        BTN_enterstring(-900, -900, &scratch, -1, "", 10, 1);
        BTN_unfocus_any();
        frame();
    }

    int field_a(int max_len = -1, int auto_focus = 0)
    {
        // max_len -1 leaves the text unlimited; the drawing test finds "Name" right-justified left
        // of the box and "units" left-justified right of it.
        return BTN_enterstring(AX, AY, &a, max_len, "Name|units{Help", WIDTH, auto_focus);
    }
    int field_b() { return BTN_enterstring(BX, BY, &b, -1, "Other", WIDTH, 0); }

    // Focuses field a by a click just after byte `pos` of its text (as the standard font measures it), in a
    // frame of its own.
    void click_a(int pos)
    {
        // E.g. for "hello" and pos 2 the click is at AX plus the width of "he" plus 1, putting the
        // caret between e and l.
        frame(true, AX + OGL_measure_string(a.substr(0, static_cast<size_t>(pos))) + 1, AY + 3);
        field_a();
        // A frame with no press in which both fields draw, so each test starts from a frame where
        // a holds the focus and b is present.
        frame();
        field_a();
        field_b();
    }

    std::string a, b;
};

TEST_F(TextField, TypingAndBackspaceChangeTheTextInTheNextFrame)
{
    click_a(0);
    type("abc");
    EXPECT_EQ(a, "") << "keys wait in the queue until the field draws";
    frame();
    EXPECT_EQ(field_a(), 1);
    EXPECT_EQ(a, "abc");
    frame();
    EXPECT_EQ(field_a(), 0) << "no key, no change";

    // key returns 1 when the focused field claims the key and 0 when it leaves the key to other
    // routing.
    EXPECT_EQ(key(8, 8), 1) << "Backspace is the field's";
    frame();
    EXPECT_EQ(field_a(), 1);
    EXPECT_EQ(a, "ab");
}

TEST_F(TextField, TabMovesTheFocusAndSelectsTheWholeTextOfTheNextField)
{
    a = "first";
    b = "second";
    click_a(5);
    // Tab moves the focus from a to b, the text field at (BX, BY), and selects all of "second".
    EXPECT_EQ(key(9, 9), 1);
    EXPECT_EQ(focus_id, BTN_field_id(BTN_FIELD_TEXT, BX, BY));
    type("X");
    frame();
    EXPECT_EQ(field_a(), 0);
    EXPECT_EQ(field_b(), 1);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "X") << "typing replaces the whole selected text";
}

TEST_F(TextField, AClickPlacesTheCaretAndShiftClickExtendsTheSelection)
{
    a = "hello";
    click_a(2);
    type("X");
    frame();
    field_a();
    EXPECT_EQ(a, "heXllo");

    // With Shift held a click extends the selection from the caret, at 3 after the typed X, to the
    // click after "heXll", at 5, so "ll" is selected.
    WIN_process_modifier_keys().linkey_shft = 1;
    frame(true, AX + OGL_measure_string("heXll") + 1, AY + 3);
    field_a();
    // Shift is released so the letter typed next is plain.
    WIN_process_modifier_keys().linkey_shft = 0;
    type("Y");
    frame();
    field_a();
    EXPECT_EQ(a, "heXYo") << "the selection from the caret (3) to the click (5) was replaced";
}

TEST_F(TextField, EditingKeysMoveTheCaretAndAreNeverInserted)
{
    const struct
    {
        const char* name;
        int ch, vkey, flags;
        const char* result; // after typing "Z"
    } cases[] = {
        {"Home", 0, VK_HOME, 0, "Zabcd"},
        {"End", 0, VK_END, 0, "abcdZ"},
        {"Left", 28, VK_LEFT, 0, "abZcd"},
        {"PageUp", 0, VK_PRIOR, 0, "abcZd"},
        {"PageDown", 0, VK_NEXT, 0, "abcZd"},
        {"Delete", 127, 46, 0, "abcZ"},
        {"a control code with the Control key", 1, 65, nbpm_ControlFlag, "abcZd"},
        {"Return", 13, 13, 0, "abcZd"},
        {"Escape", 27, 27, 0, "abcZd"},
    };
    // Every case starts with the caret after "abc", so Z goes in at index 3 unless the key moved
    // the caret: Home to 0, End to 4, Left to 2; Page Up and Page Down keep it; Delete removes the
    // d after it; Ctrl with control code 1, Return and Escape insert nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        a = "abcd";
        click_a(3);
        key(c.ch, c.vkey, c.flags);
        type("Z");
        frame();
        field_a();
        EXPECT_EQ(a, c.result);
    }
}

TEST_F(TextField, ReturnAndEscapeAreLeftToTheKeyRouting)
{
    click_a(0);
    EXPECT_EQ(key(13, 13), 0);
    EXPECT_EQ(key(27, 27), 0);
    // Character 13 is left alone even with another virtual key.
    EXPECT_EQ(key(13, 188), 0);
}

TEST_F(TextField, AnAccentedLetterIsTwoBytesAndBackspaceRemovesBoth)
{
    a = "ab";
    click_a(2);
    // Code point 0xE9 is stored as the two UTF-8 bytes C3 A9.
    key(0xE9, 0);
    frame();
    EXPECT_EQ(field_a(), 1);
    EXPECT_EQ(a, "ab\xC3\xA9");
    // Backspace removes both bytes as one character.
    key(8, 8);
    frame();
    field_a();
    EXPECT_EQ(a, "ab");
    key(0x110000, 0);
    frame();
    EXPECT_EQ(field_a(), 0) << "a code above U+10FFFF is ignored";
    EXPECT_EQ(a, "ab");
}

TEST_F(TextField, CopyCutAndPaste)
{
    const int CTRL = nbpm_ControlFlag;
    // Copying an empty selection empties the clipboard; a cut deletes only when its copy
    // succeeded, so with the fake refusing the text stays; a paste replaces the selection or
    // inserts at the caret; a failed get leaves everything as it was. Copying never counts as a
    // change.
    const struct
    {
        const char* name;
        bool select_all; // else the caret at the end
        bool serves;
        int vkey;
        const char* clipboard_before;
        int changed;
        const char* text_after;
        const char* clipboard_after;
    } cases[] = {
        {"copy of nothing", false, true, 67, "old", 0, "word", ""},
        {"copy of the selection", true, true, 67, "", 0, "word", "word"},
        {"cut of nothing", false, true, 88, "old", 0, "word", "old"},
        {"cut of the selection", true, true, 88, "", 1, "", "word"},
        {"cut with nowhere to copy to", true, false, 88, "", 0, "word", ""},
        {"paste over the selection", true, true, 86, "new", 1, "new", "new"},
        {"paste at the caret", false, true, 86, "s", 1, "words", "s"},
        {"paste of an empty clipboard", true, true, 86, "", 0, "word", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        a = "word";
        s_clipboard_serves = c.serves;
        s_clipboard_text = c.clipboard_before;
        if (c.select_all)
        {
            // The previous case left field a focused; the reset makes it take the engine anew, so
            // auto focus acts on it again.
            reset_engine();
            field_a(-1, 1); // auto focus selects the whole text
        }
        else
            click_a(4);
        // A Ctrl letter arrives as its control code, the virtual key minus 64: C (67) as 3, X (88)
        // as 24, V (86) as 22.
        key(c.vkey - 64, c.vkey, CTRL);
        frame();
        EXPECT_EQ(field_a(), c.changed);
        EXPECT_EQ(a, c.text_after);
        EXPECT_EQ(s_clipboard_text, c.clipboard_after);
    }
}

TEST_F(TextField, OnThisPlatformCutDeletesNothingAndPasteFindsNothing)
{
    // With no clipboard calls installed, a cut keeps the selected text and a paste inserts
    // nothing; BTN_text_from_clipboard returns 0 and leaves its target alone.
    BTN_set_clipboard(nullptr);
    a = "keep";
    frame();
    field_a(-1, 1);
    key(24, 88, nbpm_ControlFlag);
    key(22, 86, nbpm_ControlFlag);
    frame();
    EXPECT_EQ(field_a(), 0);
    EXPECT_EQ(a, "keep");
    std::string text = "unchanged";
    EXPECT_EQ(BTN_text_from_clipboard(&text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(TextField, TheLengthLimitCutsAtACharacterBoundary)
{
    // max_len counts bytes, and a character that would pass it is dropped whole: d onto "abc"
    // exceeds 3; 0xE9, two bytes, onto "abcd" would make 6 of 5 but onto "abc" makes exactly 5;
    // U+20AC takes three UTF-8 bytes and cannot fit in 2.
    const struct
    {
        const char* start;
        int typed;
        int max_len;
        const char* result;
    } cases[] = {
        {"abc", 'd', 3, "abc"},          {"ab", 'c', 3, "abc"}, {"abcd", 0xE9, 5, "abcd"},
        {"abc", 0xE9, 5, "abc\xC3\xA9"}, {"", 0x20AC, 2, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        a = c.start;
        click_a(static_cast<int>(std::strlen(c.start)));
        key(c.typed, 0);
        frame();
        EXPECT_EQ(field_a(c.max_len), 1) << "the call still reports the edit";
        EXPECT_EQ(a, c.result);
    }
}

TEST_F(TextField, KeysQueuedForAFieldThatLostTheEngineAreDropped)
{
    a = "aaa";
    b = "bbb";
    click_a(3);
    // The three keys wait in the queue for field a.
    type("xyz");
    // The next frame brings a press on field b before field a draws again.
    frame(true, BX + 1, BY + 3);
    // Field b takes the focus in this frame, and neither field reports an edit.
    EXPECT_EQ(field_a(), 0);
    EXPECT_EQ(field_b(), 0);
    EXPECT_EQ(a, "aaa");
    EXPECT_EQ(b, "bbb");
    frame();
    field_a();
    field_b();
    EXPECT_EQ(a, "aaa") << "the keys are gone, not applied later";
}

TEST_F(TextField, TheFocusedFieldDrawsThroughTheEngineAndTheOtherPlainly)
{
    a = "left";
    b = "right";
    // The blink level becomes the caret's alpha, checked below as 0.75.
    colr.blink_level = 0.75f;
    frame(true, BX + OGL_measure_string("right") + 1, BY + 3); // the caret after "right"
    field_a();
    field_b();

    const auto frames = drawn_of(DRAW_FRAME1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->mode, 9);
    // Field a's frame has mode 9 and colour 62; its x is AX + 60 - 2 = 158, and it is 10 wider
    // than the box, 130.
    EXPECT_FLOAT_EQ(frames[0]->x, AX + WIDTH * 0.5f - 2);
    EXPECT_FLOAT_EQ(frames[0]->y, AY + 3);
    EXPECT_FLOAT_EQ(frames[0]->width, WIDTH + 10);
    EXPECT_EQ(frames[0]->colour, 62);

    bool plain_a = false, engine_b = false, label = false, units = false;
    for (const draw_record* s : drawn_of(DRAW_STRING))
    {
        // Both texts are drawn 1 below their field's y in colour 54, the unfocused one directly
        // and the focused one through the editing engine.
        plain_a |= s->text == "left" && s->x == AX && s->y == AY - 1 && s->colour == 54;
        engine_b |= s->text == "right" && s->x == BX && s->y == BY - 1 && s->colour == 54;
        label |= s->text == "Name" && s->x == AX - 12 && s->just == JUST_RIGHT;
        units |= s->text == "units" && s->x == AX + WIDTH + 6 && s->just == JUST_LEFT;
    }
    EXPECT_TRUE(plain_a && engine_b && label && units);

    const auto lines = drawn_of(DRAW_LINE);
    ASSERT_EQ(lines.size(), 1u) << "one caret, in the focused field";
    EXPECT_EQ(lines[0]->colour, 54);
    EXPECT_FLOAT_EQ(lines[0]->alpha, 0.75f);
    EXPECT_FLOAT_EQ(lines[0]->x, BX + OGL_measure_string("right"));
    // The caret is a vertical line right after "right", from 3 below BY to 8 above it.
    EXPECT_FLOAT_EQ(lines[0]->y, BY - 3);
    EXPECT_FLOAT_EQ(lines[0]->y2, BY + 8);

    frame();
    // The focus is dropped and b drawn unfocused, so that a, drawn with auto focus in the next
    // frame, takes the engine with its whole text selected.
    BTN_unfocus_any();
    field_b(); // not focused
    frame();
    field_a(-1, 1); // auto focus: the whole text selected
    const auto fills = drawn_of(DRAW_RECT);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->colour, 67);
    EXPECT_FLOAT_EQ(fills[0]->x, AX);
    // The selection fill is colour 67 and covers the measured width of "left".
    EXPECT_FLOAT_EQ(fills[0]->width, OGL_measure_string("left"));
    EXPECT_TRUE(drawn_of(DRAW_LINE).empty()) << "no caret while text is selected";
}

TEST_F(TextField, ALongTextScrollsToKeepTheCaretInTheBox)
{
    std::string text;
    const float x = 50, y = 100, width = 30;
    frame();
    BTN_enterstring(x, y, &text, -1, "", width, 1);
    type("abcdefghijkl"); // 72 units of text in a 30-unit box
    frame();
    BTN_enterstring(x, y, &text, -1, "", width, 1);
    frame();
    BTN_enterstring(x, y, &text, -1, "", width, 1);
    const auto lines = drawn_of(DRAW_LINE);
    ASSERT_EQ(lines.size(), 1u);
    // The caret, at the end of the text, must stay inside the box, so the text is shifted left and
    // begins before x.
    EXPECT_GE(lines[0]->x, x);
    EXPECT_LE(lines[0]->x, x + width);
    const auto strings = drawn_of(DRAW_STRING);
    ASSERT_FALSE(strings.empty());
    EXPECT_LT(strings.back()->x, x) << "the text starts left of the box";
}

// A field at (0, 0) must still be reachable by Tab and receive the typed keys.
TEST_F(TextField, AFieldAtTheOriginTakesTheFocusAndItsKeys)
{
    std::string text;
    frame();
    BTN_enterstring(0, 0, &text, -1, "", 50, 0);
    EXPECT_EQ(key(9, 9), 1);
    EXPECT_NE(focus_id, 0);
    type("ok");
    frame();
    EXPECT_EQ(BTN_enterstring(0, 0, &text, -1, "", 50, 0), 1);
    EXPECT_EQ(text, "ok");
}

TEST_F(TextField, TheCharArrayFormCopiesBackWhatFits)
{
    char buffer[4] = "ab";
    frame();
    // Auto focus selects "ab", so the Backspace below deletes both bytes and the typed letters
    // start from an empty text.
    BTN_enterstring(10, 10, buffer, 4, "", 50, 1);
    key(8, 8);
    type("wxyz");
    frame();
    // Four bytes fit the length limit of 4, but the array has room only for three and the
    // terminating NUL, so "wxy" is copied back.
    EXPECT_EQ(BTN_enterstring(10, 10, buffer, 4, "", 50, 1), 1);
    EXPECT_STREQ(buffer, "wxy");
}

} // namespace
