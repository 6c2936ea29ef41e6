// labels: unit
// Property access through a description: every value type read and written through the generic
// interface touches exactly the bytes its field names; children of struct and pointer fields; the
// decimals shown for floats.
#include "core/reflection/UTL_pod_interface.h"
#include "tests/gui/reflection_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

// Fills every field with a distinct known value (count 42, ids 7, 8 and 9, pair a values 1 and 2)
// so that reads can be checked against the record; the caller picks the link target, or passes
// null when the test never follows it.
sample_rec make_sample(point_rec* link)
{
    return sample_rec{42, 1.5f, "hello", {7, 8, 9}, {3, 0.25f}, link, 1, {{1, 0.5f}, {2, 0.75f}}};
}

// Takes a snapshot of the record's raw bytes, so that copies taken before and after a call show
// which bytes a write touched.
std::vector<unsigned char> bytes_of(const void* record, size_t size)
{
    const auto* first = static_cast<const unsigned char*>(record);
    return std::vector<unsigned char>(first, first + size);
}

// The byte ranges [first, last) in which `after` differs from `before`, as one range around all of them.
std::pair<size_t, size_t> changed_span(const std::vector<unsigned char>& before,
                                       const std::vector<unsigned char>& after)
{
    // first starts past the end and last at zero, so when nothing differs the result has first >=
    // last; with bytes 8 and 10 changed the loop yields {8, 11}. after must be at least as long as
    // before.
    size_t first = before.size(), last = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
        {
            first = std::min(first, i);
            last = i + 1;
        }
    return {first, last};
}

// One parameterised write: the property and element to set, the value to store, and the byte range
// the write may touch.
struct write_case
{
    const char* label;
    int property;
    int element;
    UTL_property_info info;
    size_t field_offset; // where the written element lives
    // Width in bytes of the written element; every changed byte must lie inside [field_offset,
    // field_offset + field_size).
    size_t field_size;
};

// Lets gtest name a case by its label in failure output instead of printing the struct's bytes.
void PrintTo(const write_case& c, std::ostream* out)
{
    *out << c.label;
}

// Sets only int_val and leaves the other members at their defaults; float_info below does the same
// for flt_val.
UTL_property_info int_info(int value)
{
    UTL_property_info info;
    info.int_val = value;
    return info;
}

UTL_property_info float_info(float value)
{
    UTL_property_info info;
    info.flt_val = value;
    return info;
}

class PropertyWrite : public testing::TestWithParam<write_case>
{
};

// Each case writes one element and then checks three things: some byte changed, every changed byte
// lies inside the named element, and reading the same property and element gives back the written
// int and float values.
TEST_P(PropertyWrite, ChangesOnlyTheNamedBytesAndReadsBack)
{
    const write_case& c = GetParam();
    point_rec target{5, -2.5f};
    sample_rec record = make_sample(&target);
    UTL_pod_interface access(&g_sample_info, &record);
    // Taken after the interface is built, so only the set call below can account for a difference.
    const std::vector<unsigned char> before = bytes_of(&record, sizeof record);

    access.set_nth_property(c.property, c.element, c.info);

    const auto span = changed_span(before, bytes_of(&record, sizeof record));
    EXPECT_GE(span.first, c.field_offset);
    EXPECT_LE(span.second, c.field_offset + c.field_size);
    // changed_span returns first >= last when no byte differs, so this fails when the write was
    // dropped.
    EXPECT_LT(span.first, span.second) << "nothing was written";
    UTL_property_info back;
    access.get_nth_property(c.property, c.element, back);
    EXPECT_EQ(back.int_val, c.info.int_val);
    EXPECT_EQ(back.flt_val, c.info.flt_val);
}

// Element 2 of the 4-byte ids array lives 2 * 4 = 8 bytes past the field's offset. The case
// labelled beyond its limits expects 1000 to read back as written, and 12 is stored in mode
// although it has no name.
INSTANTIATE_TEST_SUITE_P(
    ValueTypes, PropertyWrite,
    testing::Values(
        write_case{"xint", SAMPLE_COUNT, 0, int_info(77), offsetof(sample_rec, count), 4},
        write_case{"xint beyond its limits", SAMPLE_COUNT, 0, int_info(1000), offsetof(sample_rec, count), 4},
        write_case{"xflt", SAMPLE_SCALE, 0, float_info(-6.75f), offsetof(sample_rec, scale), 4},
        write_case{"array element 2", SAMPLE_IDS, 2, int_info(-4), offsetof(sample_rec, ids) + 8, 4},
        write_case{"array element 0", SAMPLE_IDS, 0, int_info(100), offsetof(sample_rec, ids), 4},
        write_case{"named value", SAMPLE_MODE, 0, int_info(7), offsetof(sample_rec, mode), 4},
        write_case{"named value without a name", SAMPLE_MODE, 0, int_info(12), offsetof(sample_rec, mode),
                   4}),
    [](const testing::TestParamInfo<write_case>& p) { return test_param_name(p.param.label); });

// A read reports the field's name, a kind (1 for xint, 2 for xflt, 4 for string) and, for numbers,
// the minimum and maximum copied from the field description. get_max_dim is 3 here, the element
// count of ids, which is the longest array in the sample.
TEST(PropertyAccess, ReadsEveryKindWithItsLimits)
{
    point_rec target{5, -2.5f};
    sample_rec record = make_sample(&target);
    UTL_pod_interface access(&g_sample_info, &record);
    ASSERT_EQ(access.get_num_properties(), g_sample_info.field_count);
    EXPECT_EQ(access.get_max_dim(), 3);

    UTL_property_info info;
    access.get_nth_property(SAMPLE_COUNT, 0, info);
    EXPECT_EQ(info.name, "count");
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.int_val, record.count);
    EXPECT_EQ(info.int_min, g_sample_info.fields[SAMPLE_COUNT].int_min);
    EXPECT_EQ(info.int_max, g_sample_info.fields[SAMPLE_COUNT].int_max);

    access.get_nth_property(SAMPLE_SCALE, 0, info);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.flt_val, record.scale);
    EXPECT_EQ(info.flt_min, g_sample_info.fields[SAMPLE_SCALE].flt_min);
    EXPECT_EQ(info.flt_max, g_sample_info.fields[SAMPLE_SCALE].flt_max);

    access.get_nth_property(SAMPLE_TITLE, 0, info);
    EXPECT_EQ(info.kind, 4);
    EXPECT_EQ(info.str_val, record.title);

    // Array elements are read one at a time; element 2 of ids is the third value, 9.
    access.get_nth_property(SAMPLE_IDS, 2, info);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.int_val, record.ids[2]);
}

TEST(PropertyAccess, WritesAStringThroughItsObject)
{
    // A 100-character title goes in through the string member and leaves the neighbouring count
    // and ids values as they were.
    sample_rec record = make_sample(nullptr);
    UTL_pod_interface access(&g_sample_info, &record);
    UTL_property_info info;
    info.str_val = std::string(100, 'x'); // longer than any in-object buffer
    access.set_nth_property(SAMPLE_TITLE, 0, info);
    EXPECT_EQ(record.title, info.str_val);
    EXPECT_EQ(record.count, 42);
    EXPECT_EQ(record.ids[0], 7);
}

TEST(PropertyAccess, IgnoresRequestsOutsideTheRecord)
{
    sample_rec record = make_sample(nullptr);
    UTL_pod_interface access(&g_sample_info, &record);
    const struct
    {
        int property, element;
    } outside[] = {{-1, 0}, {8, 0}, {SAMPLE_IDS, 3}, {SAMPLE_IDS, -1}, {SAMPLE_COUNT, 1}, {SAMPLE_POS, 1}};
    for (const auto& o : outside)
    {
        SCOPED_TRACE(testing::Message() << o.property << "/" << o.element);
        UTL_property_info info;
        // The preset name and kind show what a refused read does: kind drops to 0 while name is
        // left alone.
        info.name = "untouched";
        info.kind = 3;
        access.get_nth_property(o.property, o.element, info);
        EXPECT_EQ(info.kind, 0);
        EXPECT_EQ(info.name, "untouched");
        const std::vector<unsigned char> before = bytes_of(&record, sizeof record);
        // A refused write must leave every byte of the record as it was.
        access.set_nth_property(o.property, o.element, int_info(-99));
        EXPECT_EQ(bytes_of(&record, sizeof record), before);
    }
    // A described count of 0 or 1 gives dimension 1, an array gives its count, and an unknown
    // property gives 0.
    EXPECT_EQ(access.get_nth_property_dim(SAMPLE_IDS), 3);
    EXPECT_EQ(access.get_nth_property_dim(SAMPLE_SCALE), 1); // count 1
    EXPECT_EQ(access.get_nth_property_dim(SAMPLE_COUNT), 1); // count 0
    EXPECT_EQ(access.get_nth_property_dim(8), 0);
    EXPECT_EQ(access.get_nth_property_dim(-1), 0);

    // A description with no fields yields no properties, yet get_max_dim still reports 1 rather
    // than 0.
    const typeinfo_t bare = {"bare", 0, 0, nullptr, 0, nullptr};
    UTL_pod_interface none(&bare, &record);
    EXPECT_EQ(none.get_num_properties(), 0u);
    EXPECT_EQ(none.get_max_dim(), 1);
}

TEST(PropertyAccess, NamedValuesFillTheNameMapWithoutClearingIt)
{
    sample_rec record = make_sample(nullptr);
    record.mode = 12; // no name
    UTL_pod_interface access(&g_sample_info, &record);
    UTL_property_info info;
    // The map is seeded first to show that a read adds every name from g_mode_info without
    // clearing what was already there; kind 5 marks a named value, and int_val holds 12 even
    // though 12 has no name.
    info.enum_names[-3] = "kept";
    access.get_nth_property(SAMPLE_MODE, 0, info);
    EXPECT_EQ(info.kind, 5);
    EXPECT_EQ(info.int_val, 12);
    std::map<int32_t, std::string> expected{{-3, "kept"}};
    for (size_t i = 0; i < g_mode_info.value_count; ++i)
        expected[g_mode_info.values[i].value] = g_mode_info.values[i].name;
    EXPECT_EQ(info.enum_names, expected);
}

// ---------------------------------------------------------------------------------------------------
// Children

TEST(PropertyChildren, AreKeptPerPropertyAndElementAndReachTheSubRecord)
{
    point_rec target{5, -2.5f};
    sample_rec record = make_sample(&target);
    UTL_pod_interface access(&g_sample_info, &record);
    // Reading pos twice must hand back the same child, while the two elements of pair get separate
    // children; children ends with three entries, one for each property and element asked for.
    UTL_property_info first, again, pair0, pair1;
    access.get_nth_property(SAMPLE_POS, 0, first);
    access.get_nth_property(SAMPLE_POS, 0, again);
    access.get_nth_property(SAMPLE_PAIR, 0, pair0);
    access.get_nth_property(SAMPLE_PAIR, 1, pair1);
    // Kind 6 marks a field that is reached through a child interface.
    ASSERT_EQ(first.kind, 6);
    ASSERT_NE(first.child, nullptr);
    EXPECT_EQ(first.child, again.child);
    EXPECT_NE(pair0.child, pair1.child);
    EXPECT_EQ(access.children.size(), 3u);

    UTL_property_info value;
    // In the child, property 0 is point_rec's a and property 1 is its b; the write to pair[1].b
    // must leave pair[0].b at 0.5.
    pair1.child->get_nth_property(0, 0, value);
    EXPECT_EQ(value.int_val, record.pair[1].a);
    pair1.child->set_nth_property(1, 0, float_info(9.5f));
    EXPECT_EQ(record.pair[1].b, 9.5f);
    EXPECT_EQ(record.pair[0].b, 0.5f);
}

TEST(PropertyChildren, APointerChildFollowsThePointerAtEveryAccess)
{
    // Held in a unique_ptr so that the test can free the first target while the child still
    // exists.
    auto old_target = std::make_unique<point_rec>(point_rec{5, -2.5f});
    point_rec new_target{11, 4.25f};
    sample_rec record = make_sample(old_target.get());
    UTL_pod_interface access(&g_sample_info, &record);
    UTL_property_info link;
    access.get_nth_property(SAMPLE_LINK, 0, link);
    ASSERT_EQ(link.kind, 6);
    UTL_property_interface* child = link.child;

    // The old record goes away and the pointer moves on: edits through the child land in the new one.
    record.link = &new_target;
    // The old target is freed before the child is used, so the write below can only reach
    // new_target by reading record.link at the time of the call.
    old_target.reset();
    child->set_nth_property(0, 0, int_info(99));
    EXPECT_EQ(new_target.a, 99);
    UTL_property_info value;
    child->get_nth_property(1, 0, value);
    EXPECT_EQ(value.flt_val, 4.25f);

    // While the pointer is null the child offers nothing and writes nowhere.
    record.link = nullptr;
    // With a null link the child reports no properties, a read gives kind 0, and the write leaves
    // new_target.a at 99.
    EXPECT_EQ(child->get_num_properties(), 0u);
    child->get_nth_property(0, 0, value);
    EXPECT_EQ(value.kind, 0);
    child->set_nth_property(0, 0, int_info(5));
    EXPECT_EQ(new_target.a, 99);

    // Asking for link again returns the child made the first time.
    access.get_nth_property(SAMPLE_LINK, 0, link);
    EXPECT_EQ(link.child, child);
}

// A derived interface that handles pointer fields itself and makes children of its own class.
class custom_interface : public UTL_pod_interface
{
public:
    using UTL_pod_interface::UTL_pod_interface;
    // Children made for struct fields are custom_interface too, which the test checks through
    // dynamic_cast.
    UTL_pod_interface* clone(const typeinfo_t* sub_type, char* sub_data) override
    {
        return new custom_interface(sub_type, sub_data);
    }
    // Claims pointer fields only and reports them as a string; returning false leaves struct
    // fields to the base class, which still makes a child for pos.
    bool get_custom_property(ctype_t ctype, const typeinfo_t*, char*, UTL_property_info& info) override
    {
        if (ctype != ctype_pointer)
            return false;
        info.kind = 4;
        info.str_val = "custom";
        return true;
    }
    // Claims every write it is offered and only records it, so the record's bytes stay as they
    // were.
    bool set_custom_property(ctype_t ctype, const typeinfo_t* sub, char* address,
                             const UTL_property_info& info) override
    {
        seen.push_back({ctype, sub, address, info.int_val});
        return true;
    }
    // One recorded write: the field's kind, its sub-description, the address passed in and the int
    // value.
    struct call
    {
        ctype_t ctype;
        const typeinfo_t* sub;
        char* address;
        int value;
    };
    std::vector<call> seen;
};

TEST(PropertyChildren, DerivedInterfacesTakeOverStructAndPointerFields)
{
    point_rec target{5, -2.5f};
    sample_rec record = make_sample(&target);
    custom_interface access(&g_sample_info, &record);
    UTL_property_info info;
    access.get_nth_property(SAMPLE_LINK, 0, info);
    EXPECT_EQ(info.kind, 4);
    EXPECT_EQ(info.str_val, "custom");
    // The claimed pointer field makes no child, so children stays empty after link is read.
    EXPECT_TRUE(access.children.empty());
    access.get_nth_property(SAMPLE_POS, 0, info);
    ASSERT_EQ(info.kind, 6);
    EXPECT_NE(dynamic_cast<custom_interface*>(info.child), nullptr);

    const std::vector<unsigned char> before = bytes_of(&record, sizeof record);
    // Writes to link and to element 1 of pair both reach set_custom_property; for pair the address
    // is that element itself, and sub names point_rec's description.
    access.set_nth_property(SAMPLE_LINK, 0, int_info(3));
    access.set_nth_property(SAMPLE_PAIR, 1, int_info(4));
    EXPECT_EQ(bytes_of(&record, sizeof record), before);
    ASSERT_EQ(access.seen.size(), 2u);
    EXPECT_EQ(access.seen[0].ctype, ctype_pointer);
    EXPECT_EQ(access.seen[0].address, reinterpret_cast<char*>(&record.link)); // the field, not followed
    EXPECT_EQ(access.seen[1].sub, &g_point_info);
    EXPECT_EQ(access.seen[1].address, reinterpret_cast<char*>(&record.pair[1]));
}

// ---------------------------------------------------------------------------------------------------
// Decimals

TEST(FloatDigits, FollowTheSizeOfTheValue)
{
    // The number of decimals shrinks as the magnitude grows: 0.5 gets 4, 9.5 gets 3, 123.4 gets 1
    // and 12345 gets none. The sign makes no difference, a tiny 1e-8 also gets 4, and zero, both
    // infinities and NaN get 0.
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int digits;
    } cases[] = {{0.5f, 4}, {123.4f, 1}, {12345.0f, 0},     {-0.5f, 4}, {-123.4f, 1},
                 {9.5f, 3}, {1e-8f, 4},  {1e30f, 0},        {0.0f, 0},  {-0.0f, 0},
                 {inf, 0},  {-inf, 0},   {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UTL_flt_digits(c.value), c.digits) << c.value;

    // The interface fills flt_digits by the same rule, so 123.4 read through scale gives 1.
    sample_rec record = make_sample(nullptr);
    record.scale = 123.4f;
    UTL_pod_interface access(&g_sample_info, &record);
    UTL_property_info info;
    access.get_nth_property(SAMPLE_SCALE, 0, info);
    EXPECT_EQ(info.flt_digits, 1);
}

} // namespace
