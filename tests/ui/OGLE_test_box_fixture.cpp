/*
 * Supplies the fake font and an edit_box owner for the editing engine to call back into. The three
 * fake_ functions walk UTF-8 with OGLE_utf8_decode and add fake_advance widths. s_fake_font
 * bundles them, and the box's measuring overrides pass it to the OGLE_measure_bytes and
 * OGLE_fit_bytes helpers. The geometry overrides derive the logical box from visible and scroll,
 * and the drawing overrides append to strings and boxes. Every pointer range is passed through
 * check_range first, which records a test failure and lets the test continue.
 */
#include "tests/ui/OGLE_test_box.h"

#include "core/legacy_widgets/OGLE_measure.h"
#include "core/legacy_widgets/OGLE_utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

float fake_advance(unsigned code)
{
    switch (code)
    {
    case ' ':
        return 3;
    case 'i':
        return 2;
    case 'm':
        return 8;
    case '\r':
    case '\n':
        return 0;
    case 0xE9:
        return 6;
    case 0x20AC:
        return 7;
    default:
        return 5;
    }
}

static const char* chars(const unsigned char* p)
{
    return reinterpret_cast<const char*>(p);
}

float fake_measure_range(const unsigned char* begin, const unsigned char* end)
{
    float width = 0;
    for (const char* p = chars(begin); p < chars(end);)
    {
        uint32_t code = 0;
        p += OGLE_utf8_decode(p, chars(end), &code);
        width += fake_advance(code);
    }
    return width;
}

const unsigned char* fake_fit_forward(const unsigned char* begin, const unsigned char* end, float width)
{
    const char* p = chars(begin);
    float used = 0;
    while (p < chars(end))
    {
        uint32_t code = 0;
        const int length = OGLE_utf8_decode(p, chars(end), &code);
        // A character that would pass the width stops the walk, while an exact fit still counts.
        // For "a€b" at width 12, "a" uses 5 and "€" brings it to 12, which is not above 12; "b"
        // would make 17, so the walk stops at byte 4.
        if (used + fake_advance(code) > width)
            break;
        used += fake_advance(code);
        p += length;
    }
    return reinterpret_cast<const unsigned char*>(p);
}

const unsigned char* fake_fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    // Walks back from the end and returns the earliest start whose suffix fits. For "a€b" at width
    // 12, "b" uses 5 and "€" brings it to 12; "a" would make 17, so it stops at byte 1, leaving
    // the last 4 bytes.
    const char* p = chars(end);
    float used = 0;
    while (p > chars(begin))
    {
        const char* prev = OGLE_utf8_prev(chars(begin), chars(end), p);
        uint32_t code = 0;
        OGLE_utf8_decode(prev, chars(end), &code);
        if (used + fake_advance(code) > width)
            break;
        used += fake_advance(code);
        p = prev;
    }
    return reinterpret_cast<const unsigned char*>(p);
}

// The order is measure, fit forward, fit reverse, matching the initialiser the tests build for the
// same font.
static const OGLE_font_calls s_fake_font = {fake_measure_range, fake_fit_forward, fake_fit_reverse};

edit_box::edit_box(std::string initial, float width) : text(std::move(initial)), logical_width(width)
{
    // Runs in the body, after text, logical_width and the default geometry are set, so any
    // callback it makes sees the initial state.
    Repaginate();
}

void edit_box::select(int start, int end, int active_end)
{
    // Writes the record directly, with no clamping or snapping, so callers must pass offsets that
    // are valid for text.
    record()->sel_start = start;
    record()->sel_end = end;
    record()->active_end = active_end;
}

void edit_box::check_range(const char* from, const char* to) const
{
    // An empty range at the very end of the text, with from and to both at data() + size(),
    // passes.
    if (from < text.data() || to < from || to > text.data() + text.size())
        ADD_FAILURE() << "a byte range outside the text reached the owner";
}

void edit_box::GetVisibleBounds(float* box)
{
    for (int i = 0; i < 4; ++i)
        box[i] = visible[i];
}

void edit_box::GetLogicalBounds(float* box)
{
    // With visible {100, 50, 300, 80} and scroll {0, 20}, the logical box is {100, 30, 1100, 60}
    // at the default width of 1000.
    box[0] = visible[0] - scroll[0];
    box[1] = visible[1] - scroll[1];
    box[2] = box[0] + logical_width;
    box[3] = visible[3] - scroll[1];
}

void edit_box::SetLogicalHeight(float height)
{
    logical_height = height;
}

void edit_box::ScrollTo(float* xy)
{
    scroll[0] = xy[0];
    scroll[1] = xy[1];
    ++scroll_calls;
}

void edit_box::GetText(const char** begin, const char** end)
{
    *begin = text.data();
    *end = text.data() + text.size();
}

void edit_box::ReplaceText(int start, int end, const char* from, const char* to)
{
    // A bad range records a failure and leaves text unchanged; a null source deletes the range
    // without inserting anything.
    if (start < 0 || end < start || end > static_cast<int>(text.size()))
    {
        ADD_FAILURE() << "replace [" << start << ", " << end << ") outside a text of " << text.size();
        return;
    }
    text.replace(start, end - start, from ? std::string(from, to) : std::string());
}

float edit_box::MeasureString(const char* from, const char* to)
{
    check_range(from, to);
    return OGLE_measure_bytes(s_fake_font, from, to);
}

int edit_box::FitStringFwd(const char* from, const char* to, float width)
{
    check_range(from, to);
    return OGLE_fit_bytes_forward(s_fake_font, from, to, width);
}

int edit_box::FitStringRev(const char* from, const char* to, float width)
{
    check_range(from, to);
    return OGLE_fit_bytes_reverse(s_fake_font, from, to, width);
}

void edit_box::DrawString(const char* from, const char* to, float x, float y)
{
    check_range(from, to);
    // Every line must start at the logical left, so a scrolled box moves each line's x along with
    // the scroll.
    EXPECT_EQ(x, visible[0] - scroll[0]) << "lines start at the logical left";
    strings.emplace_back(std::string(from, to), y);
}

void edit_box::DrawSelection(float* box)
{
    boxes.push_back({box[0], box[1], box[2], box[3]});
}

const char* edit_box::WordBreak(const char* from, const char* to)
{
    check_range(from, to);
    return OGLE_utf8_word_break(from, to);
}

const char* edit_box::MBCS_Next(const char* p)
{
    // A zero-length range checks only that p itself lies within the text, its end included.
    check_range(p, p);
    return OGLE_utf8_next(text.data(), text.data() + text.size(), p);
}

int edit_box::MBCS_NextPos(int pos)
{
    // At or past the end, the position just grows by one instead of being clamped; with 3 bytes,
    // position 3 gives 4.
    if (pos >= static_cast<int>(text.size()))
        return pos + 1;
    const char* begin = text.data();
    return static_cast<int>(OGLE_utf8_next(begin, begin + text.size(), begin + pos) - begin);
}

int edit_box::MBCS_PrevPos(int pos)
{
    // At or before the start it answers -1 rather than 0.
    if (pos <= 0)
        return -1;
    const char* begin = text.data();
    return static_cast<int>(OGLE_utf8_prev(begin, begin + text.size(), begin + pos) - begin);
}
