#pragma once

#include "core/GUI/GUI_widget.h"
#include "core/GUI/pnl_table_content.h"

class pnl_table;

// The row of column titles above a table: one title per column, each cut to its column's width (no
// ellipsis) and drawn where the table last laid that column out, so the titles follow the columns as the
// table stretches them. 17 pixels high; as wide as the table's columns plus one more of the last width.
//
// It shows the content's `get_nth_header` texts and keeps no copy of them. Once the content is gone it
// draws nothing, takes no pointer event and measures nothing but its fixed height. The table is not owned
// and must outlive the header (the dynamic table that made it deletes it first). Main thread only.
class pnl_table_header : public gui_widget, public pnl_content_view
{
public:
    static constexpr int k_height = 17;

    // Subscribes to the content's header list.
    pnl_table_header(pnl_table_content* content, gui_widget* parent, pnl_table* table);
    // Unsubscribes when the content still exists.
    ~pnl_table_header() override;

    void notify_content_gone(pnl_table_content* gone) override;
    // Measures again at the next layout pass.
    void notify_row_col_count_changed() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    // The table's right edge of the column after the last one: one column width more than the columns take.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    pnl_table_content* content = nullptr;
    pnl_table* table = nullptr;

private:
    int column_count() const;
};
