/*
 * Draws drop-down lists in immediate mode: each frame splits the item text, clamps the selection,
 * draws a framed box with its labels, then either shows the selected item or, while the list owns
 * the menu table's pop-up, refills that pop-up. Opening and picking go through the menu table: a
 * click makes the list's position-derived id the popup_owner, and the pick comes back through
 * finished_owner and finished_row, which the owning list reads and clears. BTN_textlist_any maps
 * values to row indices and back around BTN_textlist.
 */
#include "core/legacy_widgets/butn_textlist.h"

#include "core/OGL/OGL_text.h"
#include "core/files/UTL_lang.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

#include <algorithm>

const std::string k_separator = "-";

static const int k_box_kind = 10;
static const int k_frame_colour = 62;
static const int k_text_colour = 47;
static const int k_min_width = 20;
// Room between the main label's end and the box, as a text field keeps from its label.
static const float k_label_gap = 5;

// The pop-up's scroll offset in rows, shared by every list; whichever list opened last owns it.
static int s_scroll = 0;

// There is always at least one item: empty text gives one empty item, and "a,b," gives "a", "b"
// and "". A "|" raises the alert but is still copied into its item.
static std::vector<std::string> split_items(const std::string& text, const std::string& label, char separator)
{
    std::vector<std::string> items(1);
    for (char c : text)
    {
        if (c == '|')
            MACIBM_alert("Found | char in text string!", text, "", label, alert_mode_assert);
        if (c == separator)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

static float drawn_width(int widest)
{
    // Widest is shrunk for the listed languages but never below k_min_width (German: 100 becomes
    // 90); other languages keep the width unchanged.
    float scale = 1.0f;
    switch (mnw.lang)
    {
    case LANG_FRENCH:
    case LANG_ITALIAN:
    case LANG_SPANISH:
        scale = 0.95f;
        break;
    case LANG_GERMAN:
    case LANG_RUSSIAN:
        scale = 0.9f;
        break;
    default:
        return static_cast<float>(widest);
    }
    return std::max(static_cast<float>(k_min_width), widest * scale);
}

// The list's identity; the tag keeps a list at the origin from reading as "no list" (0).
static int list_id(float x, float y)
{
    // Truncated position, so two lists at one point share an id.
    const int id = static_cast<int>(y * 1024 + x);
    return id != 0 ? id : -1;
}

int BTN_textlist(float x, float y, int* selection, std::string text, std::string label, char separator)
{
    std::string main_text, second_text, help_text;
    BTN_expand_label(label, &main_text, &second_text, &help_text);
    const std::vector<std::string> items = split_items(text, label, separator);
    const int last = static_cast<int>(items.size()) - 1;
    *selection = std::min(std::max(*selection, 0), last);
    int widest = k_min_width;
    for (const std::string& item : items)
        widest = std::max(widest, static_cast<int>(OGL_measure_string(item)));
    const float w = drawn_width(widest);
    // The box is centred 10 right of x and is 28 wider than the drawn width.
    const float box_centre = x + 10, box_width = w + 28;
    BTN_frame1(k_box_kind, box_centre, y + 5, box_width, k_frame_colour, 1.0f);
    BTN_util_draw_label(box_centre - box_width / 2 - k_label_gap, y, 0, main_text, 0, 1.0f);
    BTN_util_draw_label(x + w / 2 + 30, y, 2, second_text, 0, 1.0f);
    // The hit area uses the unscaled width, not the drawn one.
    const float half = widest / 2.0f + 15;
    const bool over = mnw.mouse_x >= x + 10 - half && mnw.mouse_x <= x + 10 + half && mnw.mouse_y >= y - 2 &&
                      mnw.mouse_y <= y + 8;
    const int id = list_id(x, y);
    // The click is consumed so that later widgets do not see it. The press position and time are
    // recorded for the menu table, and the scroll is reset.
    if (mnw.clicked[0] && mbar.popup_owner != id && over)
    {
        mnw.menu_click_x = mnw.mouse_x;
        mnw.menu_click_y = mnw.mouse_y;
        mnw.press_time[0] = xtim.elapsed.load();
        mnw.clicked[0] = 0;
        mbar.popup_owner = id;
        s_scroll = 0;
    }
    int result = 0;
    // Checked before the pop-up test, so the pick is taken in the frame in which the menu table
    // reports it.
    if (mbar.finished_owner == id)
    {
        // A row past the items (the pop-up holds the rows of its last filling) is clamped like any other.
        *selection = std::min(std::max(mbar.finished_row, 0), last);
        mbar.finished_owner = 0;
        result = 1;
    }
    // While the pop-up is open, neither the item nor its help is drawn.
    if (mbar.popup_owner == id)
    {
        mbar.mbar_fill_popup(x, y, static_cast<float>(widest), items, selection, &s_scroll);
        return result;
    }
    OGL_string(k_text_colour, x, y, items[static_cast<size_t>(*selection)], 9999, 0, JUST_CENTRE, 1.0f);
    if (over)
        help.frame_text = help_text;
    return result;
}

int BTN_textlist_any(float x, float y, int* value, const textlist_item_t* items, std::string label)
{
    std::string joined;
    int index = 0;
    int count = 0;
    // Separators never match; when several rows carry *value, the last one wins, and with no match
    // the index stays 0. With an empty array (first row empty), count is 0 and *value is not
    // written.
    for (const textlist_item_t* row = items; !row->text.empty(); ++row, ++count)
    {
        if (count > 0)
            joined += '\n';
        joined += row->text;
        if (row->text != k_separator && row->value == *value)
            index = count;
    }
    const int result = BTN_textlist(x, y, &index, joined, label, '\n');
    if (index >= 0 && index < count)
        *value = items[index].value;
    else if (count > 0)
        *value = items[0].value;
    return result;
}

std::string BTN_textlist_safe_item(const std::string& text, char separator)
{
    std::string safe;
    for (char c : text)
    {
        // "|" becomes the two UTF-8 bytes of U+00A6, so the result can be longer than the input.
        if (c == '|')
            safe += "\u00A6";
        else if (c == separator)
            safe += ' ';
        else
            safe += c;
    }
    return safe;
}
