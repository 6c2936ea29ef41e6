#pragma once

#include "core/GUI/GUI_widget_controller.h"
#include "core/GUI/pnl_table.h"
#include "core/GUI/pnl_table_header.h"

#include <string>
#include <utility>

class gui_scroller;

// A table model for lists that change while they are shown: asked once a frame what changed, and which
// cell is selected. Applications derive it.
class dynamic_table_content : public pnl_table_content
{
public:
    // Called once a frame. First: the rows or columns changed; second: the selection changed.
    virtual std::pair<bool, bool> poll_changes() = 0;
    // The selected cell. Must name a cell within the table's rows and columns even when nothing is
    // selected (the application chooses which).
    virtual void get_selected_cell(int& row, int& column) = 0;
};

// A table that re-measures itself when its content reports changed rows, with a column header of its own
// (owned, made at construction, not attached to any parent: the screen that shows it places it).
// Main thread only.
class dynamic_table : public pnl_table
{
public:
    // Row height as given, no parent, no indentation beyond column 0.
    dynamic_table(dynamic_table_content* content, float row_height);
    // Deletes the header first.
    ~dynamic_table() override;

    pnl_table_header* get_header() const { return header; }
    // Box (left, bottom, right, top) of the content's selected cell in the table's last bounds.
    virtual void get_selection_bounds(float* out) const;
    // Polls the content; marks the minimum height stale when its rows changed. True when the selection
    // changed.
    virtual bool update_per_frame();

    dynamic_table_content* dynamic_content;
    pnl_table_header* header;
};

// A ready-made screen: the header, a separator line and, filling the rest, a vertically scrolling dynamic
// table with row height 18 whose one column of 100 pixels takes all spare width. It keeps the selected cell
// in view: a changed selection scrolls the table in the same frame, before and after its layout, and the
// first scroll after construction happens in the second frame.
//
// Owns the table, which owns the header; the content is not owned and must outlive the screen.
// Main thread only.
class scrolling_table : public gui_widget_controller
{
public:
    // Without the header, the screen holds only the scroll area and the table; the header is still made.
    scrolling_table(std::string const& name, dynamic_table_content* content, bool with_header);
    ~scrolling_table() override;

    void set_column_width(int index, float width, float stretch);
    // Scrolls to the selection during the next frame, unless a scroll is already due.
    void request_scroll_update();
    // Brings the selected cell's lower-left corner to the lower-left corner of the visible area, within the
    // scroller's limits.
    virtual void scroll_table_to_selection();

    void pre_per_frame() override;
    void post_per_frame() override;

    dynamic_table* table = nullptr;
    gui_scroller* scroller = nullptr;
    // -1 idle; 0 a scroll is due at the end of this frame; n > 0 a scroll is due after n more frames.
    int scroll_countdown = 2;
};
