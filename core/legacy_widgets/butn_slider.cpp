/*
 * Draws the legacy UI's scrolling controls: a vertical slider, vertical and horizontal scroll
 * bars, a horizontal value slider and a heading dial, plus a sign-keeping power function. Each
 * call handles one control for one frame, reading pointer and buttons from mnw, changing the
 * caller's value and drawing sheet pieces. Drag state lasts between frames in statics: one grab
 * flag per vertical-slider slot and one grab record per scroll-bar orientation, so only one bar of
 * each orientation can be dragged at a time. Held arrows and tracks repeat on the five-per-second
 * tick.
 */
#include "core/legacy_widgets/butn_slider.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_text.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_sheet.h"
#include "core/legacy_widgets/help.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const int k_colour = 62;
static const int k_lit_colour = 56;
static const int k_slider_slots = 4;
static const int k_five_per_second_tick = 10 + 5; // the real-time tick of period 0.2 s

// Per-slot grab flags, set while the pointer holds that slider's thumb and cleared on release.
static int s_slider_grabbed[k_slider_slots] = {};

static bool five_per_second_tick()
{
    return xtim.ticks[k_five_per_second_tick] != 0;
}

static int clamp_int(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

static void arrow_up(float x, float y2, bool lit)
{
    BTN_interface_quad(lit ? k_lit_colour : k_colour, x - 9, y2 - 3, x + 9, y2 + 19, 83, 266, 101, 288);
}

static void arrow_down(float x, float y1, bool lit)
{
    BTN_interface_quad(lit ? k_lit_colour : k_colour, x - 9, y1 - 21, x + 9, y1 + 1, 83, 216, 101, 238);
}

// The slider's step: -1 on the up arrow, +1 on the down arrow, +-10 on the track (towards the pointer).
static int slider_step(float x, float y1, float y2, float c)
{
    const float px = mnw.mouse_x, py = mnw.mouse_y;
    if (px < x - 11 || px > x + 11)
        return 0;
    int step = 0;
    if (py >= y2 && py <= y2 + 20)
        step -= 1;
    if (py >= y1 - 20 && py <= y1)
        step += 1;
    // The tests are inclusive and add up, so a pointer exactly on an arrow's edge adds both steps;
    // a pointer below the thumb centre c gives +10, towards the y1 end where max sits.
    if (py >= y1 && py <= y2)
        step += py < c ? 10 : -10;
    return step;
}

int BTN_vert_slider(int slot, float x, float y1, float y2, int min, int max, int* value)
{
    // The frame is drawn even for an empty range, where the value is left alone and 0 returned.
    BTN_frame0(0, x, std::round((y1 + y2) / 2), y2 - y1);
    if (max <= min)
        return 0;
    if (slot >= k_slider_slots)
        MACIBM_alert("Too many sliders!", "", "", "", alert_mode_assert);
    const float top_end = y1 + 9, bottom_end = y2 - 10;
    // c is the thumb centre for the value before this frame's input: min sits at y2 - 10 and max
    // at y1 + 9. With y1 0, y2 200, range 0..10 and value 5, c = 5 * -181 / 10 + 190 = 99.5.
    const float c = std::min(
        std::max(static_cast<float>(*value - min) * (top_end - bottom_end) / static_cast<float>(max - min) +
                     bottom_end,
                 top_end),
        bottom_end);
    // Slots below 0 have no drag state: they step but never grab.
    int scratch = 0;
    int& grabbed = slot >= 0 ? s_slider_grabbed[slot] : scratch;
    int v = *value;
    bool dragging = false;
    if (mnw.held[0])
    {
        // The thumb is grabbed whenever the button is down with the pointer within 11 units of its
        // centre, not only on the press.
        if (slot >= 0 && std::fabs(mnw.mouse_x - x) <= 11 && std::fabs(mnw.mouse_y - c) <= 11)
            grabbed = 1;
        if (grabbed)
        {
            const float span = (y1 + 11) - (y2 - 11);
            // Multiplying before dividing keeps the ends exact: the pointer on the end positions gives min
            // and max.
            const float raw = static_cast<float>(max - min) * (mnw.mouse_y - (y2 - 11)) / span + min;
            // The cast truncates toward zero: with range 0..10 a raw 6.9 becomes 6.
            v = static_cast<int>(std::min(std::max(raw, static_cast<float>(min)), static_cast<float>(max)));
            dragging = true;
        }
    }
    else
    {
        grabbed = 0;
    }
    // Steps come on a click, or on each five-per-second tick while held_quarter is set, and never
    // during a drag.
    if (!dragging && (mnw.clicked[0] || (mnw.held_quarter[0] && five_per_second_tick())))
        v += slider_step(x, y1, y2, c);
    *value = clamp_int(v, min, max);
    const bool lit = grabbed != 0;
    arrow_up(x, y2, lit);
    BTN_interface_quad(lit ? k_lit_colour : k_colour, x - 9, c - 12, x + 9, c + 12, 83, 240, 101, 264);
    arrow_down(x, y1, lit);
    // Returns whether this slot is grabbed, not whether the value changed.
    return grabbed;
}

namespace
{
// The drag state of one orientation of scroll bar.
struct scrollbar_grab
{
    // id of the bar holding the drag, -1 when none; bars are told apart by a number made from
    // their position.
    int sel_id = -1;
    int sel_part = -1;
    // Pointer offset from the thumb's start at the press, kept so a dragged thumb does not jump to
    // the pointer.
    float slop = 0;
};

// A scroll bar laid along one axis: `along` is the pointer's coordinate along the bar, `across` the other.
struct scrollbar_axis
{
    float line, lo, hi; // the bar's centre line and its two ends
    float along, across;
};

// The parts in order along the bar, from the lo end to the hi end.
enum scroll_part
{
    PART_NONE = -1,
    PART_DOWN_ARROW = 0,
    PART_PAGE_DOWN = 1,
    PART_THUMB = 2,
    PART_PAGE_UP = 3,
    PART_UP_ARROW = 4
};
} // namespace

static scrollbar_grab s_vert_grab, s_horz_grab;

// Later tests override earlier ones, so a pointer on a boundary goes to the part nearer hi: at p
// == b the thumb wins over page down.
static int part_under(const scrollbar_axis& a, float b, float e)
{
    if (a.across < a.line - 9 || a.across > a.line + 9)
        return PART_NONE;
    int part = PART_NONE;
    const float p = a.along;
    if (p >= a.lo - 11 && p <= a.lo)
        part = PART_DOWN_ARROW;
    if (p >= a.lo && p <= b)
        part = PART_PAGE_DOWN;
    if (p >= b && p <= e)
        part = PART_THUMB;
    if (p >= e && p <= a.hi)
        part = PART_PAGE_UP;
    if (p >= a.hi && p <= a.hi + 11)
        part = PART_UP_ARROW;
    return part;
}

static int part_step(int part, int page)
{
    switch (part)
    {
    case PART_DOWN_ARROW:
        return -1;
    case PART_PAGE_DOWN:
        return -page;
    case PART_PAGE_UP:
        return page;
    case PART_UP_ARROW:
        return 1;
    default:
        return 0;
    }
}

namespace
{
struct thumb_span
{
    float length, b, e;
};
} // namespace

static thumb_span thumb_of(const scrollbar_axis& a, int max, int page, int value)
{
    const float track = a.hi - a.lo;
    // The thumb's share of the track is page / (page + max), but at least 4 %: track 200, max 30
    // and page 10 give 50.
    const float length =
        std::max(static_cast<float>(page) / static_cast<float>(page + max) * track, 0.04f * track);
    // With value 15 that example puts b at lo + 150 / 30 * 15 = lo + 75 and e at lo + 125; value 0
    // puts the thumb at lo, value max against hi.
    float b = (a.hi - length - a.lo) / max * value + a.lo;
    b = std::min(std::max(b, a.lo), a.hi - length);
    b = std::min(std::max(std::round(b), a.lo), a.hi);
    float e = (a.hi - (a.lo + length)) / max * value + a.lo + length;
    e = std::min(std::max(e, a.lo + length), a.hi);
    e = std::min(std::max(std::round(e), a.lo), a.hi);
    return {length, b, e};
}

// Runs one frame of a scroll bar's input; returns the part under the pointer.
static int scrollbar_input(scrollbar_grab& grab, int id, const scrollbar_axis& a, int max, int page,
                           int* value, const thumb_span& thumb)
{
    const int part = part_under(a, thumb.b, thumb.e);
    int v = *value;
    // A press on a part takes the grab for this bar and steps once; a press elsewhere leaves any
    // grab as it was.
    if (mnw.clicked[0])
    {
        if (part != PART_NONE)
        {
            grab.slop = a.along - thumb.b;
            grab.sel_part = part;
            grab.sel_id = id;
            v += part_step(part, page);
        }
    }
    else if (!mnw.held[0])
    {
        // Release drops the grab for every bar of this orientation.
        grab.sel_id = -1;
    }
    else if (grab.sel_id == id)
    {
        if (grab.sel_part == PART_THUMB)
        {
            const float hi = a.hi - thumb.length;
            // A drag maps the thumb's start, pointer minus slop, over lo..hi - length onto 0..max:
            // lo 0, hi 200, length 50, slop 10 and pointer 85 give 75 / 150 = 0.5, so 15 with max
            // 30.
            const float t = hi > a.lo ? (a.along - grab.slop - a.lo) / (hi - a.lo) : 0.0f;
            v = static_cast<int>(std::min(std::max(t * max, 0.0f), static_cast<float>(max)));
        }
        else if (part == grab.sel_part && five_per_second_tick())
        {
            v += part_step(part, page);
        }
    }
    *value = clamp_int(v, 0, max);
    return part;
}

bool BTN_vert_scrollbar(float x, float y1, float y2, int max, int page, int* value)
{
    BTN_frame_y(2, x, y1, y2, k_colour);
    if (max < 1)
        return false;
    const int before = *value;
    // Position-based id: x 100 and y1 20 give 819220; bars at the same x and y1 share it.
    const int id = static_cast<int>(x) * 8192 + static_cast<int>(y1);
    // Vertical bar: the pointer's y runs along it, and y1 is the lo end with the down arrow.
    const scrollbar_axis a{x, y1, y2, mnw.mouse_y, mnw.mouse_x};
    const thumb_span thumb = thumb_of(a, max, page, *value);
    const int part = scrollbar_input(s_vert_grab, id, a, max, page, value, thumb);
    const bool mine = s_vert_grab.sel_id == id;
    const bool dragging = mine && s_vert_grab.sel_part == PART_THUMB;
    BTN_frame_y(3, x, thumb.b, thumb.e, dragging ? k_lit_colour : k_colour);
    // An arrow lights only while this bar holds a press on that arrow and the pointer is still
    // over it.
    arrow_up(x, y2, mine && part == PART_UP_ARROW && s_vert_grab.sel_part == PART_UP_ARROW);
    arrow_down(x, y1, mine && part == PART_DOWN_ARROW && s_vert_grab.sel_part == PART_DOWN_ARROW);
    return *value != before;
}

bool BTN_horz_scrollbar(float y, float x1, float x2, int max, int page, int* value)
{
    BTN_frame_x(0, x1, x2, y, k_colour);
    if (max < 1)
        return false;
    const int before = *value;
    const int id = static_cast<int>(x1) * 8192 + static_cast<int>(y);
    // Horizontal bar: x runs along it and x1 is the lo end, so the left arrow steps down and the
    // right arrow up.
    const scrollbar_axis a{y, x1, x2, mnw.mouse_x, mnw.mouse_y};
    const thumb_span thumb = thumb_of(a, max, page, *value);
    const int part = scrollbar_input(s_horz_grab, id, a, max, page, value, thumb);
    const bool mine = s_horz_grab.sel_id == id;
    const bool dragging = mine && s_horz_grab.sel_part == PART_THUMB;
    BTN_frame_x(1, thumb.b, thumb.e, y, dragging ? k_lit_colour : k_colour);
    const bool right_lit = mine && part == PART_UP_ARROW && s_horz_grab.sel_part == PART_UP_ARROW;
    const bool left_lit = mine && part == PART_DOWN_ARROW && s_horz_grab.sel_part == PART_DOWN_ARROW;
    BTN_interface_quad(right_lit ? k_lit_colour : k_colour, x2 - 3, y - 9, x2 + 19, y + 9, 154, 216, 176,
                       234);
    BTN_interface_quad(left_lit ? k_lit_colour : k_colour, x1 - 19, y - 9, x1 + 3, y + 9, 102, 216, 124, 234);
    return *value != before;
}

int BTN_horz_slider(float x, float y, float w, int fill_colour, float vleft, float vright, float* value,
                    int active, std::string label, std::string caption)
{
    std::string main_text, second_text, help_text;
    BTN_expand_label(label, &main_text, &second_text, &help_text);
    BTN_frame1(7, x + w / 2, y, w, k_colour, 1.0f);
    BTN_util_draw_label(x - 8, y, 0, main_text, 0, 1.0f);
    BTN_util_draw_label(x + w + 8, y, 2, second_text, 0, 1.0f);
    if (mnw.mouse_x >= x && mnw.mouse_x <= x + w && mnw.mouse_y >= y - 7 && mnw.mouse_y <= y + 7)
        help.frame_text = help_text;
    OGL_string(52, x + w / 2, y + 15, caption, 9999, 0, JUST_CENTRE, 1.0f);
    const float lo = std::min(vleft, vright), hi = std::max(vleft, vright);
    // The fill length is the value's share between vleft and vright, clamped to 0..w; equal ends
    // give half the width.
    const float f =
        vleft == vright ? w / 2 : std::min(std::max(w * (*value - vleft) / (vright - vleft), 0.0f), w);
    int result = 0;
    // While active and held within 20 units of the bar, the pointer sets the value, and each such
    // frame returns 1.
    if (active && mnw.held[0] && mnw.mouse_x >= x - 20 && mnw.mouse_x <= x + w + 20 &&
        mnw.mouse_y >= y - 20 && mnw.mouse_y <= y + 20)
    {
        const float t = w > 0 ? (mnw.mouse_x - x) / w : 0.0f;
        *value = std::min(std::max(lo + t * (hi - lo), lo), hi);
        result = 1;
    }
    if (fill_colour != 86 && f > 0)
    {
        // The fill is made even: f 37.8 gives trunc 37, 37 / 2 = 18.5, rounded to 19, so 38, which
        // keeps the centre offset fill / 2 whole.
        const float fill = 2.0f * std::round(std::trunc(f) / 2.0f);
        BTN_frame1(8, x + fill / 2, y + 4, fill, fill_colour, 1.0f);
    }
    if (active)
    {
        const float g =
            hi == lo ? x + w / 2 : std::min(std::max(x + (*value - lo) * w / (hi - lo), x), x + w);
        BTN_interface_quad(k_colour, g - 9, y - 9, g + 9, y + 13, 263, 267, 281, 289);
    }
    return result;
}

void plot_dir(float x, float y, float* heading, int style, std::string left_text, std::string right_text)
{
    // Rotating by -heading turns the needle clockwise: at heading 90, c is 0 and s is -1, moving
    // corner (5, 21) to (x + 21, y - 5), right of centre.
    const float radians = -*heading * static_cast<float>(M_PI) / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    auto corner = [&](float dx, float dy, float* px, float* py)
    {
        *px = x + dx * c - dy * s;
        *py = y + dx * s + dy * c;
    };
    float xs[4], ys[4];
    corner(-5, -21, &xs[0], &ys[0]);
    corner(-5, 21, &xs[1], &ys[1]);
    corner(5, 21, &xs[2], &ys[2]);
    corner(5, -21, &xs[3], &ys[3]);
    const float t1 = (style ? 272.0f : 315.0f) / 512, t2 = (style ? 314.0f : 357.0f) / 512;
    const float s1 = 156.0f / 512, s2 = 166.0f / 512;
    OGL_2dquad(BTN_INTERFACE_SHEET, k_colour, 1.0f, xs[0], ys[0], s1, t1, xs[1], ys[1], s1, t2, xs[2], ys[2],
               s2, t2, xs[3], ys[3], s2, t1, 1, ogl_al_blend);
    BTN_interface_quad(k_colour, x - 28, y - 29, x + 28, y + 29, 178, 160, 234, 218);
    char digits[8];
    // The heading is shown as three digits: 5.4 gives 005.
    snprintf(digits, sizeof digits, "%03d", static_cast<int>(std::lround(*heading)) % 1000);
    OGL_string(54, x - 14, y - 3, digits, 9999, 4, JUST_LEFT, 1.0f);
    OGL_string(52, x - 45, y - 3, left_text, 9999, 0, JUST_LEFT, 1.0f);
    OGL_string(52, x + 60, y - 3, right_text, 9999, 0, JUST_RIGHT, 1.0f);
    if (mnw.held[0] && std::fabs(mnw.mouse_x - x) <= 30 && std::fabs(mnw.mouse_y - y) <= 30)
    {
        // atan2 of (dx, dy) measures clockwise from straight up, as the needle does: a pointer to
        // the right gives 90, to the left -90, wrapped to 270.
        float h = std::atan2(mnw.mouse_x - x, mnw.mouse_y - y) * 180.0f / static_cast<float>(M_PI);
        while (h < 0)
            h += 360;
        while (h > 360)
            h -= 360;
        *heading = h;
    }
}

// Raises the magnitude and keeps the sign, so fractional powers of negatives stay defined:
// xpow(-8, 1/3) gives -2; a zero base gives 0 for any power.
float xpow(float base, float power)
{
    if (base > 0)
        return std::pow(base, power);
    if (base < 0)
        return -std::pow(-base, power);
    return 0.0f;
}
