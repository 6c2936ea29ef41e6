/*
 * Draws and edits numbers as rows of digit cells, each call handling one field for one frame.
 * BTN_flt_range does the work: it reads the pointer from mnw, registers focus, consumes the queued
 * keys for its id through apply_key, then handles arrow clicks, then runs settle, and draws last
 * so the drawn value is already clamped and rounded. The other editing entries only convert their
 * value type or range and reach it, while BTN_display_number only draws. hot_digit and s_queue are
 * shared by all number fields, so the hot cell is clamped into each field's cells before use.
 */
#include "core/legacy_widgets/butn_number.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/files/UTL_label.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn_field_look.h"
#include "core/legacy_widgets/butn_focus.h"

#include <algorithm>
#include <cmath>

static const int NUMBER_FIELD_MASK = FOCUS_KEY_MOVE | FOCUS_KEY_DIGIT | FOCUS_KEY_SIGN;
static const int MAX_CELLS = 10;
static const float CELL = 10;
static const int HIGHLIGHT_COLOUR = 67;
static const int FIXED_ADVANCE_CHARSET = 4;

// The selected cell, counted from the leftmost cell; one value for every number field, so each use
// clamps it into the current field first.
static int hot_digit = 0;
static BTN_key_queue s_queue;

// 10^e as an exact product for e >= 0, a quotient of one for e < 0.
static double power_of_ten(int e)
{
    double p = 1;
    for (int i = 0; i < std::abs(e); ++i)
        p *= 10;
    return e < 0 ? 1 / p : p;
}

float BTN_number_capacity(int digits, int decimals)
{
    if (digits > MAX_CELLS)
        return 0;
    if (digits <= 0)
        return static_cast<float>(0.09 / power_of_ten(decimals));
    // Example: 4 digits and 2 decimals give 9999 / 100 = 99.99.
    return static_cast<float>((power_of_ten(digits) - 1) / power_of_ten(decimals));
}

// The place value of cell `cell` of `digits` cells with `decimals` decimals.
static double place_value(int digits, int decimals, int cell)
{
    // Cell 0 is the most significant: with 4 digits and 2 decimals, cell 0 is worth 10^3 / 10^2 =
    // 10 and cell 3 is worth 0.01.
    return power_of_ten(digits - 1 - cell) / power_of_ten(decimals);
}

static int wrap_cell(int cell, int digits)
{
    if (cell < 0)
        return digits - 1;
    return cell >= digits ? 0 : cell;
}

// A typed digit replaces the digit of the hot cell.
static float replace_digit(float value, int digits, int decimals, int typed)
{
    const double scale = power_of_ten(decimals);
    // m holds all cells as one whole number and p is the hot cell's place. Example: 12.34 with 4
    // digits, 2 decimals, hot cell 1 and a typed 7 gives m 1234, p 100, old digit 2, and 1234 + 5
    // * 100 = 1734, so 17.34; the input's sign is put back afterwards.
    const long long m = std::llround(std::fabs(static_cast<double>(value)) * scale);
    const long long p = static_cast<long long>(power_of_ten(digits - 1 - hot_digit));
    const long long replaced = m + (typed - (m / p) % 10) * p;
    return std::copysign(static_cast<float>(static_cast<double>(replaced) / scale), value);
}

struct number_field
{
    float* value;
    int digits, decimals;
    float min, max;
};

static void apply_key(const number_field& f, int ch, int vkey)
{
    // Up and Down step by the hot cell's place value; the result may leave the range until settle
    // runs later in the frame.
    if (vkey == VK_LEFT || vkey == VK_RIGHT)
        hot_digit = wrap_cell(hot_digit + (vkey == VK_LEFT ? -1 : 1), f.digits);
    else if (vkey == VK_UP || vkey == VK_DOWN)
        *f.value +=
            static_cast<float>((vkey == VK_UP ? 1 : -1) * place_value(f.digits, f.decimals, hot_digit));
    else if (ch >= '0' && ch <= '9')
    {
        *f.value = replace_digit(*f.value, f.digits, f.decimals, ch - '0');
        // After a typed digit the hot cell moves right, wrapping to the first cell after the last.
        hot_digit = wrap_cell(hot_digit + 1, f.digits);
    }
    else if (ch == '+' && f.min < 0)
        *f.value = std::fabs(*f.value);
    else if (ch == '-' && f.max >= 0)
        *f.value = -std::fabs(*f.value);
}

static bool pointer_in(float x1, float y1, float x2, float y2)
{
    return mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

// Clicks on the arrows: every cell whose column holds the pointer steps by its place value.
static bool click_arrows(const number_field& f, float x, float y, bool in_cells)
{
    // The arrow zone spans the cells' width from 18 below to 24 above the baseline, but the cells'
    // own strip is left to the focusing click.
    const float right = x + CELL * static_cast<float>(f.digits);
    if (BTN_field_menu_open() || in_cells || !pointer_in(x, y - 18, right, y + 24))
        return false;
    // Above baseline + 3 counts as the up arrows, otherwise the down arrows; 20 or 21 goes to
    // BTN_field_pointer accordingly.
    const bool up = mnw.mouse_y > y + 3;
    BTN_field_pointer(up ? 20 : 21);
    if (!BTN_field_pressed())
        return false;
    // A pointer exactly on a shared cell edge lies in both columns and steps both cells.
    for (int j = 0; j < std::min(f.digits, MAX_CELLS); ++j)
    {
        const float left = x + CELL * static_cast<float>(j);
        if (mnw.mouse_x >= left && mnw.mouse_x <= left + CELL)
            *f.value += static_cast<float>((up ? 1 : -1) * place_value(f.digits, f.decimals, j));
    }
    // Any press in the zone is reported as a change.
    return true;
}

static void settle(const number_field& f)
{
    // The range clamp comes first and the capacity clamp second, so the cells' capacity wins where
    // it is narrower than [min, max].
    float v = *f.value;
    if (v < f.min)
        v = f.min;
    if (v > f.max)
        v = f.max;
    const float cap = BTN_number_capacity(f.digits, f.decimals);
    v = std::min(std::max(v, -cap), cap);
    // Rounds half away from zero onto the decimals: 1.235 with 2 decimals gives trunc(123.5 + 0.5)
    // / 100 = 1.24, and -1.235 gives -1.24, before float rounding.
    const double scale = power_of_ten(f.decimals);
    const double shifted = static_cast<double>(v) * scale + (v >= 0 ? 0.5 : -0.5);
    *f.value = static_cast<float>(std::trunc(shifted) / scale);
}

static void draw_number_field(const number_field& f, float x, float y, bool focused, const std::string& main,
                              const std::string& second)
{
    const float d = static_cast<float>(f.digits);
    // The frame is centred on the cells: with 4 digits it is centred at x + 19 and 55 wide.
    BTN_field_frame(x + 5 * d - 1, y + 3, CELL * d + 15);
    for (int j = 0; j < std::min(f.digits, MAX_CELLS); ++j)
    {
        const float left = x + CELL * static_cast<float>(j);
        // Each cell gets a down-arrow piece below the baseline and an up-arrow piece above it, cut
        // from the interface sheet.
        BTN_field_piece(left - 1, y - 19, left + 13, y - 1, 83 / 512.0f, 178 / 512.0f, 97 / 512.0f,
                        196 / 512.0f);
        BTN_field_piece(left - 1, y + 9, left + 13, y + 27, 83 / 512.0f, 197 / 512.0f, 97 / 512.0f,
                        215 / 512.0f);
    }
    BTN_field_label(x - 12, y, 0, main);
    BTN_field_label(x + CELL * d + 12, y, 2, second);
    if (focused)
        OGL_fillrect(HIGHLIGHT_COLOUR, 1, x + CELL * static_cast<float>(hot_digit) + 2, y - 2, 9, 11);
    BTN_field_number(x + 4, y - 1, *f.value, f.digits, f.decimals, FIXED_ADVANCE_CHARSET, JUST_LEFT);
}

int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label, const char*)
{
    const number_field f{value, std::max(digits, 0), std::max(decimals, 0), min, max};
    std::string main, second, help;
    BTN_expand_label(label, &main, &second, &help);
    const float right = x + CELL * static_cast<float>(f.digits);
    // The cells' strip, 2 below to 8 above the baseline, shows the help text and takes the
    // focusing click.
    const bool in_cells = pointer_in(x, y - 2, right, y + 8);
    if (in_cells)
        BTN_field_help(help);
    const bool clicked = !BTN_field_menu_open() && in_cells && BTN_field_pressed();
    if (clicked)
        hot_digit = static_cast<int>((mnw.mouse_x - 2 - x) / CELL);
    // The id depends only on the field kind and position, so focus follows a field only while it
    // is drawn at the same place.
    const int64_t id = BTN_field_id(BTN_FIELD_NUMBER, x, y);
    const bool focused = BTN_register_focus(id, s_queue, NUMBER_FIELD_MASK, clicked ? 1 : 0) != 0;
    if (focused)
        hot_digit = std::min(std::max(hot_digit, 0), std::max(f.digits - 1, 0));

    bool changed = false;
    BTN_consume_queue(s_queue, id,
                      [&](int ch, int vkey, int)
                      {
                          // The hot cell is clamped again because another field may have left it
                          // beyond this field's cells.
                          if (f.digits == 0)
                              return;
                          hot_digit = std::min(std::max(hot_digit, 0), f.digits - 1);
                          apply_key(f, ch, vkey);
                          changed = true;
                      });
    // Arrow clicks come after keys; clamping and rounding by settle never set changed.
    changed |= click_arrows(f, x, y, in_cells);
    settle(f);
    draw_number_field(f, x, y, focused, main, second);
    return changed ? 1 : 0;
}

static float grid_x(float i, int digits)
{
    // The field's right edge lands on 75 (i + 1): i 1 and 4 digits give x 110, with the cells
    // ending at 150.
    return 75 * i + 75 - CELL * static_cast<float>(digits);
}

int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label)
{
    return BTN_flt_range(grid_x(i, digits), 56 * j, value, digits, decimals, min, max, std::move(label));
}

int BTN_int_range(float x, float y, int* value, int digits, float min, float max, std::string label)
{
    float copy = static_cast<float>(*value);
    const int changed = BTN_flt_range(x, y, &copy, digits, 0, min, max, std::move(label));
    *value = static_cast<int>(copy);
    return changed;
}

int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label)
{
    float copy = static_cast<float>(*value);
    const int changed = BTN_flt_range(x, y, &copy, digits, decimals, min, max, std::move(label));
    // Only a change writes back, so an untouched double keeps the precision a float would lose.
    if (changed)
        *value = copy;
    return changed;
}

int BTN_flt(float x, float y, float* value, int digits, int decimals, int negative, std::string label)
{
    const float cap = BTN_number_capacity(digits, decimals);
    return BTN_flt_range(x, y, value, digits, decimals, negative ? -cap : 0, cap, std::move(label));
}

int BTN_fltij(float i, float j, float* value, int digits, int decimals, int negative, std::string label)
{
    return BTN_flt(grid_x(i, digits), 56 * j, value, digits, decimals, negative, std::move(label));
}

void BTN_weight(float x, float y, float* value, int digits, int decimals, std::string label)
{
    BTN_flt(x, y, value, digits, decimals, 0, std::move(label));
}

int BTN_dob(float x, float y, double* value, int digits, int decimals, int negative, std::string label)
{
    float copy = static_cast<float>(*value);
    const int changed = BTN_flt(x, y, &copy, digits, decimals, negative, std::move(label));
    *value = copy;
    return changed;
}

int BTN_int(float x, float y, int* value, int digits, int negative, std::string label)
{
    // The bound is what the cells show as a whole number, with digits taken as 1 to 10 here: 3
    // digits give 999.
    const float max = static_cast<float>(power_of_ten(std::min(std::max(digits, 1), MAX_CELLS)) - 1);
    float copy = static_cast<float>(*value);
    const int changed = BTN_flt_range(x, y, &copy, digits, 0, negative ? -max : 0, max, std::move(label));
    *value = static_cast<int>(copy);
    return changed;
}

static std::string axis_label(const std::string& label, char axis)
{
    // An axis other than x, y, z or '-' still gets the reference-point text, with no opening
    // phrase.
    if (axis == '-')
        return label;
    std::string main, second, help;
    BTN_expand_label(label, &main, &second, &help);
    const char* sentence = axis == 'x'   ? "This is how far to the side of the reference point the "
                           : axis == 'y' ? "This is how far above the reference point the "
                           : axis == 'z' ? "This is how far behind the reference point the "
                                         : "";
    // Rebuilt in the main|second{help form, so the field splits it again into its parts.
    return main + "|" + second + " { " + sentence + help +
           " is. The reference point may be any point on the aircraft, but you have to use the SAME "
           "reference "
           "point for ALL the data you enter on the aircraft. The nose of the aircraft is a typical "
           "reference "
           "point.";
}

int BTN_xyz(float x, float y, float* value, float min, float max, std::string label, char axis, int digits,
            int decimals, const char* unit)
{
    return BTN_flt_range(x, y, value, digits, decimals, min, max, axis_label(label, axis), unit);
}

int BTN_xyz(float x, float y, float* value, int negative, std::string label, char axis, int digits,
            int decimals, const char* unit)
{
    const float cap = BTN_number_capacity(digits, decimals);
    return BTN_xyz(x, y, value, negative ? -cap : 0, cap, std::move(label), axis, digits, decimals, unit);
}

// One row of degrees and minutes; returns 1 on a change and writes the value back.
static int degrees_and_minutes(float x, float y, float degree_x, int degree_digits, const char* label,
                               float* value)
{
    // The sign stays in the degrees unless they are 0; then it moves into the minutes, which may
    // run from -60 to 60. Example: -12.25 gives -12 and 15 minutes, recomposed as -12 - 15/60;
    // -0.5 gives 0 and -30 minutes.
    float degrees = std::trunc(*value);
    float minutes = degrees == 0 ? *value * 60 : std::fabs(*value - degrees) * 60;
    const float min_minutes = degrees == 0 ? -60.0f : 0.0f;
    int changed = BTN_flt(degree_x, y, &degrees, degree_digits, 0, 1, label);
    // Minutes use 5 cells with 3 decimals, 50 units right of x, with no label.
    changed |= BTN_flt_range(x + 50, y, &minutes, 5, 3, min_minutes, 60, "");
    if (degrees == 0)
        *value = minutes / 60;
    else
        *value = degrees > 0 ? degrees + minutes / 60 : degrees - minutes / 60;
    return changed;
}

int enter_lat_lon(float x, float* y, float* first, float* second)
{
    *y -= 50;
    int changed = degrees_and_minutes(x, *y, x, 3, "lon:", first);
    *y -= 50;
    // Latitude degrees have 2 cells starting 10 units further right, so their right edge, x + 30,
    // lines up with the 3 longitude cells.
    changed |= degrees_and_minutes(x, *y, x + 10, 2, "lat:", second);
    return changed;
}

void BTN_display_number(float x, float y, float value, int digits, int decimals, std::string label,
                        int charset)
{
    // Cell width per charset: 8 for charset 3, 10 for the fixed-advance charset, 6 otherwise; 5
    // digits in charset 3 make a 40-wide field.
    const float c = charset == 3 ? 8.0f : (charset == FIXED_ADVANCE_CHARSET ? 10.0f : 6.0f);
    const float w = static_cast<float>(digits) * c;
    std::string main, second, help;
    BTN_expand_label(label, &main, &second, &help);
    BTN_field_frame(x + w / 2 - 1, y + 3, w + 15);
    BTN_field_label(x - 12, y, 0, main);
    BTN_field_label(x + w + 12, y, 2, second);
    // Fixed-advance digits start at the left edge as in an edit field; other charsets are
    // right-aligned to the field's right edge.
    if (charset == FIXED_ADVANCE_CHARSET)
        BTN_field_number(x + 4, y - 1, value, digits, decimals, charset, JUST_LEFT);
    else
        BTN_field_number(x + w + 2, y - 1, value, digits, decimals, charset, JUST_RIGHT);
}
