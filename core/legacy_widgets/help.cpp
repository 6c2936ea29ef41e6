/*
 * Ends each frame's mouse-over help and pointer handling: mouse_help_per_wind picks a help text
 * once the pointer rests, draws it in a box kept on screen, then settles the pointer kind and
 * either leaves the system pointer showing or hides it and draws a shape from the interface sheet.
 * Two statics remember the system pointer's visibility and whether the last kind was 1, so the
 * show, hide and arrow calls are made only on a change. The toolkit hooks in help are asked with
 * the pointer converted by help_pointer_in_window_pixels.
 */
#include "core/legacy_widgets/help.h"

#include "core/OGL/OGL_text.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/mbar.h"
#include "external/WIN/WIN_window.h"

#include <algorithm>
#include <cmath>

const std::string k_undef_msg(9, '\n');

help_class help;

// The system pointer is visible; the previous call left the pointer to another party.
static int s_os_mouse_showing = 1;
static int s_mouse_was_plugin = 0;

static void draw_help_box(const std::string& text)
{
    // About 50 characters per row, clamped to 60 to 300 units: 230 characters give 4 rows and 60;
    // 1000 give 20 rows and 220.
    const float rows = std::floor(static_cast<float>(text.size()) / 50);
    const float h = std::min(300.0f, std::max(60.0f, 10 * rows + 20));
    const float left_limit = 10 - wins.win_x;
    // The box goes 415 left of and 15 above the pointer and is kept on screen; when it cannot fit,
    // the left and bottom limits win.
    const float bx = left_limit > mnw.mouse_x - 415
                         ? left_limit
                         : std::min(static_cast<float>(wins.scr_w) - wins.win_x - 410, mnw.mouse_x - 415);
    const float bottom_limit = 10 - wins.win_y;
    const float by = bottom_limit > mnw.mouse_y + 15
                         ? bottom_limit
                         : std::min(static_cast<float>(wins.scr_h) - 20 - wins.win_y - h, mnw.mouse_y + 15);
    BTN_frame2(17, bx - 10, by - 10, 420, h + 20, "", 1);
    OGL_string(56, bx + 3, by + h - 11, text, 394, 0, JUST_LEFT, 1);
}

namespace
{
// Texture coordinates on the sheet, alternative horizontal coordinates while the button is held,
// and a hotspot offset.
struct pointer_shape
{
    float u1, u2, held_u1, held_u2, v1, v2, offset_x, offset_y;
};
} // namespace

// Kinds 3 to 24, then the shape of every kind above 24.
static const pointer_shape s_shapes[] = {
    {199, 261, 199, 261, 328, 357, 0, 0},  {199, 230, 199, 230, 328, 357, 6, 1},
    {230, 261, 230, 261, 328, 357, -4, 1}, {199, 261, 199, 261, 291, 327, 0, 0},
    {199, 230, 199, 230, 291, 327, 1, 1},  {230, 261, 230, 261, 291, 327, 0, 1},
    {262, 326, 262, 326, 310, 357, 0, 0},  {262, 294, 262, 294, 310, 357, -3, 1},
    {294, 326, 294, 326, 310, 357, 5, 1},  {487, 506, 487, 506, 309, 357, 0, 0},
    {487, 506, 487, 506, 309, 333, 1, -5}, {487, 506, 487, 506, 333, 357, 1, 5},
    {262, 326, 262, 326, 291, 309, 0, 0},  {262, 294, 262, 294, 291, 309, 0, 0},
    {294, 326, 294, 326, 291, 309, 0, 0},  {328, 358, 360, 390, 325, 355, 0, 0},
    {328, 358, 360, 390, 293, 323, 0, 0},  {168, 198, 168, 198, 325, 355, 0, 0},
    {168, 198, 168, 198, 293, 323, 0, 0},  {199, 239, 199, 239, 250, 290, 0, 0},
    {456, 486, 456, 486, 325, 355, 0, 0},  {424, 454, 424, 454, 325, 355, 0, 0},
    {200, 230, 200, 230, 293, 323, 0, 0},
};

static void draw_pointer(int kind)
{
    const int last = static_cast<int>(sizeof s_shapes / sizeof s_shapes[0]) - 1;
    // Kind 3 takes the first row, and kinds past the table take the last.
    const pointer_shape& shape = s_shapes[std::min(kind - 3, last)];
    const bool held = mnw.held[0] != 0;
    const float u1 = held ? shape.held_u1 : shape.u1, u2 = held ? shape.held_u2 : shape.u2;
    const float w = u2 - u1, h = shape.v2 - shape.v1;
    // Centred on the pointer, then moved by the hotspot offset.
    const float x = mnw.mouse_x - shape.offset_x - std::floor(w / 2);
    const float y = mnw.mouse_y - shape.offset_y - std::floor(h / 2);
    BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, x, y, x + w, y + h, u1, shape.v1, u2, shape.v2);
}

static void show_system_pointer(bool show)
{
    // The platform is called only on a change; the pointer counts as visible at start.
    if (show && !s_os_mouse_showing)
        WIN_show_cursor();
    if (!show && s_os_mouse_showing)
        WIN_hide_cursor();
    s_os_mouse_showing = show ? 1 : 0;
}

void help_pointer_in_window_pixels(float* x, float* y)
{
    // A scale of 0 or less counts as 1.
    const float scale = wins.ui_scale > 0 ? wins.ui_scale : 1.0f;
    // Over the second window of a set the position continues to the right of the first window and is not
    // relative to the current legacy window.
    if (wins.mouse_gl_window == 1)
    {
        *x = mnw.mouse_x * scale - static_cast<float>(wins.scr_w);
        *y = mnw.mouse_y * scale;
        return;
    }
    *x = (mnw.mouse_x + wins.win_x) * scale;
    *y = (mnw.mouse_y + wins.win_y) * scale;
}

// A toolkit widget under the pointer gives its help text first; 0 means it did.
static bool toolkit_gave_tip(std::string* tip)
{
    if (!help.toolkit_help_tip)
        return false;
    float x, y;
    help_pointer_in_window_pixels(&x, &y);
    // Passes on the toolkit's answer: true when the toolkit's hook returned 0, that is, it decided
    // the tip.
    return help.toolkit_help_tip(x, y, tip) == 0;
}

static void toolkit_cursor(int* kind)
{
    if (!help.toolkit_cursor_adjust)
        return;
    float x, y;
    help_pointer_in_window_pixels(&x, &y);
    help.toolkit_cursor_adjust(x, y, kind);
}

void help_class::mouse_help_per_wind(int window_id)
{
    // After more than one second of rest, the first rested frame still holds the marker, so the
    // text is chosen once (toolkit first, then this frame's widget) and kept until the pointer
    // moves again. An empty choice replaces the marker, so nothing appears until the next
    // movement.
    if (xtim.elapsed - mnw.activity_time > 1)
    {
        if (shown_text == k_undef_msg && !toolkit_gave_tip(&shown_text))
            shown_text = frame_text;
        if (!shown_text.empty() && shown_text != k_undef_msg)
            draw_help_box(shown_text);
    }
    else
        shown_text = k_undef_msg;
    // Cleared after use so that each frame's widgets offer afresh.
    frame_text.clear();

    if (window_id >= 991 && window_id <= 1006)
        mnw.cursor_kind = 0;
    // An open menu forces the system pointer and skips the toolkit.
    if (mbar.open_menu != -1)
        mnw.cursor_kind = 0;
    else
        toolkit_cursor(&mnw.cursor_kind);
    const int kind = mnw.cursor_kind;
    // Kinds 0 and 1 keep the system pointer; kind 2 hides it and draws nothing.
    show_system_pointer(kind < 2);
    if (kind == 1)
    {
        s_mouse_was_plugin = 1;
        return;
    }
    // On leaving kind 1, the system pointer is reset to the arrow once.
    if (s_mouse_was_plugin)
    {
        s_mouse_was_plugin = 0;
        WIN_set_cursor_to_arrow();
    }
    if (kind >= 3)
        draw_pointer(kind);
}
