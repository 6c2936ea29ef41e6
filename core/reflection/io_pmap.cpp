/*
 * Moves typed variables into and out of an ordered map of text keys and text values, and saves
 * that map as text lines. Each accessor builds its key from the current prefix and a printf-style
 * name. In write mode it turns the variable into text; it then hands key and text to text_at_key,
 * which either stores the text or looks it up, and in read mode any found text is parsed back into
 * the variable. push_prefix and pop_prefix are meant to be called in nested pairs so that keys
 * nest like paths. write_to_disk emits one "P key value" line per entry, and read_from_disk parses
 * such lines back into the map.
 */
#include "core/reflection/io_pmap.h"

#include "core/reflection/UTL_c_numbers.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The same type as the class's `map` member, so the free accessors and the member accessors share
// these helpers.
typedef std::map<std::string, std::string> text_map;

// ---------------------------------------------------------------------------------------------------
// Accessors on a key already built

static int text_at_key(text_map& map, IO_mode mode, const std::string& key, std::string& value)
{
    // Mode 1 stores the text and replaces any earlier value under the key; every other mode reads,
    // so an unknown mode acts as read.
    if (mode == 1)
    {
        map[key] = value;
        return 1;
    }
    // find rather than operator[]: a read of an absent key must not insert an empty entry, and
    // `value` stays as it was, so the caller's variable keeps its old content.
    const auto found = map.find(key);
    if (found == map.end())
        return 0;
    value = found->second;
    return 1;
}

static long read_long(const std::string& text)
{
    // Base 10, so "010" reads as 10 rather than as octal 8.
    return UTL_c_strtol(text.c_str(), nullptr, 10);
}

static float read_float(const std::string& text)
{
    return UTL_c_narrow_float(UTL_c_strtod(text.c_str(), nullptr));
}

static int int_at_key(text_map& map, IO_mode mode, const std::string& key, int& value)
{
    // In read mode the text starts empty and only the lookup fills it; `value` is touched only
    // when the key was found.
    std::string text = mode == 1 ? UTL_c_printf("%d", value) : std::string();
    const int found = text_at_key(map, mode, key, text);
    if (mode != 1 && found)
        value = static_cast<int>(read_long(text));
    return found;
}

static int byte_at_key(text_map& map, IO_mode mode, const std::string& key, unsigned char& value)
{
    std::string text = mode == 1 ? UTL_c_printf("%d", value) : std::string();
    const int found = text_at_key(map, mode, key, text);
    if (mode != 1 && found)
        value = static_cast<unsigned char>(static_cast<unsigned long>(read_long(text)) & 0xFFu);
    return found;
}

// A whole number as "%.1f" (3 gives 3.0), any other value with nine decimals.
static std::string float_text(float value)
{
    const double wide = value;
    // The test runs on the widened double: 0.5f does not round to itself, so it goes to nine
    // decimals as "0.500000000".
    if (std::round(wide) == wide)
        return UTL_c_printf("%.1f", wide);
    return UTL_c_float_text("%.9f", wide);
}

static int float_at_key(text_map& map, IO_mode mode, const std::string& key, float& value,
                        const char* fixed_format)
{
    std::string text;
    if (mode == 1)
        text = fixed_format != nullptr ? UTL_c_float_text(fixed_format, value) : float_text(value);
    const int found = text_at_key(map, mode, key, text);
    if (mode != 1 && found)
        value = read_float(text);
    return found;
}

static int cstring_at_key(text_map& map, IO_mode mode, const std::string& key, char* buffer, int size)
{
    std::string text;
    // strnlen stops at the buffer's size, so a buffer with no terminator is taken whole rather
    // than read past its end. With a size below 1 the empty text is stored.
    if (mode == 1 && size >= 1)
        text.assign(buffer, strnlen(buffer, static_cast<size_t>(size)));
    const int found = text_at_key(map, mode, key, text);
    if (mode != 1 && found && size >= 1)
    {
        // One byte is kept for the terminator: with size 4, a stored "hello" comes back as "hel".
        const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
        memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
    return found;
}

// ---------------------------------------------------------------------------------------------------
// The class

io_pmap_class::io_pmap_class(IO_mode in_mode) : mode(in_mode) {}

void io_pmap_class::push_prefix(const std::string& part)
{
    // The old prefix is saved whole, so a pop restores it exactly even when `part` holds a "/":
    // pushing "a" and then "b/c" gives "a/b/c/", and one pop returns to "a/".
    prefix_stack.push_back(prefix);
    prefix += part;
    prefix += "/";
}

void io_pmap_class::pop_prefix()
{
    if (prefix_stack.empty())
        MACIBM_alert("io_pmap_class: pop_prefix without a matching push_prefix.", prefix, "", "",
                     alert_mode_assert);
    prefix = prefix_stack.back();
    prefix_stack.pop_back();
}

int io_pmap_class::io_any(std::string& value, const char* name_fmt, va_list args)
{
    // The va_list is used up by this call, so each caller must va_start a fresh list for every
    // call.
    return text_at_key(map, mode, prefix + UTL_c_vprintf(name_fmt, args), value);
}

int io_pmap_class::io_stl(std::string& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const int found = io_any(value, name_fmt, args);
    va_end(args);
    return found;
}

int io_pmap_class::io_int(int& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    // The key is formatted and va_end runs before any map work, so the argument list is released
    // first.
    const std::string key = prefix + UTL_c_vprintf(name_fmt, args);
    va_end(args);
    return int_at_key(map, mode, key, value);
}

int io_pmap_class::io_byt(unsigned char& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = prefix + UTL_c_vprintf(name_fmt, args);
    va_end(args);
    return byte_at_key(map, mode, key, value);
}

int io_pmap_class::io_flt(float& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = prefix + UTL_c_vprintf(name_fmt, args);
    va_end(args);
    return float_at_key(map, mode, key, value, nullptr);
}

int io_pmap_class::io_cst(char* buffer, int size, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = prefix + UTL_c_vprintf(name_fmt, args);
    va_end(args);
    return cstring_at_key(map, mode, key, buffer, size);
}

int io_pmap_class::io_obj(safe_string& value, const std::string& name)
{
    // The name goes in as the "%s" argument, so a "%" inside it is copied literally instead of
    // being read as a format.
    return io_stl(value.text, "%s", name.c_str());
}

int io_pmap_class::io_obj(std::string& value, const std::string& name)
{
    return io_stl(value, "%s", name.c_str());
}

int io_pmap_class::io_obj(float& value, const std::string& name)
{
    return io_flt(value, "%s", name.c_str());
}

int io_pmap_class::io_obj(unsigned char& value, const std::string& name)
{
    return io_byt(value, "%s", name.c_str());
}

int io_pmap_class::io_obj(int& value, const std::string& name)
{
    return io_int(value, "%s", name.c_str());
}

// ---------------------------------------------------------------------------------------------------
// The file

// A key ends at the first blank or line end when read: one that holds such a character (or is empty)
// would come back as another key.
static bool key_reads_back(const std::string& key)
{
    // The explicit length 5 keeps the NUL in the set; a plain literal would end at it. A key such
    // as "a b" is refused.
    return !key.empty() && key.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos;
}

static std::string unescaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a backslash followed by r or n is an escape. Any other backslash, and one at the
        // very end, is copied as it is, so the text a\tb keeps both its backslash and its t.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n'))
        {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        }
        else
            out += text[i];
    }
    return out;
}

bool io_pmap_class::write_to_disk(std::ofstream& out) const
{
    bool whole = true;
    for (const auto& entry : map)
    {
        // Empty values are left out, so on reading they come back as absent keys.
        if (entry.second.empty())
            continue;
        // A refused entry does not stop the loop: the rest are still written, and only the
        // returned result reports the refusal.
        if (!key_reads_back(entry.first) || entry.second.find('\0') != std::string::npos)
        {
            printf("write_to_disk: refused the entry \"%s\", which could not be read back\n",
                   entry.first.c_str());
            whole = false;
            continue;
        }
        out << "P " << entry.first << ' ' << UTL_escape_line_breaks(entry.second) << '\n';
    }
    // out.good() also reports a failure from any earlier write in the loop.
    return whole && out.good();
}

static void skip_blanks(xmap_class& in)
{
    while (in.cursor < in.end && xmap_is_blank(*in.cursor))
        ++in.cursor;
}

static void skip_line_ends_and_blanks(xmap_class& in)
{
    // Line ends count as word ends here, so this skip also passes empty lines between entries.
    while (in.cursor < in.end && xmap_is_word_end(*in.cursor))
        ++in.cursor;
}

// Whether the text at the cursor is `word` followed by a blank, a line end or the end of the data.
static bool at_word(const xmap_class& in, const std::string& word)
{
    // The length check comes first so that memcmp stays inside the data.
    if (static_cast<size_t>(in.end - in.cursor) < word.size() ||
        memcmp(in.cursor, word.data(), word.size()) != 0)
        return false;
    const char* after = in.cursor + word.size();
    // Requiring a word end after the match keeps "P" from matching a line that starts with "PX".
    // An empty word matches wherever a word end or the end of the data follows.
    return after == in.end || xmap_is_word_end(*after);
}

static std::string scan_until(xmap_class& in, bool (*stop)(char))
{
    const char* first = in.cursor;
    while (in.cursor < in.end && !stop(*in.cursor))
        ++in.cursor;
    // The cursor is left on the stop character, or at the end of the data.
    return std::string(first, in.cursor);
}

bool io_pmap_class::read_from_disk(xmap_class& in, const std::string& end_keyword)
{
    for (;;)
    {
        if (in.cursor >= in.end)
            return end_keyword.empty();
        skip_blanks(in);
        if (at_word(in, end_keyword))
        {
            // The rest of the end keyword's line is skipped, then any empty lines, so the caller's
            // cursor lands on the next content.
            in.cursor += end_keyword.size();
            scan_until(in, xmap_is_eoln);
            skip_line_ends_and_blanks(in);
            return true;
        }
        // at_word also accepts a line end right after "P", which would leave no key, so a blank is
        // required as well.
        if (!at_word(in, "P") || in.cursor + 1 >= in.end || !xmap_is_blank(in.cursor[1]))
            return false;
        ++in.cursor;
        skip_blanks(in);
        const std::string key = scan_until(in, xmap_is_word_end);
        skip_blanks(in);
        // The value runs to the line end and keeps its inner blanks.
        const std::string value = scan_until(in, xmap_is_eoln);
        skip_line_ends_and_blanks(in);
        // A repeated key overwrites the earlier one, so the last line for a key wins.
        map[key] = unescaped(value);
    }
}

// ---------------------------------------------------------------------------------------------------
// Free accessors

int io_pmap_any(text_map& map, IO_mode mode, std::string& value, const char* name_fmt, va_list args)
{
    // There is no prefix here: the formatted name is the whole key.
    return text_at_key(map, mode, UTL_c_vprintf(name_fmt, args), value);
}

int io_pmap_stl(text_map& map, IO_mode mode, std::string& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const int found = io_pmap_any(map, mode, value, name_fmt, args);
    va_end(args);
    return found;
}

int io_pmap_int(text_map& map, IO_mode mode, int& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = UTL_c_vprintf(name_fmt, args);
    va_end(args);
    return int_at_key(map, mode, key, value);
}

int io_pmap_flt(text_map& map, IO_mode mode, float& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = UTL_c_vprintf(name_fmt, args);
    va_end(args);
    // The free float accessors write with a fixed format, so 0.5 is stored as "0.500000" under
    // "%f".
    return float_at_key(map, mode, key, value, "%f");
}

int io_pmap_dob(text_map& map, IO_mode mode, float& value, const char* name_fmt, ...)
{
    va_list args;
    va_start(args, name_fmt);
    const std::string key = UTL_c_vprintf(name_fmt, args);
    va_end(args);
    // For the float promoted to double, "%lf" prints the same text as "%f".
    return float_at_key(map, mode, key, value, "%lf");
}
