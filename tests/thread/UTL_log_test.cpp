// labels: unit
#include "core/thread/UTL_log.h"

#include "core/thread/qtim.h"
#include "tests/thread/UTL_log_fixture.h"

#include <gtest/gtest.h>

#include <vector>

static void write_raw(const std::string& text)
{
    // Passes the bytes as a begin/end pair, so they go into the ring as they are, with no time,
    // tag or line end added; the ring tests rely on this.
    nimbrel_log_write_raw(text.data(), text.data() + text.size());
}

// ---- Line format ----

struct line_case
{
    // Seconds on the frame clock at the moment of writing.
    float elapsed;
    // Level 0 to 3, which the cases below show as D, I, W and E.
    int level;
    const char* tag;
    const char* message;
    const char* expected;
};

class LogLineFormat : public LogFileTest, public testing::WithParamInterface<line_case>
{
};

TEST_P(LogLineFormat, PrefixTimeAndLineEnd)
{
    const line_case& c = GetParam();
    xtim.elapsed = c.elapsed;
    nimbrel_log_write(c.level, c.tag, "%s", c.message);
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), c.expected);
}

// 3725.5 seconds is 1 hour, 2 minutes and 5.5 seconds, so the line reads "1:02:05.500". Hours are
// not padded, as 10:00:00.250 shows. A message that already ends in "\n" gets no second line end,
// an empty message still gets one, and an inner line break stays as it is.
INSTANTIATE_TEST_SUITE_P(Lines, LogLineFormat,
                         testing::Values(line_case{65.123f, 1, "INS", "hello", "0:01:05.123 I/INS: hello\n"},
                                         line_case{3725.5f, 3, "SYS", "x", "1:02:05.500 E/SYS: x\n"},
                                         line_case{0.0f, 0, "NET", "done\n", "0:00:00.000 D/NET: done\n"},
                                         line_case{0.0f, 2, "GUI", "", "0:00:00.000 W/GUI: \n"},
                                         line_case{36000.25f, 1, "MOV", "a\nb",
                                                   "10:00:00.250 I/MOV: a\nb\n"}));

TEST_F(LogFileTest, FormatsTheCallersArguments)
{
    nimbrel_log_write(1, "INS", "%d files in %s", 3, "Output/");
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), "0:00:00.000 I/INS: 3 files in Output/\n");
}

// The prefix takes 19 bytes, so 4076 'm' bytes fit before the cut at 4095, and the added "\n"
// brings the file to 4096 bytes.
TEST_F(LogFileTest, LongMessageIsCutAt4095BytesBeforeItsLineEnd)
{
    const std::string message(5000, 'm');
    nimbrel_log_write(1, "INS", "%s", message.c_str());
    nimbrel_log_flush();
    const std::string prefix = "0:00:00.000 I/INS: ";
    const std::string expected = prefix + std::string(4095 - prefix.size(), 'm') + "\n";
    EXPECT_EQ(file_text(), expected);
    EXPECT_EQ(file_text().size(), 4096u);
}

// ---- The ring ----

TEST_F(LogFileTest, OnlyARecycleOrAFlushWritesTheFile)
{
    // The first 65536 bytes fill the ring exactly and leave the file empty. One byte more forces
    // the oldest block of 16384 bytes out to the file, and only the flush writes the rest.
    const std::string text = log_test_pattern(65537);
    write_raw(text.substr(0, 30000));
    write_raw(text.substr(30000, 65536 - 30000));
    EXPECT_EQ(file_text(), "");

    write_raw(text.substr(65536));
    EXPECT_EQ(file_text(), text.substr(0, 16384));

    nimbrel_log_flush();
    EXPECT_EQ(file_text(), text);
}

TEST_F(LogFileTest, RecycleAfterAFlushWritesOnlyNewerText)
{
    const std::string text = log_test_pattern(65537);
    // The second flush writes nothing, so no text is repeated. After the recycle the file still
    // ends at byte 16384, because only bytes 100 to 16383 of the first block were still unwritten.
    write_raw(text.substr(0, 100));
    nimbrel_log_flush();
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), text.substr(0, 100));

    write_raw(text.substr(100));
    EXPECT_EQ(file_text(), text.substr(0, 16384));
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), text);
}

// Lines that straddle blocks, and one write larger than the whole ring, reach the file whole and in
// order, and the ring keeps the newest text.
TEST_F(LogFileTest, TextCrossingBlocksStaysInOrder)
{
    // 70 lines of 1000 bytes, then 100000 bytes in a single write, which is more than the four
    // blocks hold.
    std::string all;
    for (int i = 0; i < 70; ++i)
    {
        const std::string line = log_test_pattern(999, static_cast<size_t>(i)) + "\n";
        write_raw(line);
        all += line;
    }
    const std::string huge = log_test_pattern(100000, 7);
    write_raw(huge);
    all += huge;
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), all);

    // After the flush, every block's written mark has caught up with its used count. Full blocks
    // come before any partly filled one, and more than three blocks of text stay held for display.
    int64_t held = 0;
    bool seen_partial = false;
    // The block list is read while the log's lock is held, the same lock the writers take.
    UTL_log_lock lock;
    for (const log_chunk* chunk : gDebugLog)
    {
        EXPECT_EQ(chunk->flushed, chunk->used);
        EXPECT_FALSE(seen_partial && chunk->used > 0) << "a block after a partly filled one holds text";
        seen_partial = seen_partial || chunk->used < log_chunk_size;
        held += chunk->used;
    }
    EXPECT_EQ(gDebugLog.size(), 4u);
    EXPECT_GT(held, 3 * log_chunk_size);
}

TEST_F(LogFileTest, TextLoggedWhileStoppedIsLost)
{
    // Both kinds of write are dropped while the log is stopped, and the flush has nothing to
    // write. Only text written after the restart reaches the file.
    nimbrel_log_stop();
    nimbrel_log_write(1, "INS", "lost");
    write_raw("lost too");
    nimbrel_log_flush();
    nimbrel_log_start();
    nimbrel_log_write(1, "INS", "kept");
    nimbrel_log_flush();
    EXPECT_EQ(file_text(), "0:00:00.000 I/INS: kept\n");
}

// ---- Display lines ----

struct count_case
{
    const char* text;
    int wrap;
    int lines;
};

class LogLineCount : public LogFileTest, public testing::WithParamInterface<count_case>
{
};

TEST_P(LogLineCount, CountsBreaksAndWraps)
{
    write_raw(GetParam().text);
    EXPECT_EQ(nimbrel_log_get_line_count(GetParam().wrap), GetParam().lines);
}

// An unfinished last line is not counted ("ab" gives 0, and "abcdefg" at wrap 3 gives only "abc"
// and "def"). A line that fills the wrap width counts once by itself, so "abc\n" gives 2. A "\r"
// ends a line just as "\n" does.
INSTANTIATE_TEST_SUITE_P(Texts, LogLineCount,
                         testing::Values(count_case{"abc\n", 3, 2}, count_case{"ab\n", 3, 1},
                                         count_case{"ab", 3, 0}, count_case{"abcdefg", 3, 2},
                                         count_case{"a\r\nb\n", 80, 3}, count_case{"", 80, 0}));

struct range_case
{
    const char* text;
    int first, count, wrap;
    std::vector<std::string> lines;
};

class LogLineRange : public LogFileTest, public testing::WithParamInterface<range_case>
{
};

TEST_P(LogLineRange, CopiesTheRequestedLines)
{
    const range_case& c = GetParam();
    write_raw(c.text);
    // The output starts holding "stale", so every case also checks that the vector is replaced,
    // not appended to.
    std::vector<std::string> out = {"stale"};
    nimbrel_log_get_line_range(c.first, c.count, c.wrap, out);
    EXPECT_EQ(out, c.lines);
}

// A range that runs past the end stops after the unfinished last line, which is empty here. A
// start past that line gives an empty vector. At wrap 4, "abcdef" splits after four bytes.
INSTANTIATE_TEST_SUITE_P(Texts, LogLineRange,
                         testing::Values(range_case{"one\ntwo\nthree\n", 0, 2, 80, {"one", "two"}},
                                         range_case{"one\ntwo\nthree\n", 1, 2, 80, {"two", "three"}},
                                         range_case{"one\ntwo\nthree\n", 2, 5, 80, {"three", ""}},
                                         range_case{"a\r\nb\n", 0, 3, 80, {"a", "", "b"}},
                                         range_case{"abcdef\n", 0, 5, 4, {"abcd", "ef", ""}},
                                         range_case{"one\ntwo\n", 5, 2, 80, {}}));

TEST_F(LogFileTest, LineRangeSpansBlocks)
{
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i)
    {
        written.push_back(log_test_pattern(500, static_cast<size_t>(i)));
        write_raw(written.back() + "\n");
    }
    std::vector<std::string> out;
    nimbrel_log_get_line_range(30, 5, 1000, out);
    EXPECT_EQ(out, std::vector<std::string>(written.begin() + 30, written.begin() + 35));
    EXPECT_EQ(nimbrel_log_get_line_count(1000), 40);
}
