// labels: unit
#include "core/files/FILE_header.h"
#include "tests/files/xmap_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Accepted version lists, each ended by 0; in the cases, a version above the largest entry reads
// as header_newer, and any other unlisted one, such as 1002 for k_manifest, 900 for k_servers or 0
// for k_prefs, as header_other.
const int k_servers[] = {1000, 0};
const int k_manifest[] = {1000, 1004, 0};
const int k_translation[] = {900, 0};
const int k_prefs[] = {10, 0};

// Each int is cut to a char, so 0xE8 becomes that single byte.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

struct header_case
{
    const char* name;
    std::string bytes;
    // HEADER_TYPE_TEXT or HEADER_TYPE_BINARY, passed unchanged to both checking calls.
    int type;
    const int* versions;
    // Null when the format has no keyword line; the data then starts right after the version line.
    const char* keyword;
    // Nonzero only in accepted cases, since check_file answers 0 for every verdict other than
    // accepted.
    int version; // what check_file returns
    header_verdict verdict;
    const char* rest; // text after the version number, for accepted text headers
    const char* data; // what the cursor stands on after an accepted header
};

// The UTF-8 byte order mark: a header after it is accepted, while the mark alone is invalid.
const std::string k_bom = "\xEF\xBB\xBF";

// Text headers: the first line starts with 'I' or 'A' and the rest of it is ignored (lower-case
// 'i' is invalid), blank lines are skipped, the version may carry a sign, and the keyword must be
// a whole word; a higher version with the wrong keyword is invalid, not newer. Binary: 'i' then
// four little-endian bytes, or 'a' then four big-endian ones, so E8 03 00 00 is 0x3E8 = 1000 and
// E9 03 00 00 is 1001, above 1000, hence newer.
const header_case k_cases[] = {
    {"plain", "I\n1000 version\nSERVERS\nSERVER a b", HEADER_TYPE_TEXT, k_servers, "SERVERS", 1000,
     header_verdict::accepted, "version", "SERVER a b"},
    {"byte order mark", k_bom + "I\r\n900 version\r\nTRANSLATION\r\nSTRING a====b", HEADER_TYPE_TEXT,
     k_translation, "TRANSLATION", 900, header_verdict::accepted, "version", "STRING a====b"},
    {"letter A", "A\n10 version\nkey value", HEADER_TYPE_TEXT, k_prefs, nullptr, 10, header_verdict::accepted,
     "version", "key value"},
    {"rest of the first line ignored", "Ignored words\n10\nkey", HEADER_TYPE_TEXT, k_prefs, nullptr, 10,
     header_verdict::accepted, "", "key"},
    {"blank lines between", "I\n\n  \n  1004 version (c) us  \r\n\r\n\t INSTALLER rest\r\n\r\n  DIR x",
     HEADER_TYPE_TEXT, k_manifest, "INSTALLER", 1004, header_verdict::accepted, "version (c) us  ", "DIR x"},
    {"keyword at the end of data", "I\n900\nTRANSLATION", HEADER_TYPE_TEXT, k_translation, "TRANSLATION", 900,
     header_verdict::accepted, "", ""},
    {"signed version", "I\n+900 version\nTRANSLATION\n", HEADER_TYPE_TEXT, k_translation, "TRANSLATION", 900,
     header_verdict::accepted, "version", ""},
    {"unlisted version between", "I\n1002 version\nINSTALLER\n", HEADER_TYPE_TEXT, k_manifest, "INSTALLER", 0,
     header_verdict::header_other, nullptr, nullptr},
    {"lower version", "I\n900 version\nSERVERS\n", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_other, nullptr, nullptr},
    {"higher version", "I\n1100 version\nSERVERS\n", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_newer, nullptr, nullptr},
    {"higher version, no keyword", "I\n11 version\n", HEADER_TYPE_TEXT, k_prefs, nullptr, 0,
     header_verdict::header_newer, nullptr, nullptr},
    {"higher version, wrong keyword", "I\n1100 version\nINSTALLER\n", HEADER_TYPE_TEXT, k_servers, "SERVERS",
     0, header_verdict::header_invalid, nullptr, nullptr},
    {"keyword not a whole word", "I\n1000 version\nSERVERSX\n", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_invalid, nullptr, nullptr},
    {"keyword missing", "I\n1000 version\n", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_invalid, nullptr, nullptr},
    {"garbage version word", "I\nversion 3\nSERVERS\n", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_invalid, nullptr, nullptr},
    {"version zero", "I\n0 version\n", HEADER_TYPE_TEXT, k_prefs, nullptr, 0, header_verdict::header_other,
     nullptr, nullptr},
    {"html page", "<html><body>Not found</body></html>", HEADER_TYPE_TEXT, k_servers, "SERVERS", 0,
     header_verdict::header_invalid, nullptr, nullptr},
    {"only a byte order mark", k_bom, HEADER_TYPE_TEXT, k_prefs, nullptr, 0, header_verdict::header_invalid,
     nullptr, nullptr},
    {"lower-case i as text", "i\n10\n", HEADER_TYPE_TEXT, k_prefs, nullptr, 0, header_verdict::header_invalid,
     nullptr, nullptr},
    {"empty", "", HEADER_TYPE_TEXT, k_prefs, nullptr, 0, header_verdict::header_invalid, nullptr, nullptr},
    {"binary little-endian", "i" + bytes_of({0xE8, 0x03, 0, 0}) + "DATA", HEADER_TYPE_BINARY, k_servers,
     nullptr, 1000, header_verdict::accepted, "", "DATA"},
    {"binary big-endian", "a" + bytes_of({0, 0, 0x03, 0xE8}) + "DATA", HEADER_TYPE_BINARY, k_servers, nullptr,
     1000, header_verdict::accepted, "", "DATA"},
    {"binary newer", "i" + bytes_of({0xE9, 0x03, 0, 0}), HEADER_TYPE_BINARY, k_servers, nullptr, 0,
     header_verdict::header_newer, nullptr, nullptr},
    {"binary unknown order", "I" + bytes_of({0xE8, 0x03, 0, 0}), HEADER_TYPE_BINARY, k_servers, nullptr, 0,
     header_verdict::header_invalid, nullptr, nullptr},
};

class header_check : public testing::TestWithParam<header_case>
{
};

} // namespace

TEST_P(header_check, ReadsTheHeader)
{
    const header_case& c = GetParam();
    xmap_class reader;
    xmap_over(reader, c.bytes);
    // Starts as "untouched"; only accepted text headers must overwrite it, binary ones are not
    // checked.
    std::string rest = "untouched";
    const header_check_t result = FILE_check_header(reader, c.type, c.versions, c.keyword, &rest);
    EXPECT_EQ(result.verdict, c.verdict);
    if (c.verdict == header_verdict::accepted)
    {
        EXPECT_EQ(result.version, c.version);
        if (c.type == HEADER_TYPE_TEXT)
        {
            EXPECT_EQ(rest, c.rest);
        }
        EXPECT_EQ(xmap_rest(reader), c.data);
    }

    // Re-wraps the bytes because the first check moved the cursor; check_file must then agree with
    // the verdict by giving the version or 0.
    xmap_over(reader, c.bytes);
    EXPECT_EQ(reader.check_file(c.type, c.versions, c.keyword, nullptr), c.version);
}

INSTANTIATE_TEST_SUITE_P(FILE_header, header_check, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<header_case>& param_info)
                         { return test_param_name(param_info.param.name); });

// After 'a' the reader keeps swap_bytes at 1, so the bytes 01 02 read as 0x0102; a little-endian
// header then resets a swap_bytes left at 1, so the flag never carries over to the next file.
TEST(FILE_header, BigEndianBinaryFilesSwapLaterReads)
{
    const std::string bytes = "a" + bytes_of({0, 0, 0x03, 0xE8, 0x01, 0x02});
    xmap_class reader;
    xmap_over(reader, bytes);
    ASSERT_EQ(reader.check_file(HEADER_TYPE_BINARY, k_servers, nullptr, nullptr), 1000);
    EXPECT_EQ(reader.swap_bytes, 1);
    EXPECT_EQ(reader.BIN_shr_scan(), 0x0102);

    const std::string little = "i" + bytes_of({0xE8, 0x03, 0, 0});
    xmap_over(reader, little);
    reader.swap_bytes = 1;
    ASSERT_EQ(reader.check_file(HEADER_TYPE_BINARY, k_servers, nullptr, nullptr), 1000);
    EXPECT_EQ(reader.swap_bytes, 0);
}

// Only two of the four version bytes follow 'a', so the read runs past the end: one warning names
// the file and the header is invalid.
TEST(FILE_header, ShortBinaryHeaderWarnsAndFails)
{
    alert_capture alerts;
    const std::string bytes = "a" + bytes_of({0, 0});
    xmap_class reader;
    xmap_over(reader, bytes, "Output/short.bin");
    const header_check_t result = FILE_check_header(reader, HEADER_TYPE_BINARY, k_servers, nullptr, nullptr);
    EXPECT_EQ(result.verdict, header_verdict::header_invalid);
    const std::vector<alert_record> seen = alerts.alerts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line1, "Trying to scan beyond the end of the file!");
    EXPECT_EQ(seen[0].line2, "Output/short.bin");
    EXPECT_EQ(seen[0].mode, alert_mode_warning);
}

// The leading spaces are skipped, and on failure the cursor is left at the start of the wrong word
// rather than after it.
TEST(FILE_header, FailedKeywordLeavesTheCursorOnTheWord)
{
    const std::string bytes = "I\n1000 version\n  SERVERSX\n";
    xmap_class reader;
    xmap_over(reader, bytes);
    EXPECT_EQ(reader.check_file(HEADER_TYPE_TEXT, k_servers, "SERVERS", nullptr), 0);
    EXPECT_EQ(xmap_rest(reader), "SERVERSX\n");
}

// A reader that was never opened gives 0 and header_invalid; an unknown type ends the process with
// exit code 1.
TEST(FILE_header, UnopenedReadersAndBadTypes)
{
    xmap_class closed;
    EXPECT_EQ(closed.check_file(HEADER_TYPE_TEXT, k_prefs, nullptr, nullptr), 0);
    EXPECT_EQ(FILE_check_header(closed, HEADER_TYPE_TEXT, k_prefs, nullptr, nullptr).verdict,
              header_verdict::header_invalid);
    // EXPECT_EXIT matches its regex against the child's stderr, which is why the alerts are sent
    // there first.
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            const std::string bytes = "I\n10\n";
            xmap_class reader;
            xmap_over(reader, bytes, "Output/x.txt");
            reader.check_file(10002, k_prefs, nullptr, nullptr);
        },
        testing::ExitedWithCode(1), "Bad check_file type!.Output/x.txt.*xmap:40");
}

// Malformed files from outside are refused by every reader of the program, and never as "newer".
TEST(FILE_header, MalformedFixturesFailCleanly)
{
    struct reader_kind
    {
        int type;
        const int* versions;
        const char* keyword;
    };
    // One entry per kind of reader, binary included, so every fixture is tried against each.
    const reader_kind kinds[] = {{HEADER_TYPE_TEXT, k_servers, "SERVERS"},
                                 {HEADER_TYPE_TEXT, k_manifest, "INSTALLER"},
                                 {HEADER_TYPE_TEXT, k_translation, "TRANSLATION"},
                                 {HEADER_TYPE_TEXT, k_prefs, nullptr},
                                 {HEADER_TYPE_BINARY, k_servers, nullptr}};
    alert_capture alerts;
    const std::string dir = fixture_dir("header");
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(dir, names)) << dir;
    for (const std::string& name : names)
    {
        xmap_class reader(dir + name, 0, 0);
        // A null start means the fixture could not be loaded, and every check after it would be
        // meaningless.
        ASSERT_NE(reader.start, nullptr) << name;
        for (const reader_kind& kind : kinds)
        {
            std::string rest;
            const header_check_t result =
                FILE_check_header(reader, kind.type, kind.versions, kind.keyword, &rest);
            EXPECT_NE(result.verdict, header_verdict::accepted) << name;
            EXPECT_NE(result.verdict, header_verdict::header_newer) << name << " as " << kind.type;
            EXPECT_EQ(reader.check_file(kind.type, kind.versions, kind.keyword, &rest), 0) << name;
        }
    }
    // Requires at least five fixtures, so an empty or missing folder cannot pass the loop without
    // testing anything.
    EXPECT_GE(names.size(), 5u);
}

namespace
{

// Points app_path at a private folder for each test, so relative names given to ouf_open land in
// m_dir and TearDown restores the old value.
class ouf_files : public testing::Test
{
protected:
    void SetUp() override
    {
        m_saved_app_path = app_path;
        app_path = m_dir;
    }
    void TearDown() override { app_path = m_saved_app_path; }

    // Protected so the tests can build the expected full paths from it.
    const test_temp_dir m_dir{"ouf"};

private:
    std::string m_saved_app_path;
};

} // namespace

TEST_F(ouf_files, TextHeaderBytes)
{
    std::ofstream out;
    ASSERT_TRUE(ouf_open(&out, "prefs.txt", HEADER_TYPE_TEXT, 10, OUF_NO_COPYRIGHT));
    out << 1.5 << "\n";
    ouf_printf(out, "%s %d\n", "key", 42);
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "prefs.txt"), "I\n10 version\n1.500000\nkey 42\n");

    ASSERT_TRUE(ouf_open(&out, m_dir + "c.txt", HEADER_TYPE_TEXT, 1000, " (c) Nimbrel"));
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "c.txt"), "I\n1000 version (c) Nimbrel\n");
}

// 'i' then the version as four little-endian bytes; -2 is written in two's complement as FE FF FF
// FF.
TEST_F(ouf_files, BinaryHeaderBytes)
{
    std::ofstream out;
    ASSERT_TRUE(ouf_open(&out, "rec.bin", HEADER_TYPE_BINARY, 1000, OUF_NO_COPYRIGHT));
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "rec.bin"), "i" + bytes_of({0xE8, 0x03, 0, 0}));

    ASSERT_TRUE(ouf_open(&out, "neg.bin", HEADER_TYPE_BINARY, -2, OUF_NO_COPYRIGHT));
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "neg.bin"), "i" + bytes_of({0xFE, 0xFF, 0xFF, 0xFF}));
}

// What ouf_open writes is read back by check_file, with the cursor left on the data after the
// keyword.
TEST_F(ouf_files, WrittenHeadersReadBack)
{
    std::ofstream out;
    ASSERT_TRUE(ouf_open(&out, "t.txt", HEADER_TYPE_TEXT, 1000, OUF_NO_COPYRIGHT));
    out << "SERVERS\nSERVER x\n";
    out.close();
    xmap_class reader("t.txt", 0, 0);
    EXPECT_EQ(reader.check_file(HEADER_TYPE_TEXT, k_servers, "SERVERS", nullptr), 1000);
    EXPECT_EQ(xmap_rest(reader), "SERVER x\n");
}

// Only the extension is lowered: "Installer.PRF" becomes "Installer.prf" and the stem keeps its
// case.
TEST_F(ouf_files, ExtensionIsWrittenInLowerCase)
{
    std::ofstream out;
    ASSERT_TRUE(ouf_open(&out, "Installer.PRF", HEADER_TYPE_TEXT, 10, OUF_NO_COPYRIGHT));
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "Installer.prf"), "I\n10 version\n");
}

// One missing folder level is created silently; with two missing levels the open fails, the stream
// is left failed and a single warning names the full path.
TEST_F(ouf_files, MissingFolderIsCreatedOneLevelOnly)
{
    alert_capture alerts;
    std::ofstream out;
    ASSERT_TRUE(ouf_open(&out, "new/file.txt", HEADER_TYPE_TEXT, 10, OUF_NO_COPYRIGHT));
    out.close();
    EXPECT_EQ(test_read_file(m_dir + "new/file.txt"), "I\n10 version\n");
    EXPECT_TRUE(alerts.alerts().empty());

    EXPECT_FALSE(ouf_open(&out, "deep/er/file.txt", HEADER_TYPE_TEXT, 10, OUF_NO_COPYRIGHT));
    EXPECT_TRUE(out.fail());
    const std::vector<alert_record> seen = alerts.alerts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mode, alert_mode_warning);
    EXPECT_EQ(seen[0].line1,
              "I could not save the file! Could the directory that the file sits in be missing? Or "
              "flagged as READ-ONLY by the operating system? (Windows machines typically do this).");
    EXPECT_EQ(seen[0].line2, m_dir + "deep/er/file.txt");
    EXPECT_EQ(seen[0].line3,
              "Could the file be flagged as read-only? This happens in Windows if you copy it from a CD!");
    EXPECT_EQ(seen[0].line, 1274);
}

// Any type other than HEADER_TYPE_TEXT or HEADER_TYPE_BINARY, here 3, ends the process with exit
// code 1 and a message naming the file.
TEST_F(ouf_files, BadTypeIsFatal)
{
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            std::ofstream out;
            ouf_open(&out, "x.txt", 3, 10, OUF_NO_COPYRIGHT);
        },
        testing::ExitedWithCode(1), "Bad ouf_open type!.x.txt.*FILE_ops:1223");
}

// Mode 1 writes through writer and mode 0 reads through reader with the header checked; closing
// twice does nothing more, and a closed reader has a null start. The open returns 0 for an
// unlisted version, a missing file or mode 2, and records mode even then.
TEST_F(ouf_files, IoFileWritesAndReadsByMode)
{
    const int versions[] = {1, 0};
    const int other[] = {2, 0};
    io_file out;
    ASSERT_EQ(out.xmap_io_open(1, "rec.txt", HEADER_TYPE_TEXT, versions), 1);
    EXPECT_EQ(out.mode, 1);
    out.writer << "line\n";
    out.xmap_io_close();
    out.xmap_io_close();

    io_file in;
    ASSERT_EQ(in.xmap_io_open(0, "rec.txt", HEADER_TYPE_TEXT, versions), 1);
    EXPECT_EQ(xmap_rest(in.reader), "line\n");
    in.xmap_io_close();
    EXPECT_EQ(in.reader.start, nullptr);
    in.xmap_io_close();

    EXPECT_EQ(in.xmap_io_open(0, "rec.txt", HEADER_TYPE_TEXT, other), 0);
    EXPECT_EQ(in.xmap_io_open(0, "absent.txt", HEADER_TYPE_TEXT, versions), 0);
    EXPECT_EQ(in.xmap_io_open(2, "rec.txt", HEADER_TYPE_TEXT, versions), 0);
    EXPECT_EQ(in.mode, 2);
}
