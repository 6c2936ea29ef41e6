/*
 * Keeps a table of menu slots and `open_menu`, which is the open slot or -1; slot `MBAR_POPUP` is
 * reserved for pop-ups. A click or release finds a title through `title_scan` or an item through
 * `mbar_select_an_item`. A pop-up choice is stored in `finished_row` and `finished_owner`, and a
 * bar choice goes to `APP_handlemenu`. The enabled, check and id queries give fixed answers.
 */
#include "core/legacy_widgets/mbar.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <cmath>

mbar_class mbar;
// While null, choosing a bar item only closes the menu.
void (*APP_handlemenu)(int command) = nullptr;

static const int k_row_height = 12;
static const int k_separator_height = 2;
static const float k_popup_empty_top = 384.0f;

// Separator rows start with '-' and take 2 pixels instead of 12.
static bool is_separator(const std::string& text)
{
    return !text.empty() && text[0] == '-';
}

// Empty rows and rows starting with '-' or '=' can never be chosen.
static bool is_selectable(const std::string& text)
{
    return !text.empty() && text[0] != '-' && text[0] != '=';
}

// All four edges count as inside.
static bool in_box(float x, float y, int left, int bottom, int right, int top)
{
    return x >= left && x <= right && y >= bottom && y <= top;
}

static bool pointer_in_title(const mbar_class::menu_struct& menu)
{
    return in_box(mnw.mouse_x, mnw.mouse_y, menu.left, menu.bottom, menu.right, menu.top);
}

static bool valid_slot(const mbar_class& table, int slot)
{
    return slot >= 0 && slot < static_cast<int>(table.menus.size());
}

// Only mode 1 resets the table to `MBAR_SLOTS` empty slots.
void mbar_class::mbar_nuke_menus(int mode)
{
    if (mode != 1)
        return;
    menus.clear();
    menus.resize(MBAR_SLOTS);
}

void mbar_class::mbar_init_popup()
{
    if (menus.size() < static_cast<size_t>(MBAR_SLOTS))
        return;
    menu_struct& popup = menus[MBAR_POPUP];
    popup.left = popup.bottom = popup.right = popup.top = -1;
}

// Stacks the rows downward from `y` - 3 (12 pixels a row, 2 a separator), then shifts them all so
// that the bottom of row `*selection` + `*scroll` sits at `y` - 3. Example: `y` 300 with three
// rows and selection 1 gives first tops 297, 285 and 273, a shift of -24, and final tops 321, 309
// and 297. It returns 321.
float mbar_class::mbar_fill_popup(float x, float y, float width, const std::vector<std::string>& rows,
                                  int* selection, int* scroll)
{
    if (menus.size() < static_cast<size_t>(MBAR_SLOTS))
        mbar_nuke_menus(1);
    open_menu = MBAR_POPUP;
    menu_struct& popup = menus[MBAR_POPUP];
    popup.parent = -1;
    // The width goes half to each side of `x`, plus 2 on the left and 4 on the right.
    const int left = static_cast<int>(static_cast<double>(x) - 0.5 * width) - 2;
    const int right = static_cast<int>(static_cast<double>(x) + 0.5 * width) + 4;
    const int count = static_cast<int>(rows.size());
    popup.items.assign(rows.size(), item_struct());
    const int anchor_row = *selection + *scroll;
    int w = static_cast<int>(y - 3.0);
    int anchor = 0;
    for (int i = 0; i < count; ++i)
    {
        item_struct& item = popup.items[static_cast<size_t>(i)];
        const int h = is_separator(rows[static_cast<size_t>(i)]) ? k_separator_height : k_row_height;
        item.left = static_cast<int16_t>(left);
        item.right = static_cast<int16_t>(right);
        item.top = static_cast<int16_t>(w);
        item.bottom = static_cast<int16_t>(w - h);
        item.text = rows[static_cast<size_t>(i)];
        w -= h;
        if (i == anchor_row)
            anchor = w;
    }
    // With no rows the top is 384.
    float highest = k_popup_empty_top;
    if (count > 0)
    {
        const double shift = static_cast<double>(static_cast<float>(anchor) - y) + 3.0;
        int lowest = 0;
        int top = 0;
        for (int i = 0; i < count; ++i)
        {
            item_struct& item = popup.items[static_cast<size_t>(i)];
            item.bottom = static_cast<int16_t>(std::trunc(item.bottom - shift));
            item.top = static_cast<int16_t>(std::trunc(item.top - shift));
            lowest = i == 0 ? item.bottom : std::min<int>(lowest, item.bottom);
            top = i == 0 ? item.top : std::max<int>(top, item.top);
        }
        highest = static_cast<float>(top);
        // Moves the scroll one step at a time: down when a row falls below 0, up when the top
        // passes the bar's lower edge.
        if (lowest < 0)
            ++*scroll;
    }
    if (highest > wins.win_h - MBAR_HEIGHT)
        --*scroll;
    return highest;
}

// Takes the first selectable item under the pointer, closes the menu and clears both clicks. With
// none it returns 0 and leaves the menu open.
int mbar_class::mbar_select_an_item()
{
    if (open_menu < 0 || !valid_slot(*this, open_menu))
        return 0;
    const std::vector<item_struct>& items = menus[static_cast<size_t>(open_menu)].items;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const item_struct& item = items[i];
        if (!is_selectable(item.text) ||
            !in_box(mnw.mouse_x, mnw.mouse_y, item.left, item.bottom, item.right, item.top))
            continue;
        if (open_menu == MBAR_POPUP)
        {
            // A pop-up choice is stored for its owner to collect, and the owner is cleared.
            finished_row = static_cast<int>(i);
            finished_owner = popup_owner;
            popup_owner = 0;
        }
        else if (APP_handlemenu != nullptr)
        {
            APP_handlemenu(item.command);
        }
        open_menu = -1;
        mnw.clicked[0] = 0;
        mnw.clicked[1] = 0;
        return 1;
    }
    return 0;
}

// Checks only slots below the pop-up slot whose title is top-level or belongs to the open menu,
// and returns the first one under the pointer.
int mbar_class::title_scan() const
{
    const int end = std::min<int>(MBAR_POPUP, static_cast<int>(menus.size()));
    for (int slot = 0; slot < end; ++slot)
    {
        const menu_struct& menu = menus[static_cast<size_t>(slot)];
        if ((menu.parent == -1 || menu.parent == open_menu) && pointer_in_title(menu))
            return slot;
    }
    return -1;
}

void mbar_class::choose_or_close()
{
    if (!mbar_select_an_item())
        open_menu = -1;
}

// Outside the main window titles are ignored. Clicking the open title closes it, and clicking any
// other title opens that one and records where and when.
void mbar_class::mbar_select_an_item_click()
{
    if (wins.open_win != WIN_MAIN)
    {
        choose_or_close();
        return;
    }
    const int hit = title_scan();
    if (hit < 0)
    {
        choose_or_close();
        return;
    }
    mnw.menu_click_x = mnw.mouse_x;
    mnw.menu_click_y = mnw.mouse_y;
    mnw.press_time[0] = xtim.elapsed.load();
    open_menu = hit == open_menu ? -1 : hit;
    mnw.clicked[0] = 0;
    mnw.clicked[1] = 0;
}

// A release over no title tries to choose an item, and a release over the open title closes it. A
// release over another title changes nothing.
void mbar_class::mbar_select_an_item_release()
{
    if (wins.open_win != WIN_MAIN)
    {
        mbar_select_an_item();
        return;
    }
    const int hit = title_scan();
    if (hit < 0)
        mbar_select_an_item();
    else if (hit == open_menu)
        open_menu = -1;
}

// Returns 1 when the pointer is over a top-level title other than the open one; it returns 0 while
// no menu is open.
int mbar_class::mbar_in_any_menu()
{
    if (open_menu < 0)
        return 0;
    for (size_t slot = 0; slot < menus.size(); ++slot)
    {
        const menu_struct& menu = menus[slot];
        if (menu.parent == -1 && static_cast<int>(slot) != open_menu && pointer_in_title(menu))
            return 1;
    }
    return 0;
}

// Tests the point against the box around all non-empty items of the open menu, edges included; a
// menu without them gives 0.
int mbar_class::mbar_check_point(int x, int y)
{
    if (open_menu == -1 || !valid_slot(*this, open_menu))
        return 0;
    int left = 9999, right = 0, bottom = 9999, top = 0;
    bool any = false;
    for (const item_struct& item : menus[static_cast<size_t>(open_menu)].items)
    {
        if (item.text.empty())
            continue;
        any = true;
        left = std::min<int>(left, item.left);
        right = std::max<int>(right, item.right);
        bottom = std::min<int>(bottom, item.bottom);
        top = std::max<int>(top, item.top);
    }
    return any && in_box(static_cast<float>(x), static_cast<float>(y), left, bottom, right, top) ? 1 : 0;
}

// Also 1 while the pointer is within `MBAR_HEIGHT` of the top of the screen.
int mbar_class::showing_any_menus()
{
    return open_menu >= 0 || mnw.mouse_y > static_cast<float>(wins.scr_h - MBAR_HEIGHT) ? 1 : 0;
}

void mbar_class::mbar_shift_menu_bar(float dy)
{
    // Moves only the vertical edges and cuts each result toward zero.
    auto shift = [dy](int16_t& v) { v = static_cast<int16_t>(std::trunc(static_cast<float>(v) + dy)); };
    for (menu_struct& menu : menus)
    {
        shift(menu.bottom);
        shift(menu.top);
        for (item_struct& item : menu.items)
        {
            shift(item.bottom);
            shift(item.top);
        }
    }
}

// A pop-up alone does not count as the bar showing.
bool mbar_class::is_mbar_visible()
{
    return open_menu != -1 && open_menu != MBAR_POPUP;
}

int mbar_class::mbar_height_pixels()
{
    return is_mbar_visible() ? MBAR_HEIGHT : 0;
}

// Always -1.
int mbar_class::menu_get_unused_id()
{
    return -1;
}

// Every command counts as enabled.
int mbar_class::mbar_get_enabled_cmnd(int, int)
{
    return 1;
}

// Writes nothing to its outputs.
void mbar_class::mbar_get_check_cmnd(int, int, int*, std::string*) {}
