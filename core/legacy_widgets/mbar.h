#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The legacy menu table: 1520 slots of menus whose titles sit in an 18-unit bar along the top of the screen,
// submenus opened from an item of another menu, and slot 1519, the pop-up list that a drop-down list
// (core/legacy_widgets/butn_list.h) opens over itself. At most one slot is open at a time; while one is open
// (`open_menu` not -1) the legacy widgets ignore the pointer. The shell drives it once a frame: it draws the
// bar and the open slot after every widget and routes each press and release through the operations
// below. Coordinates are UI units of the current legacy window, y upwards; boxes include all four edges.
// Main thread only; `mbar` is an unsynchronised global, constructed empty before `main`.

constexpr int MBAR_SLOTS = 1520;
constexpr int MBAR_POPUP = 1519;    // the pop-up list's slot
constexpr int MBAR_MAX_ITEMS = 300; // items per slot
constexpr int MBAR_TITLE_MAX = 40;  // bytes of a title
constexpr int MBAR_HEIGHT = 18;     // the bar's height

class mbar_class
{
public:
    struct item_struct
    {
        // Empty: a free place; "-" first: a 2-unit separator, never chosen; "=" first: drawn, never chosen.
        std::string text;
        int command = 0; // handed to the application's menu hook when chosen; unused in the pop-up
        int16_t left = 0, bottom = 0, right = 0, top = 0;
    };

    struct menu_struct
    {
        std::string title;    // at most 40 bytes; empty in a free slot and in the pop-up
        int parent = -1;      // -1 top level (and free); else the slot holding the opening item
        int parent_item = -1; // that item's index; -1 for a top-level menu
        int16_t left = 0, bottom = 0, right = 0, top = 0; // the title box (the opening item's for a submenu)
        std::vector<item_struct> items;
    };

    std::vector<menu_struct> menus;
    int open_menu = -1;     // -1 none, 0 to 1518 a menu, 1519 the pop-up list
    int popup_owner = 0;    // id of the drop-down list whose pop-up is open; 0 none
    int finished_owner = 0; // id of the list in whose pop-up a row was just chosen; 0 none
    int finished_row = 0;   // that row, from 0

    // Mode 1 empties the table and refills it with 1520 free slots; any other mode does nothing.
    void mbar_nuke_menus(int mode);
    // Sets the pop-up slot's title box to -1 on all four sides (with a full table).
    void mbar_init_popup();
    // Opens the pop-up with `rows` laid out under a drop-down list at (x, y), `width` wide, so that row
    // *selection + *scroll lies over the list's own text; moves *scroll one row a frame towards a list that
    // fits the window. Returns the highest top (384 for no rows).
    float mbar_fill_popup(float x, float y, float width, const std::vector<std::string>& rows, int* selection,
                          int* scroll);
    // Drawing (core/legacy_widgets/mbar_draw.h).
    void mbar_draw_menu_bar(); // only while a menu other than the pop-up is open
    void mbar_draw_menus();    // the open slot, over everything
    void mbar_select_an_item_click();
    void mbar_select_an_item_release();
    // Chooses the first selectable item of the open slot under the pointer: a pop-up row is posted in
    // `finished_owner`/`finished_row`, a menu item's command goes to the application's menu hook. Closes the
    // slot, takes the frame's press from the widgets and returns 1; returns 0 with nothing changed otherwise.
    int mbar_select_an_item();
    int mbar_in_any_menu();
    int mbar_check_point(int x, int y);
    int showing_any_menus();
    void mbar_shift_menu_bar(float dy);
    bool is_mbar_visible();
    int mbar_height_pixels();
    int menu_get_unused_id();
    int mbar_get_enabled_cmnd(int menu, int item);
    void mbar_get_check_cmnd(int menu, int item, int* check, std::string* key);

    // Menu editing (core/legacy_widgets/mbar_edit.h). An index above the limits raises the assertion alert,
    // which ends the program; negative indices and places that do not exist are ignored.
    void mbar_create_menu(int index, int parent_code, std::string title);
    void mbar_append_menu_item(int menu, int item, int command, std::string text);
    void mbar_rename_menu_item(int menu, int item, std::string text);
    void mbar_remove_menu_item(int menu, int item);
    void mbar_nuke_menu(int index);
    // Reads "menus/" + language folder + file under `folder` into slots 0, 1, 2, ...; a missing file or a
    // wrong header raises the fatal alert, which ends the program.
    void mbar_read_menus(std::string folder, std::string file);

private:
    int title_scan() const;
    void choose_or_close();
};

extern mbar_class mbar;

// The application's menu hook: receives a chosen menu item's command. Null (the default) does nothing.
extern void (*APP_handlemenu)(int command);
