#pragma once

#include "core/GUI/GUI_keyboard.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/pnl_table_content.h"
#include "core/legacy_widgets/OGLE.h"

#include <string>
#include <vector>

// The table widget: shows a `pnl_table_content` as a grid of equal-height rows (row 0 lowest) and of
// columns whose widths are partly fixed and partly a share of the spare width; draws every cell by kind,
// the selection, indentation, disclosure triangles and the line where dragged rows would land; selects,
// discloses, toggles and presses cells; edits text and number cells in place with the text-editing engine;
// shows choice and completion lists as pop-ups; and drags rows, reporting only the gap where they land.
//
// The table keeps no copy of the data: every draw, click, key and help request asks the content again.
// Once the content is gone (`content` null) every entry point does nothing: nothing is drawn, no event is
// taken, no help or cursor is answered. Boxes are float[4] or int[4] left, bottom, right, top in window
// pixels, y up. Main thread only.
class pnl_table : public gui_widget,
                  public gui_drag_data,
                  public OGLE,
                  public gui_keyboard,
                  public pnl_content_view
{
public:
    // No columns, no drop line, no list, not editing; subscribes to `content`.
    pnl_table(pnl_table_content* content, float row_height, gui_widget* parent, bool indent_all_columns);
    // Unsubscribes from the content when it still exists.
    ~pnl_table() override;

    // The text a cell shows, and the text in-cell editing starts with: kinds 1 and 5 their text, kind 2
    // the integer, kind 3 the float with `precision` decimals, kind 4 the label at `int_value` (the last
    // label for an index past it, empty for a negative one); empty for every other kind.
    static std::string format_content(pnl_cell_content const& cell);

    // Clears `content`; an edit or list in progress is abandoned without reaching the content.
    void notify_content_gone(pnl_table_content* content) override;
    // Marks the minimum sizes stale. An edit in progress ends without storing its text: the rows it was
    // addressed by may now name another record.
    void notify_row_col_count_changed() override;

    // Columns. `index` equal to the number of defined columns appends one; a smaller index changes that
    // column; a larger one is refused (nothing changes). `change_column_width` ignores an undefined index.
    void set_column_width(int index, float width, float stretch);
    void change_column_width(int index, float width);
    // Right edges for a visible width: the spare width (never negative) is shared by the stretches.
    void rebuild_columns(float total_width);
    // Right and left edges measured from the table's left; past the defined columns the last width repeats.
    float get_column_right(int column) const;
    float get_column_left(int column) const;
    // The column under x (from the table's left; an edge belongs to the next column), 0 .. column count.
    int find_column(float x);
    // The gap nearest below y (from the table's bottom), 0 .. row count.
    int find_row(float y);
    // Empty space below the rows: max(0, height - rows x row height).
    float get_slack();
    virtual void get_cell_bounds(int row, int column, float* out) const;
    // The same for explicit bounds; a slack of 0 or less is computed from them.
    void get_cell_bounds(int row, int column, int const* bounds, float slack, float* out) const;
    // The cell nearest to the point and whether the point lies in it (edges included); false without rows
    // or columns.
    bool get_hovered_cell(float x, float y, int& row, int& column, float* box);

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    gui_event_result get_help_tip(float x, float y, std::string* tip) override;

    gui_event_result click_down(float x, float y, int pointer, int clicks) override;
    gui_event_result click_drag(float x, float y, int pointer) override;
    void click_up(float x, float y, int pointer) override;
    void click_cancel(int pointer) override;

    // In-cell editing.
    void start_edit(int column, int row, pnl_cell_content const& cell, float list_left, float list_top);
    // Stores the edited text into the cell when `apply` is set and ends the edit; nothing when not editing.
    void commit_changes(int apply);
    void kill_edit(int apply);
    void focus_start() override;
    void focus_end() override;
    void handle_key(int code_point, int virtual_key, int key_flags) override;

    // Pop-up lists and row drag and drop.
    void change_filter_to(pnl_filter_func filter, pnl_complete_func complete, void* ref, float left,
                          float top);
    void draw_popup(OGL_draw_context* ctx) override;
    void hover(float x, float y) override;
    gui_event_result scroll_wheel(float x, float y, int delta) override;
    void lose_popup_focus() override;
    int drag_enter(float x, float y, gui_drag_data* data) override;
    int drag_within(float x, float y, gui_drag_data* data) override;
    void drag_leave(gui_drag_data* data) override;
    int drag_drop(float x, float y, gui_drag_data* data) override;
    void accept() override;
    void reject() override;
    void draw(OGL_draw_context* ctx, float x, float y, int accepted) override;
    void destroy() override;

    // Engine callbacks: the edited cell's box, the text in `edit_text`, the standard font.
    void GetVisibleBounds(float* box) override;
    void GetLogicalBounds(float* box) override;
    void SetLogicalHeight(float height) override;
    void ScrollTo(float* xy) override;
    void GetText(const char** begin, const char** end) override;
    void ReplaceText(int start, int end, const char* from, const char* to) override;
    float GetLineHeight() override;
    float MeasureString(const char* from, const char* to) override;
    int FitStringFwd(const char* from, const char* to, float width) override;
    int FitStringRev(const char* from, const char* to, float width) override;
    void DrawString(const char* from, const char* to, float x, float y) override;
    void DrawSelection(float* box) override;
    const char* WordBreak(const char* from, const char* to) override;
    const char* MBCS_Next(const char* p) override;
    int MBCS_NextPos(int pos) override;
    int MBCS_PrevPos(int pos) override;

    std::vector<float> col_right;
    std::vector<float> col_width;
    std::vector<float> col_stretch;
    float hover_x = -999.0f;
    float hover_y = -999.0f;
    int mouse_is_down = 0;
    float row_height = 0.0f;
    pnl_table_content* content = nullptr;
    int drag_col = 0;
    int drag_row = 0;
    float drag_start_x = 0.0f;
    float drag_start_y = 0.0f;
    float drag_box[4] = {0, 0, 0, 0};
    int drop_row = -1; // gap g is the lower edge of row g; -1 none
    int popup_open = 0;
    float popup_box[4] = {0, 0, 0, 0};
    std::vector<std::string> popup_items;
    int popup_scroll = 0; // index of the item in the lowest visible line
    int popup_col = 0;
    int popup_row = 0;
    std::string edit_text;
    int edit_col = 0;
    int edit_row = 0;
    float edit_scroll_x = 0.0f;
    float edit_indent = 0.0f;
    int is_editing = 0;
    int is_text_dragging = 0;
    pnl_filter_func filter_func = nullptr;
    pnl_complete_func complete_func = nullptr;
    void* func_ref = nullptr;
    bool indent_all_columns = false;

private:
    int column_count();
    int row_count();
    float indent_of(pnl_cell_content const& cell, int column) const;
    void draw_cell(OGL_draw_context* ctx, int column, int row, int const* bounds, int const* visible,
                   float slack, bool& keys_delivered);
    void draw_cell_body(OGL_draw_context* ctx, pnl_cell_content const& cell, int column, float* box,
                        float* clip);
    int button_state(pnl_cell_content const& cell, float const* box) const;
    void draw_cell_text(OGL_draw_context* ctx, pnl_cell_content const& cell, float const* box,
                        float const* clip);
    void draw_drop_line(int const* bounds, float slack);
    void replace_edit_text(const std::string& text);
    void edit_click(int column, int row, pnl_cell_content& cell, float x, float y, float const* box);
    void toggle_click(int column, int row, pnl_cell_content& cell, float x, float const* box);
    void tab_to_next_cell(bool backwards);
    void complete_with_tab();
    void clipboard_key(int code_point, int virtual_key, int key_flags);
    void engine_key(int code_point, int virtual_key, int key_flags);
    void refresh_completion();
    void open_choice_list(int column, int row, pnl_cell_content const& cell, float left, float bottom);
    bool popup_click(float x, float y);
    bool point_in_widget(float x, float y) const;
    void pick_popup_item(int index);
    int visible_popup_lines() const;
    void start_row_drag(int column, int row, float x, float y, float const* box, int pointer);
    int gap_at(float y);
};
