// labels: unit
// Property maps: the typed accessors and their texts, prefixes, the "P" line files read from the fixture
// files of tests/gui/fixtures/pmap (also the seeds of tools/fuzz/property_map_fuzz) and written from maps,
// and round trips through prefixes and a file, also under a locale that writes a decimal comma.
#include "core/reflection/io_pmap.h"
#include "tests/files/xmap_test_support.h"
#include "tests/gui/reflection_fixture.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

// The shape of io_pmap_class::map and of the bare maps the free io_pmap_ accessors take: each key
// maps to its value's text, and the tests compare whole maps of this type.
typedef std::map<std::string, std::string> text_map;

// The text one accessor stores for `value` in write mode.
template <typename T> std::string stored_text(int (io_pmap_class::*accessor)(T&, const char*, ...), T value)
{
    // A map built with 1 writes: the accessor copies the variable's text into map under its key,
    // which is then read back here; the maps built with 0 below read instead.
    io_pmap_class out(1);
    EXPECT_EQ((out.*accessor)(value, "key"), 1);
    return out.map["key"];
}

// Whole numbers keep one decimal ("2.0"), and other values take nine decimals, enough to show
// float 0.1 as "0.100000001" rather than a rounded "0.1".
TEST(PropertyMapAccessors, FloatTexts)
{
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, 2.0f), "2.0");
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, 3.0f), "3.0");
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, -40.0f), "-40.0");
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, 2.5f), "2.500000000");
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, 0.1f), "0.100000001");
    EXPECT_EQ(stored_text(&io_pmap_class::io_flt, std::numeric_limits<float>::infinity()), "inf");

    // The free accessors io_pmap_flt and io_pmap_dob write six decimals, so the same 2.0 is stored
    // as "2.000000" instead of "2.0".
    text_map map;
    float two = 2.0f;
    EXPECT_EQ(io_pmap_flt(map, 1, two, "f"), 1);
    EXPECT_EQ(io_pmap_dob(map, 1, two, "d"), 1);
    EXPECT_EQ(map["f"], "2.000000");
    EXPECT_EQ(map["d"], "2.000000");

    // Values too small for the decimals would read back as zero: they take the exponent form.
    for (float tiny : {1e-12f, -3e-10f})
    {
        // With nine decimals, 1e-12 would print as all zeros; the test asks for an 'e' and an
        // exact read back.
        const std::string text = stored_text(&io_pmap_class::io_flt, tiny);
        EXPECT_NE(text.find('e'), std::string::npos) << text;
        io_pmap_class in(0);
        in.map["key"] = text;
        float back = 0;
        EXPECT_EQ(in.io_flt(back, "key"), 1);
        EXPECT_EQ(back, tiny);
    }
    // Six decimals would show 1e-7 as "0.000000"; the free accessor must still give the exact
    // value back, and a failure prints the stored text.
    float small = 1e-7f;
    EXPECT_EQ(io_pmap_flt(map, 1, small, "small"), 1);
    float back = 0;
    EXPECT_EQ(io_pmap_flt(map, 0, back, "small"), 1);
    EXPECT_EQ(back, small) << map["small"];
}

TEST(PropertyMapAccessors, FloatsBeyondTheirRangeBecomeInfiniteOrZero)
{
    xmap_class reader(test_source_dir() + "/tests/gui/fixtures/pmap/out_of_range_floats.txt");
    io_pmap_class in(0);
    ASSERT_TRUE(in.read_from_disk(reader, "END"));
    // Each starts away from its expected result (0 against infinity, 1 against zero), so a read
    // that left the variable alone would fail.
    float big = 0, small = 1;
    EXPECT_EQ(in.io_flt(big, "big"), 1);
    EXPECT_EQ(in.io_flt(small, "small"), 1);
    EXPECT_EQ(big, std::numeric_limits<float>::infinity());
    EXPECT_EQ(small, 0.0f);
}

TEST(PropertyMapAccessors, IntegersBytesAndCStrings)
{
    io_pmap_class in(0);
    // "42abc" reads as its leading 42; "300" keeps its low byte (300 & 0xFF = 44); the 20-digit
    // "long" overflows.
    in.map = {{"int", "-17"}, {"lead", "42abc"}, {"byte", "300"}, {"long", "12345678901234567890"}};
    int value = 0;
    EXPECT_EQ(in.io_int(value, "int"), 1);
    EXPECT_EQ(value, -17);
    EXPECT_EQ(in.io_int(value, "lead"), 1);
    EXPECT_EQ(value, 42);
    unsigned char byte = 0;
    EXPECT_EQ(in.io_byt(byte, "byte"), 1);
    EXPECT_EQ(byte, 300 & 0xFF);
    EXPECT_EQ(in.io_byt(byte, "long"), 1); // strtol's saturated value, low 8 bits
    EXPECT_EQ(byte, 0xFF);

    in.map["text"] = "twenty characters!!!";
    // Filling the buffer with 'z' makes a missing terminator show: io_cst keeps at most size - 1 =
    // 7 characters and ends them with a NUL.
    char buffer[8];
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(in.io_cst(buffer, sizeof buffer, "text"), 1);
    EXPECT_EQ(std::string(buffer), in.map["text"].substr(0, 7));
    in.map["short"] = "abc";
    EXPECT_EQ(in.io_cst(buffer, sizeof buffer, "short"), 1);
    EXPECT_STREQ(buffer, "abc");

    // Written as -2147483647 - 1 because 2147483648 does not fit an int, so the literal could not
    // be negated to the lowest value.
    EXPECT_EQ(stored_text(&io_pmap_class::io_int, -2147483647 - 1), "-2147483648");
    EXPECT_EQ(stored_text(&io_pmap_class::io_byt, static_cast<unsigned char>(200)), "200");
    io_pmap_class out(1);
    // In write mode an unterminated buffer is stored as its 4 bytes and no further.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    char copy[4];
    memcpy(copy, unterminated, sizeof copy);
    EXPECT_EQ(out.io_cst(copy, sizeof copy, "c"), 1);
    EXPECT_EQ(out.map["c"], "abcd"); // never read beyond the buffer
}

// A read whose key is absent returns 0, changes nothing and, unlike std::map's operator[], adds no
// key to the map.
TEST(PropertyMapAccessors, AnAbsentKeyLeavesTheVariable)
{
    io_pmap_class in(0);
    int number = 5;
    float ratio = 1.5f;
    std::string text = "kept";
    char buffer[4] = "abc";
    unsigned char byte = 9;
    EXPECT_EQ(in.io_int(number, "n"), 0);
    EXPECT_EQ(in.io_flt(ratio, "r"), 0);
    EXPECT_EQ(in.io_stl(text, "t"), 0);
    EXPECT_EQ(in.io_cst(buffer, sizeof buffer, "c"), 0);
    EXPECT_EQ(in.io_byt(byte, "b"), 0);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(ratio, 1.5f);
    EXPECT_EQ(text, "kept");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(byte, 9);
    EXPECT_TRUE(in.map.empty());
}

// Keys join the pushed prefixes with '/' before the name; io_int formats its name printf style
// with the extra arguments, giving "slot_4_x".
TEST(PropertyMapAccessors, KeysAreThePrefixAndTheFormattedName)
{
    io_pmap_class out(1);
    out.push_prefix("wing");
    out.push_prefix("flap 2");
    // The prefix "flap 2" holds a blank, which the write cases below show is refused when the map
    // is written to a file.
    std::string angle = "15";
    EXPECT_EQ(out.io_stl(angle, "angle"), 1);
    out.pop_prefix();
    int index = 3;
    EXPECT_EQ(out.io_int(index, "slot_%d_%s", 4, "x"), 1);
    out.pop_prefix();
    EXPECT_EQ(out.prefix, "");
    std::string percent = "p";
    EXPECT_EQ(out.io_obj(percent, "100%s done"), 1); // a name, never a format
    safe_string safe{"s"};
    EXPECT_EQ(out.io_obj(safe, "safe"), 1);
    EXPECT_EQ(
        out.map,
        (text_map{{"wing/flap 2/angle", "15"}, {"wing/slot_4_x", "3"}, {"100%s done", "p"}, {"safe", "s"}}));
}

// An unbalanced pop ends the process with code 1 and this message, so it runs as a death test.
TEST(PropertyMapAccessorsDeathTest, APopWithoutAPushIsAProgrammingError)
{
    EXPECT_EXIT(
        {
            io_pmap_class map(1);
            map.push_prefix("a");
            map.pop_prefix();
            map.pop_prefix();
        },
        testing::ExitedWithCode(1), "pop_prefix without a matching push_prefix");
}

// ---------------------------------------------------------------------------------------------------
// Reading "P" lines

struct read_case
{
    const char* file;
    const char* end_keyword;
    bool result;
    text_map map;
    // xmap_rest gives the reader's unread text, which shows where reading stopped.
    const char* rest; // what the cursor stands on afterwards
};

// Lets gtest name a failing case by its file and keyword instead of dumping the struct's bytes.
void PrintTo(const read_case& c, std::ostream* out)
{
    *out << c.file << " with end keyword \"" << c.end_keyword << "\"";
}

class PropertyMapRead : public testing::TestWithParam<read_case>
{
};

TEST_P(PropertyMapRead, ReadsUntilItsEndKeyword)
{
    const read_case& c = GetParam();
    const std::string path = test_source_dir() + "/tests/gui/fixtures/pmap/" + c.file;
    xmap_class reader(path);
    // A null start means the fixture file could not be loaded.
    ASSERT_NE(reader.start, nullptr) << path;
    io_pmap_class in(0);
    EXPECT_EQ(in.read_from_disk(reader, c.end_keyword), c.result);
    EXPECT_EQ(in.map, c.map);
    EXPECT_EQ(xmap_rest(reader), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PropertyMapRead,
    testing::Values(
        read_case{"escapes.txt", "END", true, {{"text", "one\r\ntwo"}, {"path", "C:\\dir\new"}}, ""},
        read_case{"px_line.txt", "END", false, {{"a", "1"}}, "PX b 2\nEND\n"},
        read_case{"repeated_key.txt", "END", true, {{"a", "second"}}, ""},
        read_case{"end_with_words.txt", "END", true, {{"a", "1"}}, "next"},
        read_case{"blank_before_first.txt", "END", false, {}, "\nP a 1\nEND\n"},
        read_case{"blank_before_first.txt", "", true, {}, "P a 1\nEND\n"},
        read_case{"blank_lines_between.txt", "END", true, {{"a", "1"}, {"b", "2"}}, ""},
        read_case{"no_final_line_feed.txt", "", true, {{"a", "1"}, {"b", "last"}}, ""},
        read_case{"no_final_line_feed.txt", "END", false, {{"a", "1"}, {"b", "last"}}, ""},
        read_case{"value_blanks.txt", "END", true, {{"a", "spaced value  "}}, ""},
        read_case{"tabs.txt", "END", true, {{"key", "value\tand tab"}}, ""},
        read_case{"key_only.txt", "END", true, {{"lonely", ""}}, ""},
        read_case{"crlf_lines.txt", "END", true, {{"a", "1"}, {"b", "two words"}}, ""},
        read_case{"nul_in_line.txt", "END", false, {{"a", "1"}}, "rest\nEND\n"},
        read_case{"repeated_key.txt", "P", true, {}, "P a second\nEND\n"}),
    [](const testing::TestParamInfo<read_case>& p)
    { return test_param_name((std::string(p.param.file) + "_" + p.param.end_keyword).c_str()); });

// ---------------------------------------------------------------------------------------------------
// Writing "P" lines

struct write_case
{
    const char* label;
    text_map map;
    const char* text;
    // Both what write_to_disk returns and whether it printed nothing.
    bool whole;
};

void PrintTo(const write_case& c, std::ostream* out)
{
    *out << c.label;
}

class PropertyMapWrite : public testing::TestWithParam<write_case>
{
};

TEST_P(PropertyMapWrite, WritesOneLinePerEntryThatReadsBack)
{
    const write_case& c = GetParam();
    const test_temp_dir dir{"pmap_write"};
    const std::string path = dir + "map.txt";
    io_pmap_class out(1);
    out.map = c.map;
    // Refused entries are reported on stdout; a whole write prints nothing.
    testing::internal::CaptureStdout();
    {
        // The inner scope closes the stream, so the file is flushed before it is read back.
        std::ofstream file(path, std::ios::binary);
        EXPECT_EQ(out.write_to_disk(file), c.whole);
    }
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test_read_file(path), c.text);
    EXPECT_EQ(report.empty(), c.whole) << report;

    // What was written reads back as the entries with a value.
    xmap_class reader(path);
    io_pmap_class in(0);
    EXPECT_TRUE(in.read_from_disk(reader, ""));
    // Only entries with a value and a writable key reach the file, so each entry read back must be
    // in the source map; at() throws if one is not.
    for (const auto& entry : in.map)
        EXPECT_EQ(entry.second, c.map.at(entry.first));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, PropertyMapWrite,
    testing::Values(
        write_case{
            "sorted keys, empty values skipped", {{"b", "2"}, {"a", "1"}, {"c", ""}}, "P a 1\nP b 2\n", true},
        write_case{"line ends escaped", {{"k", "x\r\ny\nz"}}, "P k x\\r\\ny\\nz\n", true},
        write_case{"blanks, tabs and backslashes as they are", {{"k", "a b\tc\\d"}}, "P k a b\tc\\d\n", true},
        write_case{
            "byte order of keys", {{"a", "1"}, {"B", "2"}, {"a/b", "3"}}, "P B 2\nP a 1\nP a/b 3\n", true},
        write_case{"keys that cannot be read back refused",
                   {{"wing/flap 2/angle", "1"},
                    {"tab\tkey", "2"},
                    {"", "3"},
                    {"line\nkey", "4"},
                    {"cr\rkey", "5"},
                    {std::string("nul\0key", 7), "6"},
                    {"ok", "7"}},
                   "P ok 7\n",
                   false},
        write_case{
            "a value holding a NUL refused", {{"v", std::string("a\0b", 3)}, {"w", "1"}}, "P w 1\n", false}),
    [](const testing::TestParamInfo<write_case>& p) { return test_param_name(p.param.label); });

// ---------------------------------------------------------------------------------------------------
// Round trips, in the C locale and in one that writes a decimal comma

struct flap
{
    float angle = 0;
    int detent = 0;
    unsigned char lights = 0;
    std::string name;
};

struct wing
{
    std::string title;
    // Together the two structs cover every accessor kind, including io_obj on float, int,
    // std::string and safe_string.
    float span = 0;
    float tiny = 0;
    char code[8] = "";
    safe_string note;
    flap flaps[2];
};

// One routine for both directions, as the map's users write them.
void io_wing(io_pmap_class& map, wing& w)
{
    map.io_stl(w.title, "title");
    map.io_obj(w.span, "span");
    map.io_flt(w.tiny, "tiny");
    map.io_cst(w.code, sizeof w.code, "code");
    map.io_obj(w.note, "note");
    for (int i = 0; i < 2; ++i)
    {
        map.push_prefix("flap_" + std::to_string(i));
        map.io_flt(w.flaps[i].angle, "angle");
        map.io_obj(w.flaps[i].detent, "detent");
        map.io_byt(w.flaps[i].lights, "lights");
        map.io_obj(w.flaps[i].name, "name");
        map.pop_prefix();
    }
}

class PropertyMapRoundTrip : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // True runs the case under a locale that writes a decimal comma, and TearDown always
        // leaves that locale.
        if (GetParam())
        {
            std::string why;
            ASSERT_TRUE(decimal_comma_enter(why)) << why;
        }
    }
    void TearDown() override { decimal_comma_leave(); }
};

TEST_P(PropertyMapRoundTrip, ThroughPrefixesAndAFile)
{
    wing out_wing;
    // The values exercise the paths above: a line break to escape, a tiny float in exponent form,
    // trailing blanks, a byte of 250 and a negative fraction.
    out_wing.title = "left\r\nwing";
    out_wing.span = 12.5f;
    out_wing.tiny = 2.5e-11f;
    strcpy(out_wing.code, "LW-7");
    out_wing.note.text = "note  ";
    out_wing.flaps[0] = {-0.1f, 3, 250, "inner"};
    out_wing.flaps[1] = {42.0f, -8, 0, "outer flap"};

    io_pmap_class out(1);
    io_wing(out, out_wing);
    const test_temp_dir dir{"pmap_trip"};
    const std::string path = dir + "wing.txt";
    {
        std::ofstream file(path, std::ios::binary);
        // The lines around the entries show write_to_disk writes only "P" lines, and that reading
        // stops at END_WING and leaves "after\n".
        file << "HEADER\n";
        EXPECT_TRUE(out.write_to_disk(file));
        file << "END_WING\nafter\n";
    }
    const std::string text = test_read_file(path);
    // No comma anywhere: numbers are written the same way whatever the locale.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find("P flap_1/angle 42.0\n"), std::string::npos) << text;

    xmap_class reader(path);
    // Moves past the HEADER line so the read starts on the first "P" line.
    ASSERT_EQ(reader.TXT_str_scan_match("HEADER", 1, 0), 1);
    reader.TXT_str_scan_eoln(nullptr);
    io_pmap_class in(0);
    EXPECT_TRUE(in.read_from_disk(reader, "END_WING"));
    EXPECT_EQ(xmap_rest(reader), "after\n");
    EXPECT_EQ(in.map, out.map);

    wing back;
    io_wing(in, back);
    EXPECT_EQ(back.title, out_wing.title);
    EXPECT_EQ(back.span, out_wing.span);
    EXPECT_EQ(back.tiny, out_wing.tiny);
    EXPECT_STREQ(back.code, out_wing.code);
    EXPECT_EQ(back.note.text, out_wing.note.text);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(back.flaps[i].angle, out_wing.flaps[i].angle) << i;
        EXPECT_EQ(back.flaps[i].detent, out_wing.flaps[i].detent) << i;
        EXPECT_EQ(back.flaps[i].lights, out_wing.flaps[i].lights) << i;
        EXPECT_EQ(back.flaps[i].name, out_wing.flaps[i].name) << i;
    }
}

TEST_P(PropertyMapRoundTrip, TheFreeAccessorsOnABareMap)
{
    text_map map;
    int count = -12;
    float six = 0.125f, dob = -7.5f, tiny = 4e-8f;
    std::string text = "free text";
    // The free accessor formats its name too, so the key is "count_1", and that is the key read
    // back below.
    EXPECT_EQ(io_pmap_int(map, 1, count, "count_%d", 1), 1);
    EXPECT_EQ(io_pmap_flt(map, 1, six, "six"), 1);
    EXPECT_EQ(io_pmap_dob(map, 1, dob, "dob"), 1);
    EXPECT_EQ(io_pmap_flt(map, 1, tiny, "tiny"), 1);
    EXPECT_EQ(io_pmap_stl(map, 1, text, "text"), 1);
    // The free accessors keep six decimals even under the decimal comma locale.
    EXPECT_EQ(map["six"], "0.125000");
    EXPECT_EQ(map["dob"], "-7.500000");

    int count_back = 0;
    float six_back = 0, dob_back = 0, tiny_back = 0;
    std::string text_back;
    EXPECT_EQ(io_pmap_int(map, 0, count_back, "count_1"), 1);
    EXPECT_EQ(io_pmap_flt(map, 0, six_back, "six"), 1);
    EXPECT_EQ(io_pmap_dob(map, 0, dob_back, "dob"), 1);
    EXPECT_EQ(io_pmap_flt(map, 0, tiny_back, "tiny"), 1);
    EXPECT_EQ(io_pmap_stl(map, 0, text_back, "text"), 1);
    EXPECT_EQ(io_pmap_stl(map, 0, text_back, "absent"), 0);
    EXPECT_EQ(count_back, count);
    EXPECT_EQ(six_back, six);
    EXPECT_EQ(dob_back, dob);
    EXPECT_EQ(tiny_back, tiny);
    EXPECT_EQ(text_back, text);
}

// Names the runs "C" and "DecimalComma" after the locale each one uses.
INSTANTIATE_TEST_SUITE_P(Locales, PropertyMapRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p)
                         { return p.param ? "DecimalComma" : "C"; });

} // namespace
