/*
 * Wraps the legacy text-editing engine in a toolkit widget. The widget feeds the engine clicks,
 * drags and focus-ring keys. The engine calls back for bounds, text, measuring, drawing and UTF-8
 * stepping, and each callback is answered from the widget's own buffer and font. Every draw lays
 * the text out, handles queued keys and, unless focused, re-reads the provider's text. It then
 * draws the fill box and lets the engine draw inside a scissor inset by k_inset. The engine
 * changes the buffer only through ReplaceText, which pushes to the provider when live; otherwise
 * focus_end pushes the whole buffer.
 */
#include "core/GUI/GUI_edit_text.h"

#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_font.h"
#include "core/OGL/OGL_scissors.h"
#include "core/TEX/colr.h"
#include "core/legacy_widgets/OGLE_utf8.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_text.h"
#include "external/WIN/WIN_keys.h"

#include <algorithm>
#include <cmath>

// The field's background, drawn over the whole bounds; half its height is the minimum height of
// the one-line mode.
static const char* const k_fill_box = "fill_box.png";

// Every key class of the focus ring except the other non-printable keys.
static constexpr int k_accepted_keys = 1023;

// Example: clamp_int(7, 0, 5) is 5 and clamp_int(-2, 0, 5) is 0. If low exceeds high, low is
// returned.
static int clamp_int(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

gui_edit_text::gui_edit_text(int new_id, gui_text_provider* new_provider, OGL_font* new_font,
                             gui_widget* new_parent, int new_live, gui_edit_scroll_mode mode,
                             int new_text_width)
    : gui_widget(new_id, new_parent, gui_flag_none), gui_keyboard(k_accepted_keys), scroll_mode(mode),
      font(new_font), provider(new_provider), text_width(new_text_width), live(new_live)
{
    provider->text_subscribe(new_id, this, 0, 0);
}

gui_edit_text::~gui_edit_text() = default;

// Reports the provider's text, not the buffer, so while focused it can differ from what is shown.
std::string gui_edit_text::debug_name()
{
    std::string text;
    provider->get_text(getID(), text);
    return text;
}

// ---- Buffer replaced from outside ----

void gui_edit_text::buffer_replaced()
{
    int start = 0, end = 0;
    // Putting the current selection back through the engine and repaginating afterwards makes both
    // the selection and the layout follow the new buffer.
    GetSelection(&start, &end);
    SetSelection(start, end);
    Repaginate();
}

void gui_edit_text::read_provider_text()
{
    std::string text;
    provider->get_text(getID(), text);
    // An unchanged text returns early, so the per-frame re-read does not disturb the selection or
    // layout.
    if (text == buffer)
        return;
    buffer.swap(text);
    buffer_replaced();
}

// Only the layout is redone here; the new text is taken at the next draw while the field is
// unfocused.
void gui_edit_text::ReceiveMessage(long, long)
{
    Repaginate();
}

// ---- Drawing ----

void gui_edit_text::lay_out_for_draw()
{
    Repaginate();
    const int width = bounds[2] - bounds[0];
    // The grow mode wraps to the width, so a width change since the last draw (laid_out_width
    // starts at 0) is recorded and the text laid out a second time.
    if (scroll_mode == gui_edit_scroll_grow && width != laid_out_width)
    {
        laid_out_width = width;
        Repaginate();
    }
}

void gui_edit_text::draw_text_area(OGL_draw_context* ctx)
{
    // Example: a 100 by 24 field gives a 94 by 18 text area. A zero or negative area skips the
    // engine's drawing entirely.
    const int inner_w = bounds[2] - bounds[0] - 2 * k_inset;
    const int inner_h = bounds[3] - bounds[1] - 2 * k_inset;
    if (inner_w <= 0 || inner_h <= 0)
        return;
    // The engine draws straight to GL, so whatever the context queued must reach the screen first.
    ctx->stop_using_ctx();
    {
        OGL_nest_scissors clip(float(bounds[0] + k_inset), float(bounds[1] + k_inset), float(inner_w),
                               float(inner_h));
        Draw(has_focus() ? 1 : 0);
        // The context is resumed inside the scissor's scope, before the clip is released.
        ctx->start_using_ctx();
    }
}

void gui_edit_text::draw(OGL_draw_context* ctx, int const*, int const*)
{
    lay_out_for_draw();
    key_per_draw();
    // While focused, the buffer holds the edit in progress and must not be overwritten by the
    // provider's text.
    if (!has_focus())
        read_provider_text();
    gui_plot_resource(ctx, k_fill_box, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 2, pos_t(3),
                      pos_t(3), false);
    draw_text_area(ctx);
}

// ---- Pointer ----

gui_event_result gui_edit_text::click_down(float x, float y, int, int)
{
    // Shift is passed so the engine extends the selection instead of moving the caret.
    Click(x, y, WIN_has_shiftkey() ? 1 : 0);
    take_focus();
    return gui_ate_it;
}

gui_event_result gui_edit_text::click_drag(float x, float y, int)
{
    Drag(x, y);
    return gui_ate_it;
}

void gui_edit_text::click_up(float, float, int) {}

void gui_edit_text::click_cancel(int) {}

gui_event_result gui_edit_text::cursor_adjust(float, float, int* cursor)
{
    if (!is_hovered())
        return gui_pass_it_up;
    *cursor = 0;
    return gui_ate_it;
}

// ---- Measuring ----

void gui_edit_text::minimum_width(int& out)
{
    out = text_width + 2 * k_inset;
}

void gui_edit_text::minimum_height(int, int& out)
{
    // Example: a fill box 40 high and logical_height 18 give box_half 20 and text_needs 24.
    // One-line mode gives 20 and grow gives 24. In a scroller whose parent is 100 high the result
    // is 100, so the field fills at least the parent's height.
    const int box_half = gui_resource_y(k_fill_box) / 2;
    const int text_needs = logical_height + 2 * k_inset;
    switch (scroll_mode)
    {
    case gui_edit_scroll_horizontal:
        out = box_half;
        break;
    case gui_edit_scroll_grow:
        out = std::max(box_half, text_needs);
        break;
    case gui_edit_scroll_in_scroller:
        out = parent ? std::max(text_needs, parent->bounds[3] - parent->bounds[1]) : text_needs;
        break;
    }
}

// ---- Focus and keys ----

void gui_edit_text::focus_start() {}

void gui_edit_text::focus_end()
{
    // A live field has already pushed every change in ReplaceText.
    if (!live)
        provider->set_text(getID(), buffer);
}

std::string gui_edit_text::selected_bytes()
{
    int start = 0, end = 0;
    GetSelection(&start, &end);
    // Clamping keeps substr in range. A selection whose end is before its start gives an empty
    // string.
    start = clamp_int(start, 0, int(buffer.size()));
    end = clamp_int(end, start, int(buffer.size()));
    return buffer.substr(size_t(start), size_t(end - start));
}

void gui_edit_text::cut_selection()
{
    // Without a clipboard to hold it, deleting the selection would lose it.
    if (BTN_text_to_clipboard(selected_bytes()))
        Key(OGLE_KEY_BACKSPACE, 0);
}

void gui_edit_text::paste_clipboard()
{
    std::string pasted;
    // If the clipboard read fails, the buffer and selection are left as they were.
    if (!BTN_text_from_clipboard(&pasted))
        return;
    int start = 0, end = 0;
    GetSelection(&start, &end);
    DoReplaceText(start, end, pasted.data(), pasted.data() + pasted.size());
}

void gui_edit_text::insert_line_break()
{
    int start = 0, end = 0;
    GetSelection(&start, &end);
    const char line_feed = '\n';
    DoReplaceText(start, end, &line_feed, &line_feed + 1);
    // The caret goes just after the inserted line feed, then the engine scrolls it into view.
    SetSelection(start + 1, start + 1);
    RevealSelection();
}

void gui_edit_text::type_code_point(int code_point, int shift)
{
    // Values outside 0 to 0x10FFFF are dropped; every other value encodes to at most four bytes,
    // the size of `bytes`.
    if (code_point < 0 || code_point > 0x10FFFF)
        return;
    char bytes[4];
    const int length = OGLE_utf8_encode(uint32_t(code_point), bytes);
    Key_MBCS(length, bytes, shift);
}

bool gui_edit_text::handle_control_key(int key)
{
    // Control-X over an empty selection returns false, so handle_command_key goes on and the key
    // is typed as its code point. Control-C reports handled even if the clipboard refuses the
    // copy.
    if (key == VK_X && !selected_bytes().empty())
        cut_selection();
    else if (key == VK_C)
        BTN_text_to_clipboard(selected_bytes());
    else if (key == VK_V)
        paste_clipboard();
    else
        return false;
    return true;
}

// The engine's code of an editing key by its virtual key; 0 for a key that is not one.
static char editing_code(int key)
{
    switch (key)
    {
    case VK_DELETE:
        return OGLE_KEY_DELETE;
    case VK_BACK:
        return OGLE_KEY_BACKSPACE;
    case VK_HOME:
        return OGLE_KEY_START;
    case VK_END:
        return OGLE_KEY_END;
    default:
        return 0;
    }
}

bool gui_edit_text::handle_command_key(int key, int key_flags)
{
    const int shift = (key_flags & nbpm_ShiftFlag) ? 1 : 0;
    if ((key_flags & nbpm_ControlFlag) && handle_control_key(key))
        return true;
    // The provider's text is read back before the focus drops. For a field that is not live,
    // focus_end then pushes that same text, which discards the edit.
    if (key == VK_ESCAPE)
    {
        read_provider_text();
        drop_focus();
        return true;
    }
    if (key == VK_RETURN || key == VK_ENTER)
    {
        if (scroll_mode == gui_edit_scroll_horizontal)
            drop_focus();
        else
            insert_line_break();
        return true;
    }
    // Delete, Backspace, Home and End go to the engine as its own key codes with the Shift state;
    // any other key falls through to be typed.
    const char code = editing_code(key);
    if (code == 0)
        return false;
    Key(code, shift);
    return true;
}

void gui_edit_text::handle_key(int code_point, int key, int key_flags)
{
    // Keys queued behind the one that ended the editing (Return, Escape) in the same frame belong to no edit.
    if ((key_flags & KEY_FLAG_UP) || !has_focus())
        return;
    // A key that is not a command is typed as its code point with its Shift state.
    if (!handle_command_key(key, key_flags))
        type_code_point(code_point, (key_flags & nbpm_ShiftFlag) ? 1 : 0);
}

// ---- The engine's callbacks ----

void gui_edit_text::GetVisibleBounds(float* box)
{
    int visible[4];
    // Falls back to the full bounds when no visible part is reported, then insets by k_inset on
    // every side.
    if (!get_visible_bounds(visible))
        get_bounds(visible);
    box[0] = float(visible[0] + k_inset);
    box[1] = float(visible[1] + k_inset);
    box[2] = float(visible[2] - k_inset);
    box[3] = float(visible[3] - k_inset);
}

void gui_edit_text::GetLogicalBounds(float* box)
{
    switch (scroll_mode)
    {
    case gui_edit_scroll_horizontal:
        // The left edge moves with the scroll. Example: bounds[0] = 10 and a scroll of 40 give 10
        // + 3 - 40 = -27. The right edge sits 9999 past bounds[0], so one line never wraps.
        box[0] = float(bounds[0] + k_inset - horizontal_scroll);
        box[1] = float(bounds[1] + k_inset);
        box[2] = float(bounds[0] + k_logical_reach);
        box[3] = float(bounds[3] - k_inset);
        break;
    case gui_edit_scroll_grow:
        GetVisibleBounds(box);
        break;
    case gui_edit_scroll_in_scroller:
        box[0] = float(bounds[0] + k_inset);
        box[1] = float(bounds[1] + k_inset);
        box[2] = float(bounds[2] - k_inset);
        box[3] = float(bounds[3] - k_inset);
        break;
    }
}

void gui_edit_text::SetLogicalHeight(float height)
{
    logical_height = int(height);
    // Asks for a new minimum height, which minimum_height derives from logical_height.
    inval_repack(gui_repack_min_h);
}

void gui_edit_text::ScrollTo(float* xy)
{
    // Only the one-line mode keeps the sideways scroll; the grow mode ignores ScrollTo.
    if (scroll_mode == gui_edit_scroll_horizontal)
        horizontal_scroll = int(xy[0]);
    if (scroll_mode != gui_edit_scroll_in_scroller)
        return;
    if (auto* scroller = dynamic_cast<gui_scroller*>(parent))
        scroller->scroll_to(xy[0], scroller->get_range(1) - xy[1]);
}

void gui_edit_text::GetText(const char** begin, const char** end)
{
    *begin = buffer.data();
    *end = buffer.data() + buffer.size();
}

void gui_edit_text::ReplaceText(int start, int end, const char* from, const char* to)
{
    // Both ends are clamped into the buffer, with the end not before the start. A null or empty
    // source deletes. Example: "hello" with start 1, end 3 and "a" becomes "halo".
    start = clamp_int(start, 0, int(buffer.size()));
    end = clamp_int(end, start, int(buffer.size()));
    if (from == nullptr || to <= from)
        buffer.erase(size_t(start), size_t(end - start));
    else
        buffer.replace(size_t(start), size_t(end - start), from, size_t(to - from));
    if (live)
        provider->set_text(getID(), buffer);
}

float gui_edit_text::GetLineHeight()
{
    return font->get_line_height();
}

float gui_edit_text::MeasureString(const char* from, const char* to)
{
    return font->measure_range(reinterpret_cast<const unsigned char*>(from),
                               reinterpret_cast<const unsigned char*>(to));
}

int gui_edit_text::FitStringFwd(const char* from, const char* to, float width)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(from);
    // Returns how many bytes from `from` fit in `width`.
    return int(font->fit_forward(begin, reinterpret_cast<const unsigned char*>(to), width, false) - begin);
}

int gui_edit_text::FitStringRev(const char* from, const char* to, float width)
{
    const auto* end = reinterpret_cast<const unsigned char*>(to);
    // Returns how many bytes before `to` fit in `width`, counted back from the end.
    return int(end - font->fit_reverse(reinterpret_cast<const unsigned char*>(from), end, width));
}

void gui_edit_text::DrawString(const char* from, const char* to, float x, float y)
{
    const float line_height = font->get_line_height();
    const float ascent = font->get_line_ascent(), descent = font->get_line_descent();
    // Centres ascent plus descent in the line height. Example: line height 20, ascent 14 and
    // descent 4 give floor(0.5 * 2 + 4) = 5, so the baseline is at y + 5.
    const float baseline = y + std::floor(0.5f * (line_height - ascent - descent) + descent);
    font->draw_range(k_text_colour, x, baseline, reinterpret_cast<const unsigned char*>(from),
                     reinterpret_cast<const unsigned char*>(to), 0.0f, 9999.0f, JUST_LEFT, 1.0f);
}

void gui_edit_text::DrawSelection(float* box)
{
    // A box with no width is the caret, drawn as a line whose alpha is the blink level; any other
    // box is a selection fill.
    if (box[0] != box[2])
        OGL_fillrect(k_selection_colour, 1.0f, box[0], box[1], box[2] - box[0], box[3] - box[1]);
    else
        OGL_line(k_caret_colour, colr.blink_level, box[0], box[1], box[2], box[3]);
}

const char* gui_edit_text::WordBreak(const char* from, const char* to)
{
    return OGLE_utf8_word_break(from, to);
}

// Steps the way a lead byte and its continuation bytes read, whatever the bytes are: never before the
// buffer's first byte nor past its end, and always forward.
const char* gui_edit_text::MBCS_Next(const char* p)
{
    const char* begin = buffer.data();
    const char* end = begin + buffer.size();
    if (p < begin)
        return begin;
    if (p >= end)
        return end;
    // From inside the buffer, the next position comes from the UTF-8 lead scan over the whole
    // buffer.
    return begin + OGLE_utf8_lead_next(begin, int(buffer.size()), int(p - begin));
}

int gui_edit_text::MBCS_NextPos(int pos)
{
    // At or past the end, the position steps by one without reading the buffer; a negative
    // position is read from 0.
    if (pos >= int(buffer.size()))
        return pos + 1;
    return int(MBCS_Next(buffer.data() + std::max(pos, 0)) - buffer.data());
}

int gui_edit_text::MBCS_PrevPos(int pos)
{
    // At or before the start, -1 is returned without reading the buffer.
    if (pos <= 0)
        return -1;
    return OGLE_utf8_lead_prev(buffer.data(), int(buffer.size()), pos);
}
