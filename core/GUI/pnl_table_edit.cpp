/*
 * Handles presses on table cells and in-cell editing of text, integer, float and text-pop-up
 * cells. A press is sorted by where it lands and by the cell's permissions: the disclosure
 * triangle, selection, a row drag, or an action chosen by kind. By kind, a press starts or
 * continues a text edit, opens a choice list, presses a button or toggles a check-like cell. While
 * editing, the text lives in edit_text and the OGLE engine calls back here for the cell's box, the
 * text, measuring and drawing. handle_key routes keys, and commit_changes writes the text back
 * through get_nth_cell and set_nth_cell.
 */
#include "core/GUI/pnl_table_edit.h"

#include "core/GUI/GUI_utils.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "core/legacy_widgets/OGLE_utf8.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_text.h"
#include "external/WIN/WIN_keys.h"

#include <algorithm>

static const char* const k_disclose_image = "disclose.png";

// Returns the number of bytes written, at most four, as engine_key's buffer allows; 0 for a value
// outside the Unicode range.
int pnl_encode_utf8(int code_point, char* out)
{
    if (code_point < 0 || code_point > 0x10FFFF)
        return 0;
    return OGLE_utf8_encode(uint32_t(code_point), out);
}

// Moves one cell in screen reading order. Forward goes right, then wraps to column 0 of the row
// below (row minus one, since rows count from the bottom), and from row 0 to the top row. With 3
// columns and 4 rows, (2,0) becomes (0,3). Backwards mirrors this. An empty grid leaves both
// values unchanged.
void pnl_tab_step(int& column, int& row, int columns, int rows, bool backwards)
{
    if (columns <= 0 || rows <= 0)
        return;
    if (!backwards)
    {
        if (++column < columns)
            return;
        column = 0;
        if (--row < 0)
            row = rows - 1;
        return;
    }
    if (--column >= 0)
        return;
    column = columns - 1;
    if (++row >= rows)
        row = 0;
}

// These kinds are edited as text: format_content formats each of them and store_edit_text parses
// it back.
static bool is_text_kind(int type)
{
    return type == pnl_cell_text || type == pnl_cell_int || type == pnl_cell_float ||
           type == pnl_cell_text_popup;
}

// How far right of the cell's left edge a press starts to count as inside the cell's body (past the
// indentation and the disclosure triangle).
static float click_indent(pnl_cell_content const& cell)
{
    // With indent level 2 and a triangle, this is 20 plus half of gui_resource_x for the triangle
    // image.
    float indent = float(cell.indent_level) * 10.0f;
    if (cell.has_disclosure || cell.keeps_disclosure_room)
        indent += float(gui_resource_x(k_disclose_image)) * 0.5f;
    return indent;
}

gui_event_result pnl_table::click_down(float x, float y, int pointer, int clicks)
{
    if (!content)
        return gui_pass_it_up;
    // An open list gets the press first; only a press popup_click does not take reaches the cells.
    if (popup_open && popup_click(x, y))
        return gui_ate_it;
    is_text_dragging = 0;
    int row = 0, column = 0;
    float box[4];
    if (!content || !get_hovered_cell(x, y, row, column, box))
        return gui_pass_it_up;
    pnl_cell_content cell;
    content->get_nth_cell(column, row, cell);
    // From here box[0] is where the body starts; the disclosure test, the button test and the
    // toggle test all measure against it.
    box[0] += click_indent(cell);
    // A press left of the body on a triangle is always eaten, even when the cell cannot disclose.
    // Any edit is stored first, and content is tested again because that store calls into the
    // content.
    if (cell.has_disclosure && x < box[0])
    {
        if (cell.can_disclose)
        {
            kill_edit(1);
            if (content)
                content->disclose_cell(column, row);
        }
        return gui_ate_it;
    }
    const bool editing_this = is_editing && edit_col == column && edit_row == row;
    // Selecting wins unless the cell is already selected and may be edited or dragged. So a first
    // press selects, and a later press edits or drags. A selected cell with neither permission is
    // selected again on every press.
    if (cell.can_select && (!cell.is_selected || (!cell.can_edit && !cell.can_drag)))
    {
        if (clicks >= 2)
            content->double_click_cell(column, row);
        else
            content->select_cell(column, row);
    }
    else if (cell.can_drag && clicks < 2 && !editing_this)
    {
        // No drag starts on the cell being edited, so presses there reach the text. A drag passes
        // the press up and leaves mouse_is_down unset.
        start_row_drag(column, row, x, y, box, pointer);
        return gui_pass_it_up;
    }
    else if (cell.can_edit)
        edit_click(column, row, cell, x, y, box);
    // Set for every eaten press except disclosure; click_up clears it.
    mouse_is_down = 1;
    return gui_ate_it;
}

void pnl_table::edit_click(int column, int row, pnl_cell_content& cell, float x, float y, float const* box)
{
    if (is_text_kind(cell.type))
    {
        // A press inside the edited cell moves the cursor, with Shift extending the selection. It
        // also starts a text drag that click_drag feeds to the engine.
        if (is_editing && edit_col == column && edit_row == row)
        {
            is_text_dragging = 1;
            Click(x, y, WIN_has_shiftkey() ? 1 : 0);
            take_focus();
            return;
        }
        // The other cell's edit is stored first, so only one cell is ever being edited.
        if (is_editing)
            commit_changes(1);
        // The list anchor is 9 pixels left of the body start and 10 above the cell's bottom.
        if (content)
            start_edit(column, row, cell, box[0] - 9.0f, box[1] + 10.0f);
        return;
    }
    if (cell.type == pnl_cell_enum)
        open_choice_list(column, row, cell, box[0], box[1]);
    else if (cell.type == pnl_cell_button)
    {
        // A button press hands the unchanged record to set_nth_cell; a press within the
        // indentation does nothing.
        if (x >= box[0])
            content->set_nth_cell(column, row, cell);
    }
    else if (cell.type >= pnl_cell_check && cell.type <= pnl_cell_link)
        toggle_click(column, row, cell, x, box);
}

// The value flips in the local record, but it is sent only for a press in the row-height-wide
// square at the body's start. With the body at 40 and a row height of 18, presses from 40 up to 58
// count.
void pnl_table::toggle_click(int column, int row, pnl_cell_content& cell, float x, float const* box)
{
    cell.int_value = cell.int_value == 0 ? 1 : 0;
    if (x >= box[0] && x < box[0] + row_height)
        content->set_nth_cell(column, row, cell);
}

gui_event_result pnl_table::click_drag(float x, float y, int)
{
    if (!content)
        return gui_pass_it_up;
    // Only a text drag started in edit_click moves the engine's selection; other drags are still
    // eaten while content exists.
    if (is_text_dragging && is_editing)
        Drag(x, y);
    return gui_ate_it;
}

void pnl_table::click_up(float, float, int)
{
    mouse_is_down = 0;
}

void pnl_table::click_cancel(int) {}

// Used by start_edit and complete_with_tab to swap the whole text at once.
void pnl_table::replace_edit_text(const std::string& text)
{
    edit_text = text;
    // The engine's line starts and selection describe the old text: lay it out again and clamp.
    Repaginate();
    int start = 0, end = 0;
    GetSelection(&start, &end);
    SetSelection(start, end);
}

void pnl_table::start_edit(int column, int row, pnl_cell_content const& cell, float list_left, float list_top)
{
    if (!content)
        return;
    // The engine's callbacks read the edited cell's box, so the cell is set before the text is laid out.
    edit_col = column;
    edit_row = row;
    edit_scroll_x = 0.0f;
    edit_indent = click_indent(cell);
    replace_edit_text(format_content(cell));
    // The whole text starts selected, so typing replaces it.
    SetSelection(0, int(edit_text.size()));
    take_focus();
    is_editing = 1;
    RevealSelection();
    // Only a text-pop-up cell gets completion functions; any other kind of edit closes the list.
    if (cell.type == pnl_cell_text_popup)
        change_filter_to(cell.filter_func, cell.complete_func, cell.func_ref, list_left, list_top);
    else
        change_filter_to(nullptr, nullptr, nullptr, list_left, list_top);
}

// strtol and strtod read a leading number and give 0 when there is none. So "12abc" stores 12 and
// "abc" stores 0. Other kinds leave the record as it is.
static void store_edit_text(pnl_cell_content& cell, const std::string& text)
{
    switch (cell.type)
    {
    case pnl_cell_text:
    case pnl_cell_text_popup:
        cell.text_value = text;
        break;
    case pnl_cell_int:
        cell.int_value = int(std::strtol(text.c_str(), nullptr, 10));
        break;
    case pnl_cell_float:
        cell.float_value = float(std::strtod(text.c_str(), nullptr));
        break;
    default:
        break;
    }
}

void pnl_table::commit_changes(int apply)
{
    if (!is_editing)
        return;
    // Ended first: the content may answer the store by changing its rows, which ends the edit again.
    is_editing = 0;
    if (apply && content)
    {
        // The record is read fresh. The text is stored only while the cell is still editable, but
        // set_nth_cell is called either way.
        pnl_cell_content cell;
        content->get_nth_cell(edit_col, edit_row, cell);
        if (cell.can_edit)
            store_edit_text(cell, edit_text);
        content->set_nth_cell(edit_col, edit_row, cell);
    }
    change_filter_to(nullptr, nullptr, nullptr, popup_box[0], popup_box[3]);
}

// Like commit_changes, but the list is also closed when no edit was running, because
// commit_changes returns early then.
void pnl_table::kill_edit(int apply)
{
    commit_changes(apply);
    change_filter_to(nullptr, nullptr, nullptr, popup_box[0], popup_box[3]);
}

void pnl_table::focus_start() {}

void pnl_table::focus_end()
{
    commit_changes(1);
}

void pnl_table::handle_key(int code_point, int virtual_key, int key_flags)
{
    if (!content || !is_editing)
        return;
    // Releases, empty events and values past the Unicode range are ignored.
    if ((code_point == 0 && virtual_key == 0) || (key_flags & KEY_FLAG_UP) || code_point > 0x10FFFF)
        return;
    const bool shift = (key_flags & nbpm_ShiftFlag) != 0;
    // Enter stores and Escape drops. Tab completes when a complete function is set; otherwise it
    // stores and moves to the next editable text cell, and Shift moves back. Ctrl with C, V or X
    // goes to the clipboard; everything else goes to the engine.
    if (code_point == 13 || virtual_key == VK_ENTER || virtual_key == VK_NUMPAD_ENT)
        commit_changes(1);
    else if (code_point == 27)
        commit_changes(0);
    else if (code_point == 9 && complete_func)
        complete_with_tab();
    else if (code_point == 9)
    {
        commit_changes(1);
        tab_to_next_cell(shift);
    }
    else if ((key_flags & nbpm_ControlFlag) &&
             (virtual_key == VK_C || virtual_key == VK_V || virtual_key == VK_X))
        clipboard_key(code_point, virtual_key, key_flags);
    else
        engine_key(code_point, virtual_key, key_flags);
}

void pnl_table::clipboard_key(int code_point, int virtual_key, int key_flags)
{
    int start = 0, end = 0;
    GetSelection(&start, &end);
    const std::string selected = edit_text.substr(size_t(start), size_t(end - start));
    if (virtual_key == VK_C)
    {
        BTN_text_to_clipboard(selected);
        return;
    }
    if (virtual_key == VK_X)
    {
        // With nothing selected, Ctrl+X reaches the engine like any other key.
        if (selected.empty())
            engine_key(code_point, virtual_key, key_flags);
        // Cutting deletes only what the clipboard kept; otherwise the text would be lost.
        else if (BTN_text_to_clipboard(selected))
            Key(OGLE_KEY_BACKSPACE, 0);
        return;
    }
    // A paste replaces the selection through the engine's DoReplaceText; a failed read leaves the
    // text as it is.
    std::string pasted;
    if (BTN_text_from_clipboard(&pasted))
        DoReplaceText(start, end, pasted.data(), pasted.data() + pasted.size());
}

void pnl_table::engine_key(int code_point, int virtual_key, int key_flags)
{
    // Named editing keys map to engine keys. Anything else is typed as UTF-8: a single byte
    // through Key, longer sequences through Key_MBCS. The list is refreshed whatever the key was.
    const int shift = (key_flags & nbpm_ShiftFlag) ? 1 : 0;
    if (virtual_key == VK_DELETE)
        Key(OGLE_KEY_DELETE, shift);
    else if (virtual_key == VK_BACK)
        Key(OGLE_KEY_BACKSPACE, shift);
    else if (virtual_key == VK_HOME)
        Key(OGLE_KEY_START, shift);
    else if (virtual_key == VK_END)
        Key(OGLE_KEY_END, shift);
    else
    {
        char bytes[4];
        const int length = pnl_encode_utf8(code_point, bytes);
        if (length == 1)
            Key(bytes[0], shift);
        else if (length > 1)
            Key_MBCS(length, bytes, shift);
    }
    refresh_completion();
}

void pnl_table::refresh_completion()
{
    // Reopens the list with the same functions at the same anchor; nothing happens while no filter
    // is set.
    if (filter_func)
        change_filter_to(filter_func, complete_func, func_ref, popup_box[0], popup_box[3]);
}

void pnl_table::complete_with_tab()
{
    const int before = int(edit_text.size());
    std::string text = edit_text;
    // A failed completion leaves the text, selection and list untouched.
    if (!complete_func(text, func_ref))
        return;
    int start = 0, end = 0;
    GetSelection(&start, &end);
    replace_edit_text(text);
    refresh_completion();
    // The selection shifts by the growth: a 3-byte text completed to 7 bytes moves a cursor at 3
    // to 7, so it stays at the end.
    const int grown = int(edit_text.size()) - before;
    SetSelection(start + grown, end + grown);
    RevealSelection();
}

void pnl_table::tab_to_next_cell(bool backwards)
{
    if (!content)
        return;
    const int columns = column_count();
    const int rows = row_count();
    if (columns <= 0 || rows <= 0)
        return;
    // The walk starts from the committed cell, brought into the grid in case the content shrank.
    const int start_col = std::min(std::max(edit_col, 0), columns - 1);
    const int start_row = std::min(std::max(edit_row, 0), rows - 1);
    int column = start_col, row = start_row;
    // At most columns x rows + 1 steps. That visits every cell and returns to the start, where the
    // walk gives up.
    for (long step = 0; step <= long(columns) * rows; ++step)
    {
        pnl_tab_step(column, row, columns, rows, backwards);
        pnl_cell_content cell;
        content->get_nth_cell(column, row, cell);
        if (cell.can_edit && is_text_kind(cell.type))
        {
            // The anchor is computed like edit_click's, but from the column's plain left edge
            // without the indentation, in window pixels from bounds.
            start_edit(column, row, cell, float(bounds[0]) + get_column_left(column) - 9.0f,
                       float(bounds[1]) + float(row) * row_height + 10.0f);
            return;
        }
        if (column == start_col && row == start_row)
            return;
    }
}

void pnl_table::GetVisibleBounds(float* box)
{
    float cell[4];
    get_cell_bounds(edit_row, edit_col, cell);
    // The text box is the cell inset: indentation plus 3 on the left, 4 from the right, 3 from the
    // top. A cell from 100 to 200 with an indent of 10 gives text from 113 to 196.
    box[0] = cell[0] + edit_indent + 3.0f;
    box[1] = cell[1];
    box[2] = cell[2] - 4.0f;
    box[3] = cell[3] - 3.0f;
}

void pnl_table::GetLogicalBounds(float* box)
{
    GetVisibleBounds(box);
    // The logical line starts edit_scroll_x to the left of the visible box and is 10000 pixels
    // wide, so the text never wraps; ScrollTo stores that offset.
    box[0] -= edit_scroll_x;
    box[2] = box[0] + 10000.0f;
}

// A cell holds one line, so height changes are ignored.
void pnl_table::SetLogicalHeight(float) {}

void pnl_table::ScrollTo(float* xy)
{
    edit_scroll_x = xy[0];
}

void pnl_table::GetText(const char** begin, const char** end)
{
    *begin = edit_text.data();
    *end = edit_text.data() + edit_text.size();
}

void pnl_table::ReplaceText(int start, int end, const char* from, const char* to)
{
    const int length = int(edit_text.size());
    // The range is clamped into the text, with end never before start. On a 4-byte text, start 5
    // and end 2 become 4 and 4, an insertion at the end. An empty source only erases.
    start = std::min(std::max(start, 0), length);
    end = std::min(std::max(end, start), length);
    if (from == to)
        edit_text.erase(size_t(start), size_t(end - start));
    else
        edit_text.replace(size_t(start), size_t(end - start), from, size_t(to - from));
}

float pnl_table::GetLineHeight()
{
    // Fixed at 12 pixels whatever row_height is.
    return 12.0f;
}

static const unsigned char* bytes_of(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

float pnl_table::MeasureString(const char* from, const char* to)
{
    return OGL_measure_range(bytes_of(from), bytes_of(to));
}

int pnl_table::FitStringFwd(const char* from, const char* to, float width)
{
    // The number of bytes from the start that fit in width; FitStringRev counts back from the end
    // instead.
    return int(OGL_fit_forward(bytes_of(from), bytes_of(to), width) - bytes_of(from));
}

int pnl_table::FitStringRev(const char* from, const char* to, float width)
{
    return int(bytes_of(to) - OGL_fit_reverse(bytes_of(from), bytes_of(to), width));
}

void pnl_table::DrawString(const char* from, const char* to, float x, float y)
{
    OGL_string(54, x, y + 3.0f, std::string(from, to), 9999.0f, 0, JUST_LEFT, 1.0f);
}

void pnl_table::DrawSelection(float* box)
{
    // A box with width is the selection and is filled. A zero-width box is the caret, drawn as a
    // line whose level follows colr.blink_level.
    if (box[0] != box[2])
        OGL_fillrect(8, 1.0f, box[0], box[1], box[2] - box[0], box[3] - box[1]);
    else
        OGL_line(54, colr.blink_level, box[0], box[1], box[2], box[3]);
}

const char* pnl_table::WordBreak(const char* from, const char* to)
{
    return OGLE_utf8_word_break(from, to);
}

const char* pnl_table::MBCS_Next(const char* p)
{
    const char* begin = edit_text.data();
    const int length = int(edit_text.size());
    // Pointers outside the text step one byte, so the engine can walk past the end; inside it, the
    // step goes to the next UTF-8 lead byte.
    if (p < begin || p >= begin + length)
        return p + 1;
    return begin + OGLE_utf8_lead_next(begin, length, int(p - begin));
}

int pnl_table::MBCS_NextPos(int pos)
{
    // At or past the end the position steps by one; a negative position starts from 0.
    if (pos >= int(edit_text.size()))
        return pos + 1;
    return OGLE_utf8_lead_next(edit_text.data(), int(edit_text.size()), std::max(pos, 0));
}

int pnl_table::MBCS_PrevPos(int pos)
{
    // Gives -1 at or before the start.
    if (pos <= 0)
        return -1;
    return OGLE_utf8_lead_prev(edit_text.data(), int(edit_text.size()), pos);
}
