#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_record.h"

#include <limits>

static bool is_continuation_byte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

static size_t count_code_points(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        if (!is_continuation_byte(c))
            ++count;
    return count;
}

// The byte offset just after the first `points` code points of `text`.
static size_t offset_after_code_points(const std::string& text, size_t points)
{
    size_t offset = 0;
    for (size_t seen = 0; offset < text.size(); ++offset)
    {
        if (!is_continuation_byte(text[offset]) && seen++ == points)
            break;
    }
    return offset;
}

static std::vector<std::string> split_words(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// How many code points fit on one line.
static size_t line_capacity(float width)
{
    if (width <= 0)
        return std::numeric_limits<size_t>::max();
    const size_t fit = static_cast<size_t>(width / OGL_NOMINAL_ADVANCE);
    return fit > 0 ? fit : 1;
}

float OGL_string_width(const std::string& text, charset_t /*charset*/)
{
    return static_cast<float>(count_code_points(text)) * OGL_NOMINAL_ADVANCE;
}

std::vector<std::string> OGL_wrap_lines(const std::string& text, float width, charset_t /*charset*/)
{
    const size_t capacity = line_capacity(width);
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : split_words(text))
    {
        while (count_code_points(word) > capacity)
        {
            if (!line.empty())
                lines.push_back(std::move(line));
            line.clear();
            const size_t cut = offset_after_code_points(word, capacity);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (line.empty())
            line = word;
        else if (count_code_points(line) + 1 + count_code_points(word) <= capacity)
            line += " " + word;
        else
        {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

float OGL_string(int colour, float x, float y, const std::string& text, float width, charset_t charset,
                 just_t just, float alpha)
{
    draw_record record;
    record.kind = DRAW_STRING;
    record.colour = colour;
    record.x = x;
    record.y = y;
    record.text = text;
    record.width = width;
    record.charset = charset;
    record.just = just;
    record.alpha = alpha;
    OGL_record_draw(record);

    const size_t lines = OGL_wrap_lines(text, width, charset).size();
    if (lines == 0)
        return y;
    return y - static_cast<float>(lines - 1) * OGL_NOMINAL_LINE_STEP;
}
