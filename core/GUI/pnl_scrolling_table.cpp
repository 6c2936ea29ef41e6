/*
 * A `dynamic_table` turns its content's per-frame report into a height repack and a
 * selection-changed flag, and `scrolling_table` uses that flag with `scroll_countdown` to keep the
 * selected cell in view. `pre_per_frame` runs before layout and `post_per_frame` after. From idle,
 * a changed selection sets the countdown to 0 and scrolls at once, then `post_per_frame` scrolls
 * again against the new layout and returns to -1. The starting value 2 drops to 1 in the first
 * frame and to 0 in the second.
 */
#include "core/GUI/pnl_scrolling_table.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_scroller.h"

dynamic_table::dynamic_table(dynamic_table_content* content_in, float height)
    : pnl_table(content_in, height, nullptr, false), dynamic_content(content_in),
      header(new pnl_table_header(content_in, nullptr, this))
{
}

dynamic_table::~dynamic_table()
{
    delete header;
    header = nullptr;
}

void dynamic_table::get_selection_bounds(float* out) const
{
    int row = 0, column = 0;
    // `content` is the base pointer that `notify_content_gone` clears; without content the row and
    // column stay 0.
    if (content)
        dynamic_content->get_selected_cell(row, column);
    get_cell_bounds(row, column, out);
}

bool dynamic_table::update_per_frame()
{
    if (content == nullptr)
        return false;
    const std::pair<bool, bool> changes = dynamic_content->poll_changes();
    if (changes.first)
        inval_repack(gui_repack_min_h);
    return changes.second;
}

scrolling_table::scrolling_table(std::string const& screen_name, dynamic_table_content* content,
                                 bool with_header)
    : gui_widget_controller(screen_name), table(new dynamic_table(content, 18.0f))
{
    // Column 0 is appended at 100 px with a stretch of 1, so it takes all spare width.
    table->set_column_width(0, 100.0f, 1.0f);
    gui_builder builder(this, &g_pln_theme, 1.0f);
    builder.START_packer("");
    builder.pack_top();
    if (with_header)
    {
        builder.ADD_custom_widget(table->get_header());
        builder.ADD_placard_image_h("separator_hor.png");
    }
    builder.pack_fill();
    builder.START_scroll_controller(0, 1, 0, "");
    // The scroller is taken just after the scroll controller opens. It is null if that container
    // is not a `gui_scroller`, and scrolling then does nothing.
    scroller = dynamic_cast<gui_scroller*>(builder.current_container());
    builder.ADD_custom_widget(table);
    builder.END_scroll_controller();
    builder.END_packer();
    builder.finish();
}

scrolling_table::~scrolling_table()
{
    delete table;
    table = nullptr;
}

void scrolling_table::set_column_width(int index, float width, float stretch)
{
    table->set_column_width(index, width, stretch);
}

void scrolling_table::request_scroll_update()
{
    // Only when idle, so a scroll that is already due is not pushed back.
    if (scroll_countdown < 0)
        scroll_countdown = 1;
}

void scrolling_table::scroll_table_to_selection()
{
    // Polls first so changed rows mark the height stale before the selection bounds are read; the
    // selection flag is discarded here.
    table->update_per_frame();
    if (scroller == nullptr)
        return;
    int visible[4];
    if (!scroller->get_visible_bounds(visible))
        return;
    float selection[4];
    table->get_selection_bounds(selection);
    // The difference of the lower-left corners, e.g. a selection at y 540 with the view at y 300
    // scrolls by 240.
    scroller->scroll_by(selection[0] - float(visible[0]), selection[1] - float(visible[1]));
}

void scrolling_table::pre_per_frame()
{
    // A changed selection starts a scroll only from idle.
    if (table->update_per_frame() && scroll_countdown < 0)
    {
        scroll_countdown = 0;
        scroll_table_to_selection();
        return;
    }
    if (scroll_countdown >= 1)
    {
        --scroll_countdown;
        if (scroll_countdown == 0)
            scroll_table_to_selection();
    }
}

void scrolling_table::post_per_frame()
{
    if (scroll_countdown == 0)
    {
        scroll_countdown = -1;
        scroll_table_to_selection();
    }
}
