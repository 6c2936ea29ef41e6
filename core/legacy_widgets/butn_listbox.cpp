/*
 * Provides the legacy UI's scrolling regions and its list box with keyboard focus and type-ahead.
 * A `BTN_scrolling_list` is built once with its edges, then every frame `start` is called and
 * `next` is looped while it returns 1, with each row drawn at the list's x and y. `start` places
 * the scroll bars and the panel and opens a scissor nest that `next` releases after the last row.
 * `BTN_list_and_search` draws a list of rows first..last around a centre, takes clicks, the wheel
 * and queued keys, and keeps the type-ahead prefix in statics shared by every list box. A change
 * of focus between list boxes clears that prefix.
 */
#include "core/legacy_widgets/butn_listbox.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_text.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_list.h"
#include "core/legacy_widgets/butn_sheet.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/legacy_widgets/mbar.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// Every list is framed as a box of this kind.
static const int k_panel_kind = 19;

BTN_scrolling_list::BTN_scrolling_list(int content_width_in, int row_height_in, int left_in, int bottom_in,
                                       int right_in, int top_in)
    : content_width(content_width_in), row_height(row_height_in), left(left_in), bottom(bottom_in),
      right(right_in), top(top_in)
{
}

BTN_scrolling_list::~BTN_scrolling_list() = default;

// A negative edge counts back from the far side: edge -20 with size 400 gives 380.
static int resolve_edge(int edge, float size)
{
    return edge < 0 ? static_cast<int>(static_cast<float>(edge) + size) : edge;
}

// Shades every other row, starting with row 0, with a faint translucent tint across the box. The
// rows follow the vertical scroll, and the scissor set in `start` clips those outside the box.
static void draw_stripes(const BTN_scrolling_list& list, int rows)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0.0f, 0.5f, 0.5f, 0.05f);
    const int ox = static_cast<int>(wins.win_x), oy = static_cast<int>(wins.win_y);
    OGL_glBegin(GL_QUADS);
    for (int index = 0; index < rows; index += 2)
    {
        const int t = list.v_scroll + list.box_top - index * list.row_height;
        OGL_Vertex2i(list.box_left + ox, t - list.row_height + oy);
        OGL_Vertex2i(list.box_left + ox, t + oy);
        OGL_Vertex2i(list.box_right + ox, t + oy);
        OGL_Vertex2i(list.box_right + ox, t - list.row_height + oy);
    }
    OGL_glEnd();
}

// The edges are resolved again on every call, so a list given negative edges follows the window's
// size.
void BTN_scrolling_list::start(int rows)
{
    box_left = resolve_edge(left, wins.win_w);
    box_right = resolve_edge(right, wins.win_w);
    box_bottom = resolve_edge(bottom, wins.win_h);
    box_top = resolve_edge(top, wins.win_h);
    const int w = box_right - box_left, h = box_top - box_bottom;
    row_count = rows;
    // Wheel clicks scroll the list and are then cleared, so no other control sees them this frame.
    v_scroll -= mnw.wheel_clicks;
    mnw.wheel_clicks = 0;
    // Without a content width there is no horizontal scrolling, and no horizontal bar is drawn.
    const int hmax = content_width != 0 && content_width - w >= 0 ? content_width - w : 0;
    h_scroll = std::min(std::max(h_scroll, 0), hmax);
    const int vmax = std::max(rows * row_height - h, 0);
    // The scroll bar's value runs the other way from v_scroll. With 20 rows of 15 in a box 200
    // high, vmax = 100, and v_scroll 30 gives bar 70; a bar moved to 80 then gives v_scroll 20.
    int bar = vmax - std::min(std::max(v_scroll, 0), vmax);
    BTN_vert_scrollbar(static_cast<float>(box_right + 17), static_cast<float>(box_bottom),
                       static_cast<float>(box_top), vmax, h, &bar);
    v_scroll = vmax - bar;
    if (content_width != 0)
        BTN_horz_scrollbar(static_cast<float>(box_bottom - 17), static_cast<float>(box_left),
                           static_cast<float>(box_right), hmax, w, &h_scroll);
    BTN_frame2(k_panel_kind, box_left, box_bottom, w, h, "", 1.0f);
    // Any nest left from an earlier call is released before the new one is made, so two nests are
    // never open together.
    scissors.reset();
    // Without a GL state record (no window yet) nothing is drawn, so there is nothing to clip.
    if (OGL_current_ctx_for_thread() != nullptr)
    {
        scissors = std::make_unique<OGL_nest_scissors>();
        OGL_scissors_win(box_left, box_bottom, w, h);
        draw_stripes(*this, rows);
    }
    // `next` advances before it returns, so the first call gives row 0 with y = v_scroll +
    // box_top, the top edge of that row.
    row = -1;
    y = v_scroll + box_top + row_height;
    x = box_left - h_scroll;
}

int BTN_scrolling_list::next()
{
    ++row;
    y -= row_height;
    // With zero rows the first call already returns 0. The scissor is released only on the call
    // that returns 0, so a loop left early keeps it until the next `start` or the list's
    // destruction.
    if (row < row_count)
        return 1;
    scissors.reset();
    return 0;
}

std::string BTN_name_from_vector(int index, void* vector)
{
    // `vector` must point to a std::vector<std::string>; null or an index out of range gives an
    // empty string.
    const auto* names = static_cast<const std::vector<std::string>*>(vector);
    if (names == nullptr || index < 0 || index >= static_cast<int>(names->size()))
        return std::string();
    return (*names)[static_cast<size_t>(index)];
}

// Returns the left texel column of a kind's icon on the interface sheet; draw_row shows texels
// column..column + 12 by 82..94. Kinds not listed return -1, and no icon is drawn for them.
int BTN_list_icon_column(int kind)
{
    switch (kind)
    {
    case 1:
        return 34;
    case 3:
        return 48;
    case 4:
        return 62;
    case 5:
        return 90;
    case 6:
        return 146;
    case 8:
        return 104;
    case 9:
        return 118;
    case 11:
        return 132;
    default:
        return -1;
    }
}

namespace
{
struct list_geometry
{
    float ix, iy, w, bottom, top;
    int r;
};
} // namespace

// Without a positive size the list is 290 by 220 with 10 rows on each side of the scroll row. With
// h = 100, r = 100 / 20 - 1 = 4, giving 9 rows 10 units apart around the centre.
static list_geometry geometry_of(float x, float y, float w, float h)
{
    list_geometry g;
    g.ix = std::round(x);
    g.iy = std::round(y);
    g.w = w > 0 ? w : 290.0f;
    const float height = h > 0 ? h : 220.0f;
    g.r = h > 0 ? static_cast<int>(h / 20) - 1 : 10;
    g.bottom = g.iy - height / 2;
    g.top = g.iy + height / 2;
    return g;
}

static void draw_row(const list_geometry& g, int i, int k, int sel, BTN_text_fn text_fn, void* text_ref,
                     BTN_text_fn second_fn, void* second_ref, BTN_kind_fn icon_fn, void* icon_ref)
{
    // Row i counts from the scroll row, so i = 0 is centred on the list's centre y and higher
    // indexes are drawn lower.
    const float base = g.iy - 10.0f * i;
    OGL_string(54, g.ix + 20, base - 4, text_fn(k, text_ref), 9999, 0, JUST_LEFT, 1.0f);
    if (second_fn != nullptr)
        OGL_string(54, g.ix + 242, base - 4, second_fn(k, second_ref), 9999, 0, JUST_LEFT, 1.0f);
    // The icon is 12 units square at the left, the text starts at 20 and the second column at 242.
    const int column = icon_fn != nullptr ? BTN_list_icon_column(icon_fn(k, icon_ref)) : -1;
    if (column >= 0)
        BTN_interface_quad(62, g.ix + 4, base - 6, g.ix + 16, base + 6, column, 82, column + 12, 94);
    if (k == sel)
        OGL_fillrect(86, 0.25f, g.ix + 18, base - 5, g.w - 22, 10);
}

// The keys that a list box takes: the arrows and the other moving keys, letters, digits, signs and any
// other printable character.
static const int k_list_keys =
    FOCUS_KEY_MOVE | FOCUS_KEY_LETTER | FOCUS_KEY_DIGIT | FOCUS_KEY_SIGN | FOCUS_KEY_PRINTABLE;
// Virtual key codes for the up and down arrows, as the focus queue hands them over.
static const int k_vkey_up = 38;
static const int k_vkey_down = 40;

// The type-ahead text of the last focused list box, the time of its last letter and the list's id.
static std::string s_type_ahead;
// Starts at -1, so the first letter ever typed finds the gap long enough to start a new prefix.
static float s_last_type_ahead = -1.0f;
static int64_t s_current_list_id = 0;
static BTN_key_queue s_list_queue;

namespace
{
struct list_view
{
    // Holds the geometry by reference, so a view is only usable during the call that made it.
    const list_geometry& g;
    int* scroll;
    int* sel;
    int first, last;
    BTN_text_fn text_fn;
    void* text_ref;
};
} // namespace

// Moves the selection to `to`, bringing it into view.
static void select_row(const list_view& v, int to)
{
    *v.sel = to;
    // Keeps the selection within r rows of the scroll row: with r = 10 and scroll 5, selecting 16
    // moves scroll to 6. Neither value is clamped to first..last here; the caller clamps both
    // afterwards.
    if (*v.sel > *v.scroll + v.g.r)
        *v.scroll = *v.sel - v.g.r;
    if (*v.sel < *v.scroll - v.g.r)
        *v.scroll = *v.sel + v.g.r;
}

static bool starts_with_ignoring_case(const std::string& text, const std::string& start)
{
    if (start.size() > text.size())
        return false;
    // Each byte is cast to unsigned char before std::tolower, which is defined only for such
    // values and EOF.
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

static void type_ahead(const list_view& v, int ch)
{
    const float now = xtim.elapsed.load();
    // A gap of more than 1.0 in xtim.elapsed since the last letter starts a new prefix; "b" then
    // "a" typed quickly search for "ba".
    if (now - s_last_type_ahead > 1.0f)
        s_type_ahead.clear();
    s_type_ahead += static_cast<char>(ch);
    s_last_type_ahead = now;
    // The first row from `first` whose text starts with the prefix is selected; with no match the
    // selection stays where it was.
    for (int k = v.first; k <= v.last; ++k)
        if (starts_with_ignoring_case(v.text_fn(k, v.text_ref), s_type_ahead))
        {
            select_row(v, k);
            return;
        }
}

static void apply_list_key(const list_view& v, int ch, int vkey)
{
    // Down moves to the next index, which is drawn lower. Characters below 32 and 127 are dropped.
    if (vkey == k_vkey_down)
        select_row(v, *v.sel + 1);
    else if (vkey == k_vkey_up)
        select_row(v, *v.sel - 1);
    else if (ch >= 32 && ch != 127)
        type_ahead(v, ch);
}

int BTN_list_and_search(int slider_kind, float x, float y, float w, float h, int* list_scroll, int* list_sel,
                        int first, int last, std::string* search, const std::string& label,
                        BTN_text_fn text_fn, void* text_ref, BTN_text_fn second_fn, void* second_ref,
                        BTN_kind_fn icon_fn, void* icon_ref)
{
    const list_geometry g = geometry_of(x, y, w, h);
    // A click counts only inside the list's rectangle and only when no menu is open.
    const bool clicked = mnw.clicked[0] && mbar.open_menu == -1 && mnw.mouse_x >= g.ix &&
                         mnw.mouse_x <= g.ix + g.w && mnw.mouse_y >= g.bottom && mnw.mouse_y <= g.top;
    // The id comes from the rounded centre, so two list boxes with the same centre share focus.
    const int64_t id = BTN_field_id(BTN_FIELD_LIST, g.ix, g.iy);
    const bool focused = BTN_register_focus(id, s_list_queue, k_list_keys, clicked ? 1 : 0) != 0;
    // A different list box gaining focus clears the prefix typed in the last one.
    if (focused && id != s_current_list_id)
    {
        s_type_ahead.clear();
        s_current_list_id = id;
    }
    const list_view view{g, list_scroll, list_sel, first, last, text_fn, text_ref};
    // An empty list has no row to move to: its keys are dropped.
    BTN_consume_queue(s_list_queue, id,
                      [&](int ch, int vkey, int)
                      {
                          if (last >= first)
                              apply_list_key(view, ch, vkey);
                      });
    // The search field is drawn even when the list is empty.
    if (search != nullptr)
        BTN_enterstring(g.ix + 35, g.iy - 131, search, 36, label, 252, 1);
    if (last < first)
        return 0;
    BTN_frame2(k_panel_kind, g.ix, g.bottom, g.w, g.top - g.bottom, "", 1.0f);
    float reach = g.ix + g.w;
    // The slider is shown only when there is more than one row, and the wheel area then includes
    // it.
    if (first < last)
    {
        BTN_vert_slider(slider_kind, g.ix + g.w + 16, g.bottom, g.top, first, last, list_scroll);
        reach = g.ix + g.w + 16;
    }
    const bool in_area =
        mnw.mouse_x >= g.ix && mnw.mouse_x <= reach && mnw.mouse_y >= g.bottom && mnw.mouse_y <= g.top;
    if (in_area)
    {
        *list_scroll -= mnw.wheel_clicks;
        mnw.wheel_clicks = 0;
    }
    *list_scroll = std::min(std::max(*list_scroll, first), last);
    int result = 0;
    // Worked with centre y 200, the mouse at y 223 and scroll 15: round(2.3) = 2, so row 13 is
    // selected. A double click also returns 1.
    if (mnw.clicked[0] && mbar.open_menu == -1 && in_area)
    {
        *list_sel = *list_scroll - static_cast<int>(std::round((mnw.mouse_y - g.iy) / 10.0f));
        result = mnw.double_click[0] ? 1 : 0;
    }
    *list_sel = std::min(std::max(*list_sel, first), last);
    // Only rows with indexes inside first..last are drawn among the 2r + 1 row slots.
    for (int i = -g.r; i <= g.r; ++i)
    {
        const int k = *list_scroll + i;
        if (k >= first && k <= last)
            draw_row(g, i, k, *list_sel, text_fn, text_ref, second_fn, second_ref, icon_fn, icon_ref);
    }
    // The focus frame is drawn last, over the rows and the highlight.
    if (focused)
        OGL_framerect(54, 1.0f, g.ix, g.bottom, g.w, g.top - g.bottom);
    return result;
}
