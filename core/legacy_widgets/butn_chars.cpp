/*
 * Runs one character-code field per call. It decides whether this frame's press takes the focus,
 * registers the field in the focus ring with the shared key queue, and applies the queued keys
 * meant for it. It then draws the field and finally applies arrow presses under the pointer. Every
 * chars field shares one queue and one hot-cell index, which matter only to the field holding the
 * focus, and the index is clamped to each field's length before use. Keys change the buffer before
 * it is drawn and arrow clicks change it after, so an arrow click shows in the next frame.
 */
#include "core/legacy_widgets/butn_chars.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/files/UTL_label.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn_field_look.h"
#include "core/legacy_widgets/butn_focus.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// There are 38 characters, and a character's step order is its position here. Up from "A" (index
// 11) gives "9", and Down from "-" wraps to the blank; sizeof counts the terminator, hence the - 1
// below.
static const char ALPHABET[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
static const int ALPHABET_SIZE = sizeof ALPHABET - 1;
static const int CHARS_FIELD_MASK =
    FOCUS_KEY_MOVE | FOCUS_KEY_LETTER | FOCUS_KEY_DIGIT | FOCUS_KEY_SIGN | FOCUS_KEY_PRINTABLE;
static const float CELL = 10;
static const int HIGHLIGHT_COLOUR = 67;
static const int TEXT_COLOUR = 54;
static const int FIXED_ADVANCE_CHARSET = 4;

static int hot_digit = 0;
static BTN_key_queue s_queue;

// The alphabet index of a character; 1 (the digit "0") for one outside the alphabet.
static int alphabet_index(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The null character is kept out because strchr would find the terminator and give index 38.
    const char* found = upper ? std::strchr(ALPHABET, upper) : nullptr;
    return found ? static_cast<int>(found - ALPHABET) : 1;
}

// The character `step` places along the alphabet from c, wrapping around.
static char step_char(char c, int step)
{
    // Adding ALPHABET_SIZE keeps the sum non-negative for step -1: from the blank, (0 - 1 + 38) %
    // 38 = 37, the "-".
    return ALPHABET[(alphabet_index(c) + step + ALPHABET_SIZE) % ALPHABET_SIZE];
}

static int wrap_cell(int cell, int n)
{
    if (cell < 0)
        return n - 1;
    return cell >= n ? 0 : cell;
}

static void apply_key(char* buf, int n, int ch, int vkey)
{
    // Clamped first because the index is shared and may have been left beyond this field by a
    // longer one.
    hot_digit = std::min(std::max(hot_digit, 0), n - 1);
    if (vkey == VK_LEFT || vkey == VK_RIGHT)
        hot_digit = wrap_cell(hot_digit + (vkey == VK_LEFT ? -1 : 1), n);
    else if (vkey == VK_UP || vkey == VK_DOWN)
        buf[hot_digit] = step_char(buf[hot_digit], vkey == VK_UP ? -1 : 1);
    else if (ch > 0 && ch < 128 && (std::isalnum(ch) || ch == '-' || ch == ' '))
    {
        buf[hot_digit] = static_cast<char>(std::toupper(ch));
        hot_digit = wrap_cell(hot_digit + 1, n);
    }
}

static bool pointer_in(float x1, float y1, float x2, float y2)
{
    return mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

static void draw_chars(float x, float y, const char* buf, int n, bool focused, const std::string& main)
{
    // The box is centred on the cells: for n = 4 its centre is x + 21 and it is 51 wide.
    BTN_field_frame(x + 5 * static_cast<float>(n) + 1, y + 3, CELL * static_cast<float>(n) + 11);
    for (int i = 0; i < n; ++i)
    {
        const float centre = x + CELL * static_cast<float>(i) + 6;
        BTN_field_piece(centre - 7, y - 19, centre + 7, y - 1, 166 / 1024.0f, 356 / 1024.0f, 194 / 1024.0f,
                        392 / 1024.0f);
        BTN_field_piece(centre - 7, y + 9, centre + 7, y + 27, 166 / 1024.0f, 394 / 1024.0f, 194 / 1024.0f,
                        430 / 1024.0f);
    }
    BTN_field_label(x - 6, y, 0, main);
    if (focused)
        OGL_fillrect(HIGHLIGHT_COLOUR, 1, x + CELL * static_cast<float>(hot_digit) + 2, y - 2, 9, 11);
    // strnlen stops at n, so a buffer with no terminator within its n characters still draws only
    // n.
    const std::string text(buf, strnlen(buf, static_cast<size_t>(n)));
    OGL_string(TEXT_COLOUR, x + 3, y - 1, text, 9999, FIXED_ADVANCE_CHARSET, JUST_LEFT, 1);
}

// Help over the cells, and presses on the arrows of every cell whose column holds the pointer.
static void pointer_on_cells(float x, float y, char* buf, int n, bool took_focus, const std::string& help)
{
    // A press that just took the focus lands on the character row itself and must not also step
    // that cell.
    const bool pressed = BTN_field_pressed() && !BTN_field_menu_open() && !took_focus;
    const bool up = mnw.mouse_y > y + 3;
    for (int i = 0; i < n; ++i)
    {
        const float left = x + CELL * static_cast<float>(i);
        if (mnw.mouse_x < left || mnw.mouse_x > left + CELL)
            continue;
        if (mnw.mouse_y >= y - 2 && mnw.mouse_y <= y + 8)
            BTN_field_help(help);
        if (pressed && mnw.mouse_y >= y - 18 && mnw.mouse_y <= y + 24)
        {
            BTN_field_pointer(up ? 20 : 21);
            buf[i] = step_char(buf[i], up ? -1 : 1);
        }
    }
}

void BTN_chars(float x, float y, char* buf, int n, std::string label)
{
    if (!buf || n < 1)
        return;
    const bool took_focus = BTN_field_pressed() && !BTN_field_menu_open() &&
                            pointer_in(x, y - 2, x + CELL * static_cast<float>(n), y + 8);
    if (took_focus)
        hot_digit = static_cast<int>((mnw.mouse_x - x) / CELL);
    const int64_t id = BTN_field_id(BTN_FIELD_CHARS, x, y);
    const bool focused = BTN_register_focus(id, s_queue, CHARS_FIELD_MASK, took_focus ? 1 : 0) != 0;
    if (focused)
        hot_digit = std::min(std::max(hot_digit, 0), n - 1);
    // Consumed after registering, so keys queued for this id between frames are applied before the
    // draw shows them.
    BTN_consume_queue(s_queue, id, [&](int ch, int vkey, int) { apply_key(buf, n, ch, vkey); });

    std::string main, second, help;
    BTN_expand_label(label, &main, &second, &help);
    draw_chars(x, y, buf, n, focused, main);
    pointer_on_cells(x, y, buf, n, took_focus, help);
}
