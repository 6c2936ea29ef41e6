// libFuzzer harness: the described-struct reader over any text, with a spec of every value form and a
// sub-record. A record read whole is written, and the text written reads back whole and is written again to
// the same text. Texture fields go to a stand-in that only keeps the path (no file is loaded).
#include "core/reflection/UTL_io_struct_helper.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

struct pos_rec
{
    xflt x = 0, y = 0;
};

struct file_rec
{
    xint count = 0;
    xflt ratio = 0;
    std::string title;
    xint mode = 0;
    TEX_field skin;
    pos_rec pos;
    xint col = 0, color = 0;
};

const fieldinfo_t s_pos_fields[] = {{"x", ctype_xflt, offsetof(pos_rec, x), 4, 0, nullptr, 0, 0, 0, 0},
                                    {"y", ctype_xflt, offsetof(pos_rec, y), 4, 0, nullptr, 0, 0, 0, 0}};
const typeinfo_t s_pos_info = {"pos_rec", sizeof(pos_rec), 2, s_pos_fields, 0, nullptr};
const fieldinfo_t s_file_fields[] = {
    {"count", ctype_xint, offsetof(file_rec, count), 4, 0, nullptr, 0, 0, 0, 0},
    {"ratio", ctype_xflt, offsetof(file_rec, ratio), 4, 0, nullptr, 0, 0, 0, 0},
    {"title", ctype_string, offsetof(file_rec, title), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"mode", ctype_xint, offsetof(file_rec, mode), 4, 0, nullptr, 0, 0, 0, 0},
    {"skin", 6, offsetof(file_rec, skin), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
    {"pos", ctype_struct, offsetof(file_rec, pos), sizeof(pos_rec), 0, &s_pos_info, 0, 0, 0, 0},
    {"col", ctype_xint, offsetof(file_rec, col), 4, 0, nullptr, 0, 0, 0, 0},
    {"color", ctype_xint, offsetof(file_rec, color), 4, 0, nullptr, 0, 0, 0, 0}};
const typeinfo_t s_file_info = {"file_rec", sizeof(file_rec), 8, s_file_fields, 0, nullptr};
const enum_io_t s_mode_names[] = {{"off", 0}, {"on", 1}, {"auto", 7}, {nullptr, 0}};

struct file_spec
{
    UTL_io_struct_helper pos, file;
    file_spec()
    {
        pos.begin_spec(&s_pos_info, "END_POS");
        pos.add_field("x", "x");
        pos.add_field("y", "y");
        pos.end_spec();
        file.begin_spec(&s_file_info, "END");
        file.add_field("count", "count");
        file.add_field("ratio", "ratio");
        file.add_field("title", "title");
        file.add_enum("mode", "mode", s_mode_names);
        file.add_texture("skin", "skin", 0x42);
        file.add_sub_struct("pos", "POS", &pos);
        file.add_field("col", "col");
        file.add_field("color", "color");
        file.end_spec();
    }
};

bool keep_path(TEX_field& field, const std::string&, const std::string& path, int)
{
    field.path = path;
    return true;
}

// Reads a record from `bytes` (as if mapped from "fuzz/record.txt"); whether it was read whole.
bool read_record(const file_spec& spec, const std::vector<char>& bytes, file_rec& record)
{
    xmap_class reader;
    reader.path = "fuzz/record.txt";
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    const bool whole = spec.file.read_from(reader, &record);
    if (reader.cursor < reader.start || reader.cursor > reader.end)
        abort();
    reader.start = reader.cursor = reader.end = nullptr;
    return whole;
}

std::string written(const file_spec& spec, const file_rec& record)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
        abort();
    const bool whole = spec.file.write_to(stream, &record);
    fclose(stream);
    std::string out(text, size);
    free(text);
    if (!whole) // what was read holds no line end, so it is written whole
        abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const file_spec s_spec;
    static bool s_ready = (UTL_io_struct_set_texture_setter(keep_path), true);
    (void)s_ready;
    // Developer reports of bad input go to standard output and the log: keep the run quiet.
    static FILE* s_quiet = freopen("/dev/null", "w", stdout);
    (void)s_quiet;

    const std::vector<char> bytes(data, data + size);
    file_rec record;
    if (!read_record(s_spec, bytes, record))
        return 0;
    const std::string first = written(s_spec, record);
    file_rec again;
    if (!read_record(s_spec, std::vector<char>(first.begin(), first.end()), again))
        abort();
    if (written(s_spec, again) != first)
        abort();
    return 0;
}
