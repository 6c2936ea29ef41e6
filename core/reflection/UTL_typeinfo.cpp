/*
 * Resolves dotted field paths and the offsets of embedded records over static type descriptions,
 * and prints records and descriptions for debugging. `match_component` finds a field by name
 * prefix, and `walk_path` chains it across struct fields while adding up the offsets. The two
 * public path queries take either the field or the offset from that walk. The dumps recurse:
 * `dump_data_indent` and `dump_typeinfo_indent` call their per-field helpers, which call back into
 * them for struct and pointer fields. `indentation` supplies a capped run of spaces for each
 * level.
 */
#include "core/reflection/UTL_typeinfo.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

// Scalar descriptions carry only a name and a size; with no fields or values they end any walk or
// dump.
const typeinfo_t __xint_info = {"xint", 4, 0, nullptr, 0, nullptr};
const typeinfo_t __xflt_info = {"xflt", 4, 0, nullptr, 0, nullptr};
const typeinfo_t __string_info = {"string", sizeof(std::string), 0, nullptr, 0, nullptr};

// The first field, in declaration order, whose name begins with the `length` characters at `component`.
static const fieldinfo_t* match_component(const typeinfo_t* type, const char* component, size_t length)
{
    // strncmp over `length` characters is a prefix test: component "po" matches both "pos" and
    // "point", and the one declared first wins. Length 0 matches the first field of any type that
    // has one.
    for (size_t i = 0; i < type->field_count; ++i)
        if (strncmp(type->fields[i].name, component, length) == 0)
            return &type->fields[i];
    return nullptr;
}

// Walks the path; `offset` receives the offset of the last field walked (or of the struct field before a
// trailing dot). Returns the field the whole path names, or null with `failed` telling a miss apart from a
// path that ends in a dot.
static const fieldinfo_t* walk_path(const typeinfo_t* type, const char* path, int64_t& offset, bool& failed)
{
    offset = 0;
    failed = false;
    // An empty path leaves `failed` false, which is why `offset_from_path` answers 0 for it.
    if (*path == '\0')
        return nullptr;
    for (;;)
    {
        const char* dot = strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : strlen(path);
        const fieldinfo_t* field = match_component(type, path, length);
        // A dot after a field that is not a struct fails, so pointer fields are never crossed and
        // the offset stays within one contiguous record.
        if (field == nullptr || (dot != nullptr && field->ctype != ctype_struct))
        {
            failed = true;
            return nullptr;
        }
        // Offsets add up level by level: "a.b" with a at 8 and b at 4 inside it gives 12.
        offset += static_cast<int64_t>(field->offset);
        if (dot == nullptr)
            return field;
        path = dot + 1;
        type = field->sub;
        // A trailing dot stops after the struct field's offset was added and returns null without
        // failing, so `offset_from_path` gives that field's offset.
        if (*path == '\0')
            return nullptr;
    }
}

const fieldinfo_t* fieldinfo_from_path(const typeinfo_t* type, const char* path)
{
    int64_t offset = 0;
    bool failed = false;
    return walk_path(type, path, offset, failed);
}

int64_t offset_from_path(const typeinfo_t* type, const char* path)
{
    int64_t offset = 0;
    bool failed = false;
    walk_path(type, path, offset, failed);
    // A walked offset is a sum of unsigned offsets, so -1 cannot be mistaken for a found field.
    return failed ? -1 : offset;
}

int64_t offset_of_child(const typeinfo_t* parent, const typeinfo_t* child)
{
    // Descriptions are matched by address, not by name.
    if (parent == child)
        return 0;
    for (size_t i = 0; i < parent->field_count; ++i)
    {
        const fieldinfo_t& field = parent->fields[i];
        // Only embedded records are searched; a pointer field's target lies outside the record, so
        // no offset from the parent reaches it.
        if (field.ctype != ctype_struct || field.sub == nullptr)
            continue;
        const int64_t below = offset_of_child(field.sub, child);
        // Example: a field at offset 8 holding a record that has the wanted type at offset 4 gives
        // 12; the first match in declaration order wins.
        if (below >= 0)
            return below + static_cast<int64_t>(field.offset);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Dumps

static const char s_spaces[] = "                "; // the indentation run: 16 spaces

static const char* indentation(int indent)
{
    // Example: indent 4 returns s_spaces + 12, the last 4 spaces before the terminator; a negative
    // indent gives the empty tail and anything above 16 the whole run.
    const int capped = indent < 0 ? 0 : (indent > 16 ? 16 : indent);
    return s_spaces + 16 - capped;
}

static void print_header(const typeinfo_t* type, int indent)
{
    // The size is cast to ssize_t to match the %zd conversion.
    printf("%sstruct %s { // sizeof(%s) == %zd\n", indentation(indent), type->name, type->name,
           static_cast<ssize_t>(type->size));
}

static const enuminfo_t* value_name(const typeinfo_t* named, int32_t value)
{
    if (named == nullptr)
        return nullptr;
    for (size_t i = 0; i < named->value_count; ++i)
        if (named->values[i].value == value)
            return &named->values[i];
    return nullptr;
}

static void dump_data_field(const fieldinfo_t& field, char* at, int indent)
{
    const char* pad = indentation(indent + 2);
    const ssize_t offset = static_cast<ssize_t>(field.offset);
    switch (field.ctype)
    {
    case ctype_xint:
        // Only the value at the field's offset is read, which for an array is its first element.
        printf("%sxint %s = %d; // offset: %zd\n", pad, field.name, *reinterpret_cast<xint*>(at), offset);
        break;
    case ctype_xflt:
        printf("%sxflt %s = %f; // offset: %zd\n", pad, field.name, *reinterpret_cast<xflt*>(at), offset);
        break;
    case ctype_string:
        printf("%sstring %s = \"%s\"; // offset: %zd\n", pad, field.name,
               reinterpret_cast<std::string*>(at)->c_str(), offset);
        break;
    case ctype_struct:
        // A nested record is printed in full two spaces deeper, and the field name follows its
        // closing brace on the same line.
        dump_data_indent(field.sub, at, indent + 2);
        printf(" %s // offset: %zd\n", field.name, offset);
        break;
    case ctype_pointer:
    {
        // Following a null pointer would read address 0: the dump shows it for what it is.
        void* target = *reinterpret_cast<void**>(at);
        if (target != nullptr)
            dump_data_indent(field.sub, target, indent + 2);
        else
            printf("%snull", pad);
        printf(" * %s // offset: %zd\n", field.name, offset);
        break;
    }
    case ctype_named:
    {
        const int32_t value = *reinterpret_cast<int32_t*>(at);
        // A value missing from the named type's list prints nothing between the equals sign and
        // the comment.
        printf("%s%s %s = ", pad, field.sub->name, field.name);
        if (const enuminfo_t* named = value_name(field.sub, value))
            printf("%s (%d)", named->name, value);
        printf(" // offset: %zd\n", offset);
        break;
    }
    default:
        break;
    }
}

void dump_data_indent(const typeinfo_t* type, void* data, int indent)
{
    print_header(type, indent);
    for (size_t i = 0; i < type->field_count; ++i)
        dump_data_field(type->fields[i], static_cast<char*>(data) + type->fields[i].offset, indent);
    printf("%s}", indentation(indent));
}

static void dump_type_field(const fieldinfo_t& field, int indent)
{
    const char* pad = indentation(indent + 2);
    const ssize_t offset = static_cast<ssize_t>(field.offset);
    // Any nonzero count, 1 included, gets a bracketed suffix, so a single value declared with
    // count 1 shows as "[1]".
    const std::string suffix = field.count != 0 ? "[" + std::to_string(field.count) + "]" : std::string();
    switch (field.ctype)
    {
    case ctype_xint:
        printf("%sxint %s%s; // offset: %zd\n", pad, field.name, suffix.c_str(), offset);
        break;
    case ctype_xflt:
        printf("%sxflt %s%s; // offset: %zd\n", pad, field.name, suffix.c_str(), offset);
        break;
    case ctype_string:
        printf("%sstring %s%s; // offset: %zd\n", pad, field.name, suffix.c_str(), offset);
        break;
    case ctype_struct:
        // Struct and pointer fields expand the sub-description; neither reads data, so this dump
        // needs no record.
        dump_typeinfo_indent(field.sub, indent + 2);
        printf(" %s%s // offset: %zd\n", field.name, suffix.c_str(), offset);
        break;
    case ctype_pointer:
        dump_typeinfo_indent(field.sub, indent + 2);
        printf(" * %s%s // offset: %zd\n", field.name, suffix.c_str(), offset);
        break;
    case ctype_named:
        printf("%s%s %s%s; // offset: %zd, size = %zd\n", pad, field.sub->name, field.name, suffix.c_str(),
               offset, static_cast<ssize_t>(field.size));
        break;
    default:
        break;
    }
}

void dump_typeinfo_indent(const typeinfo_t* type, int indent)
{
    print_header(type, indent);
    for (size_t i = 0; i < type->field_count; ++i)
        dump_type_field(type->fields[i], indent);
    printf("%s}", indentation(indent));
}

void dump_data(const typeinfo_t* type, void* data)
{
    dump_data_indent(type, data, 0);
    // The outer call closes the top-level record with ";" and a line end, which the recursive
    // steps leave out.
    printf(";\n");
}

void dump_typeinfo(const typeinfo_t* type)
{
    dump_typeinfo_indent(type, 0);
    printf(";\n");
}
