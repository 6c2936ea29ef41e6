/*
 * Lays out the menu table as menus and items are added, and fills it from menu text files.
 * Top-level titles go left to right on the bar through the shared cursor `s_title_x`. Items hang
 * in a column below their title, or below the opening item for a submenu, each one placed under
 * its predecessor. Each item up to the one just set is widened to the widest text plus 40 units.
 * mbar_read_menus splits a file with `menu_lines` and builds menus through the same create and
 * append calls that code uses.
 */
#include "core/legacy_widgets/mbar_edit.h"

#include "core/OGL/OGL_text.h"
#include "core/files/FILE_header.h"
#include "core/files/UTL_lang.h"
#include "core/files/xmap.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <cmath>

static const int k_item_height = 12;
static const int k_separator_height = 2;
static const int k_min_width = 40;
static const float k_title_margin = 30.0f;

// Each top-level create moves this to that title's right edge, and index 0 restarts at 0, so
// titles sit side by side in creation order.
static float s_title_x = 0.0f; // the left edge of the next top-level title

static int item_height(const std::string& text)
{
    return !text.empty() && text[0] == '-' ? k_separator_height : k_item_height;
}

static int text_width(const std::string& text)
{
    return static_cast<int>(OGL_measure_string(text));
}

static bool slot_exists(const mbar_class& table, int menu)
{
    return menu >= 0 && menu < static_cast<int>(table.menus.size());
}

static bool item_exists(const mbar_class& table, int menu, int item)
{
    return slot_exists(table, menu) && item >= 0 &&
           item < static_cast<int>(table.menus[static_cast<size_t>(menu)].items.size());
}

static void range_alert(const char* text, const std::string& last_line)
{
    MACIBM_alert(text, "", "", last_line, alert_mode_assert);
}

void mbar_class::mbar_create_menu(int index, int parent_code, std::string title)
{
    if (index > MBAR_POPUP)
        range_alert("Menu index out of range in create_menu!", title);
    // Any create fills the table with 1520 free slots on first use, even when the index then
    // proves negative.
    if (menus.size() < static_cast<size_t>(MBAR_SLOTS))
        mbar_nuke_menus(1);
    if (index < 0)
        return;
    if (title.size() > static_cast<size_t>(MBAR_TITLE_MAX))
        title.resize(MBAR_TITLE_MAX);
    menu_struct& menu = menus[static_cast<size_t>(index)];
    menu.title = title;
    const float w = static_cast<float>(text_width(title));
    // A nonzero code packs the opener as slot * 300 + item; for example, 1205 names item 5 of slot
    // 4, and the submenu's box becomes that item's box.
    if (parent_code != 0)
    {
        menu.parent = parent_code / MBAR_MAX_ITEMS;
        menu.parent_item = parent_code % MBAR_MAX_ITEMS;
        menu.left = menu.bottom = menu.right = menu.top = 0;
        if (!item_exists(*this, menu.parent, menu.parent_item))
            return; // a code that names no item leaves the title box empty
        const item_struct& opener =
            menus[static_cast<size_t>(menu.parent)].items[static_cast<size_t>(menu.parent_item)];
        menu.left = opener.left;
        menu.bottom = opener.bottom;
        menu.right = opener.right;
        menu.top = opener.top;
        return;
    }
    menu.parent = -1;
    menu.parent_item = -1;
    // Example: with scr_h 768, index 0 and a title 50 units wide, the box runs 0..80 across and
    // 750..768 up, and the next title starts at 80. A title "Plugins" leaves the cursor at its own
    // left edge.
    const float p = index == 0 ? 0.0f : s_title_x;
    menu.left = static_cast<int16_t>(std::trunc(p));
    menu.top = static_cast<int16_t>(wins.scr_h);
    menu.bottom = static_cast<int16_t>(wins.scr_h - MBAR_HEIGHT);
    menu.right = static_cast<int16_t>(std::trunc(p + w + k_title_margin));
    s_title_x = title == "Plugins" ? p : static_cast<float>(menu.right);
}

// A later item takes its predecessor's left and right and hangs from its bottom, 12 units tall, or
// 2 for a separator. A top-level menu's first item hangs 2 units below the title (title bottom 750
// gives 748..736). A submenu's first item copies the opener's height, lowered 2 units.
static void place_item(mbar_class::menu_struct& menu, size_t i)
{
    mbar_class::item_struct& item = menu.items[i];
    const int h = item_height(item.text);
    if (i > 0)
    {
        const mbar_class::item_struct& above = menu.items[i - 1];
        item.left = above.left;
        item.right = above.right;
        item.top = above.bottom;
        item.bottom = static_cast<int16_t>(above.bottom - h);
        return;
    }
    item.left = menu.left;
    item.right = static_cast<int16_t>(std::trunc(menu.left + 40.0f));
    if (menu.parent == -1)
    {
        item.top = static_cast<int16_t>(menu.bottom - 2);
        item.bottom = static_cast<int16_t>(menu.bottom - h - 2);
    }
    else
    {
        item.bottom = static_cast<int16_t>(menu.bottom - 2);
        item.top = static_cast<int16_t>(menu.top - 2);
    }
}

void mbar_class::mbar_append_menu_item(int menu_index, int item_index, int command, std::string text)
{
    // Negative indices return before the range alerts, so they never end the program.
    if (menu_index < 0 || item_index < 0)
        return;
    if (menu_index > MBAR_POPUP)
        range_alert("Menu index out of range in append_menu!", "");
    if (item_index >= MBAR_MAX_ITEMS)
        range_alert("Item index out of range in append_menu!", "");
    if (menus.size() < static_cast<size_t>(MBAR_SLOTS))
        mbar_nuke_menus(1);
    menu_struct& menu = menus[static_cast<size_t>(menu_index)];
    const size_t target = static_cast<size_t>(item_index);
    const size_t old_count = menu.items.size();
    // Setting an existing item keeps the count; setting past the end grows the list to item + 1,
    // and the places in between stay free.
    if (target >= old_count)
        menu.items.resize(target + 1);
    // Places made empty by setting a later item are laid out in order, so that the item below them hangs
    // from a real box.
    for (size_t i = old_count; i < target; ++i)
        place_item(menu, i);
    menu.items[target].text = std::move(text);
    menu.items[target].command = command;
    // Re-placing an existing item moves only that item; the items below keep their boxes.
    place_item(menu, target);
    // The width is the widest text among items 0..item plus 40, never below 40. Texts 25 and 70
    // wide give 110, applied to those items only, so items below the one set keep their width.
    int width = k_min_width;
    for (size_t i = 0; i <= target; ++i)
        width = std::max(width, text_width(menu.items[i].text) + k_min_width);
    for (size_t i = 0; i <= target; ++i)
    {
        menu.items[i].left = menu.left;
        menu.items[i].right = static_cast<int16_t>(std::trunc(menu.left + static_cast<float>(width)));
    }
}

// Keeps the item's command and lays it out again through mbar_append_menu_item; an item that does
// not exist is ignored, not created.
void mbar_class::mbar_rename_menu_item(int menu, int item, std::string text)
{
    if (!item_exists(*this, menu, item))
        return;
    const int command = menus[static_cast<size_t>(menu)].items[static_cast<size_t>(item)].command;
    mbar_append_menu_item(menu, item, command, std::move(text));
}

void mbar_class::mbar_remove_menu_item(int menu_index, int item_index)
{
    if (menu_index < 0 || item_index < 0)
        return;
    if (menu_index > MBAR_POPUP)
        range_alert("Menu index out of range in remove_menu_item!", "");
    if (item_index >= MBAR_MAX_ITEMS)
        range_alert("Item index out of range in remove_menu_item!", "");
    if (!item_exists(*this, menu_index, item_index))
        return;
    std::vector<item_struct>& items = menus[static_cast<size_t>(menu_index)].items;
    const size_t removed = static_cast<size_t>(item_index);
    // Every later item, and each submenu opened from a later item of this slot, moves up by d, the
    // removed item's height; widths stay as they were.
    const int d = items[removed].top - items[removed].bottom;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(removed));
    for (size_t i = removed; i < items.size(); ++i)
    {
        items[i].bottom = static_cast<int16_t>(items[i].bottom + d);
        items[i].top = static_cast<int16_t>(items[i].top + d);
    }
    for (menu_struct& sub : menus)
    {
        if (sub.parent != menu_index || sub.parent_item <= item_index)
            continue;
        sub.bottom = static_cast<int16_t>(sub.bottom + d);
        sub.top = static_cast<int16_t>(sub.top + d);
    }
}

// Resets one slot to a free slot; an index outside the table is ignored without an alert.
void mbar_class::mbar_nuke_menu(int index)
{
    if (!slot_exists(*this, index))
        return;
    menus[static_cast<size_t>(index)] = menu_struct();
}

namespace
{
// Lines of a menu file: each ends at a CR, LF or zero byte; leading blanks are skipped, and after each line
// every following line end, zero byte and blank, so that blank lines never form a line.
class menu_lines
{
public:
    menu_lines(const char* cursor, const char* end) : m_cursor(cursor), m_end(end) {}

    std::string next()
    {
        while (m_cursor < m_end && xmap_is_blank(*m_cursor))
            ++m_cursor;
        const char* begin = m_cursor;
        while (m_cursor < m_end && !xmap_is_eoln(*m_cursor))
            ++m_cursor;
        std::string line(begin, m_cursor);
        while (m_cursor < m_end && (xmap_is_eoln(*m_cursor) || xmap_is_blank(*m_cursor)))
            ++m_cursor;
        return line;
    }

private:
    const char* m_cursor;
    const char* m_end;
};
} // namespace

// Checks byte structure only: each lead byte sets 0 to 3 continuation bytes, and each continuation
// byte must have the form 10xxxxxx. A sequence cut off by the end of the text fails, as a lone
// trailing 0xC3 does.
static bool valid_utf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        if (lead < 0x80)
            follow = 0;
        else if ((lead & 0xE0) == 0xC0)
            follow = 1;
        else if ((lead & 0xF0) == 0xE0)
            follow = 2;
        else if ((lead & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        if (i + follow >= text.size() && follow > 0)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// The end of the digits is stored even on failure, and -1 is returned for no digits or more than
// 9, which keeps the value within int. For example, "12 Open" gives 12 with end 2.
static int leading_number(const std::string& text, size_t* digits_end)
{
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    *digits_end = i;
    int value = 0;
    if (i == 0 || i > 9)
        return -1;
    for (size_t k = 0; k < i; ++k)
        value = value * 10 + (text[k] - '0');
    return value;
}

// A code naming a slot beyond the table is read like one that is no number, so that no menu keeps a parent
// the table does not hold.
static int parent_code_of(const std::string& code)
{
    size_t end = 0;
    const int value = leading_number(code, &end);
    return end == code.size() && value / MBAR_MAX_ITEMS < MBAR_SLOTS ? value : -1;
}

// Reads one menu's item lines; returns false at the end of the file. Lines beyond the items a menu holds
// are read and dropped: a file never raises the alert of an index out of range.
static bool read_items(mbar_class& table, menu_lines& lines, int menu)
{
    for (int item = 0;; ++item)
    {
        const std::string line = lines.next();
        if (line.empty())
            return false;
        // A line starting with '-' ends the menu, so a file can give a separator item only after a
        // leading number, as in "0 -".
        if (line[0] == '-')
            return true;
        if (item >= MBAR_MAX_ITEMS)
            continue;
        size_t text_start = 0;
        // A line without a leading number gets command -1. Spaces and 0xCA bytes are then skipped
        // before the text.
        const int command = leading_number(line, &text_start);
        while (text_start < line.size() && (line[text_start] == ' ' || line[text_start] == '\xCA'))
            ++text_start;
        table.mbar_append_menu_item(menu, item, command, line.substr(text_start));
    }
}

void mbar_class::mbar_read_menus(std::string folder, std::string file)
{
    const std::string path = folder + "menus/" + UTL_lang_get_folder(mnw.lang) + file;
    xmap_class reader(path);
    static const int versions[] = {1, 0};
    if (reader.start == nullptr || !reader.check_file(HEADER_TYPE_TEXT, versions, nullptr, nullptr))
    {
        MACIBM_alert("Cannot open file!", path, "Trash this copy and re-install Nimbrel.", "",
                     alert_mode_fatal);
        return;
    }
    menu_lines lines(reader.cursor, reader.end);
    // Fills at most 1519 menus into slots 0..1518, never the pop-up. Reading stops at the file's
    // end, and slots past the last menu read keep what they held.
    for (int menu = 0; menu < MBAR_POPUP; ++menu)
    {
        const std::string line = lines.next();
        if (line.empty())
            break;
        // A title line without a space is all code and no title.
        const size_t space = line.find(' ');
        const std::string code = line.substr(0, space);
        const size_t title_start =
            space == std::string::npos ? line.size() : line.find_first_not_of(' ', space);
        const std::string title = title_start == std::string::npos ? std::string() : line.substr(title_start);
        // Invalid UTF-8 is only logged; the title is still used.
        if (!valid_utf8(title))
            xer << "ERROR: menu string " << title << " has invalid UTF8 characters." << std::endl;
        // A code that is no number, or that names a slot beyond the table, arrives as -1. Being
        // nonzero, it takes the submenu branch, finds no opener and leaves the title box all zero.
        mbar_create_menu(menu, parent_code_of(code), title);
        if (!read_items(*this, lines, menu))
            break;
    }
}
