/*
 * Runs a plain-text editor whose text, measuring and drawing belong to an owner reached through
 * the callback table in OGLE_Rec. The record keeps only line starts, the selection with its active
 * edge, and a remembered column for vertical moves. OGLE_Repaginate word-wraps the text into
 * line_starts, which hit testing, caret moves and drawing then read. Pointer and key handlers
 * normalise the selection, change it, then scroll it into view. The OGLE class fills the table
 * with static trampolines and passes itself as the record's ref.
 */
#include "core/legacy_widgets/OGLE.h"

#include "core/legacy_widgets/OGLE_utf8.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The owner's text as the engine sees it during one operation.
struct text_span
{
    const char* begin;
    int length;

    const char* at(int pos) const { return begin + pos; }
    const char* end() const { return begin + length; }
    char byte(int pos) const { return begin[pos]; }
};

struct rect
{
    float left, bottom, right, top;
};
} // namespace

static text_span get_text(OGLE_Rec* rec)
{
    static const char s_empty[1] = {0};
    const char* begin = nullptr;
    const char* end = nullptr;
    rec->GetText(rec, &begin, &end);
    // A missing or reversed range reads as empty text instead of producing a negative length.
    if (!begin || !end || end < begin)
        return {s_empty, 0};
    return {begin, static_cast<int>(end - begin)};
}

static rect to_rect(const float* box)
{
    return {box[0], box[1], box[2], box[3]};
}

static rect visible_bounds(OGLE_Rec* rec)
{
    float box[4] = {0, 0, 0, 0};
    rec->GetVisibleBounds(rec, box);
    return to_rect(box);
}

static rect logical_bounds(OGLE_Rec* rec)
{
    float box[4] = {0, 0, 0, 0};
    rec->GetLogicalBounds(rec, box);
    return to_rect(box);
}

static int clamp_int(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

static bool is_line_break(char byte)
{
    return byte == '\r' || byte == '\n';
}

static bool is_blank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f';
}

// ---- Lines ----

static int line_count(const OGLE_Rec* rec)
{
    // Before the first repagination there are no starts, yet the text still counts as one line.
    return std::max(1, static_cast<int>(rec->line_starts.size()));
}

// Line starts are clamped so that a text shortened behind the engine's back is never read past its end.
static int line_start(const OGLE_Rec* rec, const text_span& text, int line)
{
    if (rec->line_starts.empty())
        return 0;
    return clamp_int(rec->line_starts[line], 0, text.length);
}

static int line_end(const OGLE_Rec* rec, const text_span& text, int line)
{
    // The last line runs to the text's current end, so bytes added after the last repagination
    // stay on it.
    if (line + 1 >= line_count(rec))
        return text.length;
    return std::max(line_start(rec, text, line), line_start(rec, text, line + 1));
}

static int line_of(const OGLE_Rec* rec, int pos)
{
    const auto& starts = rec->line_starts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    return std::max(0, static_cast<int>(after - starts.begin()) - 1);
}

// Bytes of the line break that ends [start, end): CR LF counts as one break.
static int break_length(const text_span& text, int start, int end)
{
    if (end <= start || !is_line_break(text.byte(end - 1)))
        return 0;
    if (text.byte(end - 1) == '\n' && end - 2 >= start && text.byte(end - 2) == '\r')
        return 2;
    return 1;
}

// The band of a line: bottom and top.
static std::pair<float, float> line_band(const rect& logical, float line_height, int line)
{
    return {logical.top - (line + 1) * line_height, logical.top - line * line_height};
}

// ---- The owner's answers, kept inside the text ----

static float measure(OGLE_Rec* rec, const text_span& text, int from, int to)
{
    if (to <= from)
        return 0.0f;
    return rec->MeasureString(rec, text.at(from), text.at(to));
}

static const char* next_char(OGLE_Rec* rec, const text_span& text, const char* p)
{
    const char* next = rec->MBCS_Next(rec, p);
    // A null or non-advancing answer steps one byte instead, so every loop over characters moves
    // forward.
    if (!next || next <= p)
        next = p + 1;
    return std::min(next, text.end());
}

static const char* word_end(OGLE_Rec* rec, const text_span& text, const char* from)
{
    const char* end = rec->WordBreak(rec, from, text.end());
    if (!end || end <= from)
        end = next_char(rec, text, from);
    return std::min(end, text.end());
}

static int next_pos(OGLE_Rec* rec, const text_span& text, int pos)
{
    if (pos >= text.length)
        return text.length;
    // CR LF is stepped over as one position, so the caret never lands between the two.
    if (pos + 1 < text.length && text.byte(pos) == '\r' && text.byte(pos + 1) == '\n')
        return pos + 2;
    return clamp_int(rec->MBCS_NextPos(rec, pos), pos + 1, text.length);
}

static int prev_pos(OGLE_Rec* rec, const text_span& text, int pos)
{
    if (pos <= 0)
        return 0;
    if (pos >= 2 && text.byte(pos - 1) == '\n' && text.byte(pos - 2) == '\r')
        return pos - 2;
    return clamp_int(rec->MBCS_PrevPos(rec, pos), 0, pos - 1);
}

// The position in `line` at `width` from its start; never past the line's own break, so a point right of a
// line's end, or a column beyond it, stays on that line.
static int fit_in_line(OGLE_Rec* rec, const text_span& text, int line, float width)
{
    const int start = line_start(rec, text, line);
    int end = line_end(rec, text, line);
    // Dropping the break means a point right of the text lands before the CR or LF, not after it
    // on the next line.
    end -= break_length(text, start, end);
    if (end <= start)
        return start;
    return start + clamp_int(rec->FitStringFwd(rec, text.at(start), text.at(end), width), 0, end - start);
}

// ---- Selection ----

static void normalise(OGLE_Rec* rec, const text_span& text)
{
    if (rec->sel_end < rec->sel_start)
    {
        // Swapping also flips active_end so the edge being moved stays the active one.
        std::swap(rec->sel_start, rec->sel_end);
        rec->active_end = 1 - rec->active_end;
    }
    rec->sel_start = clamp_int(rec->sel_start, 0, text.length);
    rec->sel_end = clamp_int(rec->sel_end, 0, text.length);
}

static int& active_pos(OGLE_Rec* rec)
{
    return rec->active_end ? rec->sel_end : rec->sel_start;
}

// ---- Wrapping ----

// The byte count of the line that starts at pos.
static int lay_out_line(OGLE_Rec* rec, const text_span& text, int pos, float width)
{
    // Walks the line as alternating runs of blanks and words, charging each run of blanks to the
    // word after it. With each character 10 wide and width 45, "ab cd" fits "ab" (20), then the
    // blank and "cd" bring the total to 50, over 45, so the line is the 3 bytes "ab " and "cd"
    // starts the next.
    const char* s = text.at(pos);
    const char* c = s;
    int count = 0;
    float used = 0.0f;
    for (;;)
    {
        // Blanks are taken even past the width, so a wrapped line never starts with the blanks
        // that ended the line before it.
        while (c < text.end() && is_blank(*c))
            c = next_char(rec, text, c);
        count += static_cast<int>(c - s);
        const float blanks = c > s ? rec->MeasureString(rec, s, c) : 0.0f;
        if (c == text.end())
            return count;
        if (is_line_break(*c))
        {
            const bool cr_lf = *c == '\r' && c + 1 < text.end() && c[1] == '\n';
            return count + (cr_lf ? 2 : 1);
        }
        const char* word = word_end(rec, text, c);
        used += blanks + rec->MeasureString(rec, c, word);
        // The overflowing word starts the next line; the blanks before it are already in count and
        // stay on this one.
        if (used > width)
        {
            // A word wider than the box at the start of a line gives that line one character.
            return count > 0 ? count : static_cast<int>(next_char(rec, text, c) - c);
        }
        count += static_cast<int>(word - c);
        s = c = word;
    }
}

// Lays out every line again from the start, reusing the vector's storage, and reports the new
// height to the owner. Needed after any text change before lines are drawn or hit tested.
void OGLE_Repaginate(OGLE_Rec* rec)
{
    const rect logical = logical_bounds(rec);
    const float width = logical.right - logical.left;
    const text_span text = get_text(rec);
    const float line_height = rec->GetLineHeight(rec);
    std::vector<int>& starts = rec->line_starts;
    if (starts.empty())
        starts.push_back(0);
    starts[0] = 0;
    int pos = 0;
    size_t line = 0;
    for (;;)
    {
        // While text remains each call returns at least one byte (a blank, a break, a word, or one
        // character of a too-wide word), so the loop ends.
        pos += lay_out_line(rec, text, pos, width);
        ++line;
        // A text that ends with a line break gets no empty line after it: the loop stops as soon
        // as pos reaches the end.
        if (pos >= text.length)
        {
            starts.resize(line);
            break;
        }
        if (line < starts.size())
            starts[line] = pos;
        else
            starts.push_back(pos);
    }
    rec->SetLogicalHeight(rec, static_cast<float>(starts.size()) * line_height);
}

// ---- Positions from points and vertical moves ----

// The line under a vertical distance below the logical top, or -1 above line 0, or the line count below
// the last line.
static int line_at(const OGLE_Rec* rec, float below_top, float line_height)
{
    const float line = line_height > 0.0f ? std::floor(below_top / line_height) : 0.0f;
    if (!(line >= 0.0f))
        return -1;
    return line >= static_cast<float>(line_count(rec)) ? line_count(rec) : static_cast<int>(line);
}

static int position_at(OGLE_Rec* rec, float x, float y)
{
    const rect logical = logical_bounds(rec);
    const text_span text = get_text(rec);
    x = std::min(std::max(x, logical.left), logical.right);
    const int line = line_at(rec, logical.top - y, rec->GetLineHeight(rec));
    if (line < 0)
        return 0;
    if (line >= line_count(rec))
        return text.length;
    return fit_in_line(rec, text, line, x - logical.left);
}

static int vertical_move(OGLE_Rec* rec, const text_span& text, int pos, int delta)
{
    const int line = line_of(rec, pos);
    // The column is measured only when none is remembered, so repeated up and down moves through
    // short lines return to the first column.
    if (rec->column < 0.0f)
        rec->column = measure(rec, text, line_start(rec, text, line), pos);
    const int target = line + delta;
    // Moving up from the first line goes to the text's start, and down from the last line to its
    // end.
    if (target < 0)
        return 0;
    if (target >= line_count(rec))
        return text.length;
    return fit_in_line(rec, text, target, rec->column);
}

// ---- Reveal ----

void OGLE_RevealSelection(OGLE_Rec* rec)
{
    const text_span text = get_text(rec);
    const int pos = clamp_int(active_pos(rec), 0, text.length);
    const int line = line_of(rec, pos);
    const rect logical = logical_bounds(rec);
    const rect visible = visible_bounds(rec);
    const float x = logical.left + measure(rec, text, line_start(rec, text, line), pos);
    // The start edge is placed at its line's top and the end edge at its bottom (line + 1), so
    // revealing the end brings its line's bottom into view.
    const float y = logical.top - (line + rec->active_end) * rec->GetLineHeight(rec);
    const float current[2] = {visible.left - logical.left, visible.bottom - logical.bottom};
    float scroll[2] = {current[0], current[1]};
    // A point left of the view scrolls so it sits at the view's left edge, one right of it at the
    // right edge: with logical left 0, a view 100 wide and x 250, scroll x becomes 150.
    if (x < visible.left)
        scroll[0] = x - logical.left;
    else if (x > visible.right)
        scroll[0] = x - logical.left - (visible.right - visible.left);
    if (y < visible.bottom)
        scroll[1] = y - logical.bottom;
    else if (y > visible.top)
        scroll[1] = y - logical.bottom - (visible.top - visible.bottom);
    if (scroll[0] != current[0] || scroll[1] != current[1])
        rec->ScrollTo(rec, scroll);
}

// ---- Drawing ----

namespace
{
struct draw_frame
{
    text_span text;
    rect logical;
    float line_height;
    int first, last; // visible lines [first, last)
};
} // namespace

static draw_frame frame_of(OGLE_Rec* rec)
{
    draw_frame frame{get_text(rec), logical_bounds(rec), rec->GetLineHeight(rec), 0, 0};
    const rect visible = visible_bounds(rec);
    const int lines = line_count(rec);
    if (!(frame.line_height > 0.0f))
    {
        frame.last = lines;
        return frame;
    }
    const float first = std::floor((frame.logical.top - visible.top) / frame.line_height);
    const float last = std::ceil((frame.logical.top - visible.bottom) / frame.line_height);
    frame.first = first > 0.0f ? static_cast<int>(std::min(first, static_cast<float>(lines))) : 0;
    frame.last = last > 0.0f ? static_cast<int>(std::min(last, static_cast<float>(lines))) : 0;
    return frame;
}

static void draw_box(OGLE_Rec* rec, const draw_frame& frame, int line, float left, float right)
{
    const auto band = line_band(frame.logical, frame.line_height, line);
    float box[4] = {left, band.first, right, band.second};
    rec->DrawSelection(rec, box);
}

// The line where the selection starts gets a box from start's x to end's x, or to the right edge
// when the selection goes on; following lines get a box from the left edge until a line the
// selection does not reach.
static void draw_selection(OGLE_Rec* rec, const draw_frame& frame, int start, int end)
{
    const float left = frame.logical.left;
    for (int line = frame.first; line < frame.last; ++line)
    {
        const int ls = line_start(rec, frame.text, line);
        const int le = line_end(rec, frame.text, line);
        if (le <= start)
            continue;
        if (ls < start)
        {
            const float right = end < le ? left + measure(rec, frame.text, ls, end) : frame.logical.right;
            draw_box(rec, frame, line, left + measure(rec, frame.text, ls, start), right);
            continue;
        }
        if (end <= ls)
            break;
        draw_box(rec, frame, line, left,
                 end > le ? frame.logical.right : left + measure(rec, frame.text, ls, end));
    }
}

// A caret on a line boundary is drawn at the start of the next line, but at the text's end it
// stays on the last line; a caret outside the visible lines draws nothing.
static void draw_caret(OGLE_Rec* rec, const draw_frame& frame, int caret)
{
    const int last_line = line_count(rec) - 1;
    for (int line = frame.first; line < frame.last; ++line)
    {
        const int ls = line_start(rec, frame.text, line);
        const int le = line_end(rec, frame.text, line);
        if (caret < ls)
            return;
        if (caret < le || (line == last_line && caret == le))
        {
            const float x = frame.logical.left + measure(rec, frame.text, ls, caret);
            draw_box(rec, frame, line, x, x);
            return;
        }
    }
}

void OGLE_Draw(OGLE_Rec* rec, int show_caret)
{
    const draw_frame frame = frame_of(rec);
    const int end = clamp_int(rec->sel_end, 0, frame.text.length);
    const int start = clamp_int(rec->sel_start, 0, end);
    // Selection boxes are drawn first, the text next and the caret last, the caret only when
    // nothing is selected.
    if (start < end)
        draw_selection(rec, frame, start, end);
    for (int line = frame.first; line < frame.last; ++line)
    {
        const int ls = line_start(rec, frame.text, line);
        const int le = line_end(rec, frame.text, line);
        const float y = line_band(frame.logical, frame.line_height, line).first;
        rec->DrawString(rec, frame.text.at(ls), frame.text.at(le), frame.logical.left, y);
    }
    if (show_caret && start == end)
        draw_caret(rec, frame, start);
}

// ---- Pointer ----

void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend)
{
    rec->column = -1.0f;
    const text_span text = get_text(rec);
    // Normalised first so that the extend comparison sees sel_start at or before sel_end.
    normalise(rec, text);
    const int pos = position_at(rec, x, y);
    // A plain click collapses the selection at the point; an extending click moves the start when
    // the point lies before it, else the end, and makes that edge active: with a selection 5 to
    // 10, a click at 2 gives 2 to 10, at 7 gives 5 to 7.
    if (!extend)
    {
        rec->sel_start = rec->sel_end = pos;
        rec->active_end = 1;
    }
    else if (pos < rec->sel_start)
    {
        rec->sel_start = pos;
        rec->active_end = 0;
    }
    else
    {
        rec->sel_end = pos;
        rec->active_end = 1;
    }
    normalise(rec, text);
    OGLE_RevealSelection(rec);
}

void OGLE_Drag(OGLE_Rec* rec, float x, float y)
{
    rec->column = -1.0f;
    const text_span text = get_text(rec);
    normalise(rec, text);
    // Moves only the active edge; when it crosses the other, the following normalise swaps them
    // and flips active_end, so the dragged edge stays active.
    active_pos(rec) = position_at(rec, x, y);
    normalise(rec, text);
    OGLE_RevealSelection(rec);
}

// ---- Keys ----

static bool is_arrow(unsigned char key)
{
    return key >= OGLE_KEY_LEFT && key <= OGLE_KEY_DOWN;
}

static bool is_move(unsigned char key)
{
    return is_arrow(key) || key == OGLE_KEY_START || key == OGLE_KEY_END;
}

static int move_target(OGLE_Rec* rec, const text_span& text, unsigned char key, int pos)
{
    switch (key)
    {
    case OGLE_KEY_LEFT:
        return prev_pos(rec, text, pos);
    case OGLE_KEY_RIGHT:
        return next_pos(rec, text, pos);
    case OGLE_KEY_UP:
        return vertical_move(rec, text, pos, -1);
    case OGLE_KEY_DOWN:
        return vertical_move(rec, text, pos, +1);
    case OGLE_KEY_START:
        return 0;
    default:
        return text.length;
    }
}

static void move_key(OGLE_Rec* rec, unsigned char key, int extend)
{
    const text_span text = get_text(rec);
    normalise(rec, text);
    if (key != OGLE_KEY_UP && key != OGLE_KEY_DOWN)
        rec->column = -1.0f;
    if (extend)
    {
        int& end = active_pos(rec);
        end = move_target(rec, text, key, end);
    }
    else
    {
        int caret = rec->sel_start;
        // An arrow over a selection collapses it to the edge in the arrow's direction without
        // moving further; other moves step from the caret at sel_start.
        if (rec->sel_start != rec->sel_end && is_arrow(key))
            caret = key == OGLE_KEY_LEFT || key == OGLE_KEY_UP ? rec->sel_start : rec->sel_end;
        else
            caret = move_target(rec, text, key, caret);
        rec->sel_start = rec->sel_end = caret;
        rec->active_end = 1;
    }
    normalise(rec, text);
    OGLE_RevealSelection(rec);
}

static void replace_bytes(OGLE_Rec* rec, int start, int end, const char* from, const char* to)
{
    if (!from || to <= from)
        from = to = nullptr;
    rec->ReplaceText(rec, start, end, from, to);
}

// The end of an edit: the caret at pos, the lines laid out again, the caret in view.
static void finish_edit(OGLE_Rec* rec, int caret)
{
    rec->sel_start = rec->sel_end = caret;
    rec->active_end = 1;
    OGLE_Repaginate(rec);
    OGLE_RevealSelection(rec);
}

static void delete_key(OGLE_Rec* rec, unsigned char key)
{
    rec->column = -1.0f;
    const text_span text = get_text(rec);
    normalise(rec, text);
    int start = rec->sel_start, end = rec->sel_end;
    // With no selection, Backspace takes the character before the caret and Delete the one after,
    // CR LF as one; a selection is deleted whole by either key.
    if (start == end && key == OGLE_KEY_BACKSPACE)
        start = prev_pos(rec, text, end);
    else if (start == end)
        end = next_pos(rec, text, start);
    // Nothing to delete at the text's start or end, so no edit or layout happens.
    if (start == end)
    {
        rec->active_end = 1;
        return;
    }
    replace_bytes(rec, start, end, nullptr, nullptr);
    finish_edit(rec, start);
}

// Types [bytes, bytes + length) over the selection.
static void type_bytes(OGLE_Rec* rec, const char* bytes, int length)
{
    rec->column = -1.0f;
    const text_span text = get_text(rec);
    normalise(rec, text);
    const int start = rec->sel_start;
    replace_bytes(rec, start, rec->sel_end, bytes, bytes + length);
    // The caret ends just after the typed bytes: replacing 2 to 5 with one byte puts it at 3.
    finish_edit(rec, start + length);
}

static void type_replacement_char(OGLE_Rec* rec)
{
    char bytes[4];
    type_bytes(rec, bytes, OGLE_utf8_encode(OGLE_REPLACEMENT_CHAR, bytes));
}

void OGLE_Key(OGLE_Rec* rec, char key, int extend)
{
    const auto code = static_cast<unsigned char>(key);
    // Move and delete keys are checked first; a byte of 0x80 or above cannot be a character on its
    // own and types the replacement; other codes below 0x20 are ignored.
    if (is_move(code))
        move_key(rec, code, extend);
    else if (code == OGLE_KEY_BACKSPACE || code == OGLE_KEY_DELETE)
        delete_key(rec, code);
    else if (code >= 0x80)
        type_replacement_char(rec);
    else if (code >= 0x20)
        type_bytes(rec, &key, 1);
}

void OGLE_Key_MBCS(OGLE_Rec* rec, int length, const char* bytes, int extend)
{
    if (length <= 0 || !bytes)
        return;
    if (length == 1)
    {
        OGLE_Key(rec, bytes[0], extend);
        return;
    }
    // The bytes are typed only when the decoder consumes exactly all of them; anything else types
    // one replacement character.
    if (OGLE_utf8_decode(bytes, bytes + length, nullptr) == length)
        type_bytes(rec, bytes, length);
    else
        type_replacement_char(rec);
}

// ---- Replacing ----

void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* from, const char* to)
{
    // Applies a change from outside the key handlers: the range is clamped into the text and the
    // selection shifted before the owner edits the text and the lines are laid out again; the view
    // does not scroll.
    const text_span text = get_text(rec);
    start = clamp_int(start, 0, text.length);
    end = clamp_int(end, start, text.length);
    const int inserted = from && to > from ? static_cast<int>(to - from) : 0;
    const int delta = inserted - (end - start);
    // A selection after the range shifts by the change in length: replacing 0 to 5 with 2 bytes
    // gives delta -3, so 6 to 11 becomes 3 to 8; a selection starting before the range is left
    // alone.
    if (rec->sel_start >= end)
    {
        rec->sel_start += delta;
        rec->sel_end += delta;
    }
    else if (rec->sel_start >= start)
    {
        rec->sel_end += delta;
        if (rec->sel_end < rec->sel_start)
            rec->sel_start = rec->sel_end = std::max(rec->sel_start + delta, start);
    }
    replace_bytes(rec, start, end, from, to);
    OGLE_Repaginate(rec);
}

// ---- The record ----

OGLE_Rec* OGLE_Create(const OGLE_Rec* callbacks, void* ref)
{
    // Copies the owner's callback table into a new heap record, so the caller's table need not
    // outlive this call; freed only by OGLE_Destroy.
    auto* rec = new OGLE_Rec(*callbacks);
    rec->ref = ref;
    rec->line_starts = std::vector<int>();
    rec->sel_start = rec->sel_end = 0;
    rec->active_end = 1;
    rec->column = -1.0f;
    return rec;
}

void OGLE_Destroy(OGLE_Rec* rec)
{
    delete rec;
}

void* OGLE_GetRef(OGLE_Rec* rec)
{
    return rec->ref;
}

void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end)
{
    if (start)
        *start = rec->sel_start;
    if (end)
        *end = rec->sel_end;
}

void OGLE_SetSelection(OGLE_Rec* rec, int start, int end)
{
    rec->sel_start = start;
    rec->sel_end = end;
    normalise(rec, get_text(rec));
}

// ---- The class face ----

OGLE::OGLE()
{
    // Fills a local table with the static trampolines; OGLE_Create copies it, and this object's
    // address becomes the record's ref.
    OGLE_Rec callbacks;
    callbacks.GetVisibleBounds = GetVisibleBoundsCB;
    callbacks.GetLogicalBounds = GetLogicalBoundsCB;
    callbacks.SetLogicalHeight = SetLogicalHeightCB;
    callbacks.ScrollTo = ScrollToCB;
    callbacks.GetText = GetTextCB;
    callbacks.ReplaceText = ReplaceTextCB;
    callbacks.GetLineHeight = GetLineHeightCB;
    callbacks.MeasureString = MeasureStringCB;
    callbacks.FitStringFwd = FitStringFwdCB;
    callbacks.FitStringRev = FitStringRevCB;
    callbacks.DrawString = DrawStringCB;
    callbacks.DrawSelection = DrawSelectionCB;
    callbacks.WordBreak = WordBreakCB;
    callbacks.MBCS_Next = MBCS_NextCB;
    callbacks.MBCS_NextPos = MBCS_NextPosCB;
    callbacks.MBCS_PrevPos = MBCS_PrevPosCB;
    m_rec = OGLE_Create(&callbacks, this);
}

OGLE::~OGLE()
{
    OGLE_Destroy(m_rec);
}

void OGLE::GetSelection(int* start, int* end)
{
    OGLE_GetSelection(m_rec, start, end);
}

void OGLE::SetSelection(int start, int end)
{
    OGLE_SetSelection(m_rec, start, end);
}

void OGLE::RevealSelection()
{
    OGLE_RevealSelection(m_rec);
}

void OGLE::Draw(int show_caret)
{
    OGLE_Draw(m_rec, show_caret);
}

void OGLE::Click(float x, float y, int extend)
{
    OGLE_Click(m_rec, x, y, extend);
}

void OGLE::Drag(float x, float y)
{
    OGLE_Drag(m_rec, x, y);
}

void OGLE::Key(char key, int extend)
{
    OGLE_Key(m_rec, key, extend);
}

void OGLE::Key_MBCS(int length, const char* bytes, int extend)
{
    OGLE_Key_MBCS(m_rec, length, bytes, extend);
}

void OGLE::Repaginate()
{
    OGLE_Repaginate(m_rec);
}

// Goes through the engine, so the selection follows the change and the lines are laid out again
// around the owner's ReplaceText.
void OGLE::DoReplaceText(int start, int end, const char* from, const char* to)
{
    OGLE_ReplaceText(m_rec, start, end, from, to);
}

// Each trampoline passes the engine's call on to the same-named member of the object that
// self(rec) gives.
void OGLE::GetVisibleBoundsCB(OGLE_Rec* rec, float* box)
{
    self(rec)->GetVisibleBounds(box);
}

void OGLE::GetLogicalBoundsCB(OGLE_Rec* rec, float* box)
{
    self(rec)->GetLogicalBounds(box);
}

void OGLE::SetLogicalHeightCB(OGLE_Rec* rec, float height)
{
    self(rec)->SetLogicalHeight(height);
}

void OGLE::ScrollToCB(OGLE_Rec* rec, float* xy)
{
    self(rec)->ScrollTo(xy);
}

void OGLE::GetTextCB(OGLE_Rec* rec, const char** begin, const char** end)
{
    self(rec)->GetText(begin, end);
}

void OGLE::ReplaceTextCB(OGLE_Rec* rec, int start, int end, const char* from, const char* to)
{
    self(rec)->ReplaceText(start, end, from, to);
}

float OGLE::GetLineHeightCB(OGLE_Rec* rec)
{
    return self(rec)->GetLineHeight();
}

float OGLE::MeasureStringCB(OGLE_Rec* rec, const char* from, const char* to)
{
    return self(rec)->MeasureString(from, to);
}

int OGLE::FitStringFwdCB(OGLE_Rec* rec, const char* from, const char* to, float width)
{
    return self(rec)->FitStringFwd(from, to, width);
}

int OGLE::FitStringRevCB(OGLE_Rec* rec, const char* from, const char* to, float width)
{
    return self(rec)->FitStringRev(from, to, width);
}

void OGLE::DrawStringCB(OGLE_Rec* rec, const char* from, const char* to, float x, float y)
{
    self(rec)->DrawString(from, to, x, y);
}

void OGLE::DrawSelectionCB(OGLE_Rec* rec, float* box)
{
    self(rec)->DrawSelection(box);
}

const char* OGLE::WordBreakCB(OGLE_Rec* rec, const char* from, const char* to)
{
    return self(rec)->WordBreak(from, to);
}

const char* OGLE::MBCS_NextCB(OGLE_Rec* rec, const char* p)
{
    return self(rec)->MBCS_Next(p);
}

int OGLE::MBCS_NextPosCB(OGLE_Rec* rec, int pos)
{
    return self(rec)->MBCS_NextPos(pos);
}

int OGLE::MBCS_PrevPosCB(OGLE_Rec* rec, int pos)
{
    return self(rec)->MBCS_PrevPos(pos);
}
