#pragma once

#include "core/GUI/GUI_widget.h"
#include "core/GUI/pnl_table_content.h"

#include <string>

// The table widget: shows a `pnl_table_content` as a grid of equal-height rows. It keeps no copy of the
// data and asks the content again at every use. Once the content is gone (its pointer null) the table draws
// nothing and takes no pointer event; its owner destroys it. Main thread only.
class pnl_table : public gui_widget, public pnl_content_view
{
public:
    // Subscribes to `content`.
    pnl_table(pnl_table_content* content, float row_height, gui_widget* parent, bool indent_all_columns);
    // Unsubscribes from the content when it still exists.
    ~pnl_table() override;

    // The text a cell shows, and the text in-cell editing starts with: kinds 1 and 5 their text, kind 2
    // the integer, kind 3 the float with `precision` decimals, kind 4 the label at `int_value` (the last
    // label for an index past it, empty for a negative one); empty for every other kind.
    static std::string format_content(pnl_cell_content const& cell);

    void notify_content_gone(pnl_table_content* content) override;
    // Marks the minimum sizes stale (the layout measures again).
    void notify_row_col_count_changed() override;

    pnl_table_content* content = nullptr;
    float row_height = 0.0f;
    bool indent_all_columns = false;
};
