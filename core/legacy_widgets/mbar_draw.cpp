/*
 * Draws the open slot of the menu table and the menu bar, using the boxes stored in each slot and
 * item. The open slot gets a panel sized to its items and a highlight on its bar title. The
 * selectable item under the pointer (`mnw`, in the same window units) is also highlighted. Column
 * grooves, separator grooves and texts follow, then one marker for each slot opened from it.
 */
#include "core/legacy_widgets/mbar_draw.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"

static const int k_colour_dark = 44;
static const int k_colour_highlight = 45;
static const int k_colour_light = 46;
static const int k_colour_text = 47;
static const int k_colour_frame = 62;
static const float k_highlight_alpha = 0.25f;
static const int k_panel_kind = 20;
static const int k_bar_kind = 1;

namespace
{
struct menu_box
{
    int left = 9999, bottom = 9999, right = 0, top = 0;
};
} // namespace

// Left and right span the non-empty items. Bottom and top move to 2 units beyond an item's edge
// whenever that edge passes the box so far. A slot with no text at all gives an all-zero box.
static menu_box used_box(const mbar_class::menu_struct& menu)
{
    menu_box box;
    bool any = false;
    for (const mbar_class::item_struct& item : menu.items)
    {
        if (item.text.empty())
            continue;
        any = true;
        box.left = std::min<int>(box.left, item.left);
        box.right = std::max<int>(box.right, item.right);
        if (box.bottom > item.bottom)
            box.bottom = item.bottom - 2;
        if (item.top > box.top)
            box.top = item.top + 2;
    }
    return any ? box : menu_box{0, 0, 0, 0};
}

// A later match overrides an earlier one, and -1 means none. The top edge is tested as top - 1, so
// on the edge two stacked items share (upper.bottom equal to lower.top) only the upper one is
// hovered.
static int hovered_item(const mbar_class::menu_struct& menu)
{
    int hovered = -1;
    for (size_t i = 0; i < menu.items.size(); ++i)
    {
        const mbar_class::item_struct& item = menu.items[i];
        if (item.text.empty() || item.text[0] == '-' || item.text[0] == '=')
            continue;
        if (mnw.mouse_x >= item.left && mnw.mouse_x <= item.right && mnw.mouse_y >= item.bottom &&
            mnw.mouse_y <= item.top - 1)
            hovered = static_cast<int>(i);
    }
    return hovered;
}

static void highlight(int left, int bottom, int right, int top)
{
    OGL_fillrect(k_colour_highlight, k_highlight_alpha, left, bottom, right - left, top - bottom);
}

// An item whose left edge differs from the previous item's starts a new column, marked by a dark
// and a light vertical line down the panel.
static void draw_dividers(const mbar_class::menu_struct& menu, const menu_box& box)
{
    for (size_t i = 1; i < menu.items.size(); ++i)
    {
        const mbar_class::item_struct& item = menu.items[i];
        if (item.text.empty() || item.left == menu.items[i - 1].left)
            continue;
        OGL_line(k_colour_dark, 1.0f, item.left - 1, box.bottom - 1, item.left - 1, box.top);
        OGL_line(k_colour_light, 1.0f, item.left, box.top, item.left, box.bottom - 1);
    }
}

static void draw_items(const mbar_class::menu_struct& menu, bool popup)
{
    for (const mbar_class::item_struct& item : menu.items)
    {
        if (item.text.empty())
            continue;
        if (item.text[0] == '-')
        {
            OGL_line(k_colour_dark, 1.0f, item.left, item.bottom + 1, item.right - 1, item.bottom + 1);
            OGL_line(k_colour_light, 1.0f, item.left, item.bottom, item.right - 1, item.bottom);
            continue;
        }
        // Pop-up rows indent their text 3 units and menu items 18; the baseline sits 2 units above
        // the item's bottom.
        const float x = item.left + (popup ? 3 : 18);
        OGL_string(k_colour_text, x, item.bottom + 2, item.text, 9999, 0, JUST_LEFT, 1.0f);
    }
}

void mbar_class::mbar_draw_menus()
{
    if (open_menu < 0 || open_menu >= static_cast<int>(menus.size()))
        return;
    const menu_struct& menu = menus[static_cast<size_t>(open_menu)];
    const menu_box box = used_box(menu);
    const int hovered = hovered_item(menu);
    BTN_frame2(k_panel_kind, box.left, box.bottom, box.right - box.left, box.top - box.bottom, "", 1.0f);
    // Only a top-level menu's title box lies on the bar. A submenu's box copies its opening item,
    // and the pop-up's is all -1.
    if (menu.parent == -1 && open_menu != MBAR_POPUP)
        highlight(menu.left, menu.bottom, menu.right, menu.top);
    if (hovered >= 0)
    {
        const item_struct& item = menu.items[static_cast<size_t>(hovered)];
        highlight(item.left, item.bottom, item.right, item.top);
    }
    draw_dividers(menu, box);
    draw_items(menu, open_menu == MBAR_POPUP);
    // A marker goes at the panel's right edge for each slot whose parent is the open slot, level
    // with its opening item's bottom.
    for (const menu_struct& sub : menus)
    {
        if (sub.parent != open_menu)
            continue;
        const float x = box.right - 8.0f, y = sub.bottom + 6.0f;
        BTN_util_element(x, y, 167, 187, 9, 9, k_colour_frame);
    }
}

void mbar_class::mbar_draw_menu_bar()
{
    if (!is_mbar_visible())
        return;
    // The bar is centred across the whole screen width and sits 9 units below the top, half the
    // bar's height.
    BTN_frame1(k_bar_kind, wins.scr_w * 0.5f, wins.scr_h - 9.0f, static_cast<float>(wins.scr_w),
               k_colour_frame, 1.0f);
    for (const menu_struct& menu : menus)
    {
        if (menu.title.empty() || menu.parent != -1)
            continue;
        OGL_string(k_colour_text, menu.left + 10, menu.bottom + 5, menu.title, 9999, 0, JUST_LEFT, 1.0f);
    }
}
