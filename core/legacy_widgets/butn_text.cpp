/*
 * Backs every one-line text field with one shared editing engine, whose callbacks below see only
 * the statics of the field it serves: that field's UTF-8 text (a caller's std::string), its box,
 * its scroll offset and an edit flag. BTN_enterstring registers the field for focus each frame
 * and, while it holds the focus, first points the statics at the caller's text and box
 * (take_engine), then feeds the pointer and the queued keys to the engine, draws, trims the text
 * after an edit and finally clears the text pointer. Keys pass through apply_key, which sends
 * Control with X, C or V to the replaceable clipboard calls and all other keys to the engine.
 */
#include "core/legacy_widgets/butn_text.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "core/files/UTL_label.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/OGLE.h"
#include "core/legacy_widgets/OGLE_utf8.h"
#include "core/legacy_widgets/butn_field_look.h"
#include "core/legacy_widgets/butn_focus.h"
#include "external/WIN/WIN_keys.h"

#include <cstring>

// The key classes this field asks the focus ring to queue for it.
static const int TEXT_FIELD_MASK = FOCUS_KEY_DELETE | FOCUS_KEY_MOVE | FOCUS_KEY_LETTER | FOCUS_KEY_DIGIT |
                                   FOCUS_KEY_SIGN | FOCUS_KEY_PRINTABLE | FOCUS_KEY_CLIPBOARD;
static const int TEXT_COLOUR = 54;
static const int SELECTION_COLOUR = 67;
static const float LINE_HEIGHT = 11;
// The laid-out text reaches this far past the box, so a one-line field never wraps.
static const float NO_WRAP_REACH = 1024;

// The shared engine and the setup of the field that holds it.
static OGLE_Rec* ogle = nullptr;
// The id of the field the engine served last (0 before any); a different id in take_engine resets
// the scroll and the selection.
static int64_t focused_field_id = 0;
// Set by the engine's ReplaceText callback; BTN_enterstring clears it before feeding keys and
// returns it.
static int OGLE_edit = 0;
// The served field's text, set only during BTN_enterstring and null otherwise, so that any
// callback outside a call sees empty text.
static std::string* OGLE_input = nullptr;
// Box origin and width, truncated to whole units by take_engine.
static int OGLE_x = 0, OGLE_y = 0, OGLE_entry_dx = 0;
// Scroll offset the engine sets through ScrollTo; subtracted from the origin when the text is
// drawn and from the logical bounds.
static float OGLE_dx = 0, OGLE_dy = 0;
// One queue for all fields; each call drains the entries carrying its own id.
static BTN_key_queue s_queue;

// With no field served, begin and end are the same empty literal, so the text has length 0.
static const char* text_begin()
{
    return OGLE_input ? OGLE_input->data() : "";
}

static const char* text_end()
{
    return OGLE_input ? OGLE_input->data() + OGLE_input->size() : text_begin();
}

static int text_length()
{
    return OGLE_input ? static_cast<int>(OGLE_input->size()) : 0;
}

// The box runs from 2 below to 9 above the stored origin: a field at y = 100 is stored as 99 and
// gets the box 97 to 108.
static void OGLE_GetVisibleBounds(OGLE_Rec*, float* box)
{
    box[0] = static_cast<float>(OGLE_x);
    box[1] = static_cast<float>(OGLE_y - 2);
    box[2] = static_cast<float>(OGLE_x + OGLE_entry_dx);
    box[3] = static_cast<float>(OGLE_y + 9);
}

// The visible box moved by the scroll offset, with its right edge stretched by NO_WRAP_REACH.
static void OGLE_GetLogicalBounds(OGLE_Rec* rec, float* box)
{
    OGLE_GetVisibleBounds(rec, box);
    box[0] -= OGLE_dx;
    box[1] -= OGLE_dy;
    box[2] = static_cast<float>(OGLE_x + OGLE_entry_dx) - OGLE_dx + NO_WRAP_REACH;
    box[3] -= OGLE_dy;
}

// Ignored: the field's height never changes.
static void OGLE_SetLogicalHeight(OGLE_Rec*, float) {}

static void OGLE_ScrollTo(OGLE_Rec*, float* xy)
{
    OGLE_dx = xy[0];
    OGLE_dy = xy[1];
}

static void OGLE_GetText(OGLE_Rec*, const char** begin, const char** end)
{
    *begin = text_begin();
    *end = text_end();
}

// Any call marks an edit, even one that replaces nothing. Both ends are clamped into the text:
// with a length of 5, start 7 and end 3 become 5 and 5, so the call appends at the end.
static void OGLE_ReplaceTextFunc(OGLE_Rec*, int start, int end, const char* from, const char* to)
{
    OGLE_edit = 1;
    if (!OGLE_input)
        return;
    const int length = text_length();
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < start ? start : (end > length ? length : end);
    // A null or reversed source inserts nothing, which turns the call into a pure deletion.
    const size_t inserted = from && to > from ? static_cast<size_t>(to - from) : 0;
    OGLE_input->replace(static_cast<size_t>(start), static_cast<size_t>(end - start), from ? from : "",
                        inserted);
}

static float OGLE_GetLineHeight(OGLE_Rec*)
{
    return LINE_HEIGHT;
}

static float OGLE_MeasureString(OGLE_Rec*, const char* from, const char* to)
{
    return OGLE_measure_bytes(BTN_field_font(), from, to);
}

static int OGLE_FitStringFwd(OGLE_Rec*, const char* from, const char* to, float width)
{
    return OGLE_fit_bytes_forward(BTN_field_font(), from, to, width);
}

static int OGLE_FitStringRev(OGLE_Rec*, const char* from, const char* to, float width)
{
    return OGLE_fit_bytes_reverse(BTN_field_font(), from, to, width);
}

// The field has one line, so the engine's position is not needed: the line starts at the scrolled origin.
static void OGLE_DrawString(OGLE_Rec*, const char* from, const char* to, float, float)
{
    const std::string line = from && to > from ? std::string(from, to) : std::string();
    OGL_string(TEXT_COLOUR, static_cast<float>(OGLE_x) - OGLE_dx, static_cast<float>(OGLE_y) - OGLE_dy, line,
               9999, 0, JUST_LEFT, 1);
}

// A zero-width box is the caret, drawn as a line at the blink level; any other box is the filled
// selection.
static void OGLE_DrawSelection(OGLE_Rec*, float* box)
{
    if (box[2] != box[0])
        OGL_fillrect(SELECTION_COLOUR, 1, box[0], box[1], box[2] - box[0], box[3] - box[1]);
    else
        OGL_line(TEXT_COLOUR, colr.blink_level, box[0], box[1], box[0], box[3]);
}

static const char* OGLE_WordBreak(OGLE_Rec*, const char* from, const char* to)
{
    return OGLE_utf8_word_break(from, to);
}

static const char* OGLE_MBCS_Next(OGLE_Rec*, const char* p)
{
    return OGLE_utf8_next(text_begin(), text_end(), p);
}

// Positions past the end step by one and negative ones go to 0, so the engine can walk off either
// end. Inside the text, the result is the byte offset of the next UTF-8 character.
static int OGLE_MBCS_NextPos(OGLE_Rec*, int pos)
{
    if (pos >= text_length())
        return pos + 1;
    if (pos < 0)
        return 0;
    return static_cast<int>(OGLE_utf8_next(text_begin(), text_end(), text_begin() + pos) - text_begin());
}

// Mirrors NextPos: 0 or less gives -1, and a position beyond the end is first clamped to the
// length before stepping back one character.
static int OGLE_MBCS_PrevPos(OGLE_Rec*, int pos)
{
    if (pos <= 0)
        return -1;
    if (pos > text_length())
        pos = text_length();
    return static_cast<int>(OGLE_utf8_prev(text_begin(), text_end(), text_begin() + pos) - text_begin());
}

// Fills every callback slot; it runs once at static initialisation to build OGLE_cbs, which
// OGLE_Create receives.
static OGLE_Rec callback_table()
{
    OGLE_Rec cbs;
    cbs.GetVisibleBounds = OGLE_GetVisibleBounds;
    cbs.GetLogicalBounds = OGLE_GetLogicalBounds;
    cbs.SetLogicalHeight = OGLE_SetLogicalHeight;
    cbs.ScrollTo = OGLE_ScrollTo;
    cbs.GetText = OGLE_GetText;
    cbs.ReplaceText = OGLE_ReplaceTextFunc;
    cbs.GetLineHeight = OGLE_GetLineHeight;
    cbs.MeasureString = OGLE_MeasureString;
    cbs.FitStringFwd = OGLE_FitStringFwd;
    cbs.FitStringRev = OGLE_FitStringRev;
    cbs.DrawString = OGLE_DrawString;
    cbs.DrawSelection = OGLE_DrawSelection;
    cbs.WordBreak = OGLE_WordBreak;
    cbs.MBCS_Next = OGLE_MBCS_Next;
    cbs.MBCS_NextPos = OGLE_MBCS_NextPos;
    cbs.MBCS_PrevPos = OGLE_MBCS_PrevPos;
    return cbs;
}

static const OGLE_Rec OGLE_cbs = callback_table();

// The clipboard.

static bool platform_put(const char* text)
{
    // Success is judged by asking the clipboard afterwards whether it serves, not by the result of
    // the put.
    WIN_clipboard_put_text(text);
    return WIN_clipboard_serves();
}

static bool platform_get(std::string* text)
{
    // Cleared first, so a reader that never calls back counts as an empty clipboard.
    text->clear();
    WIN_clipboard_get_text(c_str_into_str, text);
    return !text->empty();
}

static const BTN_clipboard_calls s_platform_clipboard = {platform_put, platform_get};
// The clipboard in use; BTN_set_clipboard swaps it, and a null argument restores the platform one.
static const BTN_clipboard_calls* s_clipboard = &s_platform_clipboard;

void BTN_set_clipboard(const BTN_clipboard_calls* calls)
{
    s_clipboard = calls ? calls : &s_platform_clipboard;
}

bool BTN_text_to_clipboard(const std::string& text)
{
    return s_clipboard->put(text.c_str());
}

int BTN_text_from_clipboard(std::string* text)
{
    // Reading into a local leaves the caller's text untouched when nothing is pasted.
    std::string pasted;
    if (!s_clipboard->get(&pasted) || pasted.empty())
        return 0;
    *text = pasted;
    return 1;
}

void c_str_into_str(const char* chars, void* string)
{
    *static_cast<std::string*>(string) = chars ? chars : "";
}

// Keys.

static std::string selected_bytes()
{
    // Relies on the selection lying inside the text, which take_engine enforces each frame; it is
    // reached only through apply_key while OGLE_input is set.
    int start = 0, end = 0;
    OGLE_GetSelection(ogle, &start, &end);
    return OGLE_input->substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

static void cut_selection()
{
    const std::string selected = selected_bytes();
    // The selection is deleted only when the clipboard took it, so a failed cut loses no text.
    if (!selected.empty() && BTN_text_to_clipboard(selected))
        OGLE_Key(ogle, OGLE_KEY_BACKSPACE, 0);
}

static void paste_clipboard()
{
    std::string pasted;
    if (!BTN_text_from_clipboard(&pasted))
        return;
    int start = 0, end = 0;
    OGLE_GetSelection(ogle, &start, &end);
    // Replaces the selection directly, so the edit flag is set through the ReplaceText callback.
    OGLE_ReplaceText(ogle, start, end, pasted.data(), pasted.data() + pasted.size());
}

// The engine's code for an editing key by its virtual key; 0 for a key that is not one, -1 for one the
// field ignores (Page Up and Page Down).
static int editing_code(int vkey)
{
    switch (vkey)
    {
    case VK_BACK:
        return OGLE_KEY_BACKSPACE;
    case VK_DELETE:
        return OGLE_KEY_DELETE;
    case VK_HOME:
        return OGLE_KEY_START;
    case VK_END:
        return OGLE_KEY_END;
    case VK_LEFT:
        return OGLE_KEY_LEFT;
    case VK_RIGHT:
        return OGLE_KEY_RIGHT;
    case VK_UP:
        return OGLE_KEY_UP;
    case VK_DOWN:
        return OGLE_KEY_DOWN;
    case VK_PRIOR:
    case VK_NEXT:
        return -1;
    default:
        return 0;
    }
}

static void type_key(int ch, int vkey, int extend)
{
    // A code above 0 is sent as an engine key; -1 (Page Up or Down) and 0 with a control
    // character, 127 or a value beyond Unicode end here. Any other character is encoded: 0xE9
    // becomes 2 bytes, 0x20AC becomes 3.
    const int code = editing_code(vkey);
    if (code > 0)
        OGLE_Key(ogle, static_cast<char>(code), extend);
    if (code != 0 || ch < 32 || ch == 127 || ch > 0x10FFFF)
        return;
    char bytes[4];
    const int length = OGLE_utf8_encode(static_cast<uint32_t>(ch), bytes);
    OGLE_Key_MBCS(ogle, length, bytes, extend);
}

static void apply_key(int ch, int vkey, int flags)
{
    // Control with X, C or V never types a character; Control with any other key falls through to
    // type_key.
    if (flags & nbpm_ControlFlag)
    {
        if (vkey == VK_X)
            return cut_selection();
        if (vkey == VK_C)
            return static_cast<void>(BTN_text_to_clipboard(selected_bytes()));
        if (vkey == VK_V)
            return paste_clipboard();
    }
    type_key(ch, vkey, flags & nbpm_ShiftFlag);
}

// The field.

static bool pointer_in(float x1, float y1, float x2, float y2)
{
    // Inclusive on all four edges.
    return mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

// The stored y is one below the text origin, the same place draw_field uses for plain text.
static void take_engine(int64_t id, float x, float y, std::string* text, float width, bool clicked)
{
    OGLE_x = static_cast<int>(x);
    OGLE_y = static_cast<int>(y - 1);
    OGLE_entry_dx = static_cast<int>(width);
    OGLE_input = text;
    // A newly served field starts unscrolled; focus taken without a click selects the whole text,
    // while a click lets follow_pointer place the caret.
    if (focused_field_id != id)
    {
        OGLE_dx = OGLE_dy = 0;
        if (!clicked)
            OGLE_SetSelection(ogle, 0, text_length());
        OGLE_Repaginate(ogle);
    }
    focused_field_id = id;
    // The caller may change the text between frames, so the old selection is clamped: 3 to 8 on
    // text that is now 5 bytes long becomes 3 to 5.
    int start = 0, end = 0;
    OGLE_GetSelection(ogle, &start, &end);
    end = end < 0 ? 0 : (end > text_length() ? text_length() : end);
    start = start < 0 ? 0 : (start > end ? end : start);
    OGLE_SetSelection(ogle, start, end);
}

static void follow_pointer(bool pressed)
{
    // A press places the caret, and Shift extends the selection; holding the button in later
    // frames drags the selection.
    if (pressed)
        OGLE_Click(ogle, mnw.mouse_x, mnw.mouse_y, WIN_has_shiftkey() ? 1 : 0);
    else if (mnw.held[0])
        OGLE_Drag(ogle, mnw.mouse_x, mnw.mouse_y);
}

static void draw_field(float x, float y, const std::string& text, float width, bool engine,
                       const std::string& main, const std::string& second)
{
    // The frame is centred on the box and 10 units wider. The clip keeps scrolled text inside the
    // box.
    BTN_field_frame(x + width * 0.5f - 2, y + 3, width + 10);
    BTN_field_label(x - 12, y, 0, main);
    BTN_field_label(x + width + 6, y, 2, second);
    BTN_field_clip clip(x - 1, y - 3, x + width + 1, y + 8);
    if (engine)
        OGLE_Draw(ogle, 1);
    else
        OGL_string(TEXT_COLOUR, x, y - 1, text, 9999, 0, JUST_LEFT, 1);
}

// Cuts the text to `max_len` bytes at a character boundary.
static void cut_to_length(std::string* text, int max_len)
{
    // A negative limit, or text that already fits, is left alone. Example: "aé" is 3 bytes, and a
    // limit of 2 falls inside "é", so the floor leaves "a".
    if (max_len < 0 || text->size() <= static_cast<size_t>(max_len))
        return;
    const char* begin = text->data();
    const char* end = begin + text->size();
    text->resize(static_cast<size_t>(OGLE_utf8_floor(begin, end, begin + max_len) - begin));
    // The engine is told about the shorter text, and the selection is re-applied to it.
    OGLE_Repaginate(ogle);
    int start = 0, stop = 0;
    OGLE_GetSelection(ogle, &start, &stop);
    OGLE_SetSelection(ogle, start, stop);
}

int BTN_enterstring(float x, float y, std::string* text, int max_len, std::string label, float width,
                    int auto_focus)
{
    // The engine is created on the first call and kept for all later calls.
    if (!ogle)
        ogle = OGLE_Create(&OGLE_cbs, nullptr);
    // The id comes from the position, so two fields at the same x and y share focus and engine
    // state.
    const int64_t id = BTN_field_id(BTN_FIELD_TEXT, x, y);
    // A press while a menu is open is ignored.
    const bool pressed = BTN_field_pressed() && !BTN_field_menu_open();
    const bool clicked = pressed && pointer_in(x, y, x + width, y + 8);
    const bool take = clicked || (auto_focus && wind_focus == 0 && focus_id == 0);
    // The queue is drained even without the focus, so keys queued for an unfocused field are
    // dropped rather than applied later.
    const bool engine = BTN_register_focus(id, s_queue, TEXT_FIELD_MASK, take ? 1 : 0) != 0;
    // Cleared after registration and before any key, so the flag reflects only this call's edits.
    OGLE_edit = 0;
    if (engine)
    {
        take_engine(id, x, y, text, width, clicked);
        follow_pointer(pressed);
        BTN_consume_queue(s_queue, id, apply_key);
    }
    else
        BTN_consume_queue(s_queue, id, [](int, int, int) {});

    std::string main, second, help;
    BTN_expand_label(label, &main, &second, &help);
    draw_field(x, y, *text, width, engine, main, second);
    // The help area runs 5 below to 15 above the origin, taller than the box.
    if (pointer_in(x, y - 5, x + width, y + 15))
        BTN_field_help(help);
    // Text that arrives longer than max_len is kept as it is until an edit happens.
    if (OGLE_edit)
        cut_to_length(text, max_len);
    OGLE_input = nullptr;
    return OGLE_edit;
}

int BTN_enterstring(float x, float y, char* buffer, int buffer_len, std::string label, float width,
                    int auto_focus)
{
    std::string text;
    if (buffer && buffer_len > 0)
        text.assign(buffer, strnlen(buffer, static_cast<size_t>(buffer_len)));
    // A limit of buffer_len - 1 leaves room for the terminator; with buffer_len 0 the limit is -1,
    // meaning none. The array is read up to buffer_len bytes even without a terminator, and a full
    // array with no terminator is too long to copy back, so it is emptied.
    const int changed = BTN_enterstring(x, y, &text, buffer_len - 1, std::move(label), width, auto_focus);
    if (!buffer || buffer_len <= 0)
        return changed;
    if (text.size() < static_cast<size_t>(buffer_len))
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    else
        buffer[0] = 0;
    return changed;
}
