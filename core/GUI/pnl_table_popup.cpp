/*
 * Runs the table's two pop-up lists (a choice list for an enum cell and a completion list that a
 * text edit's filter fills) and the drag of a row to a new place. Both lists share popup_items,
 * popup_box and popup_scroll; a set filter_func is what marks the list as a completion list, and
 * lose_popup_focus clears it. Items run bottom to top: line i of the box shows item popup_scroll +
 * i. For a row drag the table itself is the drag data, so drag_within and drag_drop accept only
 * drags this table started.
 */
#include "core/GUI/pnl_table_popup.h"

#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"

#include <algorithm>
#include <cmath>

static const float k_margin = k_pnl_popup_margin;
// The band at either end of a long list where resting the pointer scrolls it.
static const float k_scroll_band = 24.0f;

// The right and top corrections come first and the left and bottom ones can override them, so a
// box larger than the screen ends with its left or bottom edge at 0. Example: a box from 900 to
// 1100 on a 1024-wide screen gets dx -76 and runs from 824 to 1024.
void pnl_keep_box_on_screen(float* box, int width, int height)
{
    float dx = 0.0f, dy = 0.0f;
    if (box[2] > float(width))
        dx = float(width) - box[2];
    if (box[0] + dx < 0.0f)
        dx = -box[0];
    if (box[3] > float(height))
        dy = float(height) - box[3];
    if (box[1] + dy < 0.0f)
        dy = -box[1];
    box[0] += dx;
    box[2] += dx;
    box[1] += dy;
    box[3] += dy;
}

static void keep_on_screen(float* box)
{
    int screen[4];
    gui_get_screen_bounds(screen);
    pnl_keep_box_on_screen(box, screen[2], screen[3]);
}

static float widest_item(const std::vector<std::string>& items)
{
    // Starting at 10 pixels gives an empty list, or one of empty labels, some width.
    float widest = 10.0f;
    for (const std::string& item : items)
        widest = std::max(widest, OGL_measure_string(item));
    return widest;
}

static int clamp_int(int value, int lo, int hi)
{
    return std::max(lo, std::min(value, hi));
}

// Lines of `row_height` that fit in `span` pixels (never negative).
static int lines_in(float span, float row_height)
{
    // The negated test also turns a NaN span into 0 lines; the cap keeps a huge quotient from
    // overflowing int.
    if (row_height <= 0.0f || !(span > 0.0f))
        return 0;
    const float lines = span / row_height;
    return lines >= 1e6f ? 1000000 : int(lines);
}

void pnl_table::open_choice_list(int column, int row, pnl_cell_content const& cell, float left, float bottom)
{
    // A text edit in progress ends first: a list open while a completion filter is set would be taken
    // for the completion list and its label typed into the edited cell.
    kill_edit(1);
    if (!content)
        return;
    popup_open = 1;
    popup_scroll = 0;
    popup_col = column;
    popup_row = row;
    popup_items = pnl_cell_labels(cell);
    const int count = int(popup_items.size());
    // With no labels the clamp gives 0, since max(0, min(v, -1)) is 0.
    const int current = clamp_int(cell.int_value, 0, count - 1);
    popup_box[0] = left - k_margin + 3.0f;
    // Lowering the box by `current` rows puts the current label beside the cell: line `current` is
    // drawn at box[1] + 15 + current * row_height, which works out to bottom + 7 whatever
    // `current` is.
    popup_box[1] = bottom - float(current) * row_height - k_margin + 4.0f;
    popup_box[2] = popup_box[0] + widest_item(popup_items) + 2.0f * k_margin;
    popup_box[3] = popup_box[1] + float(count) * row_height + 2.0f * k_margin;
    keep_on_screen(popup_box);
    gui_take_popup_focus(this);
}

void pnl_table::change_filter_to(pnl_filter_func filter, pnl_complete_func complete, void* ref, float left,
                                 float top)
{
    // Counted before the filter refills the list, so the scroll can move by however many items
    // were added or dropped.
    const int before = int(popup_items.size());
    // Clearing a filter that was set closes the completion list; setting the first filter opens it
    // with focus and scroll 0.
    if (!filter)
    {
        if (filter_func)
        {
            gui_lose_popup_focus(this);
            popup_open = 0;
            popup_items.clear();
        }
    }
    else if (!filter_func)
    {
        gui_take_popup_focus(this);
        popup_open = 1;
        popup_scroll = 0;
    }
    filter_func = filter;
    complete_func = complete;
    func_ref = ref;
    if (!filter)
        return;
    filter(edit_text, popup_items, ref);
    const int count = int(popup_items.size());
    popup_scroll += count - before;
    popup_box[0] = left;
    popup_box[2] = left + widest_item(popup_items) + 2.0f * k_margin;
    popup_box[3] = top;
    // The list hangs down from `top`; when not all items fit, the box shrinks to the lines that do
    // and the scroll is kept in range. Example: with top 300 and row_height 20, 276 pixels hold 13
    // lines, so 20 items give box[1] 16 and a scroll from 0 to 7.
    const int fit = lines_in(top - 2.0f * k_margin, row_height);
    if (fit < count)
    {
        popup_box[1] = top - float(fit) * row_height - 2.0f * k_margin;
        popup_scroll = clamp_int(popup_scroll, 0, count - fit);
    }
    else
    {
        popup_box[1] = top - float(count) * row_height - 2.0f * k_margin;
        popup_scroll = 0;
    }
    keep_on_screen(popup_box);
}

int pnl_table::visible_popup_lines() const
{
    return lines_in(popup_box[3] - popup_box[1] - 2.0f * k_margin, row_height);
}

static bool in_box(float x, float y, float const* box)
{
    return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
}

static bool in_lines(float x, float y, float const* box)
{
    return box[0] <= x && x <= box[2] && box[1] + k_margin <= y && y <= box[3] - k_margin;
}

bool pnl_table::popup_click(float x, float y)
{
    if (in_lines(x, y, popup_box))
    {
        const int count = int(popup_items.size());
        // The line index counts up from the box's bottom line and adds the scroll, truncated:
        // box[1] 100, row_height 20, y 155 and scroll 3 give at 2.15 and item 5.
        const float at = row_height > 0.0f ? (y - popup_box[1] - k_margin) / row_height : 0.0f;
        pick_popup_item(count > 0 ? clamp_int(int(at + float(popup_scroll)), 0, count - 1) : -1);
        return true;
    }
    // A choice list closes at any press outside it; a completion list stays while the press is in the table.
    if (!filter_func || !point_in_widget(x, y))
    {
        popup_open = 0;
        gui_lose_popup_focus(this);
    }
    return false;
}

bool pnl_table::point_in_widget(float x, float y) const
{
    return float(bounds[0]) <= x && x <= float(bounds[2]) && float(bounds[1]) <= y && y <= float(bounds[3]);
}

void pnl_table::pick_popup_item(int index)
{
    if (filter_func)
    {
        if (index >= 0)
            replace_edit_text(popup_items[size_t(index)]);
        commit_changes(1);
        return;
    }
    popup_open = 0;
    gui_lose_popup_focus(this);
    if (!content || index < 0)
        return;
    pnl_cell_content cell;
    content->get_nth_cell(popup_col, popup_row, cell);
    // The list shown may be older than the cell: the index must name one of the labels the cell has now.
    if (cell.type != pnl_cell_enum || index >= int(pnl_cell_labels(cell).size()))
        return;
    cell.int_value = index;
    content->set_nth_cell(popup_col, popup_row, cell);
}

void pnl_table::draw_popup(OGL_draw_context* ctx)
{
    if (!popup_open || !content)
        return;
    const float* box = popup_box;
    gui_plot_resource(ctx, "pop_list_surface.png", int(box[0]), int(box[1]), int(box[2]), int(box[3]), 0, 0,
                      1, 1, pos_stretch, pos_stretch, false);
    const int lines = visible_popup_lines();
    int hovered = -1;
    // The hovered line is a screen line, not an item index: the scroll is not added, so the
    // highlight follows the pointer while the text under it changes.
    if (in_lines(hover_x, hover_y, box) && row_height > 0.0f)
        hovered = int((hover_y - box[1] - k_margin) / row_height);
    if (hovered >= 0 && hovered < lines)
    {
        const float line_bottom = box[1] + k_margin + float(hovered) * row_height;
        gui_color_rect(ctx, 0, int(box[0] + k_margin), int(line_bottom), int(box[2] - k_margin),
                       int(line_bottom + row_height));
    }
    ctx->stop_using_ctx();
    for (int i = 0; i < lines && popup_scroll + i < int(popup_items.size()); ++i)
    {
        // Lines whose item index would be negative stay empty.
        if (popup_scroll + i < 0)
            continue;
        gui_set_color(i == hovered ? 2 : 3);
        OGL_string(113, box[0] + k_margin, box[1] + 15.0f + float(i) * row_height,
                   popup_items[size_t(popup_scroll + i)], box[2] - box[0] - k_margin, 0, JUST_LEFT, 1.0f);
    }
    ctx->start_using_ctx();
}

void pnl_table::hover(float x, float y)
{
    hover_x = x;
    hover_y = y;
    const int count = int(popup_items.size());
    const int lines = visible_popup_lines();
    // Only a list longer than its box scrolls. Each call with the pointer in the bottom band moves
    // one item toward item 0, and in the top band one item the other way; the band is twice the
    // margin, so it reaches 12 pixels into the outer lines.
    if (!content || !popup_open || !in_box(x, y, popup_box) || count <= lines)
        return;
    if (y < popup_box[1] + k_scroll_band)
        --popup_scroll;
    else if (y > popup_box[3] - k_scroll_band)
        ++popup_scroll;
    popup_scroll = clamp_int(popup_scroll, 0, count - lines);
}

gui_event_result pnl_table::scroll_wheel(float x, float y, int delta)
{
    const int count = int(popup_items.size());
    const int lines = visible_popup_lines();
    if (!content || !popup_open || !in_box(x, y, popup_box) || count <= lines)
        return gui_pass_it_up;
    // The wheel delta counts items and is clamped to the items beyond the visible lines; a wheel
    // outside the box is passed on.
    popup_scroll = clamp_int(popup_scroll + delta, 0, count - lines);
    return gui_ate_it;
}

void pnl_table::lose_popup_focus()
{
    // Clearing the filter here makes the next change_filter_to with a filter take focus again.
    popup_open = 0;
    filter_func = nullptr;
    complete_func = nullptr;
}

void pnl_table::start_row_drag(int column, int row, float x, float y, float const* box, int pointer)
{
    drag_col = column;
    drag_row = row;
    drag_start_x = x;
    drag_start_y = y;
    // drag_box is kept relative to the press point, so draw() can outline the cell wherever the
    // pointer is.
    drag_box[0] = box[0] - x;
    drag_box[1] = box[1] - y;
    drag_box[2] = box[2] - x;
    drag_box[3] = box[3] - y;
    float cell_box[4] = {box[0], box[1], box[2], box[3]};
    // The content may handle the drag itself; only when it declines does the table start its own.
    if (!content->external_drag(column, row, x, y, cell_box, pointer))
        gui_do_drag(this, pointer);
}

int pnl_table::gap_at(float y)
{
    // Adding half a row picks the row boundary nearest y, from 0 up to row_count().
    return find_row(y - float(bounds[1]) + row_height * 0.5f);
}

int pnl_table::drag_enter(float x, float y, gui_drag_data* data)
{
    return drag_within(x, y, data);
}

int pnl_table::drag_within(float x, float y, gui_drag_data* data)
{
    drop_row = -1;
    // drop_row is reset first, so any refusal below leaves no drop row.
    if (!content || data != static_cast<gui_drag_data*>(this))
        return 0;
    // The drop row stays unset until the pointer is at least 5 pixels from the press point along
    // both axes.
    if (std::fabs(x - drag_start_x) < 5.0f || std::fabs(y - drag_start_y) < 5.0f)
        return 0;
    const int gap = gap_at(y);
    if (gap < 0 || gap > row_count() || !content->can_drag_to(gap))
        return 0;
    drop_row = gap;
    return 1;
}

void pnl_table::drag_leave(gui_drag_data*)
{
    drop_row = -1;
}

int pnl_table::drag_drop(float, float y, gui_drag_data* data)
{
    // A drop does not apply that distance test.
    drop_row = -1;
    if (!content || data != static_cast<gui_drag_data*>(this))
        return 0;
    const int gap = gap_at(y);
    if (gap < 0 || gap > row_count() || !content->can_drag_to(gap))
        return 0;
    content->do_drag_to(gap);
    return 1;
}

void pnl_table::accept() {}

void pnl_table::reject() {}

void pnl_table::destroy() {}

void pnl_table::draw(OGL_draw_context* ctx, float x, float y, int)
{
    ctx->stop_using_ctx();
    // The cell box, moved to the pointer, traced corner by corner in loop order.
    const float corners[4][2] = {{x + drag_box[0], y + drag_box[1]},
                                 {x + drag_box[0], y + drag_box[3]},
                                 {x + drag_box[2], y + drag_box[3]},
                                 {x + drag_box[2], y + drag_box[1]}};
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_LINE_LOOP);
    OGL_Color4f(1.0f, 1.0f, 1.0f, 0.5f);
    // The same half-transparent white loop also goes into a draw record for OGL_record_draw.
    draw_record record;
    record.kind = DRAW_LINE_LOOP;
    record.alpha = 0.5f;
    for (int i = 0; i < 4; ++i)
    {
        OGL_Vertex2f(corners[i][0], corners[i][1]);
        record.corners[i][0] = corners[i][0];
        record.corners[i][1] = corners[i][1];
    }
    OGL_glEnd();
    OGL_record_draw(record);
    ctx->start_using_ctx();
}
