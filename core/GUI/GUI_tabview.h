#pragma once

#include "core/GUI/GUI_widget.h"

#include <map>
#include <string>

class OGL_font;

// One page at a time under a row of tabs. Every child is a page; each page carries a tab id chosen by the
// application and a title, both taken from `begin_tab` when the page is added. The page shown is the one
// whose tab id equals the application's int behind `selected`, read at every draw, so the application may
// switch pages by writing its int; a click on a tab writes that tab's id there.
//
// Tabs are cells of `tab_image`, one column of `image_rows` rows (row 0 normal, row 1 selected): a tab is
// as wide as the image and as tall as one row. Tab j (the j-th child) spans the tab row left to right at
// the top of the view; every page gets the box below the row.
//
// Main thread only. `selected` is not owned and must outlive the view (null: no page shows and clicks
// write nothing); `font` is not owned. A page deleted while the view lives is forgotten with it.
class gui_tabview : public gui_widget
{
public:
    gui_tabview(gui_widget* parent, const std::string& tab_image, int image_rows, int* selected,
                OGL_font* font);
    ~gui_tabview() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    // Button 0 on a tab (edges included) is taken and remembered; anything else is passed up.
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    // Released on the tab it went down on: that tab's page id (the lowest when several ids name it) is
    // written to *selected. Released elsewhere, or on a tab whose page no id names any more: nothing.
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void repack() override;
    // The page takes the id and title of the last `begin_tab`, replacing an earlier page of that id.
    void child_added(gui_widget* child) override;
    void child_removed(gui_widget* child) override;
    // The widest page, and at least the whole row of tabs, so every tab stays on screen and clickable.
    void minimum_width(int& out) override;
    // The tallest page at `width` plus the tab row.
    void minimum_height(int width, int& out) override;

    void begin_tab(int tab_id, const std::string& title);
    // Pages added after this carry id -1 and the title "OMG BEGIN_TAB NEVER CALLED!!" until the next
    // `begin_tab`.
    void end_tab();

    int get_tab_width() const;
    // One row of the tab image; a row count below 1 counts as 1.
    int get_tab_height() const;
    // Left, bottom, right, top of tab `index` (any index: the row continues past the last tab).
    void get_tab_bounds(int index, int* out) const;

    OGL_font* font;
    std::string tab_image;
    int image_rows;
    int* selected;
    int pressed_tab = 0;
    std::map<gui_widget*, std::string> titles;
    std::map<int, gui_widget*> pages;
    int current_id = -1;
    std::string current_title;

private:
    // The index of the tab under the point (truncated, edges included), or -1.
    int tab_at(float x, float y) const;
    bool tab_contains(int index, float x, float y) const;
    gui_widget* selected_page();
};
