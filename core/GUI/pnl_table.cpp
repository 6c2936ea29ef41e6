#include "core/GUI/pnl_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

pnl_table::pnl_table(pnl_table_content* content_, float row_height_, gui_widget* parent_,
                     bool indent_all_columns_)
    : gui_widget(parent_, gui_flag_none), content(content_), row_height(row_height_),
      indent_all_columns(indent_all_columns_)
{
    if (content)
        content->subscribe(this);
}

pnl_table::~pnl_table()
{
    if (content)
        content->unsubscribe(this);
}

static std::string format_float(float value, int precision)
{
    char format[24];
    std::snprintf(format, sizeof format, "%%.%df", std::max(precision, 0));
    const int length = std::snprintf(nullptr, 0, format, double(value));
    std::vector<char> text(size_t(std::max(length, 0)) + 1);
    std::snprintf(text.data(), text.size(), format, double(value));
    return text.data();
}

static std::string format_label(pnl_cell_content const& cell)
{
    if (cell.int_value < 0)
        return std::string();
    const std::vector<std::string> labels = pnl_cell_labels(cell);
    const size_t index = std::min(size_t(cell.int_value), labels.size() - 1);
    return labels[index];
}

std::string pnl_table::format_content(pnl_cell_content const& cell)
{
    switch (cell.type)
    {
    case pnl_cell_text:
    case pnl_cell_text_popup:
        return cell.text_value;
    case pnl_cell_int:
        return std::to_string(cell.int_value);
    case pnl_cell_float:
        return format_float(cell.float_value, cell.precision);
    case pnl_cell_enum:
        return format_label(cell);
    default:
        return std::string();
    }
}

void pnl_table::notify_content_gone(pnl_table_content*)
{
    content = nullptr;
}

void pnl_table::notify_row_col_count_changed()
{
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}
