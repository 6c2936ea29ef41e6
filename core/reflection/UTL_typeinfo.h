#pragma once

// Static descriptions of plain record types, so that generic code (property access, the described-struct
// files, the data editors) can reach a record's fields through a description and a plain pointer instead
// of the record's own type. Descriptions are static, read-only data: never copied or freed, compared by
// address. Everything here runs on the main thread and locks nothing.

#include <cstddef>
#include <cstdint>

typedef int32_t xint;
typedef float xflt;

// The value type of a field. Values above 5 are not defined; the dumps skip such fields.
typedef int32_t ctype_t;
enum : ctype_t
{
    ctype_xint = 0,    // a 32-bit signed integer
    ctype_xflt = 1,    // a 32-bit float
    ctype_string = 2,  // a std::string
    ctype_struct = 3,  // an embedded record described by `sub`
    ctype_pointer = 4, // a pointer to a record described by `sub`
    ctype_named = 5    // a 32-bit signed integer whose values have names, listed in `sub`'s `values`
};

struct typeinfo_t;

// One named value of a named type.
struct enuminfo_t
{
    const char* name;
    int32_t value;
};

// One field of a record type.
struct fieldinfo_t
{
    const char* name; // path components are matched against it
    ctype_t ctype;
    size_t offset; // from the start of the record
    size_t size;   // of the whole field; for an array, of all its elements, so the stride is size / count
    int32_t count; // 0 or 1 for a single value, n >= 2 for an array of n elements
    const typeinfo_t* sub; // struct and pointer fields: the record's description; named: the named type's
    int32_t int_min, int_max;
    float flt_min, flt_max;
};

// One record type (or scalar or named type, which have no fields).
struct typeinfo_t
{
    const char* name;
    size_t size;
    size_t field_count;
    const fieldinfo_t* fields;
    size_t value_count;
    const enuminfo_t* values;
};

// The scalar types' descriptions: "xint" (4 bytes), "xflt" (4 bytes), "string" (sizeof std::string).
extern const typeinfo_t __xint_info;
extern const typeinfo_t __xflt_info;
extern const typeinfo_t __string_info;

// Dotted paths: each component names a field by prefix (the first field, in declaration order, whose name
// begins with the component; an empty component matches the first field); every component but the last
// must name an embedded (ctype_struct) field, never a pointer field. No array index syntax: an array field
// is named as a whole.

// The description of the field the path names, or null (no match, an empty path, a trailing dot).
const fieldinfo_t* fieldinfo_from_path(const typeinfo_t* type, const char* path);

// The byte offset of that field from the start of the outermost record, or -1 when the path names no
// field. An empty path gives 0; a path ending in a dot after a struct field gives that field's offset.
int64_t offset_from_path(const typeinfo_t* type, const char* path);

// The offset of a record of type `child` embedded (at any depth, pointers never followed) in a record of
// type `parent`: the first in a depth-first walk of the fields in declaration order. 0 when the two are
// the same description; -1 when there is none.
int64_t offset_of_child(const typeinfo_t* parent, const typeinfo_t* child);

// Debugging dumps on standard output, each ending in ";" and a line end. `dump_data` prints the record at
// `data` through its description (arrays show their first element; a null pointer field shows "null"
// in place of the record it would point to); `dump_typeinfo` prints the description. Indentation grows
// by 2 for each nested record and stops at 16 spaces.
void dump_data(const typeinfo_t* type, void* data);
void dump_typeinfo(const typeinfo_t* type);

// The recursive steps of the dumps: the record (description) at `indent` spaces, up to its closing brace,
// with no line end after it.
void dump_data_indent(const typeinfo_t* type, void* data, int indent);
void dump_typeinfo_indent(const typeinfo_t* type, int indent);
