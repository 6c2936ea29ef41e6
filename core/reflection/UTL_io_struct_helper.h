#pragma once

// Described-struct text files: a record written as lines of keyword and value, ended by an end keyword
// line, and read back from the text reader's current position, so that a caller can place a record's
// text anywhere in a file of its own. A helper is built once per record type from its description
// (`begin_spec`, the add calls in the order the lines are to be written, `end_spec`) and then used for any
// number of reads and writes. Numbers are written and read in the C form whatever the process locale.
// Main thread only; nothing is locked.
//
// Written value lines begin with one blank: " keyword value". A sub-record is its keyword alone in the
// first column, the sub-helper's value lines, then the sub-helper's end keyword in the first column.

#include "core/reflection/UTL_typeinfo.h"
#include "core/TEX/TEX_obj.h"
#include "core/files/xmap.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One entry of an enumeration table; a table ends with an entry whose `name` is null. Tables are static
// data, not owned by the helper.
struct enum_io_t
{
    const char* name;
    int32_t value;
};

class UTL_io_struct_helper
{
public:
    // One spec entry. The read function answers whether it took its value; the write function whether it
    // wrote the field whole.
    struct io_func_t
    {
        bool (*read)(xmap_class& reader, void* field, void* ref) = nullptr;
        bool (*write)(FILE* file, const char* keyword, const void* field, void* ref) = nullptr;
        void* ref = nullptr; // the enumeration table, the texture flags or the sub-record's helper
        int64_t offset = 0;  // of the field in the record
    };

    UTL_io_struct_helper() = default;

    // Starts the spec (a helper that already has one starts afresh): paths are resolved in `type`; the
    // end keyword closes every record. The add calls below check their path and value type: a path that
    // names no field, or a field the form cannot hold, is a programming error (assertion alert).
    void begin_spec(const typeinfo_t* type, const char* end_keyword);
    // An xint, xflt or string field, written as " keyword value" ("%d", "%f").
    void add_field(const char* path, const char* keyword);
    // An xint or named field written by its name in `table`; a value with no name is written as its number.
    void add_enum(const char* path, const char* keyword, const enum_io_t* table);
    // A `TEX_field` written as its relative path and loaded with `flags` when read.
    void add_texture(const char* path, const char* keyword, int flags);
    // An embedded record at the path, written and read by `sub`, whose spec was built on that record's
    // description. `sub` is not owned and must outlive this helper.
    void add_sub_struct(const char* path, const char* keyword, UTL_io_struct_helper* sub);
    void end_spec();

    // Writes the record. False when a value could not be written whole (a string or texture path cut at
    // its first line end, so that it cannot add lines of its own; the cut is reported on standard output)
    // or the stream reports an error.
    bool write_to(FILE* file, const void* record) const;

    // Reads a record from the reader's cursor up to and including the end keyword's line; keywords may
    // come in any order and one comment line ("#...") may precede each. True when the record was read
    // whole: every line began with a known keyword, every value was taken and the end keyword came. A line
    // with no known keyword, or the end of the text before a non-empty end keyword, writes the reader's
    // position to the log, "BAD TOKEN!!" on standard output, and stops there. Fields read until then keep
    // their new values, all others what they held.
    bool read_from(xmap_class& reader, void* record) const;

    std::vector<std::string> keywords; // 0: the end keyword; i: the keyword of entry i
    std::vector<io_func_t> funcs;      // 0: empty; i: entry i
    const typeinfo_t* type = nullptr;

private:
    void add_entry(const char* keyword, const io_func_t& entry);
};

// How a texture entry takes the path it read: `TEX_field::set` (the texture manager) unless replaced.
// Tests put a recording stand-in in its place. Returns the setter that was in place. Main thread.
using UTL_io_struct_texture_setter = bool (*)(TEX_field& field, const std::string& folder,
                                              const std::string& path, int flags);
UTL_io_struct_texture_setter UTL_io_struct_set_texture_setter(UTL_io_struct_texture_setter setter);
