// labels: unit
// Struct descriptions: the two dumps against their golden text, dotted-path look-ups and the offset of
// an embedded record.
#include "core/reflection/UTL_typeinfo.h"
#include "core/types/UTL_string.h"
#include "tests/gui/reflection_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

// dump_typeinfo prints to standard output, so the text is captured around the call and returned
// for comparison.
std::string typeinfo_text(const typeinfo_t* type)
{
    testing::internal::CaptureStdout();
    dump_typeinfo(type);
    return testing::internal::GetCapturedStdout();
}

// Uses the same capture for dump_data, which prints the description together with the values found
// at data.
std::string data_text(const typeinfo_t* type, void* data)
{
    testing::internal::CaptureStdout();
    dump_data(type, data);
    return testing::internal::GetCapturedStdout();
}

// The example of a record type outer of 16 bytes: an xint a at 0 and a record b of type inner (8 bytes)
// at 8.
struct inner_example
{
    xint x, y;
};
struct outer_example
{
    // spare has no description, so the dump leaves it out, but it still places b at offset 8, as
    // the static_assert below checks.
    xint a, spare;
    inner_example b;
};
// Each field entry starts with its name, kind, offset and size; the sixth member points to the
// sub-description that struct and pointer fields use.
const fieldinfo_t s_inner_fields[] = {{"x", ctype_xint, 0, 4, 0, nullptr, 0, 0, 0, 0},
                                      {"y", ctype_xint, 4, 4, 0, nullptr, 0, 0, 0, 0}};
// A description holds its name, size, field count and field array.
const typeinfo_t s_inner = {"inner", sizeof(inner_example), 2, s_inner_fields, 0, nullptr};
const fieldinfo_t s_outer_fields[] = {
    {"a", ctype_xint, offsetof(outer_example, a), 4, 0, nullptr, 0, 0, 0, 0},
    {"b", ctype_struct, offsetof(outer_example, b), sizeof(inner_example), 0, &s_inner, 0, 0, 0, 0}};
const typeinfo_t s_outer = {"outer", sizeof(outer_example), 2, s_outer_fields, 0, nullptr};

// A struct field prints as a nested block indented two more spaces and closed by "} b" with its
// offset and no semicolon; only the outermost block ends with "};".
TEST(StructDump, DescriptionOfTheOuterInnerExample)
{
    static_assert(sizeof(outer_example) == 16 && offsetof(outer_example, b) == 8, "the example's layout");
    EXPECT_EQ(typeinfo_text(&s_outer), "struct outer { // sizeof(outer) == 16\n"
                                       "  xint a; // offset: 0\n"
                                       "  struct inner { // sizeof(inner) == 8\n"
                                       "    xint x; // offset: 0\n"
                                       "    xint y; // offset: 4\n"
                                       "  } b // offset: 8\n"
                                       "};\n");
}

// Builds the point_rec block at a given indentation and ends it just after "}", so the caller
// appends the field's name (with " * " for a pointer) and its offset; sizes and offsets come from
// the compiler, so the text follows the real layout.
std::string point_description(const char* pad)
{
    return stl_printf("%sstruct point_rec { // sizeof(point_rec) == %zu\n"
                      "%s  xint a; // offset: %zu\n"
                      "%s  xflt b; // offset: %zu\n"
                      "%s}",
                      pad, sizeof(point_rec), pad, offsetof(point_rec, a), pad, offsetof(point_rec, b), pad);
}

// An array field shows its count in brackets (scale 1, ids 3, pair 2) while count shows none; a
// named-value field prints its type name and adds ", size = 4" after its offset.
TEST(StructDump, DescriptionOfTheSampleFamily)
{
    const std::string expected =
        stl_printf("struct sample_rec { // sizeof(sample_rec) == %zu\n", sizeof(sample_rec)) +
        stl_printf("  xint count; // offset: %zu\n", offsetof(sample_rec, count)) +
        stl_printf("  xflt scale[1]; // offset: %zu\n", offsetof(sample_rec, scale)) +
        stl_printf("  string title; // offset: %zu\n", offsetof(sample_rec, title)) +
        stl_printf("  xint ids[3]; // offset: %zu\n", offsetof(sample_rec, ids)) + point_description("  ") +
        stl_printf(" pos // offset: %zu\n", offsetof(sample_rec, pos)) + point_description("  ") +
        stl_printf(" * link // offset: %zu\n", offsetof(sample_rec, link)) +
        stl_printf("  mode_t mode; // offset: %zu, size = 4\n", offsetof(sample_rec, mode)) +
        point_description("  ") + stl_printf(" pair[2] // offset: %zu\n", offsetof(sample_rec, pair)) +
        "};\n";
    EXPECT_EQ(typeinfo_text(&g_sample_info), expected);
}

// Builds the same block as point_description with each value after " = "; the float arrives
// already formatted because dump_data prints six decimals.
std::string point_data(const char* pad, int a, const char* b)
{
    return stl_printf("%sstruct point_rec { // sizeof(point_rec) == %zu\n"
                      "%s  xint a = %d; // offset: %zu\n"
                      "%s  xflt b = %s; // offset: %zu\n"
                      "%s}",
                      pad, sizeof(point_rec), pad, a, offsetof(point_rec, a), pad, b, offsetof(point_rec, b),
                      pad);
}

// The sample's dump with the pointed-to record's and the named field's lines given.
std::string sample_data(const std::string& link_lines, const std::string& mode_line)
{
    // In the data dump an array shows only its first element and no brackets (ids = 7, and pair's
    // first record), and link_lines is whatever is printed in place of the pointed-to record.
    return stl_printf("struct sample_rec { // sizeof(sample_rec) == %zu\n", sizeof(sample_rec)) +
           stl_printf("  xint count = 42; // offset: %zu\n", offsetof(sample_rec, count)) +
           stl_printf("  xflt scale = 1.500000; // offset: %zu\n", offsetof(sample_rec, scale)) +
           stl_printf("  string title = \"hello there\"; // offset: %zu\n", offsetof(sample_rec, title)) +
           stl_printf("  xint ids = 7; // offset: %zu\n", offsetof(sample_rec, ids)) +
           point_data("  ", 3, "0.250000") + stl_printf(" pos // offset: %zu\n", offsetof(sample_rec, pos)) +
           link_lines + stl_printf(" * link // offset: %zu\n", offsetof(sample_rec, link)) + mode_line +
           stl_printf(" // offset: %zu\n", offsetof(sample_rec, mode)) + point_data("  ", 1, "0.500000") +
           stl_printf(" pair // offset: %zu\n", offsetof(sample_rec, pair)) + "};\n";
}

TEST(StructDump, DataShowsFirstElementsFollowsPointersAndNamesValues)
{
    point_rec target{5, -2.5f};
    sample_rec record{42, 1.5f, "hello there", {7, 8, 9}, {3, 0.25f}, &target, 7, {{1, 0.5f}, {2, 0.75f}}};
    // A named value prints its name followed by the number in brackets, and a set pointer is
    // followed to show its target's block.
    EXPECT_EQ(data_text(&g_sample_info, &record),
              sample_data(point_data("  ", 5, "-2.500000"), "  mode_t mode = auto (7)"));

    // A value without a name shows nothing between " = " and the offset; a null pointer is not followed.
    record.mode = 3;
    record.link = nullptr;
    EXPECT_EQ(data_text(&g_sample_info, &record), sample_data("  null", "  mode_t mode = "));
}

// A chain of `depth` + 1 descriptions, level k holding an xint and (but the last) level k + 1.
struct chain
{
    // Keeps alive the strings behind each description's name pointer.
    std::vector<std::string> names;
    std::vector<fieldinfo_t> fields;
    std::vector<typeinfo_t> types;

    // All three vectors are sized here and never grow, so the addresses taken of types[k + 1] and
    // fields[2 * k] stay valid; the last level's count of 1 keeps its null next field out of the
    // description.
    explicit chain(int depth) : names(depth + 1), fields(2 * (depth + 1)), types(depth + 1)
    {
        for (int k = depth; k >= 0; --k)
        {
            names[k] = "level" + std::to_string(k);
            fields[2 * k] = {"v", ctype_xint, 0, 4, 0, nullptr, 0, 0, 0, 0};
            fields[2 * k + 1] = {"next", ctype_struct, 4, 0, 0, k < depth ? &types[k + 1] : nullptr, 0, 0, 0,
                                 0};
            types[k] = {names[k].c_str(), 4, k < depth ? 2u : 1u, &fields[2 * k], 0, nullptr};
        }
    }
};

// Each level indents two spaces more, up to 16: with depth 8, level 7 opens at 14 with its body at
// 16, and level 8 both opens and fills at 16.
TEST(StructDump, IndentationStopsAtSixteenSpaces)
{
    const int depth = 8;
    const chain levels(depth);
    std::string expected;
    for (int k = 0; k <= depth; ++k)
    {
        const std::string head(std::min(2 * k, 16), ' ');
        const std::string body(std::min(2 * k + 2, 16), ' ');
        expected += head + "struct level" + std::to_string(k) + " { // sizeof(level" + std::to_string(k) +
                    ") == 4\n" + body + "xint v; // offset: 0\n";
    }
    // Blocks close innermost first; each one except the outermost is a next field at offset 4.
    for (int k = depth; k >= 0; --k)
        expected += std::string(std::min(2 * k, 16), ' ') + "}" + (k > 0 ? " next // offset: 4\n" : ";\n");
    EXPECT_EQ(typeinfo_text(&levels.types[0]), expected);
    // Checks that the expected text itself reaches 16 spaces and never 18, so the limit is really
    // exercised.
    EXPECT_NE(expected.find("\n                xint v;"), std::string::npos);
    EXPECT_EQ(expected.find("\n                  "), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// Paths

struct prefix_rec
{
    // abc comes before ab and position before pos, so a short component can match a longer name
    // that is listed first.
    xint abc, ab, position, pos;
};
const fieldinfo_t s_prefix_fields[] = {
    {"abc", ctype_xint, offsetof(prefix_rec, abc), 4, 0, nullptr, 0, 0, 0, 0},
    {"ab", ctype_xint, offsetof(prefix_rec, ab), 4, 0, nullptr, 0, 0, 0, 0},
    {"position", ctype_xint, offsetof(prefix_rec, position), 4, 0, nullptr, 0, 0, 0, 0},
    {"pos", ctype_xint, offsetof(prefix_rec, pos), 4, 0, nullptr, 0, 0, 0, 0}};
const typeinfo_t s_prefix = {"prefix_rec", sizeof(prefix_rec), 4, s_prefix_fields, 0, nullptr};
const typeinfo_t s_empty = {"empty", 0, 0, nullptr, 0, nullptr};

struct path_case
{
    const char* label;
    const typeinfo_t* type;
    const char* path;
    const fieldinfo_t* field; // expected, or null
    int64_t offset;           // expected
};

void PrintTo(const path_case& c, std::ostream* out)
{
    *out << c.label;
}

class PathLookup : public testing::TestWithParam<path_case>
{
};

// A null field can still come with an offset, so both look-ups are checked on every path.
TEST_P(PathLookup, NamesTheFieldAndItsOffset)
{
    const path_case& c = GetParam();
    EXPECT_EQ(fieldinfo_from_path(c.type, c.path), c.field);
    EXPECT_EQ(offset_from_path(c.type, c.path), c.offset);
}

// Turns a size_t offset into the int64_t that offset_from_path returns, so -1 and real offsets
// compare alike.
int64_t at(size_t offset)
{
    return static_cast<int64_t>(offset);
}

const fieldinfo_t* sample_field_at(int index)
{
    return &g_sample_info.fields[index];
}

// A component matches the first field whose name starts with it, so "ab" finds abc and "pos" finds
// position; an array resolves to its first element, so pair.a sits at pair's own offset. An empty
// path gives null at 0 and "pos." gives null at pos's offset, while going through an xint or a
// pointer, an unknown name, a name longer than any field, or a type with no fields gives null and
// -1.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathLookup,
    testing::Values(path_case{"exact", &g_sample_info, "title", sample_field_at(SAMPLE_TITLE),
                              at(offsetof(sample_rec, title))},
                    path_case{"nested", &g_sample_info, "pos.b", &g_point_info.fields[1],
                              at(offsetof(sample_rec, pos) + offsetof(point_rec, b))},
                    path_case{"prefix of each component", &g_sample_info, "po.b", &g_point_info.fields[1],
                              at(offsetof(sample_rec, pos) + offsetof(point_rec, b))},
                    path_case{"first of two prefixes", &s_prefix, "ab", &s_prefix_fields[0],
                              at(offsetof(prefix_rec, abc))},
                    path_case{"longer name first", &s_prefix, "pos", &s_prefix_fields[2],
                              at(offsetof(prefix_rec, position))},
                    path_case{"array names its first element", &g_sample_info, "ids",
                              sample_field_at(SAMPLE_IDS), at(offsetof(sample_rec, ids))},
                    path_case{"array of records", &g_sample_info, "pair.a", &g_point_info.fields[0],
                              at(offsetof(sample_rec, pair))},
                    path_case{"struct field itself", &g_sample_info, "pos", sample_field_at(SAMPLE_POS),
                              at(offsetof(sample_rec, pos))},
                    path_case{"pointer field itself", &g_sample_info, "link", sample_field_at(SAMPLE_LINK),
                              at(offsetof(sample_rec, link))},
                    path_case{"empty path", &g_sample_info, "", nullptr, 0},
                    path_case{"empty component names an xint", &s_prefix, ".", nullptr, -1},
                    path_case{"trailing dot after a struct", &g_sample_info, "pos.", nullptr,
                              at(offsetof(sample_rec, pos))},
                    path_case{"through an xint", &g_sample_info, "count.a", nullptr, -1},
                    path_case{"through a pointer", &g_sample_info, "link.a", nullptr, -1},
                    path_case{"miss", &g_sample_info, "zzz", nullptr, -1},
                    path_case{"miss below", &g_sample_info, "pos.c", nullptr, -1},
                    path_case{"longer than the name", &s_prefix, "abcd", nullptr, -1},
                    path_case{"no fields", &s_empty, "a", nullptr, -1}),
    [](const testing::TestParamInfo<path_case>& p) { return test_param_name(p.param.label); });

TEST(PathComponents, EmptyComponentMatchesTheFirstField)
{
    // An empty component matches the first field like any prefix; in s_prefix that is abc, an xint
    // that cannot be entered.
    EXPECT_EQ(fieldinfo_from_path(&s_prefix, "."), nullptr); // "abc" is no struct to go into
    EXPECT_EQ(fieldinfo_from_path(&g_point_info, ""), nullptr);
    const fieldinfo_t outer_first[] = {
        {"inner", ctype_struct, 8, sizeof(point_rec), 0, &g_point_info, 0, 0, 0, 0}};
    // Here the first field is inner at offset 8, so ".b" ends at 8 plus point_rec's offset of b.
    const typeinfo_t wrapper = {"wrapper", 16, 1, outer_first, 0, nullptr};
    EXPECT_EQ(fieldinfo_from_path(&wrapper, ".b"), &g_point_info.fields[1]);
    EXPECT_EQ(offset_from_path(&wrapper, ".b"), 8 + at(offsetof(point_rec, b)));
}

// ---------------------------------------------------------------------------------------------------
// Offset of an embedded record

struct twice_rec
{
    // Holds the sample twice after a 4-byte head, so the search can meet point_rec inside first
    // before it reaches second.
    xint head;
    sample_rec first;
    sample_rec second;
};
const fieldinfo_t s_twice_fields[] = {
    {"head", ctype_xint, offsetof(twice_rec, head), 4, 0, nullptr, 0, 0, 0, 0},
    {"first", ctype_struct, offsetof(twice_rec, first), sizeof(sample_rec), 0, &g_sample_info, 0, 0, 0, 0},
    {"second", ctype_struct, offsetof(twice_rec, second), sizeof(sample_rec), 0, &g_sample_info, 0, 0, 0, 0}};
const typeinfo_t s_twice = {"twice_rec", sizeof(twice_rec), 3, s_twice_fields, 0, nullptr};

struct pointer_only_rec
{
    // The sample is reachable only through this pointer, which offset_of_child does not follow.
    sample_rec* elsewhere;
};
const fieldinfo_t s_pointer_only_fields[] = {
    {"elsewhere", ctype_pointer, 0, sizeof(void*), 0, &g_sample_info, 0, 0, 0, 0}};
const typeinfo_t s_pointer_only = {
    "pointer_only_rec", sizeof(pointer_only_rec), 1, s_pointer_only_fields, 0, nullptr};

TEST(OffsetOfChild, FindsTheFirstEmbeddingDepthFirst)
{
    // A type looked up in itself sits at offset 0; point_rec inside the sample is found at pos,
    // the embedding met before pair, and point_rec holds no sample, which gives -1.
    EXPECT_EQ(offset_of_child(&g_sample_info, &g_sample_info), 0);
    EXPECT_EQ(offset_of_child(&g_sample_info, &g_point_info), at(offsetof(sample_rec, pos)));
    EXPECT_EQ(offset_of_child(&s_twice, &g_sample_info), at(offsetof(twice_rec, first)));
    // Two levels down, through the first embedding: the depth-first walk meets first.pos before second.
    EXPECT_EQ(offset_of_child(&s_twice, &g_point_info),
              at(offsetof(twice_rec, first) + offsetof(sample_rec, pos)));
    EXPECT_EQ(offset_of_child(&s_pointer_only, &g_point_info), -1);
    EXPECT_EQ(offset_of_child(&s_pointer_only, &g_sample_info), -1);
    EXPECT_EQ(offset_of_child(&g_point_info, &g_sample_info), -1);
}

} // namespace
