/*
 * Reads and writes a struct as keyword lines, driven by a spec built through begin_spec and the
 * add_ calls. The spec holds two parallel vectors, keywords and funcs. Slot 0 holds the end
 * keyword with an empty entry; each later slot pairs a keyword with a reader, a writer, the
 * field's offset in the record and an extra reference (an enum table, texture flags or a
 * sub-helper). read_from matches each line's keyword and calls the reader on record + offset until
 * it meets the end keyword. write_to writes every entry and then the end keyword. Sub-structs
 * recurse through their own helper.
 */
#include "core/reflection/UTL_io_struct_helper.h"

#include "core/reflection/UTL_c_numbers.h"
#include "core/types/UTL_alert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

static bool set_through_texture_manager(TEX_field& field, const std::string& folder, const std::string& path,
                                        int flags)
{
    // The default setter hands the folder, path and flags to the field's own set.
    return field.set(folder, path, flags);
}

static UTL_io_struct_texture_setter s_texture_setter = set_through_texture_manager;

UTL_io_struct_texture_setter UTL_io_struct_set_texture_setter(UTL_io_struct_texture_setter setter)
{
    // Returns the setter in place so a test can put it back. Null restores the default, so the
    // pointer is never null.
    const UTL_io_struct_texture_setter before = s_texture_setter;
    s_texture_setter = setter != nullptr ? setter : set_through_texture_manager;
    return before;
}

// ---------------------------------------------------------------------------------------------------
// Walking the text

static void skip_blanks(xmap_class& reader)
{
    while (reader.cursor < reader.end && xmap_is_blank(*reader.cursor))
        ++reader.cursor;
}

// To the first non-blank character of the next non-empty line, or the end of the text.
static void skip_line(xmap_class& reader)
{
    // The first loop reaches the line end; the second passes line ends and blanks together, so
    // empty lines are skipped as well.
    while (reader.cursor < reader.end && !xmap_is_eoln(*reader.cursor))
        ++reader.cursor;
    while (reader.cursor < reader.end && (xmap_is_eoln(*reader.cursor) || xmap_is_blank(*reader.cursor)))
        ++reader.cursor;
}

// After blanks, the characters up to the next blank, line end or the end of the text.
static std::string scan_word(xmap_class& reader)
{
    skip_blanks(reader);
    const char* first = reader.cursor;
    while (reader.cursor < reader.end && !xmap_is_word_end(*reader.cursor))
        ++reader.cursor;
    // The result is empty when the cursor was already at a line end or at the end of the text.
    return std::string(first, reader.cursor);
}

// The decimal form the files have always held: signs anywhere, one "." before the decimals, every other
// character taken as a digit.
static double legacy_decimal(const std::string& word)
{
    // Example: "-12.5" gives sum 125, divisor 10 and sign −1, so −12.5. An empty word gives 0.
    double sum = 0, divisor = 1, sign = 1;
    bool point = false;
    for (char c : word)
    {
        if (c == '-')
            sign = -1;
        else if (c == '+')
            sign = 1;
        else if (c == '.')
            point = true;
        else
        {
            // Each character other than a sign or "." counts as its code minus 48.
            sum = sum * 10 + (static_cast<unsigned char>(c) - 48);
            if (point)
                divisor *= 10;
        }
    }
    return sum / divisor * sign;
}

// The exponent form, "nan" and the infinities, which the writer uses for values "%f" cannot carry.
static bool exponent_form(const std::string& word, double& value)
{
    // Only a word containing e, n or i, in either case, is tried as strtod text; any other word
    // goes to the legacy reader.
    if (word.find_first_of("eEnNiI") == std::string::npos)
        return false;
    char* stop = nullptr;
    value = UTL_c_strtod(word.c_str(), &stop);
    // The word must be taken whole; otherwise the caller falls back to the legacy reader.
    return stop == word.c_str() + word.size();
}

static bool whole_number(const std::string& word, int32_t& value)
{
    if (word.empty())
        return false;
    // errno is cleared so that an out-of-range error from this call, and not an earlier one,
    // rejects the word.
    errno = 0;
    char* stop = nullptr;
    const long number = UTL_c_strtol(word.c_str(), &stop, 10);
    // long may be wider than 32 bits, so the range is also checked against int32.
    if (stop != word.c_str() + word.size() || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Value readers: each starts right after its keyword and ends on the next non-empty line.

static bool read_int(xmap_class& reader, void* field, void*)
{
    *static_cast<int32_t*>(field) = reader.TXT_int_scan();
    skip_line(reader);
    return true;
}

static bool read_float(xmap_class& reader, void* field, void*)
{
    const std::string word = scan_word(reader);
    double value = 0;
    if (!exponent_form(word, value))
        value = legacy_decimal(word);
    *static_cast<float*>(field) = UTL_c_narrow_float(value);
    skip_line(reader);
    return true;
}

static bool read_string(xmap_class& reader, void* field, void*)
{
    skip_blanks(reader);
    const char* first = reader.cursor;
    // The value runs to the line end, with inner and trailing blanks kept.
    while (reader.cursor < reader.end && !xmap_is_eoln(*reader.cursor))
        ++reader.cursor;
    static_cast<std::string*>(field)->assign(first, reader.cursor);
    skip_line(reader);
    return true;
}

static bool read_enum(xmap_class& reader, void* field, void* ref)
{
    const std::string word = scan_word(reader);
    int32_t value = -1;
    bool named = false;
    // The table ends at the first entry with a null name. A listed name wins; otherwise a plain
    // decimal such as "7" is taken, and anything else becomes −1.
    for (const enum_io_t* entry = static_cast<const enum_io_t*>(ref); entry->name != nullptr; ++entry)
        if (word == entry->name)
        {
            value = entry->value;
            named = true;
            break;
        }
    if (!named && !whole_number(word, value))
        value = -1;
    *static_cast<int32_t*>(field) = value;
    skip_line(reader);
    return true;
}

// A texture path from a file stays inside the file's folder: relative, with no ".." step, and free of the
// characters the file reader refuses in a path.
static bool stays_in_folder(const std::string& path)
{
    // Example: "a/../b" fails on its ".." step, while "..x" passes, because only a step that is
    // exactly ".." is refused.
    if (!path.empty() && path[0] == '/')
        return false;
    if (path.find_first_of(":\\") != std::string::npos)
        return false;
    size_t first = 0;
    for (;;)
    {
        const size_t slash = path.find('/', first);
        const size_t stop = slash == std::string::npos ? path.size() : slash;
        if (path.compare(first, stop - first, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        first = slash + 1;
    }
}

// The reader's path up to and including its last "/", a "/" that ends the path passed over.
static std::string folder_of(const std::string& path)
{
    if (path.size() < 2)
        return std::string();
    // Example: "dir/sub/file.txt" gives "dir/sub/". "dir/sub/" starts the search before its final
    // "/", so it gives "dir/". A path with no earlier "/" gives an empty folder.
    const size_t from = path.back() == '/' ? path.size() - 2 : path.size() - 1;
    const size_t slash = path.rfind('/', from);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static bool read_tex(xmap_class& reader, void* field, void* ref)
{
    skip_blanks(reader);
    const char* word_start = reader.cursor;
    const std::string word = scan_word(reader);
    if (!stays_in_folder(word))
    {
        // The cursor goes back to the word before the line is reported. The bad line is then
        // passed over, and false stops read_from.
        reader.cursor = word_start;
        reader.TXT_xer_line();
        printf("BAD TEXTURE PATH!! %s leaves the file's folder\n", word.c_str());
        skip_line(reader);
        return false;
    }
    skip_line(reader);
    // The flags were packed into the reference pointer by add_texture and are unpacked here.
    const int flags = static_cast<int>(reinterpret_cast<intptr_t>(ref));
    s_texture_setter(*static_cast<TEX_field*>(field), folder_of(reader.path), word, flags);
    return true;
}

static bool read_struct(xmap_class& reader, void* field, void* ref)
{
    // The rest of the keyword line is passed over; the sub-helper then reads its own fields until
    // its end keyword.
    skip_line(reader);
    return static_cast<const UTL_io_struct_helper*>(ref)->read_from(reader, field);
}

// ---------------------------------------------------------------------------------------------------
// Value writers

// The text of a value line up to its first line end, which would otherwise start a line of its own.
static bool write_text_line(FILE* file, const char* keyword, const std::string& text)
{
    // The length 3 puts the NUL into the search set; the plain literal would stop at it.
    const size_t cut = text.find_first_of(std::string("\r\n\0", 3));
    fprintf(file, " %s %s\n", keyword, text.substr(0, cut).c_str());
    if (cut == std::string::npos)
        return true;
    // False tells the caller the record was not written whole, though the line itself was still
    // written.
    printf("write_to: the value of %s is cut at its line end\n", keyword);
    return false;
}

static bool write_int(FILE* file, const char* keyword, const void* field, void*)
{
    fprintf(file, " %s %d\n", keyword, *static_cast<const int32_t*>(field));
    return true;
}

static bool write_float(FILE* file, const char* keyword, const void* field, void*)
{
    // The float is widened without loss. Example: 0.5 is written as "0.500000", and 1e-7 as
    // "1e-07".
    const double value = *static_cast<const float*>(field);
    fprintf(file, " %s %s\n", keyword, UTL_c_float_text("%f", value).c_str());
    return true;
}

static bool write_string(FILE* file, const char* keyword, const void* field, void*)
{
    return write_text_line(file, keyword, *static_cast<const std::string*>(field));
}

static bool write_enum(FILE* file, const char* keyword, const void* field, void* ref)
{
    const int32_t value = *static_cast<const int32_t*>(field);
    for (const enum_io_t* entry = static_cast<const enum_io_t*>(ref); entry->name != nullptr; ++entry)
        if (entry->value == value)
        {
            fprintf(file, " %s %s\n", keyword, entry->name);
            return true;
        }
    // A value with no name is written as a number, which read_enum accepts.
    fprintf(file, " %s %d\n", keyword, value);
    return true;
}

static bool write_tex(FILE* file, const char* keyword, const void* field, void*)
{
    return write_text_line(file, keyword, static_cast<const TEX_field*>(field)->path);
}

static bool write_entries(FILE* file, const UTL_io_struct_helper& helper, const void* record)
{
    bool whole = true;
    // The loop starts at 1 because slot 0 holds only the end keyword.
    for (size_t i = 1; i < helper.funcs.size(); ++i)
    {
        const UTL_io_struct_helper::io_func_t& entry = helper.funcs[i];
        const char* field = static_cast<const char*>(record) + entry.offset;
        // The write comes before the "&&", so every entry is written even after one has failed.
        whole = entry.write(file, helper.keywords[i].c_str(), field, entry.ref) && whole;
    }
    // Every struct ends with its end keyword line; a helper with no spec gets an empty line
    // instead.
    fprintf(file, "%s\n", helper.keywords.empty() ? "" : helper.keywords[0].c_str());
    return whole;
}

static bool write_struct(FILE* file, const char* keyword, const void* field, void* ref)
{
    // The keyword line opens the sub-struct, and write_entries closes it with the sub-helper's end
    // keyword.
    fprintf(file, "%s\n", keyword);
    return write_entries(file, *static_cast<const UTL_io_struct_helper*>(ref), field);
}

// ---------------------------------------------------------------------------------------------------
// The spec

void UTL_io_struct_helper::begin_spec(const typeinfo_t* in_type, const char* end_keyword)
{
    type = in_type;
    // assign drops any earlier spec, so the helper can be respecified. Slot 0 holds the end
    // keyword and an empty entry.
    keywords.assign(1, end_keyword);
    funcs.assign(1, io_func_t());
}

void UTL_io_struct_helper::add_entry(const char* keyword, const io_func_t& entry)
{
    keywords.push_back(keyword);
    funcs.push_back(entry);
}

// The field the path names; a spec entry that would reach outside the record is a programming error.
static const fieldinfo_t* spec_field(const typeinfo_t* type, const char* path, const char* keyword, bool fits)
{
    const fieldinfo_t* field = type != nullptr ? fieldinfo_from_path(type, path) : nullptr;
    // A missing field, a negative offset or a field of the wrong kind raises an assert-mode alert
    // naming the path and keyword.
    if (field == nullptr || offset_from_path(type, path) < 0 || !fits)
        MACIBM_alert("UTL_io_struct_helper: a spec entry names no field it can hold.",
                     std::string("path: ") + path, std::string("keyword: ") + keyword, "", alert_mode_assert);
    return field;
}

void UTL_io_struct_helper::add_field(const char* path, const char* keyword)
{
    const fieldinfo_t* field = type != nullptr ? fieldinfo_from_path(type, path) : nullptr;
    const ctype_t ctype = field != nullptr ? field->ctype : -1;
    // Only int, float and string fields pass the check; anything else reaching the branch below is
    // given the string reader and writer.
    spec_field(type, path, keyword, ctype == ctype_xint || ctype == ctype_xflt || ctype == ctype_string);
    io_func_t entry;
    entry.offset = offset_from_path(type, path);
    if (ctype == ctype_xint)
    {
        entry.read = read_int;
        entry.write = write_int;
    }
    else if (ctype == ctype_xflt)
    {
        entry.read = read_float;
        entry.write = write_float;
    }
    else
    {
        entry.read = read_string;
        entry.write = write_string;
    }
    add_entry(keyword, entry);
}

void UTL_io_struct_helper::add_enum(const char* path, const char* keyword, const enum_io_t* table)
{
    const fieldinfo_t* field = type != nullptr ? fieldinfo_from_path(type, path) : nullptr;
    const bool fits = field != nullptr && (field->ctype == ctype_xint || field->ctype == ctype_named);
    spec_field(type, path, keyword, fits && table != nullptr);
    io_func_t entry;
    entry.read = read_enum;
    entry.write = write_enum;
    entry.ref = const_cast<enum_io_t*>(table);
    entry.offset = offset_from_path(type, path);
    add_entry(keyword, entry);
}

void UTL_io_struct_helper::add_texture(const char* path, const char* keyword, int flags)
{
    const fieldinfo_t* field = type != nullptr ? fieldinfo_from_path(type, path) : nullptr;
    spec_field(type, path, keyword, field != nullptr && field->size == sizeof(TEX_field));
    io_func_t entry;
    entry.read = read_tex;
    entry.write = write_tex;
    // The flags travel inside the reference pointer, so no storage is needed for them.
    entry.ref = reinterpret_cast<void*>(static_cast<intptr_t>(flags));
    entry.offset = offset_from_path(type, path);
    add_entry(keyword, entry);
}

void UTL_io_struct_helper::add_sub_struct(const char* path, const char* keyword, UTL_io_struct_helper* sub)
{
    const fieldinfo_t* field = type != nullptr ? fieldinfo_from_path(type, path) : nullptr;
    // The sub-helper must describe exactly the struct type of the field, so that its offsets fit
    // the sub-record.
    const bool fits =
        field != nullptr && field->ctype == ctype_struct && sub != nullptr && sub->type == field->sub;
    spec_field(type, path, keyword, fits);
    io_func_t entry;
    entry.read = read_struct;
    entry.write = write_struct;
    entry.ref = sub;
    entry.offset = offset_from_path(type, path);
    add_entry(keyword, entry);
}

void UTL_io_struct_helper::end_spec() {}

bool UTL_io_struct_helper::write_to(FILE* file, const void* record) const
{
    const bool whole = write_entries(file, *this, record);
    // ferror also catches a failed fprintf from any earlier line, which the writers themselves do
    // not check.
    return whole && ferror(file) == 0;
}

// ---------------------------------------------------------------------------------------------------
// Reading

static void skip_one_comment(xmap_class& reader)
{
    // The start is kept so that a line not beginning with "#" is left for keyword matching, blanks
    // included.
    const char* before = reader.cursor;
    skip_blanks(reader);
    if (reader.cursor < reader.end && *reader.cursor == '#')
        skip_line(reader);
    else
        reader.cursor = before;
}

static bool bad_token(const xmap_class& reader)
{
    reader.TXT_xer_line();
    printf("BAD TOKEN!!\n");
    return false;
}

bool UTL_io_struct_helper::read_from(xmap_class& reader, void* record) const
{
    for (;;)
    {
        skip_one_comment(reader);
        size_t matched = keywords.size();
        // Keywords are tried in spec order and the first match wins; slot 0, the end keyword, is
        // tried first.
        for (size_t i = 0; i < keywords.size() && matched == keywords.size(); ++i)
            if (reader.TXT_str_scan_match(keywords[i].c_str(), 1, 0) != 0)
                matched = i;
        if (matched == keywords.size())
            return bad_token(reader);
        // The end keyword finishes this record, and the reader moves to the next line.
        if (matched == 0)
        {
            skip_line(reader);
            return true;
        }
        const io_func_t& entry = funcs[matched];
        // A reader that returns false, such as a refused texture path, stops the whole read.
        if (!entry.read(reader, static_cast<char*>(record) + entry.offset, entry.ref))
            return false;
    }
}
