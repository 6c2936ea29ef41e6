#pragma once

#include <string>
#include <vector>

class pnl_table_content;

// The model behind the table widget: a grid of cells addressed by column and row, each described on demand
// in a `pnl_cell_content` record. Widgets keep no copy of the data; every draw, click, key and help request
// asks the content again. Rows are counted from the bottom: row 0 is the lowest row on screen, so a content
// that lists its items top-down returns them in reverse order.
//
// A content lives longer than the widgets that show it, or tells them it is gone: its destructor clears the
// content pointer of every subscribed table and header, which then draw nothing and take no pointer event.
// A widget destroyed first unsubscribes. Main thread only.

// The cell kinds (the `type` member of `pnl_cell_content`).
enum pnl_cell_type
{
    pnl_cell_none = 0,
    pnl_cell_text = 1,
    pnl_cell_int = 2,
    pnl_cell_float = 3,
    pnl_cell_enum = 4,
    pnl_cell_text_popup = 5,
    pnl_cell_button = 6,
    pnl_cell_check = 7,
    pnl_cell_eyeball = 8,
    pnl_cell_lock = 9,
    pnl_cell_link = 10
};

// Fills `items` with the completion list for the text being typed.
typedef void (*pnl_filter_func)(std::string const& text, std::vector<std::string>& items, void* ref);
// Completes `text` in place (Tab); non-zero when it found a completion, even one that adds nothing.
typedef int (*pnl_complete_func)(std::string& text, void* ref);

// One cell, filled by the content and read by the table.
struct pnl_cell_content
{
    int type = pnl_cell_none;
    int is_selected = 0;
    int has_disclosure = 0;
    int is_disclosed = 0;
    int indent_level = 0; // steps of 10 pixels
    // A row of a tree without a triangle of its own (a leaf): its text keeps the triangle's room, so that
    // it lines up with the text of sibling rows that have one.
    int keeps_disclosure_room = 0;
    // Text of kinds 1 and 5; the "-"-joined choice labels of kind 4 (read only when `enum_labels` is
    // empty); the interface image name of kind 6.
    std::string text_value;
    int int_value = 0; // kind 2; the chosen label of kind 4; on (non-zero) or off of kinds 7 to 10
    float float_value = 0.0f;
    pnl_filter_func filter_func = nullptr;     // kind 5
    pnl_complete_func complete_func = nullptr; // kind 5
    void* func_ref = nullptr;                  // passed to both functions
    int precision = 0;                         // decimals shown for kind 3
    float min_value = 0.0f;                    // carried for the content; the table does not clamp
    float max_value = 0.0f;
    int can_edit = 0;
    int can_select = 0;
    int can_disclose = 0;
    int can_drag = 0;
    std::string help_tip; // empty: none
    // The choice labels of kind 4, one entry each, so that a label may hold "-". When empty the labels
    // are the segments of `text_value` cut at every "-".
    std::vector<std::string> enum_labels;
};

// Clears what a content sets before it describes a cell: the kind, the selection, disclosure and
// indentation, the four permissions and the help tip. The values and the completion functions are left as
// they are.
void pnl_clear_cell(pnl_cell_content& cell);

// The labels of a kind-4 cell: `enum_labels` when it has any, else the segments of `text_value` cut at
// every "-" (empty segments included; a text without "-" is one label).
std::vector<std::string> pnl_cell_labels(pnl_cell_content const& cell);

// A widget that shows a content: the table, and the column header that the scrolling table puts above it.
class pnl_content_view
{
public:
    virtual ~pnl_content_view() = default;
    // The content is being destroyed: forget it, draw nothing and take no pointer event from now on.
    virtual void notify_content_gone(pnl_table_content* content) = 0;
    // The content's rows or columns changed: measure again at the next layout pass.
    virtual void notify_row_col_count_changed() = 0;
};

class pnl_table_content
{
public:
    pnl_table_content() = default;
    pnl_table_content(const pnl_table_content&) = delete;
    pnl_table_content& operator=(const pnl_table_content&) = delete;
    // Clears the content pointer of every subscribed table and header.
    virtual ~pnl_table_content();

    virtual int get_num_columns() = 0;
    virtual int get_num_rows() = 0;
    // The caller passes a record whose strings are empty; the content sets every member it uses.
    virtual void get_nth_cell(int column, int row, pnl_cell_content& cell) = 0;
    // A value changed by the user, or the press of a button cell.
    virtual void set_nth_cell(int column, int row, pnl_cell_content const& cell) = 0;
    virtual void select_cell(int column, int row) = 0;
    // By default the same as `select_cell`.
    virtual void double_click_cell(int column, int row);
    // The user clicked the disclosure triangle of the cell.
    virtual void disclose_cell(int column, int row) = 0;
    virtual std::string get_nth_header(int column) = 0;
    // Whether dragged rows may land at the gap below `row` (0 .. row count).
    virtual int can_drag_to(int row) = 0;
    virtual void do_drag_to(int row) = 0;
    // A drag starts on a cell (cell_box: left, bottom, right, top); non-zero when the content handled it
    // and the table starts no drag of its own.
    virtual int external_drag(int column, int row, float x, float y, float* cell_box, int pointer) = 0;

    // A table subscribes in its constructor with `subscribe_table`, a header (any other view) in its with
    // `subscribe`; both are appended to their list.
    void subscribe_table(pnl_content_view* table);
    void subscribe(pnl_content_view* header);
    // Remove the first entry of the list equal to the widget.
    void unsubscribe_table(pnl_content_view* table);
    void unsubscribe(pnl_content_view* header);
    // Every subscribed widget, tables first, measures itself again at the next layout pass. Call it
    // whenever the number of rows or columns, or the set of visible rows, changes; a table editing a cell
    // ends that edit without storing it, since the edited indices may now name another record.
    void notify_row_col_count_changed();

protected:
    std::vector<pnl_content_view*> m_tables;
    std::vector<pnl_content_view*> m_headers;
};
