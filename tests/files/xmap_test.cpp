// labels: unit
#include "core/files/xmap.h"
#include "tests/files/xmap_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A failed write is recorded as a test failure, but the path is still returned so the test can go
// on.
std::string make_file(const test_temp_dir& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + name;
    EXPECT_TRUE(test_write_file(path, bytes));
    return path;
}

// Each byte depends on its position, so a span read from the wrong offset shows up as different
// text; the i / 251 term shifts the 26-letter cycle every 251 bytes, so i = 251 gives (1757 + 1) %
// 26 = 16, 'Q', not the 'P' that plain i * 7 would give.
std::string numbered_bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return bytes;
}

// Sets the mapping granularity for one test and sets it back to 0 on destruction, even when an
// assertion ends the test early.
class granularity_guard
{
public:
    explicit granularity_guard(int bytes) { xmap_class::set_granularity(bytes); }
    ~granularity_guard() { xmap_class::set_granularity(0); }
};

} // namespace

TEST(xmap_open, OffsetIsRoundedDownToTheGranularity)
{
    const std::string bytes = numbered_bytes(10000);
    const test_temp_dir folder("xmap");
    const std::string path = make_file(folder, "big.bin", bytes);
    granularity_guard page(4096);

    // Offset 5000 rounds down to 4096, so start maps from byte 4096, cursor sits 5000 - 4096 = 904
    // bytes in, and length 0 runs to the end: 10000 - 4096 = 5904 bytes.
    xmap_class whole(path, 5000, 0);
    ASSERT_NE(whole.start, nullptr);
    EXPECT_EQ(whole.cursor - whole.start, 904);
    EXPECT_EQ(whole.end - whole.start, 10000 - 4096);
    EXPECT_EQ(std::string(whole.start, whole.end), bytes.substr(4096));
    EXPECT_EQ(*whole.cursor, bytes[5000]);

    xmap_class span(path, 5000, 100);
    ASSERT_NE(span.start, nullptr);
    // With length 100 only the end moves; start is still rounded down, but the span from the
    // cursor is exactly 100 bytes.
    EXPECT_EQ(span.end - span.cursor, 100);
    EXPECT_EQ(std::string(span.cursor, span.end), bytes.substr(5000, 100));
}

TEST(xmap_open, SpanPastTheEndOfTheFileIsCutAtTheEnd)
{
    const test_temp_dir folder("xmap");
    const std::string path = make_file(folder, "short.txt", "0123456789");
    // The system page size stands in here for a granularity that actually matches the platform.
    granularity_guard page(static_cast<int>(sysconf(_SC_PAGESIZE)));
    // Offset 4 with length 1000 on a 10-byte file leaves bytes 4 to 9, "456789".
    xmap_class reader(path, 4, 1000);
    ASSERT_NE(reader.start, nullptr);
    EXPECT_EQ(xmap_rest(reader), "456789");
}

// Opens `path` over [offset, offset + length), has another process cut the file to `cut_to` bytes, then
// reads every byte of the span. Ends the process: 0 when the span read is `want`, and a fault if touching
// the bytes faults.
[[noreturn]] void read_span_cut_short(const std::string& path, int64_t offset, int64_t length, off_t cut_to,
                                      const std::string& want)
{
    xmap_class reader(path, offset, length);
    // Each failure stage has its own exit code (2 open, 3 cutter, 4 wrong text), so a nonzero
    // result says where things went wrong; _exit ends the process without destructors or exit
    // handlers, so the code is the only report.
    if (reader.start == nullptr)
        _exit(2);
    const pid_t cutter = fork();
    if (cutter == 0)
        _exit(truncate(path.c_str(), cut_to) == 0 ? 0 : 1);
    int status = 0;
    if (cutter < 0 || waitpid(cutter, &status, 0) != cutter || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        _exit(3);
    _exit(xmap_rest(reader) == want ? 0 : 4);
}

TEST(xmap_open, AFileCutShortByAnotherProcessIsReadAsItWasWhenOpened)
{
    // A 1 MiB file spans many 4096-byte units, so both a cut in the middle and a span far past the
    // new end are possible.
    const std::string bytes = numbered_bytes(1 << 20);
    const test_temp_dir folder("xmap");
    granularity_guard page(4096);
    struct
    {
        const char* label;
        int64_t offset, length;
        off_t cut_to;
    } cases[] = {
        {"whole_file_emptied", 0, 0, 0},
        {"whole_file_cut_in_the_middle", 0, 0, 300000},
        {"span_past_the_new_end", 700001, 5000, 4096},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The file is written again for each case because the previous case cut it short.
        const std::string path = make_file(folder, "shrinks.txt", bytes);
        // Length 0 means to the end of the file, hence npos; the expected text always comes from
        // the bytes as written, not as cut.
        const std::string want = bytes.substr(
            static_cast<size_t>(c.offset), c.length == 0 ? std::string::npos : static_cast<size_t>(c.length));
        // The reading runs in a death-test child, so a fault from touching cut bytes kills only
        // that child and shows up as a nonzero exit.
        EXPECT_EXIT(read_span_cut_short(path, c.offset, c.length, c.cut_to, want), testing::ExitedWithCode(0),
                    "");
    }
}

TEST(xmap_open, EmptySpansOpenAsEmptyReaders)
{
    xer_capture log;
    const test_temp_dir folder("xmap");
    const std::string empty = make_file(folder, "empty.txt", "");
    const std::string small = make_file(folder, "small.txt", "abc");

    // An empty file still opens with a non-null start; scanning an integer there gives 0 and
    // writes nothing to the log.
    xmap_class none(empty, 0, 0);
    ASSERT_NE(none.start, nullptr);
    EXPECT_GE(none.cursor, none.end);
    EXPECT_EQ(none.TXT_int_scan(), 0);
    EXPECT_EQ(log.text(), "");

    // Offset 10 on a 3-byte file opens an empty reader and logs the remaining space as 3 - 10 =
    // -7.
    xmap_class past(small, 10, 0);
    ASSERT_NE(past.start, nullptr);
    EXPECT_GE(past.cursor, past.end);
    std::string word;
    past.TXT_str_scan_eoln(&word);
    EXPECT_EQ(word, "");
    EXPECT_EQ(log.text(), "Warning: remaining file space is -7 and offset is 10 for file " + small + "\n");

    // close leaves the reader in the same state as a failed open: null start and fd -1.
    past.close();
    EXPECT_EQ(past.start, nullptr);
    EXPECT_EQ(past.fd, -1);
}

TEST(xmap_open, MissingFoldersAndFilesGiveNoData)
{
    const test_temp_dir folder("xmap-folder");
    // A missing file gives no data but keeps the requested path, so later messages can name it.
    xmap_class missing(folder + "absent.txt", 0, 0);
    EXPECT_EQ(missing.start, nullptr);
    EXPECT_EQ(missing.fd, -1);
    EXPECT_EQ(missing.path, folder + "absent.txt");

    // A folder opens as no data, like a missing file.
    xmap_class dir(folder, 0, 0);
    EXPECT_EQ(dir.start, nullptr);

    const std::string file = make_file(folder, "present.txt", "text");
    // A negative offset gives no data even for a file that exists.
    xmap_class before_start(file, -1, 0);
    EXPECT_EQ(before_start.start, nullptr);

    xmap_class nothing;
    EXPECT_EQ(nothing.start, nullptr);
    EXPECT_EQ(nothing.path, "");
}

TEST(xmap_open, BuiltInFilesAreReadWholeWhateverTheSpan)
{
    // Paths with the RESOURCE: prefix are built-in files: offset 3 and length 2 are ignored, the
    // cursor stays at start, no descriptor is used, and the whole text is read.
    xmap_class reader("RESOURCE:hello-world.txt", 3, 2);
    ASSERT_NE(reader.start, nullptr);
    EXPECT_EQ(reader.is_builtin, 1);
    EXPECT_EQ(reader.fd, -1);
    EXPECT_EQ(reader.cursor, reader.start);
    EXPECT_EQ(reader.path, "RESOURCE:hello-world.txt");
    std::string first;
    reader.TXT_str_scan_eoln(&first);
    EXPECT_EQ(first, "Built-in text");

    // A failed retry leaves nothing of the old built-in open: null start and is_builtin back to 0.
    EXPECT_EQ(reader.retry("RESOURCE:no-such-file.txt", 0, 0), nullptr);
    EXPECT_EQ(reader.start, nullptr);
    EXPECT_EQ(reader.is_builtin, 0);
}

TEST(xmap_open, RetryReplacesTheOpenFile)
{
    const test_temp_dir folder("xmap");
    const std::string a = make_file(folder, "a.txt", "first");
    const std::string b = make_file(folder, "b.txt", "second");
    xmap_class reader(a, 0, 0);
    // retry gives a non-null pointer on success and points the same reader, path included, at the
    // new file.
    ASSERT_NE(reader.retry(b, 0, 0), nullptr);
    EXPECT_EQ(xmap_rest(reader), "second");
    EXPECT_EQ(reader.path, b);
}

TEST(xmap_open, RelativePathsWithForeignSeparatorsAreFatal)
{
    // Each case ends the process with code 1; the regex matches the alert text that
    // alerts_to_stderr prints, including the source location the alert names.
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            xmap_class reader("Resources\\text.txt", 0, 0);
        },
        testing::ExitedWithCode(1), "I got a bad dirchar!.*Resources\\\\text.txt..*xmap:171");
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            xmap_class reader("C:/text.txt", 0, 0);
        },
        testing::ExitedWithCode(1), "I got a bad dirchar!.*xmap:171");
    // app_path is changed inside the child only, so the parent's value is untouched; the path
    // contains app_path but does not begin with it.
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            app_path = "/opt/nimbrel/";
            xmap_class reader("x/opt/nimbrel/y.txt", 0, 0);
        },
        testing::ExitedWithCode(1), "not Nimbrel-System relative!.*x/opt/nimbrel/y.txt.*xmap:165");
}

struct int_case
{
    std::string input;
    int value;
    std::string rest;
};

TEST(xmap_scan, IntegerWords)
{
    // The sign is set by the last + or - seen, and digits accumulate without regard to sign
    // position; a newline is not skipped, a blank after a sign ends the word, a NUL ends it too,
    // and overflow keeps only the low 32 bits, so 4294967297 = 2^32 + 1 reads as 1.
    const int_case cases[] = {
        {"  -42 next", -42, " next"},
        {"-+7", 7, ""},
        {"\nabc", 0, "\nabc"},
        {"-", 0, ""},
        {"- 5", 0, " 5"},
        {"\t+15\r\n", 15, "\r\n"},
        {"12ab", 1740, ""}, // no digit check: 'a' and 'b' count as 49 and 50
        {"4294967297", 1, ""},
        {std::string("7\0"
                     "8",
                     3),
         7,
         std::string("\0"
                     "8",
                     2)},
        {"", 0, ""},
    };
    for (const int_case& c : cases)
    {
        xmap_class reader;
        xmap_over(reader, c.input);
        EXPECT_EQ(reader.TXT_int_scan(), c.value) << c.input;
        EXPECT_EQ(xmap_rest(reader), c.rest) << c.input;
    }
}

struct float_case
{
    const char* input;
    float value;
    const char* rest;
};

TEST(xmap_scan, DecimalWords)
{
    // As with integers, "1-2" gives -12 and "+-+2.50" stays positive; a second point is skipped
    // while the fraction goes on, so "1.5.5" reads 1.55, and a leading carriage return is not
    // skipped.
    const float_case cases[] = {
        {"3.25", 3.25f, ""}, {"-.5 x", -0.5f, " x"}, {"\r9", 0.0f, "\r9"},  {"  7\tz", 7.0f, "\tz"},
        {"1-2", -12.0f, ""}, {"1.5.5", 1.55f, ""},   {"+-+2.50", 2.5f, ""}, {"", 0.0f, ""},
    };
    for (const float_case& c : cases)
    {
        xmap_class reader;
        const std::string bytes = c.input;
        xmap_over(reader, bytes);
        EXPECT_FLOAT_EQ(reader.TXT_flt_scan_no_inline(), c.value) << c.input;
        EXPECT_EQ(xmap_rest(reader), c.rest) << c.input;
    }
}

struct match_case
{
    const char* word;
    int eoln_ends;
    char extra;
    const char* input;
    int matched;
    const char* rest;
};

TEST(xmap_scan, WordMatches)
{
    // Blanks before the word are always consumed, but after a failed match the cursor stays at the
    // word's first byte; a match needs a following blank, the extra character, or with eoln_ends a
    // line end or the end of data, and an empty word matches only at such an end.
    const match_case cases[] = {
        {"IF", 0, 0, "IF A", 1, " A"},
        {"IF", 0, 0, "\t IF\tA", 1, "\tA"},
        {"IF", 0, 0, "IF\n", 0, "IF\n"},
        {"IF", 1, 0, "IF\n", 1, "\n"},
        {"IF", 1, 0, "IF\r\n", 1, "\r\n"},
        {"IF", 0, 0, "IF", 0, "IF"},
        {"IF", 1, 0, "IF", 1, ""},
        {"IF", 1, 0, "  IFX", 0, "IFX"},
        {"IF", 1, 0, "I", 0, "I"},
        {"KEY", 0, '=', "KEY=1", 1, "=1"},
        {"KEY", 0, '=', "KEY:1", 0, "KEY:1"},
        {"", 1, 0, "  \nx", 1, "\nx"},
        {"", 0, 0, "x", 0, "x"},
    };
    for (const match_case& c : cases)
    {
        xmap_class reader;
        const std::string bytes = c.input;
        xmap_over(reader, bytes);
        EXPECT_EQ(reader.TXT_str_scan_match(c.word, c.eoln_ends, c.extra), c.matched)
            << c.word << " in " << c.input;
        EXPECT_EQ(xmap_rest(reader), c.rest) << c.word << " in " << c.input;
        // The reader is repointed because the first call moved the cursor; both forms must give
        // the same answer.
        xmap_over(reader, bytes);
        EXPECT_EQ(reader.TXT_str_scan_match_no_inline(c.word, c.eoln_ends, c.extra), c.matched);
    }
}

TEST(xmap_scan, RestOfLineSkipsEmptyLines)
{
    struct eoln_case
    {
        std::string input;
        const char* text;
        const char* rest;
    };
    // Leading blanks are skipped and trailing blanks kept; afterwards the cursor has passed the
    // line end, any empty lines after it and the next line's leading blanks, and a NUL ends a line
    // just as a newline does.
    const eoln_case cases[] = {
        {"abc  \r\n\r\n  def", "abc  ", "def"},
        {"  one two\nthree", "one two", "three"},
        {std::string("x\0y", 3), "x", "y"},
        {"last", "last", ""},
        {"\n\n", "", ""},
        {"", "", ""},
    };
    for (const eoln_case& c : cases)
    {
        xmap_class reader;
        xmap_over(reader, c.input);
        std::string text = "old";
        reader.TXT_str_scan_eoln(&text);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(xmap_rest(reader), c.rest);
        xmap_over(reader, c.input);
        // A null target skips the line without storing it, and must leave the cursor in the same
        // place.
        reader.TXT_str_scan_eoln(nullptr);
        EXPECT_EQ(xmap_rest(reader), c.rest);
    }
}

TEST(xmap_scan, LineNumbersAgreeForEveryLineEnd)
{
    for (const char* eoln : {"\n", "\r", "\r\n"})
    {
        const std::string bytes = std::string("one") + eoln + eoln + "two" + eoln + "three";
        xmap_class reader;
        xmap_over(reader, bytes);
        EXPECT_EQ(reader.TXT_line_num(), 1);
        reader.cursor = reader.start + bytes.find("two");
        EXPECT_EQ(reader.TXT_line_num(), 3);
        reader.cursor = reader.start + bytes.find("three") + 2;
        EXPECT_EQ(reader.TXT_line_num(), 4);
        reader.cursor = reader.end;
        EXPECT_EQ(reader.TXT_line_num(), 4);
    }
}

TEST(xmap_scan, ErrorPositionNamesFileLineAndText)
{
    xer_capture log;
    const std::string bytes = "one\r\ntwo words\r\nthree";
    xmap_class reader;
    xmap_over(reader, bytes, "Resources/test.txt");
    reader.cursor = reader.start + bytes.find("words");
    // TXT_xer_line logs path:line and then the whole line holding the cursor, without its CR LF,
    // even when the cursor is mid-line or at the end.
    reader.TXT_xer_line();
    reader.cursor = reader.end;
    reader.TXT_xer_line();
    reader.cursor = reader.start;
    reader.TXT_xer_line();
    EXPECT_EQ(log.text(), "Resources/test.txt:2\ntwo words\n"
                          "Resources/test.txt:3\nthree\n"
                          "Resources/test.txt:1\none\n");
}

TEST(xmap_binary, ReadsInEitherByteOrder)
{
    const std::string bytes("\x01\x02\x03\x04\x05\x06", 6);
    xmap_class reader;
    xmap_over(reader, bytes);
    uint16_t first;
    uint32_t second;
    // memcpy takes the bytes in host order, which is what an unswapped read must return.
    memcpy(&first, bytes.data(), 2);
    memcpy(&second, bytes.data() + 2, 4);
    EXPECT_EQ(reader.BIN_shr_scan(), first);
    EXPECT_EQ(static_cast<uint32_t>(reader.BIN_int_scan()), second);
    EXPECT_EQ(reader.cursor, reader.end);

    xmap_over(reader, bytes);
    reader.swap_bytes = 1;
    EXPECT_EQ(reader.BIN_shr_scan(), __builtin_bswap16(first));
    EXPECT_EQ(static_cast<uint32_t>(reader.BIN_int_scan()), __builtin_bswap32(second));
}

TEST(xmap_binary, ReadsPastTheEndWarnAndGiveZero)
{
    alert_capture alerts;
    const std::string bytes("\x01\x02\x03", 3);
    xmap_class reader;
    xmap_over(reader, bytes, "Resources/short.bin");
    // Only one byte is left, so the 2-byte and 4-byte reads both fall short: each warns, gives 0
    // and leaves the cursor where it was.
    reader.cursor += 2;
    EXPECT_EQ(reader.BIN_shr_scan(), 0);
    EXPECT_EQ(reader.BIN_int_scan(), 0);
    EXPECT_EQ(reader.cursor, reader.start + 2);
    const std::vector<alert_record> seen = alerts.alerts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].line1, "Trying to scan beyond the end of the file!");
    EXPECT_EQ(seen[0].line2, "Resources/short.bin");
    EXPECT_EQ(seen[0].mode, alert_mode_warning);
    // The two alerts carry different line values, so each short read raises its own alert.
    EXPECT_EQ(seen[0].line, 111);
    EXPECT_EQ(seen[1].line, 112);
}

TEST(xmap_binary, BlockReadsSwapWholeWordsOnly)
{
    const std::string bytes("\x01\x02\x03\x04\x05\x06\x07", 7);
    xmap_class reader;
    xmap_over(reader, bytes);
    reader.swap_bytes = 1;
    unsigned char out[6] = {};
    // Six bytes hold one whole 4-byte word, reversed to 4 3 2 1, while the last two bytes, 5 and
    // 6, are copied unchanged.
    reader.read_n_rev(out, 6);
    const unsigned char expected[6] = {4, 3, 2, 1, 5, 6};
    EXPECT_EQ(memcmp(out, expected, 6), 0);
    EXPECT_EQ(reader.cursor, reader.start + 6);

    xmap_over(reader, bytes);
    reader.read_n_rev(out, 6);
    EXPECT_EQ(memcmp(out, bytes.data(), 6), 0);

    // Asking for 8 bytes when 7 remain ends the process with code 1 and the "Invalid read_n_rev
    // read!" alert.
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            xmap_class over;
            xmap_over(over, bytes);
            over.read_n_rev(out, 8);
        },
        testing::ExitedWithCode(1), "Invalid read_n_rev read!.*xmap:84");
}

TEST(xmap_helpers, FloatFormattingAndHash)
{
    EXPECT_EQ(slow_str("%.2f", 3.14159f), "3.14");
    EXPECT_EQ(slow_str("lo=%1.0f", -2.0f), "lo=-2");
    // A width of 600 comes back cut to 499 characters.
    EXPECT_EQ(slow_str("%600.1f", 1.0f).size(), 499u);

    EXPECT_EQ(jenkins_one_at_a_time_hash("a", 1), 0xca2e9442u);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(jenkins_one_at_a_time_hash(fox, strlen(fox)), 0x519e91f5u);
    const unsigned char high[2] = {0xFF, 0x80}; // bytes above 127 count as negative
    EXPECT_EQ(jenkins_one_at_a_time_hash(high, 2), 0xd8d131c7u);
    // Empty input hashes to 0.
    EXPECT_EQ(jenkins_one_at_a_time_hash("", 0), 0u);
}
