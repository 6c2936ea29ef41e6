/*
 * Immediate-mode legacy controls: each call draws its control for the current frame from the mouse
 * state in mnw and returns 1 when it was activated this frame. Action buttons share one remembered
 * press, identified only by the button's centre, so a press counts only when it is released at the
 * same centre. An open menu blocks action buttons and check boxes. Check boxes, radio boxes and
 * tabs react to the press itself, without waiting for a release.
 */
#include "core/legacy_widgets/butn.h"

#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

#include <cmath>
#include <cstdlib>

// This is the press in progress, shared by all action buttons; -1 centres mean none, and two
// buttons drawn at the same centre would share it.
int btn_being_clicked = 0;
float btn_x_center = -1, btn_y_center = -1;

static const int LABEL_COLOUR = 52, LIT_LABEL_COLOUR = 95, NOTE_COLOUR = 54;
static const int TAB_COLOUR = 50, UNSELECTED_TAB_COLOUR = 51;

static bool menu_open()
{
    return mbar.open_menu != -1;
}

static bool pointer_in(float x1, float y1, float x2, float y2)
{
    return mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

// The most even split of `text` into two lines at a blank (dropped) or after a "-" or "/".
static void split_even(const std::string& text, std::string* line1, std::string* line2)
{
    // With no blank, hyphen or slash, or no difference under 999, both lines stay as the caller
    // set them; ties keep the earliest break.
    int best = 999;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != ' ' && c != '-' && c != '/')
            continue;
        // A blank is dropped from both lines, while a hyphen or slash stays at the end of the
        // first line.
        const std::string first = text.substr(0, c == ' ' ? i : i + 1);
        const std::string rest = text.substr(i + 1);
        const int d = std::abs(static_cast<int>(OGL_measure_string(first) - OGL_measure_string(rest)));
        if (d < best)
        {
            best = d;
            *line1 = first;
            *line2 = rest;
        }
    }
}

void BTN_util_draw_label(float x, float y, int place, const std::string& text, int lit, float alpha)
{
    if (text.empty() || place < 0 || place > 2)
        return;
    // A leading hyphen keeps the label on one line and is not shown; only side labels longer than
    // 12 bytes are split.
    const bool unwrapped = text[0] == '-';
    std::string line1 = unwrapped ? text.substr(1) : text, line2;
    if (place != 1 && text.size() > 12 && !unwrapped)
        split_even(text, &line1, &line2);
    // The second line sits one line of the font below the first, as in a paragraph; the pair is centred where
    // one line would be.
    const float line_step = std::round(OGL_get_font_obj()->get_line_height());
    // Example: a line height of 14 raises y by 7, so the lines are drawn at y + 6 and y - 8,
    // centred on the single line's y - 1.
    if (!line2.empty())
        y += std::round(line_step / 2);
    const int colour = lit ? LIT_LABEL_COLOUR : LABEL_COLOUR;
    if (place == 1)
    {
        OGL_string(colour, x, y - 1, line1, 9999, 0, JUST_CENTRE, alpha);
        return;
    }
    const just_t just = place == 0 ? JUST_RIGHT : JUST_LEFT;
    OGL_string(colour, x, y - 1, line1, 9999, 0, just, alpha);
    if (!line2.empty())
        OGL_string(colour, x, y - 1 - line_step, line2, 9999, 0, just, alpha);
}

static void record_button(float x, float y, float w, int on, int mode, const std::string& label,
                          const std::string& note)
{
    draw_record record;
    record.kind = DRAW_BUTTON;
    record.x = x;
    record.y = y;
    record.width = w;
    record.text = label;
    record.note = note;
    record.flag = on;
    record.mode = mode;
    OGL_record_draw(record);
}

static void remember_press(float x, float y)
{
    btn_being_clicked = 1;
    btn_x_center = x;
    btn_y_center = y;
}

static void forget_press()
{
    btn_being_clicked = 0;
    btn_x_center = -1;
    btn_y_center = -1;
}

static void draw_note(float x, float w, float y, const std::string& note)
{
    if (note != "-")
        OGL_string(NOTE_COLOUR, x + w / 2 + 10, y + 7, note, 500, 0, JUST_LEFT, 1);
}

int BTN_action(float x, float y, float w, int on, int mode, std::string label, std::string note)
{
    record_button(x, y, w, on, mode, label, note);
    OGL_record_scope pieces;
    std::string main_text, second, help_text;
    BTN_expand_label(label, &main_text, &second, &help_text);
    // Without a width the button fits its main text plus 21; the hit box is that width across and
    // 20 units high.
    if (w <= 0)
        w = OGL_measure_string(main_text) + 21;
    const bool inside = pointer_in(x - w / 2, y - 10, x + w / 2, y + 10);
    // A press and its release in one frame: the press is taken first, so the click counts.
    const bool whole_click = mnw.clicked[0] && mnw.released[0] && !mnw.held[0];
    if (whole_click && inside && !menu_open())
        remember_press(x, y);
    // The remembered centre alone could match a button at (-1, -1) with no press held.
    const bool mine = btn_being_clicked && btn_x_center == x && btn_y_center == y;
    int result = 0;
    // Any release clears the press, inside or not; a release outside, or one with a menu open,
    // returns 0.
    if (mnw.released[0] && mine)
    {
        if (!menu_open())
            result = inside ? 1 : 0;
        forget_press();
        // The whole click is used up: no later call this frame takes its press again.
        if (whole_click)
            mnw.clicked[0] = 0;
    }
    // This is taken after the release was handled, so in the release frame the button no longer
    // counts as held.
    const bool held = btn_being_clicked && btn_x_center == x && btn_y_center == y;
    bool lit;
    // Modes 0 and 2 show on, flipped in the frame the click lands: on 1 with result 1 draws unlit.
    // Other modes light only while pressed inside.
    if (mode == 0 || mode == 2)
        lit = (held && inside) ? true : ((on != 0) != (result != 0));
    else
        lit = held && inside;
    BTN_frame1(3, x, y, w, BTN_FRAME_COLOUR, 1);
    if (lit)
        BTN_frame1(4, x, y, w, BTN_FRAME_COLOUR, 1);
    BTN_util_draw_label(x, y - 3, 1, main_text, mode == 2 && lit, 1);
    draw_note(x, w, y, note);
    if (!menu_open() && inside)
    {
        help.frame_text = help_text;
        // A press that is not a whole click is remembered only after drawing, so this frame draws
        // unlit and the button lights from the next one.
        if (mnw.clicked[0] && !whole_click)
            remember_press(x, y);
    }
    return result;
}

// Drawn like BTN_action at half alpha, with no input, no help text and no draw record.
void BTN_action_dead(float x, float y, float w, std::string label, std::string note)
{
    std::string main_text, second, help_text;
    BTN_expand_label(label, &main_text, &second, &help_text);
    if (w <= 0)
        w = OGL_measure_string(main_text) + 21;
    BTN_frame1(3, x, y, w, BTN_FRAME_COLOUR, 0.5f);
    BTN_util_draw_label(x, y - 3, 1, main_text, 0, 0.5f);
    draw_note(x, w, y, note);
}

int BTN_bool(float x, float y, int* value, std::string label, int kind)
{
    std::string main_text, second, help_text;
    BTN_expand_label(label, &main_text, &second, &help_text);
    const float u1 = kind == 0 ? 139 : 83, u2 = u1 + 18;
    const float box_v = kind == 0 ? 178 : 123, mark_v = kind == 0 ? 197 : 142;
    BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, x - 9, y - 6, x + 9, y + 12, u1, box_v, u2,
                   box_v + 18);
    if (*value != 0)
        BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, x - 9, y - 6, x + 9, y + 12, u1, mark_v, u2,
                       mark_v + 18);
    BTN_util_draw_label(x - 12, y, 0, main_text, 0, 1);
    BTN_util_draw_label(x + 12, y, 2, second, 0, 1);
    // The hit area is 16 by 16, slightly inside the 18 by 18 box; the value toggles on the press,
    // with no release.
    if (menu_open() || !pointer_in(x - 8, y - 4, x + 8, y + 12))
        return 0;
    help.frame_text = help_text;
    if (!mnw.clicked[0])
        return 0;
    *value = *value == 0 ? 1 : 0;
    return 1;
}

int BTN_is_int(float x, float y, int* value, int this_value, std::string label)
{
    // Clicking the chosen value flips selected to 0, which leaves *value as it is: the call
    // returns 1 but the choice stays.
    int selected = *value == this_value ? 1 : 0;
    const int result = BTN_bool(x, y, &selected, std::move(label), 1);
    if (selected == 1)
        *value = this_value;
    return result;
}

int BTN_xbyt(float x, float y, unsigned char* value, std::string label)
{
    int copy = *value;
    // When nothing is clicked the copy comes back unchanged, so any nonzero value stays; a click
    // writes 0 or 1.
    const int result = BTN_bool(x, y, &copy, std::move(label), 0);
    *value = static_cast<unsigned char>(copy);
    return result;
}

int BTN_xchr(float x, float y, char* value, std::string label)
{
    int copy = *value;
    const int result = BTN_bool(x, y, &copy, std::move(label), 0);
    *value = static_cast<char>(copy);
    return result;
}

int BTN_xbol(float x, float y, bool* value, std::string label)
{
    int copy = *value ? 1 : 0;
    const int result = BTN_bool(x, y, &copy, std::move(label), 0);
    *value = copy != 0;
    return result;
}

int BTN_tab(int column, int row, int* selected, int this_value, std::string label)
{
    // Example: column 1, row 0 is centred at x 141 and y win_h - 38; tabs are 88 apart and rows 32
    // apart going down.
    const float cx = 88.0f * column + 53, cy = wins.win_h - 38 - 32.0f * row;
    int result = 0;
    // Selection happens on the press, even with a menu open; the hit box runs from 50 left to 40
    // right of the centre.
    if (mnw.clicked[0] && pointer_in(cx - 50, cy - 13, cx + 40, cy + 13))
    {
        *selected = this_value;
        result = 1;
    }
    const bool chosen = *selected == this_value;
    const float v1 = chosen ? 486 : 459;
    BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, cx - 49, cy - 13, cx + 49, cy + 13, 204, v1, 302,
                   v1 + 26);
    OGL_string(chosen ? TAB_COLOUR : UNSELECTED_TAB_COLOUR, cx - 40, cy - 4, label, 9999, 0, JUST_LEFT, 1);
    return result;
}
