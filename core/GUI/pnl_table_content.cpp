/*
 * Splits choice labels, resets cell records, and keeps two subscriber lists, tables and headers.
 * Subscribing appends a view and unsubscribing removes one entry. The destructor and
 * notify_row_col_count_changed each walk saved copies of the lists, tables first, so a view may
 * subscribe or unsubscribe while it is being told.
 */
#include "core/GUI/pnl_table_content.h"

#include <algorithm>

// Cuts at every dash, empty segments included: "a-b-" gives "a", then "b" (start moves to 4), then
// the empty tail substr(4), and find returning npos ends the loop.
std::vector<std::string> pnl_cell_labels(pnl_cell_content const& cell)
{
    if (!cell.enum_labels.empty())
        return cell.enum_labels;
    std::vector<std::string> out;
    size_t start = 0;
    for (;;)
    {
        const size_t dash = cell.text_value.find('-', start);
        out.push_back(
            cell.text_value.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            return out;
        start = dash + 1;
    }
}

pnl_table_content::~pnl_table_content()
{
    // Copies: a widget told here may not unsubscribe, but nothing must change the lists while we walk them.
    const std::vector<pnl_content_view*> tables = m_tables;
    const std::vector<pnl_content_view*> headers = m_headers;
    // The lists are emptied before any view is told, so a view that unsubscribes from within
    // notify_content_gone finds nothing left to remove.
    m_tables.clear();
    m_headers.clear();
    for (pnl_content_view* table : tables)
        table->notify_content_gone(this);
    for (pnl_content_view* header : headers)
        header->notify_content_gone(this);
}

void pnl_clear_cell(pnl_cell_content& cell)
{
    cell.type = pnl_cell_none;
    cell.is_selected = 0;
    cell.has_disclosure = 0;
    cell.is_disclosed = 0;
    cell.indent_level = 0;
    cell.keeps_disclosure_room = 0;
    cell.can_edit = 0;
    cell.can_select = 0;
    cell.can_disclose = 0;
    cell.can_drag = 0;
    cell.help_tip.clear();
}

void pnl_table_content::double_click_cell(int column, int row)
{
    select_cell(column, row);
}

void pnl_table_content::subscribe_table(pnl_content_view* table)
{
    m_tables.push_back(table);
}

void pnl_table_content::subscribe(pnl_content_view* header)
{
    m_headers.push_back(header);
}

// Removes only the first match, so a view subscribed twice stays subscribed once.
template <typename T> static void remove_first(std::vector<T*>& list, T* item)
{
    auto at = std::find(list.begin(), list.end(), item);
    if (at != list.end())
        list.erase(at);
}

void pnl_table_content::unsubscribe_table(pnl_content_view* table)
{
    remove_first(m_tables, table);
}

void pnl_table_content::unsubscribe(pnl_content_view* header)
{
    remove_first(m_headers, header);
}

void pnl_table_content::notify_row_col_count_changed()
{
    // The list is copied because a view may subscribe or unsubscribe from within its notification.
    const std::vector<pnl_content_view*> tables = m_tables;
    for (pnl_content_view* table : tables)
        table->notify_row_col_count_changed();
    const std::vector<pnl_content_view*> headers = m_headers;
    for (pnl_content_view* header : headers)
        header->notify_row_col_count_changed();
}
