// labels: unit
// The edit field on the real text-editing engine, the built-in standard font and the legacy focus ring, with
// keys injected into the ring frame by frame: the keys the field accepts and what each does, the three
// layout and scroll modes, live and focus-end commits with Escape and Return, selection with Shift, copy,
// paste and cut through an in-memory clipboard, the selection and layout kept inside a text replaced from
// outside the engine, and the character stepping over malformed UTF-8.
#include "core/GUI/GUI_edit_text.h"

#include "core/GUI/GUI_scroller.h"
#include "core/OGL/OGL_font.h"
#include "core/OGL/OGL_font_table.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_text.h"
#include "external/WIN/WIN_keys.h"
#include "tests/gui/content_widgets_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The id the field and its provider share; tests seed m_texts.texts[k_id] before building a field.
constexpr int k_id = 41;
constexpr int k_box_w = 30, k_box_h = 40; // the "fill_box.png" each test writes: two rows of 20

// Font enum 0 is the built-in standard font every field in these tests uses.
OGL_font* std_font()
{
    return font_from_enum(0);
}

// Measures over raw bytes, the same way the engine does, to predict the scroll in the one-line
// test.
float measured(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return std_font()->measure_range(p, p + text.size());
}

// A text provider that logs every text written back.
class recording_texts : public changing_texts
{
public:
    // Forwards each write to the base provider as well, so both the log and the stored text
    // reflect a commit.
    int set_text(int id, const std::string& value) override
    {
        writes.push_back(value);
        return changing_texts::set_text(id, value);
    }
    std::vector<std::string> writes;
};

// The field with the engine's line table in view and its lines of text counted instead of drawn.
class probe_field : public gui_edit_text
{
public:
    using gui_edit_text::gui_edit_text;
    // One entry per laid-out line, so its size is the line count.
    int lines() const { return int(record()->line_starts.size()); }
    // Calls back(), so the line table must not be empty; the Escape test checks this start stays
    // inside the buffer.
    int last_line_start() const { return record()->line_starts.back(); }
    // Glyphs need a real driver's buffers: the window test sees the text drawn.
    void DrawString(const char*, const char*, float, float) override { ++strings_drawn; }
    int strings_drawn = 0;
};

// The clipboard as a string; `accepts` says whether a copy goes anywhere.
struct memory_clipboard
{
    // Counts every offer, even a refused one; a refused copy leaves the content untouched and
    // returns false.
    static bool put(const char* text)
    {
        ++puts;
        if (accepts)
            content = text;
        return accepts;
    }
    // Reports failure when the content is empty, so an empty clipboard pastes nothing.
    static bool get(std::string* text)
    {
        *text = content;
        return !content.empty();
    }
    static std::string content;
    static bool accepts;
    static int puts;
};
std::string memory_clipboard::content;
bool memory_clipboard::accepts = true;
int memory_clipboard::puts = 0;
// The table handed to BTN_set_clipboard in SetUp and taken away again in TearDown.
const BTN_clipboard_calls k_memory_clipboard = {memory_clipboard::put, memory_clipboard::get};

// One key as the window's event pass offers it to the focus ring.
struct key_event
{
    // The character, the virtual key and the modifier flags; KEY_FLAG_DOWN is added when a key is
    // dispatched.
    int ch, vkey, flags;
};
const key_event k_backspace{8, VK_BACK, 0};
const key_event k_delete{127, VK_DELETE, 0};
const key_event k_home{0, VK_HOME, 0};
const key_event k_end{0, VK_END, 0};
const key_event k_left{28, VK_LEFT, 0};
const key_event k_shift_left{28, VK_LEFT, nbpm_ShiftFlag};
const key_event k_page_up{0, VK_PRIOR, 0};
const key_event k_return{13, VK_RETURN, 0};
const key_event k_escape{27, VK_ESCAPE, 0};
const key_event k_copy{3, VK_C, nbpm_ControlFlag};
const key_event k_paste{22, VK_V, nbpm_ControlFlag};
const key_event k_cut{24, VK_X, nbpm_ControlFlag};

class edit_field : public content_widgets
{
protected:
    // Each test writes a 30 x 40 box picture and starts with an empty ring, an empty clipboard
    // that accepts copies, and Shift released, since the Shift-click test holds it down.
    void SetUp() override
    {
        content_widgets::SetUp();
        picture("fill_box.png", k_box_w, k_box_h);
        BTN_unfocus_any();
        BTN_begin_focus_ring();
        memory_clipboard::content.clear();
        memory_clipboard::accepts = true;
        memory_clipboard::puts = 0;
        BTN_set_clipboard(&k_memory_clipboard);
        WIN_process_modifier_keys().linkey_shft = 0;
    }
    void TearDown() override
    {
        BTN_set_clipboard(nullptr);
        WIN_process_modifier_keys().linkey_shft = 0;
        BTN_unfocus_any();
        BTN_begin_focus_ring();
        content_widgets::TearDown();
    }

    // Fields live in unique_ptrs, so the returned reference stays valid when the vector grows;
    // clearing m_fields destroys them between loop cases.
    probe_field& make(int live, gui_edit_scroll_mode mode, int left, int bottom, int right, int top,
                      gui_widget* parent = nullptr)
    {
        m_fields.emplace_back(new probe_field(k_id, &m_texts, std_font(), parent, live, mode, 100));
        m_fields.back()->set_bounds(left, bottom, right, top);
        return *m_fields.back();
    }
    // One frame: the ring starts empty and the field draws.
    void frame(probe_field& field)
    {
        // Restarting the ring first means the field registers itself again during its draw, and
        // that draw applies any keys queued since the last frame.
        BTN_begin_focus_ring();
        field.draw(&m_dc, field.bounds, field.bounds);
    }
    // A frame without the focus (the provider's text is read), then one that takes it.
    void focus(probe_field& field)
    {
        // The first frame, without focus, loads the provider's text; the second registers the
        // field as focused.
        frame(field);
        field.take_focus();
        frame(field);
        ASSERT_TRUE(field.has_focus());
    }
    // Offers the keys to the ring as the window does; the field applies them at its next draw.
    void keys(probe_field& field, std::initializer_list<key_event> events)
    {
        // All the keys share one frame, so tests that need more than ten use type instead.
        for (const key_event& k : events)
            BTN_dispatch_to_focus(k.ch, k.vkey, k.flags | KEY_FLAG_DOWN);
        frame(field);
    }
    // A frame per character: the ring keeps no more than ten keys a frame.
    void type(probe_field& field, const std::string& text)
    {
        for (char c : text)
        {
            // Lowercase letters get their uppercase code as the virtual key ('a', 97, gives 65);
            // other characters use their own code.
            BTN_dispatch_to_focus(c, c >= 'a' && c <= 'z' ? c - 32 : c, KEY_FLAG_DOWN);
            frame(field);
        }
    }
    // Both ends start at -1, so a call that fails to fill them is visible.
    static std::pair<int, int> selection(probe_field& field)
    {
        int start = -1, end = -1;
        field.GetSelection(&start, &end);
        return {start, end};
    }

    recording_texts m_texts;
    std::vector<std::unique_ptr<probe_field>> m_fields;
};

TEST_F(edit_field, TheRingQueuesEveryKeyClassButOtherControlKeys)
{
    // Return breaks the line in this mode, so only Escape, offered last, ends the focus.
    probe_field& field = make(0, gui_edit_scroll_grow, 10, 10, 300, 40);
    focus(field);
    const focus_info_t* entry = nullptr;
    // The last ring entry is the field that just took the focus.
    for (const focus_info_t& e : BTN_focus_ring())
        entry = &e;
    ASSERT_NE(entry, nullptr);
    // The mask takes every key class below FOCUS_KEY_CONTROL, which decides which of the keys
    // below are queued.
    EXPECT_EQ(entry->mask, FOCUS_KEY_CONTROL - 1);
    struct offered
    {
        key_event key;
        int queued;
    };
    const offered cases[] = {
        {{'q', 'Q', 0}, 1},
        {{'7', '7', 0}, 1},
        {{'+', 0, 0}, 1},
        {{0xE9, 0, 0}, 1},
        {k_backspace, 1},
        {k_home, 1},
        {k_return, 1},
        {k_copy, 1},
        {{2, 66, 0}, 0},
        {{31, 0, 0}, 0},
        {{1, 'A', nbpm_ControlFlag}, 0},
        {k_escape, 1},
    };
    for (const offered& c : cases)
    {
        EXPECT_EQ(BTN_dispatch_to_focus(c.key.ch, c.key.vkey, c.key.flags | KEY_FLAG_DOWN), c.queued)
            << "character " << c.key.ch << " key " << c.key.vkey;
        frame(field); // applies the key, so the queue never fills
    }
}

struct key_case
{
    const char* name;
    const char* text;
    int caret;
    std::vector<key_event> keys;
    const char* expected;
    int expected_caret;
};

// Carets are byte offsets, so a two-byte character moves the caret by two: backspace after
// "a\xC3\xA9" at 3 leaves "a" with the caret at 1.
TEST_F(edit_field, EachKeyEditsOrMovesAsTheEngineDoes)
{
    const key_case cases[] = {
        {"backspace", "abc", 3, {k_backspace}, "ab", 2},
        {"delete", "abc", 0, {k_delete}, "bc", 0},
        {"home then type", "abc", 2, {k_home, {'x', 'X', 0}}, "xabc", 1},
        {"end then type", "abc", 1, {k_end, {'x', 'X', 0}}, "abcx", 4},
        {"left then type", "abc", 3, {k_left, {'x', 'X', 0}}, "abxc", 3},
        {"two-byte character before the caret", "a\xC3\xA9", 3, {k_backspace}, "a", 1},
        {"two-byte character typed",
         "ab",
         1,
         {{0xE9, 0, 0}},
         "a\xC3\xA9"
         "b",
         3},
        {"four-byte character typed", "", 0, {{0x1F600, 0, 0}}, "\xF0\x9F\x98\x80", 4},
        {"beyond the last code point", "ab", 2, {{0x110000, 0, 0}}, "ab", 2},
        {"page up is never inserted", "ab", 2, {k_page_up}, "ab", 2},
        {"a released key does nothing", "ab", 2, {{'x', 'X', KEY_FLAG_UP}}, "ab", 2},
        {"control with another letter is not taken",
         "abc",
         2,
         {{1, 'A', nbpm_ControlFlag}, {'x', 'X', 0}},
         "abxc",
         3},
        {"cut with nothing selected types nothing", "abc", 3, {k_cut}, "abc", 3},
    };
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_texts.texts[k_id] = c.text;
        probe_field& field = make(0, gui_edit_scroll_horizontal, 10, 10, 300, 40);
        focus(field);
        // The caret is set after focus because the focusing frames load the text first.
        field.SetSelection(c.caret, c.caret);
        for (const key_event& k : c.keys)
            BTN_dispatch_to_focus(k.ch, k.vkey, k.flags | KEY_FLAG_DOWN);
        frame(field);
        EXPECT_EQ(field.buffer, c.expected);
        EXPECT_EQ(selection(field), std::make_pair(c.expected_caret, c.expected_caret));
        // None of these keys reaches the clipboard, including a cut with nothing selected.
        EXPECT_EQ(memory_clipboard::puts, 0);
        m_fields.clear();
    }
}

TEST_F(edit_field, OneLineModeNeverWrapsAndScrollsTheTextSideways)
{
    const std::string text = "a single line of text far wider than the field that shows it";
    m_texts.texts[k_id] = text;
    probe_field& field = make(0, gui_edit_scroll_horizontal, 20, 10, 120, 50);
    frame(field);
    // The field is 100 pixels wide at x 20, with 3 pixels of inset on each side.
    EXPECT_EQ(field.lines(), 1);
    EXPECT_EQ(field.logical_height, int(std_font()->get_line_height()));
    int min_h = 0;
    field.minimum_height(100, min_h);
    // The minimum height is one 20-pixel row of the 40-pixel box picture.
    EXPECT_EQ(min_h, k_box_h / 2);
    int min_w = 0;
    field.minimum_width(min_w);
    EXPECT_EQ(min_w, 106);

    focus(field);
    keys(field, {k_end});
    // The caret ends at the visible right edge: the text moved left by its width less the inner width.
    const int inner_w = 100 - 6;
    // End scrolls the text left by its full width less the 94 inner pixels, so the caret sits at
    // the right edge.
    EXPECT_EQ(field.horizontal_scroll, int(measured(text) - float(inner_w)));
    float logical[4];
    field.GetLogicalBounds(logical);
    EXPECT_EQ(logical[0], float(20 + 3 - field.horizontal_scroll));
    // The logical box runs 9999 pixels right of the field, so the single line never wraps.
    EXPECT_EQ(logical[2], float(20 + 9999));
    keys(field, {k_home});
    EXPECT_EQ(field.horizontal_scroll, 0);
}

TEST_F(edit_field, GrowModeWrapsToTheWidthOfTheSameFrameAndGrowsWithTheText)
{
    m_texts.texts[k_id] = "several short words that wrap onto more than one line here";
    probe_field& field = make(0, gui_edit_scroll_grow, 0, 0, 80, 200);
    frame(field);
    const int line_h = int(std_font()->get_line_height());
    // At 80 pixels wide the sentence must wrap onto at least three lines.
    ASSERT_GT(field.lines(), 2);
    EXPECT_EQ(field.logical_height, int(float(field.lines()) * std_font()->get_line_height()));
    int min_h = 0;
    field.minimum_height(80, min_h);
    // Grow mode's minimum height is the larger of one picture row, 20 pixels, and the text's
    // height plus 6.
    EXPECT_EQ(min_h, std::max(k_box_h / 2, field.logical_height + 6));

    field.set_bounds(0, 0, 2000, 200);
    frame(field);
    EXPECT_EQ(field.lines(), 1) << "re-wrapped to the new width in the frame that drew it";
    field.minimum_height(2000, min_h);
    EXPECT_EQ(min_h, std::max(k_box_h / 2, line_h + 6));

    // Return breaks the line instead of ending the editing.
    focus(field);
    // Offset 7 is right after "several", so Return inserts a newline before " short" and the caret
    // lands at 8.
    field.SetSelection(7, 7);
    keys(field, {k_return});
    EXPECT_TRUE(field.has_focus());
    EXPECT_EQ(field.buffer.substr(0, 9), "several\n ");
    EXPECT_EQ(field.lines(), 2);
    EXPECT_EQ(selection(field), std::make_pair(8, 8));
}

TEST_F(edit_field, ScrollerModeFillsTheScrollerAndRevealingTheCaretScrollsIt)
{
    gui_scroller scroller("", bkgnd_stretch_both, 0, 1, 0, nullptr);
    m_texts.texts[k_id] = "one";
    probe_field* field =
        new probe_field(k_id, &m_texts, std_font(), &scroller, 0, gui_edit_scroll_in_scroller, 100);
    const int view[4] = {0, 0, 200, 100};
    // Repacked, drawn, then repacked again: the draw lays the text out, and the second pack sizes
    // the field from that layout.
    gui_repack_recursive(&scroller, view, view);
    frame(*field);
    gui_repack_recursive(&scroller, view, view);
    EXPECT_EQ(field->bounds[3] - field->bounds[1], 100) << "a short text still fills the scroller";
    EXPECT_EQ(scroller.scroll_y, 0.0f);

    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    m_texts.texts[k_id] = text;
    frame(*field);
    gui_repack_recursive(&scroller, view, view);
    frame(*field);
    const int content_h = field->bounds[3] - field->bounds[1];
    // The field's height is the text's height plus 6 once the text is taller than the 100-pixel
    // view.
    EXPECT_EQ(content_h, field->logical_height + 6);
    EXPECT_GT(content_h, 100);

    focus(*field);
    keys(*field, {k_end});
    // The scroller's range is the content's height beyond the view, and End scrolls it to the
    // bottom.
    EXPECT_EQ(scroller.get_range(1), float(content_h - 100));
    EXPECT_EQ(scroller.scroll_y, scroller.get_range(1)) << "the caret on the last line shows the bottom";
}

struct commit_case
{
    int live;
    std::vector<std::string> while_typing; // writes after "ab" was typed
    std::vector<std::string> at_the_end;   // writes after Return
};

TEST_F(edit_field, LiveFieldsCommitEveryChangeOthersWhenTheFocusEnds)
{
    // A live field commits after each typed character, so Return adds no write; a non-live field
    // writes once, at Return.
    const commit_case cases[] = {
        {1, {"xa", "xab"}, {"xa", "xab"}},
        {0, {}, {"xab"}},
    };
    for (const commit_case& c : cases)
    {
        SCOPED_TRACE(c.live);
        m_texts.texts[k_id] = "x";
        m_texts.writes.clear();
        probe_field& field = make(c.live, gui_edit_scroll_horizontal, 10, 10, 300, 40);
        focus(field);
        field.SetSelection(1, 1);
        type(field, "ab");
        EXPECT_EQ(m_texts.writes, c.while_typing);
        // For the non-live case the provider's text changes while the field has focus, to show
        // that the field keeps its own buffer.
        m_texts.texts[k_id] = c.live ? m_texts.texts[k_id] : "changed meanwhile";
        frame(field);
        EXPECT_EQ(field.buffer, "xab") << "the focused field keeps its own buffer";
        keys(field, {k_return});
        EXPECT_FALSE(field.has_focus());
        EXPECT_EQ(m_texts.writes, c.at_the_end);
        m_fields.clear();
    }
}

TEST_F(edit_field, KeysBehindTheEndOfTheEditingInTheSameFrameAreDropped)
{
    for (int live : {0, 1})
    {
        SCOPED_TRACE(live);
        m_texts.texts[k_id] = "";
        m_texts.writes.clear();
        probe_field& field = make(live, gui_edit_scroll_horizontal, 10, 10, 300, 40);
        focus(field);
        // Return ends the editing within this frame, so the 'c' queued after it is never applied.
        keys(field, {{'a', 'A', 0}, {'b', 'B', 0}, k_return, {'c', 'C', 0}});
        EXPECT_FALSE(field.has_focus());
        EXPECT_EQ(field.buffer, "ab");
        EXPECT_EQ(m_texts.writes.back(), "ab");
        EXPECT_EQ(m_texts.texts[k_id], "ab");
        m_fields.clear();
    }
}

TEST_F(edit_field, EscapeDropsTheEditAndClampsTheSelectionToTheProvidersText)
{
    for (int live : {0, 1})
    {
        SCOPED_TRACE(live);
        m_texts.texts[k_id] = "ab";
        m_texts.writes.clear();
        // The 60-pixel width makes the typed text wrap, so Escape must shrink the line table back
        // as well.
        probe_field& field = make(live, gui_edit_scroll_grow, 0, 0, 60, 200);
        focus(field);
        field.SetSelection(2, 2);
        type(field, "cdefgh ijklmnop qrstuvw");
        ASSERT_GT(field.lines(), 1);
        keys(field, {k_escape});
        EXPECT_FALSE(field.has_focus());
        // A live field already committed each character, so Escape has nothing to undo; a non-live
        // field returns to the provider's "ab".
        const std::string expected = live ? "abcdefgh ijklmnop qrstuvw" : "ab";
        EXPECT_EQ(field.buffer, expected);
        EXPECT_EQ(m_texts.writes.back(), expected) << "the commit at the focus end writes the kept text";
        const auto sel = selection(field);
        EXPECT_LE(sel.second, int(field.buffer.size()));
        EXPECT_LE(field.last_line_start(), int(field.buffer.size()));
        if (!live)
        {
            EXPECT_EQ(field.lines(), 1) << "laid out again at once";
            EXPECT_EQ(field.logical_height, int(std_font()->get_line_height()));
        }
        m_fields.clear();
    }
}

TEST_F(edit_field, ATextShortenedOutsideTheEngineIsLaidOutAndClampedBeforeItIsDrawn)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "line\n";
    m_texts.texts[k_id] = text;
    probe_field& field = make(0, gui_edit_scroll_grow, 0, 0, 200, 400);
    frame(field);
    ASSERT_EQ(field.lines(), 12);
    // The selection runs to the end of 60 bytes, far beyond the two-byte text that replaces it.
    field.SetSelection(20, int(text.size()));
    m_texts.texts[k_id] = "hi";
    field.strings_drawn = 0;
    frame(field);
    EXPECT_EQ(field.buffer, "hi");
    // Both ends are pulled to the end of the new text, offset 2.
    EXPECT_EQ(selection(field), std::make_pair(2, 2));
    EXPECT_EQ(field.lines(), 1);
    EXPECT_EQ(field.strings_drawn, 1) << "only the new text's one line is drawn";
    EXPECT_EQ(field.logical_height, int(std_font()->get_line_height()));
}

TEST_F(edit_field, ShiftSelectsAndControlCopiesPastesAndCutsThroughTheClipboard)
{
    m_texts.texts[k_id] = "hello world";
    probe_field& field = make(0, gui_edit_scroll_horizontal, 10, 10, 400, 40);
    focus(field);
    field.SetSelection(11, 11);
    // Five Shift-Left presses from offset 11 select "world", offsets 6 to 11.
    keys(field, {k_shift_left, k_shift_left, k_shift_left, k_shift_left, k_shift_left});
    EXPECT_EQ(selection(field), std::make_pair(6, 11));
    keys(field, {k_copy});
    EXPECT_EQ(memory_clipboard::content, "world");
    EXPECT_EQ(field.buffer, "hello world");

    memory_clipboard::content = "there";
    // The paste replaces the selection, so "there" takes the place of "world".
    keys(field, {k_paste});
    EXPECT_EQ(field.buffer, "hello there");
    EXPECT_EQ(selection(field), std::make_pair(6, 11)) << "the pasted text stays selected";

    keys(field, {k_cut});
    EXPECT_EQ(memory_clipboard::content, "there");
    EXPECT_EQ(field.buffer, "hello ");
    EXPECT_EQ(selection(field), std::make_pair(6, 6));

    // A click with Shift held extends the selection from the caret to the point.
    WIN_process_modifier_keys().linkey_shft = 1;
    float logical[4];
    field.GetLogicalBounds(logical);
    // Half a line below the top of the logical box, on the first line, just inside its left edge,
    // which is offset 0.
    const float line_y = logical[3] - 0.5f * std_font()->get_line_height();
    field.click_down(logical[0] + 0.5f, line_y, 0, 1);
    // The selection runs from the caret at 6 back to the click at 0.
    EXPECT_EQ(selection(field), std::make_pair(0, 6));
    keys(field, {k_copy});
    EXPECT_EQ(memory_clipboard::content, "hello ");
}

TEST_F(edit_field, ACutKeepsTheSelectionWhenTheClipboardTakesNothing)
{
    m_texts.texts[k_id] = "keep me";
    probe_field& field = make(0, gui_edit_scroll_horizontal, 10, 10, 400, 40);
    focus(field);
    // The clipboard refuses the copy, so the cut must not delete the selected text.
    memory_clipboard::accepts = false;
    field.SetSelection(0, 4);
    keys(field, {k_cut});
    EXPECT_EQ(memory_clipboard::puts, 1) << "the copy was offered";
    EXPECT_EQ(field.buffer, "keep me");
    EXPECT_EQ(selection(field), std::make_pair(0, 4));
    keys(field, {k_paste});
    // SetUp emptied the clipboard and the refused copy added nothing, so get reports failure.
    EXPECT_EQ(field.buffer, "keep me") << "an empty clipboard pastes nothing";
}

TEST_F(edit_field, AFieldSixPixelsOrLessAcrossOrUpDrawsOnlyItsBackground)
{
    m_texts.texts[k_id] = "text";
    const int sizes[][2] = {{6, 40}, {100, 6}, {7, 40}, {100, 7}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        // Text is drawn only when both sides exceed 6 pixels, the two 3-pixel insets; at 6 pixels
        // nothing is left inside.
        const bool room = size[0] > 6 && size[1] > 6;
        probe_field& field = make(0, gui_edit_scroll_horizontal, 0, 0, size[0], size[1]);
        const size_t before = draw_count();
        frame(field);
        EXPECT_EQ(field.strings_drawn, room ? 1 : 0);
        if (!room)
        {
            EXPECT_EQ(draw_count(), before + 1) << "the well alone, still queued: nothing flushed it";
        }
        m_fields.clear();
    }
}

struct step_case
{
    const char* text;
    int pos;
    int next, prev;
};

TEST_F(edit_field, CharacterStepsFollowLeadBytesAndStopAtTheBuffersEdges)
{
    // MBCS_NextPos goes one past the buffer's end and MBCS_PrevPos returns -1 before the start.
    const step_case cases[] = {
        {"a\xC3\xA9z", 1, 3, 0},       // a two-byte character after "a"
        {"a\xC3\xA9z", 2, 3, 0},       // from inside it
        {"a\xC3\xA9z", 3, 4, 1},       // after it
        {"a\xC3\xA9z", 4, 5, 3},       // at the end: one past it
        {"\x80\x80z", 0, 2, -1},       // stray continuation bytes at the start
        {"\x80\x80z", 2, 3, 0},        // never backs up before the first byte
        {"\xF0\x9F\x98\x80", 4, 5, 0}, // a four-byte character
        {"", 0, 1, -1},
    };
    probe_field& field = make(0, gui_edit_scroll_horizontal, 0, 0, 100, 40);
    for (const step_case& c : cases)
    {
        field.buffer = c.text;
        EXPECT_EQ(field.MBCS_NextPos(c.pos), c.next) << c.text << " at " << c.pos;
        EXPECT_EQ(field.MBCS_PrevPos(c.pos), c.prev) << c.text << " at " << c.pos;
    }
    field.buffer = "  ab cd";
    const char* begin = field.buffer.data();
    // Offset 4 is the space right after "ab", past the two leading spaces and the first word.
    EXPECT_EQ(field.WordBreak(begin, begin + field.buffer.size()), begin + 4);
}

} // namespace
