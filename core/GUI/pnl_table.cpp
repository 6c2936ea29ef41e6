/*
 * Draws and hit-tests a grid whose cells come from a `pnl_table_content`. Columns are set as fixed
 * widths with stretch factors (`col_width`, `col_stretch`), and `rebuild_columns` turns these into
 * right edges in `col_right` at each draw. Columns past the defined ones repeat the last width.
 * Row 0 sits at the bottom of the box above a slack gap, with higher rows stacked upward. The
 * table subscribes to its content while it lives, and the content reports removal and count
 * changes through the `notify_` methods, which reset the state that would point into it.
 */
#include "core/GUI/pnl_table.h"

#include "core/GUI/GUI_popup.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

static const char* const k_disclose_image = "disclose.png";
static const char* const k_fill_box_image = "fill_box.png";

pnl_table::pnl_table(pnl_table_content* content_, float row_height_, gui_widget* parent_,
                     bool indent_all_columns_)
    : gui_widget(parent_, gui_flag_none), gui_keyboard(1023), row_height(row_height_), content(content_),
      indent_all_columns(indent_all_columns_)
{
    // Subscribes so that the content can call the `notify_` methods on this table.
    if (content)
        content->subscribe_table(this);
}

pnl_table::~pnl_table()
{
    if (content)
        content->unsubscribe_table(this);
}

static std::string format_float(float value, int precision)
{
    char format[24];
    // Builds the format first, e.g. precision 2 gives "%.2f", and a negative precision counts as
    // 0. A measuring call with no buffer then sizes the real one, e.g. 2.5 becomes "2.50".
    std::snprintf(format, sizeof format, "%%.%df", std::max(precision, 0));
    const int length = std::snprintf(nullptr, 0, format, double(value));
    std::vector<char> text(size_t(std::max(length, 0)) + 1);
    std::snprintf(text.data(), text.size(), format, double(value));
    return text.data();
}

static std::string format_label(pnl_cell_content const& cell)
{
    // A negative value shows nothing. A larger value is clamped to the last label, e.g. value 7
    // with 3 labels shows the third.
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
    // Clears editing, dragging, the drop marker, the popup and both callbacks, so nothing later
    // reads the content; popup focus is given up while `popup_open` still says it is held.
    content = nullptr;
    is_editing = 0;
    is_text_dragging = 0;
    drop_row = -1;
    if (popup_open)
        gui_lose_popup_focus(this);
    popup_open = 0;
    filter_func = nullptr;
    complete_func = nullptr;
}

void pnl_table::notify_row_col_count_changed()
{
    // An edit in progress ends before the repack, since the edited cell may no longer exist.
    if (is_editing)
        kill_edit(0);
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}

int pnl_table::column_count()
{
    // A negative count from the content is treated as 0.
    return content ? std::max(content->get_num_columns(), 0) : 0;
}

int pnl_table::row_count()
{
    return content ? std::max(content->get_num_rows(), 0) : 0;
}

void pnl_table::set_column_width(int index, float width, float stretch)
{
    const int defined = int(col_width.size());
    // Only an existing index or the next one is accepted, e.g. with 2 columns defined index 3 is
    // ignored. A new column's right edge is a placeholder until `rebuild_columns` runs, and
    // changes to existing columns also wait for it.
    if (index < 0 || index > defined)
        return;
    if (index == defined)
    {
        col_width.push_back(width);
        col_stretch.push_back(stretch);
        col_right.push_back(width);
        return;
    }
    col_width[size_t(index)] = width;
    col_stretch[size_t(index)] = stretch;
}

void pnl_table::change_column_width(int index, float width)
{
    if (index >= 0 && index < int(col_width.size()))
        col_width[size_t(index)] = width;
}

void pnl_table::rebuild_columns(float total_width)
{
    float fixed = 0.0f;
    for (float w : col_width)
        fixed += w;
    // Spare width never goes below zero, and each column adds its stretch share of it. E.g. widths
    // 100 and 50 with stretches 1 and 0 in 300 px give spare 150 and right edges 250 and 300.
    const float spare = std::max(total_width - fixed, 0.0f);
    float running = 0.0f;
    for (size_t i = 0; i < col_width.size(); ++i)
    {
        running += col_width[i] + col_stretch[i] * spare;
        col_right[i] = running;
    }
}

// The width of the last defined column (its right edge minus the one before it).
static float last_column_width(const std::vector<float>& right)
{
    const size_t k = right.size();
    // Needs at least one edge, and callers check that first. With one edge, that edge is the
    // width.
    return right[k - 1] - (k >= 2 ? right[k - 2] : 0.0f);
}

float pnl_table::get_column_right(int column) const
{
    const int k = int(col_right.size());
    // With no columns defined each column is 10 px. Past the defined ones the last width repeats,
    // e.g. edges {100, 150} put column 3's right edge at 150 + 50 * 2 = 250.
    if (k == 0)
        return float(column) * 10.0f;
    if (column < k)
        return col_right[size_t(column)];
    return col_right[size_t(k - 1)] + last_column_width(col_right) * float(column - k + 1);
}

float pnl_table::get_column_left(int column) const
{
    // Column 0 and any negative column start at 0.
    return column <= 0 ? 0.0f : get_column_right(column - 1);
}

// Truncates toward zero and clamps into lo .. hi; a value that is not a number gives lo.
static int trunc_clamped(float value, int lo, int hi)
{
    // `!(value >= lo)` is also true for NaN, which therefore gives `lo`.
    if (!(value >= float(lo)))
        return lo;
    if (value >= float(hi))
        return hi;
    return std::max(lo, std::min(hi, int(value)));
}

int pnl_table::find_column(float x)
{
    const int columns = column_count();
    const int k = int(col_right.size());
    // With 10 px columns, x 35 falls in column 3.
    if (k == 0)
        return trunc_clamped(x / 10.0f, 0, columns);
    // The first edge at or right of x. A point exactly on an edge belongs to the next column, e.g.
    // with edges {100, 150} x 100 gives 1 and x 120 gives 1. The result may equal `columns`, one
    // past the last column, and callers clamp it again.
    const auto at = std::lower_bound(col_right.begin(), col_right.end(), x);
    if (at != col_right.end())
    {
        const int index = int(at - col_right.begin());
        return std::min(*at == x ? index + 1 : index, columns);
    }
    // Past the defined columns the last width repeats; a last column narrower than a pixel repeats nothing,
    // so the point belongs to it.
    const int width = int(last_column_width(col_right));
    if (width < 1)
        return std::min(std::max(k - 1, 0), columns);
    return trunc_clamped(float(k) + std::trunc((x - col_right[size_t(k - 1)]) / float(width)), 0, columns);
}

float pnl_table::get_slack()
{
    // Height of the last layout that the rows do not fill; it sits below row 0.
    const float height = float(bounds[3] - bounds[1]);
    return std::max(0.0f, height - float(row_count()) * row_height);
}

int pnl_table::find_row(float y)
{
    // A row height of zero or less maps every point to row 0 instead of dividing by it.
    if (row_height <= 0.0f)
        return 0;
    // E.g. slack 40, row height 18 and y 76 give row 2. Like `find_column`, the result may be one
    // past the last row.
    return trunc_clamped((y - get_slack()) / row_height, 0, row_count());
}

void pnl_table::get_cell_bounds(int row, int column, float* out) const
{
    get_cell_bounds(row, column, bounds, 0.0f, out);
}

void pnl_table::get_cell_bounds(int row, int column, int const* box, float slack, float* out) const
{
    // A slack of zero or less means "compute it from this box and the content's row count".
    if (slack <= 0.0f)
    {
        const int rows = content ? std::max(content->get_num_rows(), 0) : 0;
        slack = std::max(0.0f, float(box[3] - box[1]) - float(rows) * row_height);
    }
    out[0] = float(box[0]) + get_column_left(column);
    out[2] = float(box[0]) + get_column_right(column);
    // E.g. a box bottom of 0, slack 40 and row height 18 put row 2 from 76 to 94.
    out[1] = float(box[1]) + slack + float(row) * row_height;
    out[3] = out[1] + row_height;
}

// The row under y (from the table's bottom) clamped to a real row.
static int row_under(float y, float slack, float row_height, int rows)
{
    if (row_height <= 0.0f)
        return 0;
    // Clamped to a real row, unlike `find_row`.
    return trunc_clamped((y - slack) / row_height, 0, rows - 1);
}

bool pnl_table::get_hovered_cell(float x, float y, int& row, int& column, float* box)
{
    const int columns = column_count();
    const int rows = row_count();
    if (columns <= 0 || rows <= 0)
        return false;
    const float slack = get_slack();
    column = std::min(std::max(find_column(x - float(bounds[0])), 0), columns - 1);
    row = row_under(y - float(bounds[1]), slack, row_height, rows);
    get_cell_bounds(row, column, bounds, slack, box);
    // Row and column were clamped into the table, so the box may not hold the point, e.g. a point
    // in the slack below row 0; only a point inside it counts as hovering.
    return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
}

float pnl_table::indent_of(pnl_cell_content const& cell, int column) const
{
    // Only column 0 is indented unless all columns are, at 10 px per level plus half the
    // disclosure image width, matching the shift that `draw_cell_body` applies.
    if (column != 0 && !indent_all_columns)
        return 0.0f;
    float indent = float(cell.indent_level) * 10.0f;
    if (cell.has_disclosure || cell.keeps_disclosure_room)
        indent += float(gui_resource_x(k_disclose_image)) * 0.5f;
    return indent;
}

void pnl_table::minimum_width(int& out)
{
    // Any stretching column asks for the screen bounds' right edge as minimum width. Otherwise the
    // fixed widths are summed, truncating at each step.
    for (float stretch : col_stretch)
        if (stretch > 0.0f)
        {
            int screen[4];
            gui_get_screen_bounds(screen);
            out = screen[2];
            return;
        }
    int sum = 0;
    for (float w : col_width)
        sum = int(float(sum) + w);
    out = sum;
}

void pnl_table::minimum_height(int, int& out)
{
    out = int(float(row_count()) * row_height);
}

gui_event_result pnl_table::cursor_adjust(float x, float y, int* cursor)
{
    int row = 0, column = 0;
    float box[4];
    if (!get_hovered_cell(x, y, row, column, box))
        return gui_pass_it_up;
    *cursor = 18;
    return gui_ate_it;
}

gui_event_result pnl_table::get_help_tip(float x, float y, std::string* tip)
{
    int row = 0, column = 0;
    float box[4];
    if (!get_hovered_cell(x, y, row, column, box))
        return gui_pass_it_up;
    pnl_cell_content cell;
    // `get_hovered_cell` succeeds only with at least one row, which needs content, so `content` is
    // set here.
    content->get_nth_cell(column, row, cell);
    if (cell.help_tip.empty())
        return gui_pass_it_up;
    *tip = cell.help_tip;
    return gui_ate_it;
}

static void scissor_to(float const* box)
{
    OGL_scissors_mv(box[0], box[1], box[2] - box[0], box[3] - box[1]);
}

void pnl_table::draw(OGL_draw_context* ctx, int const* box, int const* visible)
{
    // Edges come from the visible width, so stretching columns fill what is on screen, not the
    // whole box.
    rebuild_columns(float(visible[2] - visible[0]));
    const int columns = column_count();
    const int rows = row_count();
    if (columns <= 0 || rows <= 0)
        return;
    // The draw context is set aside around the scissor and GL calls and started again before
    // returning.
    ctx->stop_using_ctx();
    const float visible_box[4] = {float(visible[0]), float(visible[1]), float(visible[2]), float(visible[3])};
    scissor_to(visible_box);
    // Slack comes from the draw box, not from `bounds`, so it matches the box the cells are placed
    // in.
    const float slack = std::max(0.0f, float(box[3] - box[1]) - float(rows) * row_height);
    const int first_col = std::min(std::max(find_column(float(visible[0] - box[0])), 0), columns - 1);
    const int last_col = std::min(std::max(find_column(float(visible[2] - box[0])), 0), columns - 1);
    const int first_row = row_under(float(visible[1] - box[1]), slack, row_height, rows);
    const int last_row = row_under(float(visible[3] - box[1]), slack, row_height, rows);
    // Ensures `key_per_draw` runs at most once per draw, at the first edited cell met.
    bool keys_delivered = false;
    for (int column = first_col; column <= last_col; ++column)
        for (int row = first_row; row <= last_row; ++row)
            draw_cell(ctx, column, row, box, visible, slack, keys_delivered);
    // Cells narrowed the scissor, so it is widened back to the visible area for the drop line.
    scissor_to(visible_box);
    if (drop_row >= 0 && content)
        draw_drop_line(box, slack);
    ctx->start_using_ctx();
}

// The intersection of a cell box with the visible box.
static void clip_box(float const* cell, int const* visible, float* out)
{
    // Intersection of the cell box with the visible box.
    out[0] = std::max(cell[0], float(visible[0]));
    out[1] = std::max(cell[1], float(visible[1]));
    out[2] = std::min(cell[2], float(visible[2]));
    out[3] = std::min(cell[3], float(visible[3]));
}

void pnl_table::draw_cell(OGL_draw_context* ctx, int column, int row, int const* box, int const* visible,
                          float slack, bool& keys_delivered)
{
    // Keys delivered earlier in this draw may have changed the content under us.
    if (!content || column >= column_count() || row >= row_count())
        return;
    float cell_box[4];
    get_cell_bounds(row, column, box, slack, cell_box);
    float clip[4];
    clip_box(cell_box, visible, clip);
    scissor_to(clip);
    pnl_cell_content cell;
    // The content is asked by column first, then row.
    content->get_nth_cell(column, row, cell);
    ctx->start_using_ctx();
    draw_cell_body(ctx, cell, column, cell_box, clip);
    if (is_editing && column == edit_col && row == edit_row)
    {
        if (!keys_delivered)
        {
            keys_delivered = true;
            key_per_draw();
        }
        // Tested again because the keys just handled may have ended the edit.
        if (is_editing && column == edit_col && row == edit_row && has_focus())
        {
            gui_plot_resource(ctx, k_fill_box_image, int(cell_box[0]), int(cell_box[1]), int(cell_box[2]),
                              int(cell_box[3]), 0, 0, 1, 2, pos_stretch, pos_stretch, false);
            ctx->stop_using_ctx();
            Draw(1);
        }
    }
    ctx->stop_using_ctx();
}

static void plot_state(OGL_draw_context* ctx, const std::string& image, float const* box, int state,
                       int states)
{
    if (image.empty())
        return;
    gui_plot_resource(ctx, image, int(box[0]) + 1, int(box[1]), int(box[2]), int(box[3]), 0, state, 1, states,
                      pos_start, pos_center, false);
}

// The picture of a check-like kind (7 to 10).
static const char* toggle_image(int type)
{
    switch (type)
    {
    case pnl_cell_check:
        return "option_button.png";
    case pnl_cell_eyeball:
        return "show_hide.png";
    case pnl_cell_lock:
        return "lock.png";
    default:
        return "link.png";
    }
}

static bool point_in(float x, float y, float const* box)
{
    return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
}

void pnl_table::draw_cell_body(OGL_draw_context* ctx, pnl_cell_content const& cell, int column, float* box,
                               float* clip)
{
    // Editable and read-only text use different colour indices, and a selected cell gets its
    // highlight and a third index.
    int text_colour = cell.can_edit ? 3 : 7;
    if (cell.is_selected)
    {
        gui_color_rect(ctx, 0, int(box[0]), int(box[1]), int(box[2]), int(box[3]));
        text_colour = 2;
    }
    gui_set_color(text_colour);
    if (column == 0 || indent_all_columns)
    {
        // `box` and `clip` are narrowed in place, so the fill box that `draw_cell` plots
        // afterwards for the edited cell also starts after the indent.
        box[0] += float(cell.indent_level) * 10.0f;
        clip[0] += float(cell.indent_level) * 10.0f;
    }
    if (cell.has_disclosure)
    {
        gui_plot_resource(ctx, k_disclose_image, int(box[0]), int(box[1]), int(box[2]), int(box[3]),
                          cell.is_disclosed ? 1 : 0, cell.is_selected ? 1 : 0, 2, 2, pos_start, pos_center,
                          false);
    }
    // A disclosure reserves room in any column, but `keeps_disclosure_room` only in indenting
    // columns.
    if (cell.has_disclosure || (cell.keeps_disclosure_room && (column == 0 || indent_all_columns)))
    {
        const float half = float(gui_resource_x(k_disclose_image)) * 0.5f;
        box[0] += half;
        clip[0] += half;
    }
    // Check-like kinds show two states by whether `int_value` is nonzero. A button uses
    // `text_value` as its image, with four states.
    if (cell.type >= pnl_cell_check && cell.type <= pnl_cell_link)
        plot_state(ctx, toggle_image(cell.type), box, cell.int_value ? 1 : 0, 2);
    else if (cell.type == pnl_cell_button)
        plot_state(ctx, cell.text_value, box, button_state(cell, box), 4);
    else if (cell.type != pnl_cell_none)
        draw_cell_text(ctx, cell, box, clip);
}

int pnl_table::button_state(pnl_cell_content const& cell, float const* box) const
{
    // 0 not editable, 1 editable and not hovered, 2 hovered, 3 hovered with the mouse down.
    if (!cell.can_edit)
        return 0;
    if (!point_in(hover_x, hover_y, box))
        return 1;
    return mouse_is_down ? 3 : 2;
}

void pnl_table::draw_cell_text(OGL_draw_context* ctx, pnl_cell_content const& cell, float const* box,
                               float const* clip)
{
    // The edit-field background appears only on editable cells that are neither selected nor
    // selectable.
    if (cell.can_edit && !cell.is_selected && !cell.can_select)
        gui_plot_resource(ctx, k_fill_box_image, int(box[0]), int(box[1]), int(box[2]), int(box[3]), 0, 1, 1,
                          2, pos_stretch, pos_stretch, false);
    const std::string text = format_content(cell);
    if (text.empty())
        return;
    ctx->stop_using_ctx();
    // Text is clipped 2 px inside each side of the cell clip and drawn 3 px in and 6 px up from
    // the box corner. Afterwards the cell's own clip is restored.
    const float narrowed[4] = {clip[0] + 2.0f, clip[1], clip[2] - 2.0f, clip[3]};
    scissor_to(narrowed);
    OGL_string(113, box[0] + 3.0f, box[1] + 6.0f, text, 9999.0f, 0, JUST_LEFT, 1.0f);
    scissor_to(clip);
    ctx->start_using_ctx();
}

void pnl_table::draw_drop_line(int const* box, float slack)
{
    // The line lies on the bottom edge of `drop_row`, between it and the row below. It is drawn 2
    // px thick, and each pass is also passed to `OGL_record_draw`.
    const float y = float(box[1]) + slack + float(drop_row) * row_height;
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_LINES);
    OGL_Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (float line_y : {y, y + 1.0f})
    {
        OGL_Vertex2f(float(box[0]), line_y);
        OGL_Vertex2f(float(box[2]), line_y);
        draw_record record;
        record.kind = DRAW_LINE;
        record.colour = -1;
        record.alpha = 1.0f;
        record.x = float(box[0]);
        record.y = line_y;
        record.x2 = float(box[2]);
        record.y2 = line_y;
        OGL_record_draw(record);
    }
    OGL_glEnd();
}
