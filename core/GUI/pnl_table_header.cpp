/*
 * Draws a table's column titles in one fixed-height row, each title placed at the column edges the
 * table reports and cut to fit that width. It learns of changes through the pnl_content_view
 * notifications: a change in row or column count asks for a new measure, and the content's
 * disappearance nulls the pointer. After that, drawing and width measuring do nothing.
 */
#include "core/GUI/pnl_table_header.h"

#include "core/GUI/GUI_utils.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_text.h"

#include <algorithm>

pnl_table_header::pnl_table_header(pnl_table_content* new_content, gui_widget* owner, pnl_table* new_table)
    : gui_widget(0, owner, gui_flag_none), content(new_content), table(new_table)
{
    if (content)
        content->subscribe(this);
}

pnl_table_header::~pnl_table_header()
{
    if (content)
        content->unsubscribe(this);
}

void pnl_table_header::notify_content_gone(pnl_table_content* gone)
{
    // Only the content this header watches counts; once the pointer is null, the destructor skips
    // unsubscribing.
    if (gone == content)
        content = nullptr;
}

void pnl_table_header::notify_row_col_count_changed()
{
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}

int pnl_table_header::column_count() const
{
    // A negative count from the content is read as no columns.
    return content ? std::max(content->get_num_columns(), 0) : 0;
}

void pnl_table_header::minimum_width(int& out)
{
    out = (content && table) ? int(table->get_column_right(column_count())) : 0;
}

void pnl_table_header::minimum_height(int, int& out)
{
    out = k_height;
}

// The title cut after the last character that fits in `width`.
static std::string fitted_title(const std::string& title, float width)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(title.data());
    const unsigned char* end = OGL_fit_forward(begin, begin + title.size(), width);
    // A null or earlier end from the fit is read as an empty title rather than a negative length.
    return title.substr(0, size_t(std::max<std::ptrdiff_t>(end - begin, 0)));
}

void pnl_table_header::draw(OGL_draw_context* ctx, int const* box, int const* visible)
{
    const int columns = column_count();
    if (columns <= 0 || table == nullptr)
        return;
    // Text is drawn outside the draw context's own state, which is restored once all titles are
    // out.
    ctx->stop_using_ctx();
    const int last_index = columns - 1;
    // The visible strip is turned into table-relative x and mapped to columns, clamped so that a
    // strip reaching past either end still draws the first or last column.
    const int first = std::min(std::max(table->find_column(float(visible[0] - box[0])), 0), last_index);
    const int last = std::min(std::max(table->find_column(float(visible[2] - box[0])), 0), last_index);
    for (int column = first; column <= last; ++column)
    {
        gui_set_color(3);
        const std::string title = content->get_nth_header(column);
        if (title.empty())
            continue;
        const float left = table->get_column_left(column);
        const float width = table->get_column_right(column) - left;
        // Each title sits 3 pixels in from its column's left edge and 3 above the header's bottom.
        OGL_string(113, float(box[0]) + left + 3.0f, float(box[1]) + 3.0f, fitted_title(title, width), width,
                   0, JUST_LEFT, 1.0f);
    }
    ctx->start_using_ctx();
}
