// labels: unit
// Described-struct text files: golden texts of the writer, round trips of every value form and of
// sub-records (also under a locale that writes a decimal comma), the reader's rules over the fixture files
// of tests/gui/fixtures/struct (also the seeds of tools/fuzz/struct_file_fuzz), texture fields through a
// recording stand-in of the texture manager, and the errors a bad spec or a bad file gives.
#include "core/reflection/UTL_io_struct_helper.h"
#include "tests/files/xmap_test_support.h"
#include "tests/gui/reflection_fixture.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

struct pos_rec
{
    xflt x, y;
};

// Every default is a value no fixture writes, so a field still holding its default shows that the
// read left it alone; the fixture table expects -1, "before" and -5 for those.
struct file_rec
{
    xint count = -1;
    xflt ratio = -1.0f;
    std::string title = "before";
    xint mode = -5;
    TEX_field skin;
    pos_rec pos{-1.0f, -1.0f};
    xint col = -1;
    xint color = -1;
};

// A texture field is no value type of its own in a description: it is known by its size.
const ctype_t ctype_texture_field = 6;

// Field entries give the keyword name, value type, offset and size; the remaining entries stay
// zero or null for these plain fields.
const fieldinfo_t s_pos_fields[] = {{"x", ctype_xflt, offsetof(pos_rec, x), 4, 0, nullptr, 0, 0, 0, 0},
                                    {"y", ctype_xflt, offsetof(pos_rec, y), 4, 0, nullptr, 0, 0, 0, 0}};
const typeinfo_t s_pos_info = {"pos_rec", sizeof(pos_rec), 2, s_pos_fields, 0, nullptr};
// One entry per member of file_rec, in member order: mode points at the named type g_mode_info,
// skin is known only by its texture code and sizeof(TEX_field), and pos points at the sub-record's
// description.
const fieldinfo_t s_file_fields[] = {
    {"count", ctype_xint, offsetof(file_rec, count), 4, 0, nullptr, 0, 0, 0, 0},
    {"ratio", ctype_xflt, offsetof(file_rec, ratio), 4, 0, nullptr, 0, 0, 0, 0},
    {"title", ctype_string, offsetof(file_rec, title), sizeof(std::string), 0, nullptr, 0, 0, 0, 0},
    {"mode", ctype_named, offsetof(file_rec, mode), 4, 0, &g_mode_info, 0, 0, 0, 0},
    {"skin", ctype_texture_field, offsetof(file_rec, skin), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
    {"pos", ctype_struct, offsetof(file_rec, pos), sizeof(pos_rec), 0, &s_pos_info, 0, 0, 0, 0},
    {"col", ctype_xint, offsetof(file_rec, col), 4, 0, nullptr, 0, 0, 0, 0},
    {"color", ctype_xint, offsetof(file_rec, color), 4, 0, nullptr, 0, 0, 0, 0}};
// The field count 8 must match the eight entries of s_file_fields.
const typeinfo_t s_file_info = {"file_rec", sizeof(file_rec), 8, s_file_fields, 0, nullptr};

// The name table ends at the null entry; only 0, 1 and 7 have names, so 9, 12 or -40 must be
// written and read as numbers.
const enum_io_t s_mode_names[] = {{"off", 0}, {"on", 1}, {"auto", 7}, {nullptr, 0}};
// Passed to add_texture and expected back unchanged in every load the reader asks for.
const int TEXTURE_FLAGS = 0x42;

// The helpers of the fixture files: every form, the sub-record POS, and "col" before "color".
struct file_spec
{
    UTL_io_struct_helper pos, file;
    file_spec()
    {
        // END_POS closes the POS sub-record, END closes the whole record; each spec runs
        // begin_spec, its entries, then end_spec.
        pos.begin_spec(&s_pos_info, "END_POS");
        pos.add_field("x", "x");
        pos.add_field("y", "y");
        pos.end_spec();
        file.begin_spec(&s_file_info, "END");
        file.add_field("count", "count");
        file.add_field("ratio", "ratio");
        file.add_field("title", "title");
        file.add_enum("mode", "mode", s_mode_names);
        file.add_texture("skin", "skin", TEXTURE_FLAGS);
        // The keyword POS opens a sub-record that the pos helper reads up to END_POS into
        // file_rec::pos.
        file.add_sub_struct("pos", "POS", &pos);
        // col is added before color so that a keyword which is a prefix of another is tested:
        // col_and_color.txt expects 4 and 9 to reach their own fields.
        file.add_field("col", "col");
        file.add_field("color", "color");
        file.end_spec();
    }
};

// The stand-in of the texture manager: records every load a texture entry asks for.
struct texture_call
{
    std::string folder, path;
    int flags;
};
// Cleared in SetUp, so each test sees only the loads its own reads asked for.
std::vector<texture_call> g_texture_calls;

// Stands in for the texture manager: logs folder, path and flags, stores the path in the field and
// always reports success, so a read never fails on a load.
bool record_texture(TEX_field& field, const std::string& folder, const std::string& path, int flags)
{
    g_texture_calls.push_back({folder, path, flags});
    field.path = path;
    return true;
}

class StructFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_texture_calls.clear();
        // The setter call returns the one it replaces, kept so TearDown can put it back for the
        // tests that follow.
        m_before = UTL_io_struct_set_texture_setter(record_texture);
    }
    void TearDown() override { UTL_io_struct_set_texture_setter(m_before); }

    // Writes the record with the helper into a file of the temporary folder; its text.
    std::string write_text(const UTL_io_struct_helper& helper, const void* record, bool* whole = nullptr)
    {
        FILE* file = fopen(m_path.c_str(), "w");
        EXPECT_NE(file, nullptr);
        // write_to's result tells whether every value was written whole; write_text hands it back
        // through whole when asked.
        const bool written = helper.write_to(file, record);
        fclose(file);
        if (whole != nullptr)
            *whole = written;
        return test_read_file(m_path);
    }

    // Reads the file at `path` into the record; the reader's result.
    bool read_file(const UTL_io_struct_helper& helper, const std::string& path, void* record)
    {
        // The reader maps the file; a null start means the file could not be read, reported with
        // its path.
        xmap_class reader(path);
        EXPECT_NE(reader.start, nullptr) << path;
        return helper.read_from(reader, record);
    }

    file_spec m_spec;
    test_temp_dir m_dir{"struct_file"};
    // Every write in a test goes to this one file, so each write_text replaces the previous text.
    std::string m_path = m_dir + "record.txt";

private:
    UTL_io_struct_texture_setter m_before = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// The writer

TEST_F(StructFileTest, WritesTheSevenLinesOfAnIntegerAStringAndASubRecord)
{
    // The golden text shows the layout: a field line is a space, the keyword, a space and the
    // value, a sub-record's keyword and end word stand alone at the line start, and floats use six
    // decimals.
    UTL_io_struct_helper pos, example;
    pos.begin_spec(&s_pos_info, "END_POS");
    pos.add_field("x", "x");
    pos.add_field("y", "y");
    pos.end_spec();
    example.begin_spec(&s_file_info, "END");
    example.add_field("count", "count");
    example.add_field("title", "title");
    example.add_sub_struct("pos", "POS", &pos);
    example.end_spec();
    file_rec record;
    record.count = 3;
    record.title = "hello world";
    record.pos = {1.5f, -0.25f};
    bool whole = false;
    EXPECT_EQ(write_text(example, &record, &whole), " count 3\n"
                                                    " title hello world\n"
                                                    "POS\n"
                                                    " x 1.500000\n"
                                                    " y -0.250000\n"
                                                    "END_POS\n"
                                                    "END\n");
    EXPECT_TRUE(whole);
}

// The text of the ratio's line, written by the full spec.
std::string ratio_line(const std::string& text)
{
    // Returns what follows " ratio " up to the line end, or empty when there is none; 7 is the
    // length of " ratio ", so " ratio 0.500000\n" gives "0.500000".
    const size_t at = text.find(" ratio ");
    return at == std::string::npos ? std::string() : text.substr(at + 7, text.find('\n', at) - at - 7);
}

TEST_F(StructFileTest, FloatsKeepSixDecimalsUnlessTheyWouldNotReadBack)
{
    file_rec record;
    // Six decimals, rounded: the text the files have always held.
    record.ratio = 0.1234567f;
    EXPECT_EQ(ratio_line(write_text(m_spec.file, &record)), "0.123457");
    // 5.1e-7 still prints as 0.000001 under "%f", so it keeps the six-decimal form, while 4.9e-7
    // below would print 0.000000.
    for (float value : {0.5f, -1234.25f, 7.0f, 0.0f, 5.1e-7f})
    {
        char expected[64];
        snprintf(expected, sizeof expected, "%f", static_cast<double>(value)); // the test runs in "C"
        record.ratio = value;
        EXPECT_EQ(ratio_line(write_text(m_spec.file, &record)), expected) << value;
    }
    // Texts "%f" cannot carry: exponent form for what would read back as zero, and the non-finite values.
    const float inf = std::numeric_limits<float>::infinity();
    // A null text only asks for an exponent form: 1e-7, -3e-9 and 4.9e-7 would all print as zero
    // under "%f". Infinities must be written as "inf" and "-inf".
    const struct
    {
        float value;
        const char* text;
    } special[] = {{1e-7f, nullptr}, {-3e-9f, nullptr}, {4.9e-7f, nullptr}, {inf, "inf"}, {-inf, "-inf"}};
    for (const auto& s : special)
    {
        record.ratio = s.value;
        const std::string text = ratio_line(write_text(m_spec.file, &record));
        if (s.text != nullptr)
            EXPECT_EQ(text, s.text);
        else
            EXPECT_NE(text.find('e'), std::string::npos) << text;
        file_rec back;
        EXPECT_TRUE(read_file(m_spec.file, m_path, &back));
        // The test requires the written text to read back to the exact float, not just a close
        // one.
        EXPECT_EQ(back.ratio, s.value) << text;
    }
    // NaN is written "nan" and checked with isnan on the way back, since NaN never compares equal.
    record.ratio = std::nanf("");
    EXPECT_EQ(ratio_line(write_text(m_spec.file, &record)), "nan");
    file_rec back;
    EXPECT_TRUE(read_file(m_spec.file, m_path, &back));
    EXPECT_TRUE(std::isnan(back.ratio));
}

// A value holding a line end must not add lines to the file: the writer cuts it at the first line
// end, reports the field names on stdout and returns false.
TEST_F(StructFileTest, AValueHoldingALineEndIsCutAndReported)
{
    file_rec record;
    record.count = 4;
    record.title = "first line\nEND\n count 99";
    record.skin.path = "a.png\r\n mode on";
    testing::internal::CaptureStdout();
    bool whole = true;
    const std::string text = write_text(m_spec.file, &record, &whole);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(whole);
    EXPECT_NE(report.find("title"), std::string::npos) << report;
    EXPECT_NE(report.find("skin"), std::string::npos) << report;
    EXPECT_NE(text.find(" title first line\n"), std::string::npos) << text;
    // The injected " count 99" is never written, so the read keeps count 4 and the skin path stops
    // before the carriage return.
    EXPECT_EQ(text.find("99"), std::string::npos) << text;

    file_rec back;
    EXPECT_TRUE(read_file(m_spec.file, m_path, &back));
    EXPECT_EQ(back.title, "first line");
    EXPECT_EQ(back.count, 4);
    EXPECT_EQ(back.skin.path, "a.png");
    EXPECT_EQ(back.mode, record.mode);
}

// 7 has the name "auto" and is written by name; 12 and -40 have none and are written as numbers,
// and all three read back unchanged.
TEST_F(StructFileTest, AnEnumValueWithoutANameIsWrittenAsItsNumber)
{
    file_rec record;
    for (int value : {7, 12, -40})
    {
        record.mode = value;
        const std::string text = write_text(m_spec.file, &record);
        const bool named = value == 7;
        EXPECT_NE(text.find(named ? " mode auto\n" : " mode " + std::to_string(value) + "\n"),
                  std::string::npos)
            << text;
        file_rec back;
        EXPECT_TRUE(read_file(m_spec.file, m_path, &back));
        EXPECT_EQ(back.mode, value);
    }
}

// ---------------------------------------------------------------------------------------------------
// Round trips, in the C locale and in one that writes a decimal comma

class StructFileRoundTrip : public StructFileTest, public testing::WithParamInterface<bool>
{
protected:
    // With true, the test runs under a locale that writes a decimal comma; decimal_comma_enter
    // gives the reason when no such locale can be entered.
    void SetUp() override
    {
        StructFileTest::SetUp();
        if (GetParam())
        {
            std::string why;
            ASSERT_TRUE(decimal_comma_enter(why)) << why;
        }
    }
    void TearDown() override
    {
        // Left in every case, including the C-locale runs.
        decimal_comma_leave();
        StructFileTest::TearDown();
    }
};

// For each ratio a record with every form is written and read back: mode alternates between the
// named 1 and the unnamed 9, pos is derived from the ratio so infinities reach the sub-record too,
// and each read must ask for exactly one texture load, from the file's folder with TEXTURE_FLAGS.
TEST_P(StructFileRoundTrip, EveryFormAndTheSubRecordReadBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float ratios[] = {0.5f, -1234.25f, 50331648.0f, 1e-7f, -3e-9f, inf, -inf};
    int n = 0;
    for (float ratio : ratios)
    {
        SCOPED_TRACE(ratio);
        file_rec record;
        record.count = -2000000 + n;
        record.ratio = ratio;
        record.title = "  two words and trailing blanks  ";
        record.mode = n % 2 == 0 ? 1 : 9;
        record.skin.path = "skins/number" + std::to_string(n) + ".png";
        record.pos = {ratio / 2, -0.125f * static_cast<float>(n)};
        record.col = n;
        record.color = 100 + n;
        ++n;

        bool whole = false;
        const std::string text = write_text(m_spec.file, &record, &whole);
        EXPECT_TRUE(whole);
        // Even under the decimal-comma locale no comma may appear in the file.
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        file_rec back;
        g_texture_calls.clear();
        ASSERT_TRUE(read_file(m_spec.file, m_path, &back)) << text;
        EXPECT_EQ(back.count, record.count);
        EXPECT_EQ(back.ratio, record.ratio);
        // The reader drops the blanks before a value but keeps those after it.
        EXPECT_EQ(back.title, "two words and trailing blanks  "); // leading blanks go, trailing ones stay
        EXPECT_EQ(back.mode, record.mode);
        EXPECT_EQ(back.skin.path, record.skin.path);
        EXPECT_EQ(back.pos.x, record.pos.x);
        EXPECT_EQ(back.pos.y, record.pos.y);
        EXPECT_EQ(back.col, record.col);
        EXPECT_EQ(back.color, record.color);
        ASSERT_EQ(g_texture_calls.size(), 1u);
        EXPECT_EQ(g_texture_calls[0].folder, m_dir.path());
        EXPECT_EQ(g_texture_calls[0].path, record.skin.path);
        EXPECT_EQ(g_texture_calls[0].flags, TEXTURE_FLAGS);
    }
}

// The reader continues after the first END, skips the comment line between the records, reads the
// second and stops at the end of the data.
TEST_P(StructFileRoundTrip, RecordsFollowEachOtherInOneFile)
{
    file_rec first, second;
    first.count = 1;
    first.ratio = 2.75f;
    second.count = 2;
    second.ratio = -0.5f;
    FILE* file = fopen(m_path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(m_spec.file.write_to(file, &first));
    fputs("# between the records\n", file);
    EXPECT_TRUE(m_spec.file.write_to(file, &second));
    fclose(file);

    xmap_class reader(m_path);
    file_rec back1, back2;
    EXPECT_TRUE(m_spec.file.read_from(reader, &back1));
    EXPECT_TRUE(m_spec.file.read_from(reader, &back2));
    EXPECT_EQ(reader.cursor, reader.end);
    EXPECT_EQ(back1.count, 1);
    EXPECT_EQ(back1.ratio, 2.75f);
    EXPECT_EQ(back2.count, 2);
    EXPECT_EQ(back2.ratio, -0.5f);
}

INSTANTIATE_TEST_SUITE_P(Locales, StructFileRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p)
                         { return p.param ? "DecimalComma" : "C"; });

// ---------------------------------------------------------------------------------------------------
// The reader over the fixture files

struct fixture_case
{
    const char* file;
    bool whole;
    bool bad_token;
    int count;
    const char* title;
    int mode;
    int col, color;
    float ratio;
    int texture_loads;
};

// Only the file name is printed, so failure messages name the fixture instead of dumping the whole
// case.
void PrintTo(const fixture_case& c, std::ostream* out)
{
    *out << c.file;
}

class StructFileFixture : public StructFileTest, public testing::WithParamInterface<fixture_case>
{
};

// For every fixture: the read's result, whether "BAD TOKEN!!" appears on stdout, whether the error
// log holds a "path:" location (only for failed reads), each field against its sentinel, and the
// number of texture loads.
TEST_P(StructFileFixture, ReadsAsItsRulesSay)
{
    const fixture_case& c = GetParam();
    const std::string path = test_source_dir() + "/tests/gui/fixtures/struct/" + c.file;
    file_rec record;
    xer_capture log;
    testing::internal::CaptureStdout();
    const bool whole = read_file(m_spec.file, path, &record);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(out.find("BAD TOKEN!!\n") != std::string::npos, c.bad_token) << out;
    EXPECT_EQ(log.text().find(path + ":") != std::string::npos, !c.whole) << log.text();
    EXPECT_EQ(record.count, c.count);
    EXPECT_EQ(record.title, c.title);
    EXPECT_EQ(record.mode, c.mode);
    EXPECT_EQ(record.col, c.col);
    EXPECT_EQ(record.color, c.color);
    EXPECT_EQ(record.ratio, c.ratio);
    EXPECT_EQ(static_cast<int>(g_texture_calls.size()), c.texture_loads);
}

const float POS_INF = std::numeric_limits<float>::infinity();
const float NEG_INF = -POS_INF;

// texture_leaves_folder and texture_absolute fail without a BAD TOKEN and without any load; only
// texture_inside reaches the texture setter.
INSTANTIATE_TEST_SUITE_P(
    Files, StructFileFixture,
    testing::Values(
        // file, whole, BAD TOKEN, count, title, mode, col, color, ratio, texture loads
        fixture_case{"comment_then_values.txt", true, false, 5, "padded title  ", -5, -1, -1, -1.0f, 0},
        fixture_case{"two_comments.txt", false, true, -1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"col_and_color.txt", true, false, -1, "before", -5, 4, 9, -1.0f, 0},
        fixture_case{"int_with_words.txt", true, false, 3, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"blank_lines.txt", true, false, 1, "x", -5, -1, -1, -1.0f, 0},
        fixture_case{"leading_blank_line.txt", false, true, -1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"unknown_keyword.txt", false, true, 1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"truncated.txt", false, true, 8, "cut short", -5, -1, -1, -1.0f, 0},
        fixture_case{"truncated_sub_record.txt", false, true, 2, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"sub_record_without_end.txt", false, true, 1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"sub_record.txt", true, false, 2, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"enum_name.txt", true, false, -1, "before", 7, 1, -1, -1.0f, 0},
        fixture_case{"enum_unknown_word.txt", true, false, -1, "before", -1, -1, -1, -1.0f, 0},
        fixture_case{"enum_number.txt", true, false, -1, "before", 12, -1, -1, -1.0f, 0},
        fixture_case{"crlf.txt", true, false, 6, "crlf", -5, -1, -1, -2.25f, 0},
        fixture_case{"exponent_float.txt", true, false, -1, "before", -5, -1, -1, 1.5e-8f, 0},
        fixture_case{"infinite_float.txt", true, false, -1, "before", -5, -1, -1, NEG_INF, 0},
        fixture_case{"huge_float.txt", true, false, -1, "before", -5, -1, -1, POS_INF, 0},
        fixture_case{"texture_leaves_folder.txt", false, false, -1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"texture_absolute.txt", false, false, -1, "before", -5, -1, -1, -1.0f, 0},
        fixture_case{"texture_inside.txt", true, false, -1, "before", -5, -1, -1, -1.0f, 1},
        fixture_case{"end_at_end_of_data.txt", true, false, -1, "before", -5, -1, -1, -1.0f, 0}),
    [](const testing::TestParamInfo<fixture_case>& p) { return test_param_name(p.param.file); });

// sub_record.txt sets count twice; the later line wins.
TEST_F(StructFileTest, ASubRecordIsReadIntoItsOwnPlace)
{
    const std::string path = test_source_dir() + "/tests/gui/fixtures/struct/sub_record.txt";
    file_rec record;
    EXPECT_TRUE(read_file(m_spec.file, path, &record));
    EXPECT_EQ(record.pos.x, 0.5f);
    EXPECT_EQ(record.pos.y, -7.0f);
    EXPECT_EQ(record.count, 2); // the last line of a keyword wins
}

TEST_F(StructFileTest, ABadTokenLeavesTheCursorOnTheWord)
{
    const std::string text = " count 1\n  bogus 2\nEND\n";
    xmap_class reader;
    xmap_over(reader, text);
    file_rec record;
    xer_capture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_spec.file.read_from(reader, &record));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(xmap_rest(reader), "bogus 2\nEND\n");
    EXPECT_EQ(log.text(), "memory.txt:2\n  bogus 2\n");
}

// The texture setter gets the folder of the file being read; the value is one word, so "pics/skin
// 2.png" loads "pics/skin".
TEST_F(StructFileTest, TexturePathsAreTakenRelativeToTheFilesFolder)
{
    const std::string folder = m_dir + "a/b/";
    ASSERT_EQ(mkdir((m_dir + "a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(test_write_file(folder + "rec.txt", " skin pics/skin 2.png\n skin ./x.png\nEND\n"));
    file_rec record;
    EXPECT_TRUE(read_file(m_spec.file, folder + "rec.txt", &record));
    ASSERT_EQ(g_texture_calls.size(), 2u);
    EXPECT_EQ(g_texture_calls[0].folder, folder);
    EXPECT_EQ(g_texture_calls[0].path, "pics/skin"); // one word
    EXPECT_EQ(g_texture_calls[1].path, "./x.png");

    // Paths that would leave the folder never reach the texture manager, and the field keeps its path.
    g_texture_calls.clear();
    // The same record is reused, so after each refused path it must still hold "./x.png" from the
    // first read, and the read returns false without any load.
    for (const char* bad : {"../up.png", "pics/../../up.png", "/abs.png", "pics/..", "c:\\x.png"})
    {
        ASSERT_TRUE(test_write_file(folder + "rec.txt", std::string(" skin ") + bad + "\nEND\n"));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(read_file(m_spec.file, folder + "rec.txt", &record)) << bad;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(record.skin.path, "./x.png");
    }
    EXPECT_TRUE(g_texture_calls.empty());
}

TEST_F(StructFileTest, TheTextureManagerItselfKeepsTheWordWhenTheFileIsMissing)
{
    // With no setter installed the reader uses the texture manager; a missing image still leaves
    // the word in the field, the texture stays null and the read succeeds.
    UTL_io_struct_set_texture_setter(nullptr); // back to the texture manager
    ASSERT_TRUE(test_write_file(m_path, " skin missing/none.png\nEND\n"));
    file_rec record;
    EXPECT_TRUE(read_file(m_spec.file, m_path, &record));
    EXPECT_EQ(record.skin.path, "missing/none.png");
    EXPECT_EQ(record.skin.tex, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// A spec that names no field it can hold ends the program

using StructFileDeathTest = StructFileTest;

// Each bad entry must end the program with exit code 1 and that message: an unknown field, a
// struct used as a plain value, an enum on a string, a texture on an int, and a sub-record whose
// helper describes file_rec instead of pos_rec.
TEST_F(StructFileDeathTest, ASpecEntryOnAFieldItCannotHoldIsAProgrammingError)
{
    const struct
    {
        const char* label;
        void (*add)(UTL_io_struct_helper&);
    } bad[] = {
        {"no field", [](UTL_io_struct_helper& h) { h.add_field("nothing", "x"); }},
        {"struct as a value", [](UTL_io_struct_helper& h) { h.add_field("pos", "x"); }},
        {"enum on a string", [](UTL_io_struct_helper& h) { h.add_enum("title", "x", s_mode_names); }},
        {"texture on an int", [](UTL_io_struct_helper& h) { h.add_texture("count", "x", 0); }},
        {"sub-record of another type", [](UTL_io_struct_helper& h) { h.add_sub_struct("pos", "x", &h); }}};
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.label);
        // EXPECT_EXIT runs the block in a child process, so each helper is built fresh there and
        // the test process goes on.
        EXPECT_EXIT(
            {
                UTL_io_struct_helper helper;
                helper.begin_spec(&s_file_info, "END");
                b.add(helper);
            },
            testing::ExitedWithCode(1), "names no field it can hold");
    }
}

} // namespace
