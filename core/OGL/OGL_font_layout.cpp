/*
 * Lays out UTF-8 text with an OGL_font. break_line cuts off one display line at a time, preferring
 * to end it at the last blank or after a "/" that runs on into a name. draw_range walks those
 * lines, snaps each one to the pixel grid and, when a GL context is current, draws its glyphs
 * through the shared quad stream. measure_range, fit_forward, fit_reverse and the line counters
 * answer sizing questions with the same glyph widths from require_char; those widths are in font
 * units and are divided by pixel_scale to give layout units. break_line and get_line_count end a
 * line at CR, LF and CR LF, while measure_range ends one only at LF and CR LF.
 */
#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_quad_stream.h"
#include "core/types/hl_wins.h"

#include <cmath>
#include <cstring>

// These are compared with decoded code points, and is_break also compares them with raw bytes.
static constexpr uint32_t k_lf = 10, k_cr = 13, k_space = 32, k_slash = '/';
// A wrap width at or above this, like one at zero or below, turns wrapping off.
static constexpr float k_no_wrap = 9999.0f;

static bool wrapped_mode(float wrap)
{
    return wrap > 0 && wrap < k_no_wrap;
}

// Testing a raw byte is enough, because in UTF-8 the bytes of CR and LF never occur inside a
// multi-byte sequence.
static bool is_break(unsigned char c)
{
    return c == k_lf || c == k_cr;
}

// Whether a line may end right after the character `cp`, which `next` (before `end`) follows, where a blank
// is no break: after a "/" that runs on into a name, so that a path breaks between its folders (a folder's
// name holds together when its blanks are no-break spaces).
static bool breaks_after(uint32_t cp, const unsigned char* next, const unsigned char* end)
{
    return cp == k_slash && next < end && *next != k_space && *next != k_slash && !is_break(*next);
}

// The position after the line break at `p`: CR LF is one break.
static const unsigned char* after_break(const unsigned char* p, const unsigned char* end)
{
    return (*p == k_cr && p + 1 < end && p[1] == k_lf) ? p + 2 : p + 1;
}

// Walks from `line` while keeping t, the width so far, and u, the width up to p, the last place
// where the line may end (before a blank, after a running-on slash, or at a break). On overflow
// the line ends at p, or mid-word if no such place was seen. Example: wrap width 50, every glyph
// 10 wide, "ab cd ef": the second blank sets p=5 and u=50, and adding its own advance would make
// 60, so the line is "ab cd" with width 50.
OGL_text_line OGL_font::break_line(const unsigned char* line, const unsigned char* end, float fixed_advance,
                                   float wrap_width)
{
    const bool wrapped = wrapped_mode(wrap_width);
    float t = 0, u = 0;
    const unsigned char* p = line;
    const unsigned char* q = line;
    OGL_text_line out;
    while (q < end)
    {
        if (is_break(*q))
        {
            // The break itself is left out of the line and is stepped over later, when `next` is
            // computed.
            p = q, u = t;
            out.ended_at_break = true;
            break;
        }
        const unsigned char* after = nullptr;
        const uint32_t cp = OGL_utf8_decode(q, end, &after);
        // p and u are taken before the blank's own width is added, so a line ending here leaves
        // the trailing blank out of its width.
        if (cp == k_space)
            p = q, u = t;
        // A nonzero fixed_advance replaces every glyph width, which gives monospaced layout.
        const float a = fixed_advance != 0 ? fixed_advance : require_char(cp) / pixel_scale;
        // Without wrapping, only a line break or the end of the text stops the walk.
        if (wrapped && t + a > wrap_width)
            break;
        t += a;
        q = after;
        // This runs after the slash's width has been added, so the slash stays at the end of the
        // line it closes.
        if (breaks_after(cp, q, end))
            p = q, u = t;
    }
    out.begin = line;
    if (q != end && q == line && out.ended_at_break)
    {
        // An empty line: only its own break is taken, so that blank lines in a row are all kept.
        out.end = line;
        out.next = after_break(line, end);
        return out;
    }
    // The first character alone is wider than the wrap width, so it is taken anyway; this way
    // drawing and counting always move forward.
    if (q != end && q == line)
    {
        OGL_utf8_decode(q, end, &out.end);
        out.width = u;
    }
    else if (p == line || q == end)
        out.end = q, out.width = t;
    else
        out.end = p, out.width = u;

    // The next line starts after the break (CR LF counted once) or after the whole run of blanks
    // the line ended on, so a wrapped line never begins with a blank.
    const unsigned char* next = out.end;
    if (next < end && is_break(*next))
        next = after_break(next, end);
    else if (next < end && *next == k_space)
        while (next < end && *next == k_space)
            ++next;
    out.next = next;
    return out;
}

float OGL_font::line_start_x(float x, float width, just_t just)
{
    if (just == JUST_CENTRE)
        return x - 0.5f * width;
    if (just == JUST_RIGHT)
        return x - width;
    return x;
}

// Returns the baseline just below the last line, in the caller's coordinates. A null `end` means
// `begin` is NUL-terminated. x and y are shifted by the window origin in wins for drawing, and
// that shift is taken off again on return.
float OGL_font::draw_range(int colour, int outline_colour, float x, float y, const unsigned char* begin,
                           const unsigned char* end, float fixed_advance, float wrap_width, just_t just,
                           float alpha)
{
    if (begin == end)
        return y;
    if (end == nullptr)
    {
        if (*begin == 0)
            return y;
        end = begin + strlen(reinterpret_cast<const char*>(begin));
    }
    const float X = x + wins.win_x;
    float Y = y + wins.win_y;
    // Without a GL state record the text is only laid out, so that callers still get their positions.
    const bool gl = OGL_current_ctx_for_thread() != nullptr;
    // setup_ogl and clean_ogl run only when draw_depth is zero, so each call of one is matched by
    // a call of the other.
    if (gl && draw_depth == 0)
        setup_ogl(colour, outline_colour, alpha);
    const bool wrapped = wrapped_mode(wrap_width);
    const float d = 1.0f / pixel_scale;
    for (const unsigned char* line = begin; line < end;)
    {
        const OGL_text_line l = break_line(line, end, fixed_advance, wrap_width);
        if (gl)
            bind_atlas();
        // The pen and the baseline snap down to multiples of 1/pixel_scale. With pixel_scale 2, an
        // x of 10.3 becomes floor(20.6)/2 = 10.0.
        float pen = std::floor(line_start_x(X, l.width, just) / d) * d;
        Y = std::floor(Y / d) * d;
        for (const unsigned char* p = l.begin; p < l.end;)
        {
            const uint32_t cp = OGL_utf8_decode(p, l.end, &p);
            // CR and LF are stepped over rather than drawn as glyphs.
            if (cp == k_lf || cp == k_cr)
                continue;
            // Without a GL context nothing is drawn and the advance is 0, so only a fixed_advance
            // moves the pen.
            const float advance = gl ? draw_char(cp, pen, Y, OGL_quad_stream::shared()) : 0;
            pen += fixed_advance != 0 ? fixed_advance : advance / pixel_scale;
        }
        // Unwrapped text that ends without a break leaves Y on the same baseline. Every other line
        // moves Y down by one line height.
        if (wrapped || l.ended_at_break)
            Y -= get_line_height();
        line = l.next;
    }
    if (gl && draw_depth == 0)
        clean_ogl();
    return Y - wins.win_y;
}

float OGL_font::draw_range(int colour, float x, float y, const unsigned char* begin, const unsigned char* end,
                           float fixed_advance, float wrap_width, just_t just, float alpha)
{
    return draw_range(colour, colour, x, y, begin, end, fixed_advance, wrap_width, just, alpha);
}

// Sums the glyph widths of each line in font units, truncates each line to whole units, and
// returns the widest line divided by pixel_scale. A lone CR is measured as a character here, not
// treated as a break. Null or empty input gives 0.
float OGL_font::measure_range(const unsigned char* begin, const unsigned char* end)
{
    if (begin == nullptr || end == nullptr || begin >= end)
        return 0;
    float widest = 0, line = 0;
    for (const unsigned char* p = begin; p < end;)
    {
        if (*p == k_lf || (*p == k_cr && p + 1 < end && p[1] == k_lf))
        {
            widest = std::max(std::trunc(widest), std::trunc(line));
            line = 0;
            p = after_break(p, end);
            continue;
        }
        line += require_char(OGL_utf8_decode(p, end, &p));
    }
    widest = std::max(std::trunc(widest), std::trunc(line));
    return widest / pixel_scale;
}

float OGL_font::measure_string(const std::string& text)
{
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
    return text.empty() ? 0 : measure_range(begin, begin + text.size());
}

// Returns the first character that does not fit in `width` counting from `begin`, or `end` if
// everything fits. With at_space the result is the position just past the last blank seen, which
// is that blank itself when it is the character that overflows. Example: glyphs 10 wide,
// pixel_scale 1, width 25, "ab cd": adding the blank would make 30, so the result is index 2, or
// index 3 with at_space.
const unsigned char* OGL_font::fit_forward(const unsigned char* begin, const unsigned char* end, float width,
                                           bool at_space)
{
    // An empty or reversed range gives `begin`.
    if (begin >= end)
        return begin == end ? end : begin;
    const float w = width * pixel_scale;
    float sum = 0;
    const unsigned char* last_space = nullptr;
    for (const unsigned char* p = begin; p < end;)
    {
        const unsigned char* after = nullptr;
        const uint32_t cp = OGL_utf8_decode(p, end, &after);
        if (cp == k_space)
            last_space = p;
        const float a = require_char(cp);
        if (sum + a > w)
            return at_space && last_space != nullptr ? last_space + 1 : p;
        sum += a;
        p = after;
    }
    return end;
}

// Returns the earliest start from which the text up to `end` fits in `width`, stepping back one
// UTF-8 character at a time. Example: glyphs 10 wide, width 25, "abcde": adding "c" makes 30, so
// the result points at "de".
const unsigned char* OGL_font::fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    const float w = width * pixel_scale;
    const unsigned char* result = begin;
    if (begin >= end)
        return result;
    float sum = 0;
    for (const unsigned char* p = end; p > begin;)
    {
        const unsigned char* start = OGL_utf8_prev(begin, p);
        const unsigned char* after = nullptr;
        sum += require_char(OGL_utf8_decode(start, p, &after));
        if (sum > w)
            return result;
        result = start;
        p = start;
    }
    return result;
}

// One wrapped line of count_wrapped_lines from `start`: the walk's stop (null when it reached `end`) and
// where the next line would start after the last break seen (after a space, or after a "/" that runs on
// into a name, as break_line breaks).
static const unsigned char* wrap_walk(OGL_font* font, const unsigned char* start, const unsigned char* end,
                                      float w, const unsigned char** resume)
{
    float sum = 0;
    *resume = nullptr;
    for (const unsigned char* p = start; p < end;)
    {
        const unsigned char* after = nullptr;
        const uint32_t cp = OGL_utf8_decode(p, end, &after);
        if (cp == k_space)
            *resume = p + 1;
        const float a = font->require_char(cp);
        if (sum + a > w)
            return p;
        sum += a;
        p = after;
        if (breaks_after(cp, p, end))
            *resume = p;
    }
    return nullptr;
}

// Counts the display lines of one piece of text that holds no line break, at `width`. Each walk
// starts where the previous line ended. An empty piece counts as one line; null pointers count
// zero.
int OGL_font::count_wrapped_lines(const unsigned char* begin, const unsigned char* end, float width)
{
    if (begin == nullptr || end == nullptr)
        return 0;
    if (begin == end)
        return 1;
    const float w = width * pixel_scale;
    int count = 1;
    for (const unsigned char* start = begin;;)
    {
        const unsigned char* resume = nullptr;
        const unsigned char* stop = wrap_walk(this, start, end, w, &resume);
        if (stop == nullptr)
            return count;
        // If no break place was seen, the next line starts mid-word, at the character that did not
        // fit.
        const unsigned char* next = resume != nullptr ? resume : stop;
        // When the last character is the blank where the line wraps, resume lands on `end`, and no
        // empty line is added.
        if (resume != nullptr && next == end)
            return count;
        ++count;
        // If no progress was made (the first character alone is too wide), one character is
        // stepped over so that the loop ends.
        if (next == start)
            OGL_utf8_decode(next, end, &next);
        if (next >= end)
            return count;
        start = next;
    }
}

// Splits the text at CR, LF and CR LF and adds up count_wrapped_lines for each piece, so each
// blank line counts once. A final break adds no empty line: "a\n" counts 1 and "a\n\nb" counts 3.
int OGL_font::get_line_count(const unsigned char* begin, const unsigned char* end, float width)
{
    if (begin == nullptr || end == nullptr)
        return 0;
    if (begin == end)
        return 1;
    int count = 0;
    const unsigned char* piece = begin;
    for (const unsigned char* p = begin; p < end;)
    {
        if (!is_break(*p))
        {
            ++p;
            continue;
        }
        count += count_wrapped_lines(piece, p, width);
        p = after_break(p, end);
        piece = p;
    }
    // Counts the tail after the last break, or the whole text when there was no break.
    if (piece < end || !is_break(end[-1]))
        count += count_wrapped_lines(piece, end, width);
    return count;
}
