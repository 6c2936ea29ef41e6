// labels: unit
// The interaction recorder: a recording written in its file format and read back, the playback's timing
// (the fifth frame step, times moved to one second from now), how interactions reach their sources (sorted
// stably by time, kinds without a source dropped), the retry under "Output/interactions/", lenient
// reading, and sources that go away. Hostile files and disks: presses of buttons the pointer record does
// not have are refused, a loaded file's memory stays in proportion to its size and an oversized file is
// refused, and a recording that cannot be written whole (a full disk) keeps its interactions. And the
// window delegate as a source: its events recorded with the raw pixels and replayed frame by frame, with
// positions and wheel steps beyond the window system's range taking its nearest value.
#include "core/files/FILE_header.h"
#include "core/legacy_widgets/wins.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_recorder.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program's containers goes through these, so that a test can see the most memory
// held at once: the bytes held now and the highest count since the last reset.
static std::atomic<long long> g_bytes_held{0};
// The highest value g_bytes_held has reached since most_bytes_taken_by last set it to the current
// holding.
static std::atomic<long long> g_most_bytes_held{0};

// Adds `change` to the bytes held, then raises the recorded maximum if the new total exceeds it; a
// release (a negative change) can only lower the total, so the loop then does nothing.
static void count_bytes(long long change)
{
    // Atomic += returns the new total, so `now` is exactly the value this call produced even when
    // other threads allocate at the same time.
    const long long now = g_bytes_held += change;
    long long most = g_most_bytes_held.load();
    // compare_exchange_weak reloads `most` on failure, so the loop ends once the store succeeds or
    // another thread has stored a value at least as large; spurious failures just go round again.
    while (now > most && !g_most_bytes_held.compare_exchange_weak(most, now))
    {
    }
}

// Global replacement of single-object new: a request for 0 bytes asks malloc for 1 so that each
// call returns a distinct non-null pointer, and failure throws as the standard requires.
void* operator new(size_t size)
{
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr)
        throw std::bad_alloc();
    // The usable size, not the requested size, is counted, because operator delete can only learn
    // the usable size of the same pointer; counting both sides the same way keeps g_bytes_held
    // balanced.
    count_bytes(static_cast<long long>(malloc_usable_size(memory)));
    return memory;
}

void operator delete(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    // Subtracted before free, while malloc_usable_size may still be asked about the block.
    count_bytes(-static_cast<long long>(malloc_usable_size(memory)));
    std::free(memory);
}

// Sized delete ignores the size it is given and forwards, so both kinds of release subtract the
// same usable size that new added.
void operator delete(void* memory, size_t) noexcept
{
    operator delete(memory);
}

namespace
{

// A source that keeps what the recorder hands it.
class test_source : public interaction_recording_source
{
public:
    // The base class is given the kind; the tests below rely on construction adding the source to
    // recorder->sources and destruction taking it out again.
    explicit test_source(recording_source_t source_kind) : interaction_recording_source(source_kind) {}
    // Each playback that reaches this source appends one list, so received.size() counts playbacks
    // and received[i] is the i-th list exactly as the recorder handed it over.
    void start_playback(std::deque<interaction> items) override { received.push_back(std::move(items)); }
    // Counts calls, so a test can tell whether a stop reached this source at all.
    void stop_playback() override { ++stops; }
    // Counts the frame steps the recorder passed on during a running playback.
    void playback_per_frame() override { ++frames; }

    std::vector<std::deque<interaction>> received;
    int stops = 0;
    int frames = 0;
};

// Builds an interaction with the given fields; the parameter vector is moved in, so a braced list
// at the call site costs a single copy.
interaction make(recording_source_t source, float time, int type, std::vector<float> params)
{
    interaction item;
    item.source = source;
    item.time = time;
    item.type = type;
    item.params = std::move(params);
    return item;
}

// Compares two lists item by item, adding `time_shift` to each expected time, since playback moves
// recorded times to a later start; times match within 1e-4 and parameters within 1e-5, which
// absorbs the six decimals the file keeps.
void expect_same(const std::deque<interaction>& got, const std::vector<interaction>& want, float time_shift)
{
    // A size mismatch ends this helper early, so later indexing never runs past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE("interaction " + std::to_string(i));
        EXPECT_EQ(got[i].source, want[i].source);
        EXPECT_NEAR(got[i].time, want[i].time + time_shift, 1e-4);
        EXPECT_EQ(got[i].type, want[i].type);
        ASSERT_EQ(got[i].params.size(), want[i].params.size());
        for (size_t p = 0; p < got[i].params.size(); ++p)
            EXPECT_NEAR(got[i].params[p], want[i].params[p], 1e-5);
    }
}

// Each test works on the one recorder instance, so SetUp and TearDown bring its state back to idle
// and the working directory is moved into a fresh temporary folder, where relative paths such as
// "Output/interactions" resolve.
class Recorder : public testing::Test
{
protected:
    void SetUp() override
    {
        // instance() hands out the same object to every test, which is why leftover state from an
        // earlier test has to be cleared here.
        recorder = interaction_recorder::instance();
        idle();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_old_cwd = cwd;
        ASSERT_EQ(chdir(m_app.path().c_str()), 0);
        // Alerts raised by the file layer are collected here, so a test can count the warnings a
        // failed write produced.
        MACIBM_alert_set_recorder([this](const alert_record& record) { alerts.push_back(record); });
    }

    void TearDown() override
    {
        MACIBM_alert_set_recorder(nullptr);
        idle();
        // xtim.elapsed is the clock the recorder reads; tests set it by hand, and setting it back
        // to zero keeps later tests starting from time 0.
        xtim.elapsed = 0.0f;
        ASSERT_EQ(chdir(m_old_cwd.c_str()), 0);
    }

    // Sets the recorder fields directly: -1 as a start time means no recording in progress and -1
    // as an end time means no playback running, as the tests of recording_in_progress and
    // playback_in_progress show.
    void idle()
    {
        recorder->recording_start_time = -1.0f;
        recorder->recording_path.clear();
        recorder->interactions.clear();
        recorder->playback_scheduled = false;
        recorder->countdown = 0.0f;
        recorder->playback_end_time = -1.0f;
    }

    // A playback file with the header and `body`.
    std::string playback_file(const std::string& name, const std::string& body)
    {
        const std::string path = m_app + name;
        // Written with a version 1 header, the version the reading test accepts and the one the
        // recorder writes itself.
        EXPECT_TRUE(test_write_file(path, ouf_text_header(1, OUF_NO_COPYRIGHT) + body));
        return path;
    }

    // Each call is one frame step; a scheduled playback is handed to the sources on the fifth.
    void frame_steps(int count)
    {
        for (int i = 0; i < count; ++i)
            recorder->per_frame();
    }

    interaction_recorder* recorder = nullptr;
    std::vector<alert_record> alerts;
    test_temp_dir m_app{"recorder_app"};

private:
    std::string m_old_cwd;
};

// The section and format lines that begin every recording's body; an empty recording is the header
// followed by exactly these lines, and as a playback body they hold nothing but comments.
const char* const LIST_LINES = "########### SET START STATE ###########\n"
                               "########### LIST INTERACTIONS ###########\n"
                               "# FORMAT:\n"
                               "# <interaction source> <time since recording start> <interaction enum value> "
                               "<number of params to follow> (<optional: param 1> <optional: param 2> ...)\n";

// The clock stands at 10 when recording starts, so events at 11.5 and 12.25 are written as 1.5 and
// 2.25, each line giving source, time, type, parameter count and parameters with six decimals.
TEST_F(Recorder, ARecordingRoundTripsThroughItsFile)
{
    test_source window(3), other(7);
    xtim.elapsed = 10.0f;
    const std::string path = m_app + "take.txt";
    recorder->start_recording_internal(path);
    EXPECT_TRUE(recorder->recording_in_progress());
    xtim.elapsed = 11.5f;
    window.record_interaction(2, {100, 200});
    xtim.elapsed = 12.25f;
    other.record_interaction(0, {});
    window.record_interaction(4, {97, -3, 24});
    testing::internal::CaptureStdout();
    recorder->finish_recording();
    // Finishing prints the path, ends the recording and empties the in-memory list once the file
    // is written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing recording to " + path + "\n");
    EXPECT_FALSE(recorder->recording_in_progress());
    EXPECT_TRUE(recorder->interactions.empty());

    const std::string expected_body = std::string(LIST_LINES) + "3 1.500000 2 2 (100.000000 200.000000 )\n" +
                                      "7 2.250000 0 0 ()\n" +
                                      "3 2.250000 4 3 (97.000000 -3.000000 24.000000 )\n";
    EXPECT_EQ(test_read_file(path), ouf_text_header(1, OUF_NO_COPYRIGHT) + expected_body);

    // A playback started at 40 with no clock change before its fifth step shifts every time by 40
    // + 1 = 41, which is why 41 is passed to expect_same below.
    xtim.elapsed = 40.0f;
    testing::internal::CaptureStdout();
    recorder->start_playback(path);
    frame_steps(5);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Read in 3 interactions\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Sending 2 interactions to subsystem 3\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Sending 1 interactions to subsystem 7\n"), std::string::npos) << printed;
    ASSERT_EQ(window.received.size(), 1u);
    ASSERT_EQ(other.received.size(), 1u);
    // Each source receives only the interactions of its own kind, in time order.
    expect_same(window.received[0], {make(3, 1.5f, 2, {100, 200}), make(3, 2.25f, 4, {97, -3, 24})}, 41.0f);
    expect_same(other.received[0], {make(7, 2.25f, 0, {})}, 41.0f);
}

// Even with no interactions a recording writes the header and the list lines, nothing more and
// nothing less.
TEST_F(Recorder, AnEmptyRecordingHoldsTheHeaderSectionsAndFormatLines)
{
    const std::string path = m_app + "empty.txt";
    recorder->start_recording_internal(path);
    testing::internal::CaptureStdout();
    recorder->finish_recording();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(test_read_file(path), ouf_text_header(1, OUF_NO_COPYRIGHT) + LIST_LINES);
}

// With the clock at 0, both interactions carry time 0; the first file must hold only the event
// recorded before the second start.
TEST_F(Recorder, StartingANewRecordingWritesTheOneInProgressFirst)
{
    test_source window(3);
    const std::string first = m_app + "first.txt", second = m_app + "second.txt";
    recorder->start_recording_internal(first);
    window.record_interaction(1, {5, 6, 0});
    testing::internal::CaptureStdout();
    recorder->start_recording_internal(second);
    window.record_interaction(5, {1, 2, 3});
    recorder->finish_recording();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(test_read_file(first).find("3 0.000000 1 3 (5.000000 6.000000 0.000000 )\n"),
              std::string::npos);
    // " 5 3 " is the type and count of the event recorded after the second start, so finding it
    // here would mean it leaked into the first file.
    EXPECT_EQ(test_read_file(first).find(" 5 3 "), std::string::npos) << "the second one's event";
    EXPECT_NE(test_read_file(second).find("3 0.000000 5 3 (1.000000 2.000000 3.000000 )\n"),
              std::string::npos);
}

// A plain file named "plain" used as a folder makes the path impossible to create; the recording
// still ends, but its interaction stays in memory and is written together with the next
// recording's.
TEST_F(Recorder, AFileThatCannotBeMadeKeepsTheInteractionsForTheNextRecording)
{
    test_source window(3);
    ASSERT_TRUE(test_write_file(m_app + "plain", "x"));
    recorder->start_recording_internal(m_app + "plain/deeper/take.txt");
    window.record_interaction(2, {1, 2});
    testing::internal::CaptureStdout();
    recorder->finish_recording();
    EXPECT_FALSE(recorder->recording_in_progress());
    // Exactly one warning, from the failed file creation.
    EXPECT_EQ(alerts.size(), 1u) << "the file layer's warning";
    recorder->start_recording_internal(m_app + "later.txt");
    window.record_interaction(2, {3, 4});
    recorder->finish_recording();
    testing::internal::GetCapturedStdout();
    const std::string written = test_read_file(m_app + "later.txt");
    EXPECT_NE(written.find("(1.000000 2.000000 )"), std::string::npos) << written;
    EXPECT_NE(written.find("(3.000000 4.000000 )"), std::string::npos) << written;
}

// How lines are read: one case per file body.
struct reading_case
{
    const char* label;
    std::string body;
    std::vector<interaction> expected;
};

class RecorderReading : public Recorder, public testing::WithParamInterface<reading_case>
{
};

// Reading is lenient: a missing number reads as zero, a line with only a source becomes time 0,
// type 0 with no parameters, and a count larger than the numbers given pads with zeros, while a
// negative count gives none.
const reading_case kReading[] = {
    {"comments_only", LIST_LINES, {}},
    {"missing_numbers_read_as_zero",
     "3 1.5 4 3 (7.25\n3\n3 2 1 2\n",
     {make(3, 1.5f, 4, {7.25f, 0, 0}), make(3, 0, 0, {}), make(3, 2, 1, {0, 0})}},
    {"blanks_crlf_and_blank_lines",
     "\r\n  \t# a comment after blanks\r\n\t 3 0.5 2 2 ( -1.5 +2 )\r\n\r\n   \n3 .25 5 1 (8)\n",
     {make(3, 0.5f, 2, {-1.5f, 2}), make(3, 0.25f, 5, {8})}},
    {"a_count_beyond_the_numbers_given_fills_zeros", "3 1 0 4 (1 2 )\n", {make(3, 1, 0, {1, 2, 0, 0})}},
    {"a_negative_count_gives_no_parameters", "3 1 0 -2 (1 2 )\n", {make(3, 1, 0, {})}},
    {"presses_and_releases_of_buttons_other_than_0_or_1_are_refused",
     "3 1 0 3 (10 20 21 )\n"
     "3 1 1 3 (10 20 400 )\n"
     "3 1 0 3 (10 20 -1 )\n"
     "3 1 1 3 (10 20 0.5 )\n"
     "3 2 0 3 (10 20 1 )\n"
     "3 3 1 3 (10 20 0 )\n"
     "3 4 0 2 (10 20 )\n"
     "3 5 2 3 (10 20 21 )\n"
     "7 6 0 3 (10 20 21 )\n",
     {make(3, 2, 0, {10, 20, 1}), make(3, 3, 1, {10, 20, 0}), make(3, 4, 0, {10, 20}),
      make(3, 5, 2, {10, 20, 21}), make(7, 6, 0, {10, 20, 21})}},
    {"numbers_beyond_their_fields_take_the_nearest_value",
     "99999999999 1e5 -99999999999 1 (-" + std::string(60, '9') + ")\n",
     {make(INT_MAX, 1, INT_MIN, {-FLT_MAX})}},
};

// Opens the file with the text header type and version 1 accepted; xmap_io_open returns 1 on
// success, and the reader then appends what it makes of each line to `read`.
TEST_P(RecorderReading, ReadsEveryLineAsFarAsItGoes)
{
    const reading_case& c = GetParam();
    static const int versions[] = {1, 0};
    io_file file;
    ASSERT_EQ(file.xmap_io_open(0, playback_file("read.txt", c.body), HEADER_TYPE_TEXT, versions), 1);
    std::deque<interaction> read;
    recorder->read_interactions_from_file(file, read);
    file.xmap_io_close();
    expect_same(read, c.expected, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Recorder, RecorderReading, testing::ValuesIn(kReading),
                         [](const testing::TestParamInfo<reading_case>& param) { return param.param.label; });

// The log's lines that hold `text`.
int log_lines_with(const std::string& text)
{
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4000), 4000, lines);
    int found = 0;
    for (const std::string& line : lines)
        found += line.find(text) != std::string::npos;
    return found;
}

// Two button lines are refused and one kept; the refusals appear together in one log line naming
// the file rather than one line each.
TEST_F(Recorder, RefusedButtonLinesAreCountedInOneLogLine)
{
    nimbrel_log_start();
    testing::internal::CaptureStdout();
    recorder->start_playback(playback_file("buttons.txt", "3 1 0 3 (10 20 21 )\n"
                                                          "3 1 1 3 (10 20 400 )\n"
                                                          "3 1 0 3 (10 20 1 )\n"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Read in 1 interactions\n"), std::string::npos) << printed;
    EXPECT_EQ(log_lines_with("buttons.txt: 2 lines refused"), 1);
    nimbrel_log_stop();
}

// The most bytes the program's containers held at once while `work` ran, beyond what they held before it.
template <typename F> long long most_bytes_taken_by(F work)
{
    const long long before = g_bytes_held.load();
    g_most_bytes_held = before;
    work();
    return g_most_bytes_held.load() - before;
}

// Each line is repeated until the body reaches at least 400000 bytes, and the peak memory from
// reading through delivery must stay within RECORDING_BYTES_PER_FILE_BYTE times the file size,
// header included.
TEST_F(Recorder, ALoadedRecordingAndItsPlaybackTakeMemoryInProportionToItsFile)
{
    struct
    {
        const char* label;
        std::string line;
    } cases[] = {
        {"a_huge_parameter_count_without_numbers", "3 0 0 2000000000\n"},
        {"the_shortest_line", "3\n"},
        {"lines_as_the_recorder_writes_them", "3 1.500000 2 2 (100.000000 200.000000 )\n"},
        {"many_numbers_given", "3 0 0 100 (1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 )\n"},
        {"short_lines_out_of_time_order", "3 2\n3 1\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        idle();
        std::string body;
        while (body.size() < 400000)
            body += c.line;
        const std::string path = playback_file("memory.txt", body);
        // The bound scales with the bytes on disk, so a line asking for 2000000000 parameters but
        // giving none must not cost memory for the count it claims.
        const long long bound =
            static_cast<long long>(RECORDING_BYTES_PER_FILE_BYTE * test_read_file(path).size());
        test_source window(3);
        size_t loaded = 0;
        testing::internal::CaptureStdout();
        const long long taken = most_bytes_taken_by(
            [&]
            {
                recorder->start_playback(path);
                loaded = recorder->interactions.size();
                frame_steps(5);
            });
        testing::internal::GetCapturedStdout();
        EXPECT_GT(loaded, 0u);
        ASSERT_EQ(window.received.size(), 1u);
        // Every loaded interaction reaches the only source, and the recorder's own list is empty
        // afterwards, so the memory is not held twice once delivery ends.
        EXPECT_EQ(window.received[0].size(), loaded);
        EXPECT_TRUE(recorder->interactions.empty());
        EXPECT_LE(taken, bound) << "from the read of the file to the source's own interactions";
        EXPECT_TRUE(std::is_sorted(window.received[0].begin(), window.received[0].end(),
                                   compare_interactions_by_time));
    }
}

// truncate pads the one-line file with zero bytes up to exactly the limit or one byte past it; at
// the limit the file loads, one byte more is refused.
TEST_F(Recorder, AFileLargerThanTheLimitIsRefusedAndChangesNothing)
{
    struct
    {
        off_t size;
        bool loads;
    } cases[] = {{static_cast<off_t>(RECORDING_FILE_MAX_BYTES), true},
                 {static_cast<off_t>(RECORDING_FILE_MAX_BYTES) + 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        idle();
        // A marker interaction: its parameter 7 surviving shows that a refused file left the
        // recorder's list untouched, while 5 shows a loaded file replaced it.
        recorder->interactions.push_back(make(3, 1, 2, {7, 8}));
        // The header, one interaction and then zero bytes, which read as line ends.
        const std::string path = playback_file("large.txt", "3 1 2 2 (5 6 )\n");
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        testing::internal::CaptureStdout();
        recorder->start_playback(path);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(recorder->playback_scheduled, c.loads);
        ASSERT_EQ(recorder->interactions.size(), 1u);
        EXPECT_FLOAT_EQ(recorder->interactions[0].params[0], c.loads ? 5.0f : 7.0f);
        EXPECT_EQ(printed.find("too large") != std::string::npos, !c.loads) << printed;
    }
}

// Writes beyond `bytes` in any file fail (EFBIG), as they would on a full disk, for the object's life.
class file_size_limit
{
public:
    explicit file_size_limit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        // Without ignoring SIGXFSZ, the first write past the limit would kill the test process
        // instead of failing with EFBIG.
        sigaction(SIGXFSZ, &ignore, &m_old_action);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise
        // it back without privileges.
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        sigaction(SIGXFSZ, &m_old_action, nullptr);
    }
    // Not copyable, so the saved limit and handler are restored exactly once.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    struct sigaction m_old_action = {};
    rlimit m_saved = {};
};

// Each of the 2000 lines takes more than 30 bytes, far beyond the 4096-byte limit, so the write
// cannot finish.
TEST_F(Recorder, ARecordingThatDoesNotFitOnTheDiskKeepsItsInteractionsAndTheOldFile)
{
    test_source window(3);
    const std::string path = m_app + "take.txt";
    ASSERT_TRUE(test_write_file(path, "an earlier recording"));
    recorder->start_recording_internal(path);
    for (int i = 0; i < 2000; ++i)
        window.record_interaction(2, {static_cast<float>(i), 1.0f});
    nimbrel_log_start();
    testing::internal::CaptureStdout();
    {
        // The limit holds only inside this block and is lifted before the checks and the next
        // recording.
        file_size_limit full(4096);
        recorder->finish_recording();
    }
    EXPECT_FALSE(recorder->recording_in_progress());
    EXPECT_EQ(recorder->interactions.size(), 2000u) << "the copy in memory is kept";
    EXPECT_EQ(alerts.size(), 1u) << "the file layer's warning";
    EXPECT_EQ(log_lines_with("its 2000 interactions are kept"), 1);
    nimbrel_log_stop();
    // The earlier file is still whole, so a failed write never leaves a truncated recording at the
    // path.
    EXPECT_EQ(test_read_file(path), "an earlier recording") << "nothing cut short at the path";
    // The folder holds nothing but take.txt, so no partly written file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_app.path()))
        EXPECT_EQ(entry.path().filename().string(), "take.txt") << "a temporary left behind";

    recorder->start_recording_internal(path);
    window.record_interaction(5, {1, 2, 3});
    recorder->finish_recording();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(recorder->interactions.empty());
    const std::string written = test_read_file(path);
    EXPECT_NE(written.find("(0.000000 1.000000 )\n"), std::string::npos);
    // Once the disk has room, the kept interactions are written in order, followed by the new one.
    EXPECT_NE(written.find("(1999.000000 1.000000 )\n3 0.000000 5 3 (1.000000 2.000000 3.000000 )\n"),
              std::string::npos)
        << "every interaction kept, then the new one";
}

// Starting at 7 only schedules the playback; the times are shifted on the fifth step, by the clock
// at that step plus one second.
TEST_F(Recorder, PlaybackBeginsAtTheFifthFrameStepOneSecondFromNow)
{
    test_source window(3);
    const std::string path = playback_file("timing.txt", "3 0.0 2 2 (1 1 )\n3 2.0 2 2 (2 2 )\n");
    xtim.elapsed = 7.0f;
    testing::internal::CaptureStdout();
    recorder->start_playback(path);
    EXPECT_TRUE(recorder->playback_in_progress()) << "scheduled";
    for (int step = 1; step <= 4; ++step)
    {
        recorder->per_frame();
        EXPECT_TRUE(window.received.empty()) << "frame step " << step;
    }
    // The fifth step runs at 9, so the shift is 9 + 1 = 10 and the last interaction, at 2.0, gives
    // an end time of 12.
    xtim.elapsed = 9.0f;
    recorder->per_frame();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(window.received.size(), 1u);
    expect_same(window.received[0], {make(3, 0, 2, {1, 1}), make(3, 2, 2, {2, 2})}, 10.0f);
    EXPECT_FLOAT_EQ(recorder->playback_end_time, 12.0f);
    EXPECT_NE(printed.find("Current time: 9.000000\nLast playback time: 12.000000\n"), std::string::npos);
    // The step that hands out the lists does not also pass a frame to the sources.
    EXPECT_EQ(window.frames, 0) << "the step that begins the playback does nothing else";
    recorder->per_frame();
    EXPECT_EQ(window.frames, 1);
    xtim.elapsed = 12.0f;
    recorder->per_frame();
    // At exactly the end time the frame is still passed on; at 12.5 the playback ends and the end
    // time returns to -1.
    EXPECT_EQ(window.frames, 2) << "the last interaction's time is still within the playback";
    xtim.elapsed = 12.5f;
    recorder->per_frame();
    EXPECT_EQ(window.frames, 2);
    EXPECT_FLOAT_EQ(recorder->playback_end_time, -1.0f);
    EXPECT_FALSE(recorder->playback_in_progress());
}

// Kind 3 has times 2, 1, 2, 1 with parameters 1, 2, 3, 4; a stable sort gives the time-1 lines
// first in file order (2, 4), then the time-2 lines (1, 3).
TEST_F(Recorder, SourcesGetTheirKindSortedStablyAndOtherKindsAreDropped)
{
    test_source window(3), other(7), silent(11);
    const std::string path = playback_file("sorting.txt", "3 2.0 0 1 (1)\n"
                                                          "9 0.5 0 1 (100)\n"
                                                          "3 1.0 0 1 (2)\n"
                                                          "7 3.0 1 1 (50)\n"
                                                          "3 2.0 0 1 (3)\n"
                                                          "3 1.0 0 1 (4)\n");
    testing::internal::CaptureStdout();
    recorder->start_playback(path);
    frame_steps(5);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(window.received.size(), 1u);
    std::vector<float> order;
    for (const interaction& item : window.received[0])
        order.push_back(item.params[0]);
    EXPECT_EQ(order, (std::vector<float>{2, 4, 1, 3}));
    ASSERT_EQ(other.received.size(), 1u);
    EXPECT_EQ(other.received[0].size(), 1u);
    // A source whose kind has no lines still receives one list, just an empty one.
    ASSERT_EQ(silent.received.size(), 1u) << "a source without interactions gets an empty list";
    EXPECT_TRUE(silent.received[0].empty());
    EXPECT_TRUE(recorder->interactions.empty()) << "kind 9 has no source and is gone";
}

// With nothing to replay, no end time is set, so the playback is over as soon as it is handed out.
TEST_F(Recorder, AFileWithOnlyCommentsEndsThePlaybackAtOnce)
{
    test_source window(3);
    testing::internal::CaptureStdout();
    recorder->start_playback(playback_file("none.txt", LIST_LINES));
    frame_steps(5);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Read in 0 interactions\n"), std::string::npos);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].empty());
    EXPECT_FLOAT_EQ(recorder->playback_end_time, -1.0f);
    EXPECT_FALSE(recorder->playback_in_progress());
}

// Relative paths resolve inside the fixture's temporary folder; a name containing "Output" is not
// retried under "Output/interactions/", so its error names the path as given.
TEST_F(Recorder, TheOutputInteractionsFolderIsTriedOnlyForAPathWithoutOutput)
{
    test_source window(3);
    ASSERT_EQ(mkdir("Output", 0755), 0);
    ASSERT_EQ(mkdir("Output/interactions", 0755), 0);
    const std::string body = ouf_text_header(1, OUF_NO_COPYRIGHT) + "3 1 2 2 (5 6 )\n";
    ASSERT_TRUE(test_write_file("Output/interactions/take.txt", body));
    ASSERT_TRUE(test_write_file("Output/interactions/Output_take.txt", body));
    struct
    {
        const char* path;
        bool loads;
        const char* message;
    } cases[] = {
        {"take.txt", true, "Read in 1 interactions\n"},
        {"Output_take.txt", false, "\n\nERROR: Failed to open file Output_take.txt\n"},
        {"missing.txt", false, "\n\nERROR: Failed to open file Output/interactions/missing.txt\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        idle();
        testing::internal::CaptureStdout();
        recorder->start_playback(c.path);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(recorder->playback_scheduled, c.loads);
    }
}

// The header carries version 2, which the playback open refuses, so nothing is scheduled.
TEST_F(Recorder, AFileOfAnotherVersionIsRefused)
{
    const std::string path = m_app + "v2.txt";
    ASSERT_TRUE(test_write_file(path, ouf_text_header(2, OUF_NO_COPYRIGHT) + "3 1 2 2 (5 6 )\n"));
    testing::internal::CaptureStdout();
    recorder->start_playback(path);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Failed to open file"), std::string::npos);
    EXPECT_FALSE(recorder->playback_in_progress());
}

// A stop while the playback is only scheduled still reaches every source, yet the scheduled
// playback begins on the fifth step; once nothing is scheduled or running, a stop calls no source.
TEST_F(Recorder, StoppingTellsEverySourceButAScheduledPlaybackStillBegins)
{
    test_source window(3);
    testing::internal::CaptureStdout();
    recorder->start_playback(playback_file("stop.txt", "3 1 2 2 (5 6 )\n"));
    recorder->stop_playback();
    EXPECT_EQ(window.stops, 1);
    EXPECT_TRUE(recorder->playback_scheduled);
    frame_steps(5);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(window.received.size(), 1u);
    recorder->stop_playback();
    EXPECT_EQ(window.stops, 2);
    EXPECT_FALSE(recorder->playback_in_progress());
    recorder->stop_playback();
    EXPECT_EQ(window.stops, 2) << "nothing runs: nobody is told";
}

// Destroying a source takes it out of recorder->sources, so the steps below never call it.
TEST_F(Recorder, ADestroyedSourceLeavesTheListAndIsNeverCalled)
{
    auto gone = std::make_unique<test_source>(3);
    test_source stays(3);
    testing::internal::CaptureStdout();
    recorder->start_playback(playback_file("gone.txt", "3 1 2 2 (5 6 )\n"));
    const interaction_recording_source* gone_address = gone.get();
    gone.reset();
    for (const interaction_recording_source* source : recorder->sources)
        EXPECT_NE(source, gone_address);
    // Step five hands out the lists and step six passes one frame, hence one frame and one stop
    // for the remaining source.
    frame_steps(6);
    recorder->stop_playback();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stays.received.size(), 1u);
    EXPECT_EQ(stays.frames, 1);
    EXPECT_EQ(stays.stops, 1);
}

// Without a recording or a playback, frame steps reach no source.
TEST_F(Recorder, WithNothingRunningTheFrameStepDoesNothing)
{
    test_source window(3);
    frame_steps(10);
    EXPECT_FALSE(recorder->recording_in_progress());
    EXPECT_FALSE(recorder->playback_in_progress());
    EXPECT_TRUE(window.received.empty());
    EXPECT_EQ(window.frames, 0);
}

// ---- The window delegate as a source ----

class DelegateSource : public Recorder
{
protected:
    void SetUp() override
    {
        Recorder::SetUp();
        WIN_use_null_platform();
        // Pointer state is reset so each test reads only what its own events produced.
        mnw = mnw_class();
        wins.start_win(WIN_MAIN);
        wins.scr_w = 1024;
        wins.scr_h = 768;
        wins.ui_scale = 0;
        wins.win_x = wins.win_y = 0;
    }
    void TearDown() override
    {
        // A fresh window state and main window for the tests that follow.
        wins = wins_class();
        wins.start_win(WIN_MAIN);
        Recorder::TearDown();
    }

    WIN_ogl_window window;
    // Declared after `window`, so the delegate is built after it and destroyed before it.
    nimbrel_window_delegate delegate{&window, 0};
};

// The delegate records under kind 3, with types 0 to 5 for press, release, motion, wheel, key down
// and key up, keeping raw pixel coordinates without the y flip.
TEST_F(DelegateSource, EveryHandlerRecordsItsEventWithTheRawPixels)
{
    EXPECT_EQ(delegate.kind, 3);
    recorder->start_recording_internal(m_app + "delegate.txt");
    nimbrel_window_delegate::mouse_down(&delegate, 10, 20, 0);
    nimbrel_window_delegate::mouse_up(&delegate, 11, 21, 1);
    nimbrel_window_delegate::mouse_move(&delegate, 12, 22);
    nimbrel_window_delegate::mouse_wheel(&delegate, 13, 23, 0, -1);
    nimbrel_window_delegate::key_press_down(&delegate, 65, 30, 9);
    nimbrel_window_delegate::key_press_up(&delegate, 65, 30, 17);
    expect_same(recorder->interactions,
                {make(3, 0, 0, {10, 20, 0}), make(3, 0, 1, {11, 21, 1}), make(3, 0, 2, {12, 22}),
                 make(3, 0, 3, {13, 23, 0, -1}), make(3, 0, 4, {65, 30, 9}), make(3, 0, 5, {65, 30, 17})},
                0.0f);
    // A start time of -1 ends the recording, after which the handlers add nothing.
    recorder->recording_start_time = -1.0f;
    recorder->interactions.clear();
    nimbrel_window_delegate::mouse_move(&delegate, 1, 2);
    EXPECT_TRUE(recorder->interactions.empty()) << "nothing is recorded without a recording";
}

// The list is replayed in the order given, not re-sorted; an item counts as due shortly before its
// time, and a press ends the frame's replay, so the release waits for the next frame.
TEST_F(DelegateSource, PlaybackReplaysWhatIsDueAndAPressEndsTheFrame)
{
    xtim.elapsed = 5.0f;
    // Pixels, y down: (100, 668) is UI point (100, 100) of a 768-pixel-high window.
    delegate.start_playback({make(3, 5.0f, 2, {100, 668}), make(3, 5.005f, 0, {100, 668, 0}),
                             make(3, 5.0f, 1, {100, 668, 0}), make(3, 6.0f, 2, {300, 368})});
    // A set end time marks a playback as running, and the live motion below is then ignored.
    recorder->playback_end_time = 6.0f; // a playback runs: live motion is dropped
    nimbrel_window_delegate::mouse_move(&delegate, 700, 700);
    EXPECT_FLOAT_EQ(mnw.mouse_x, 0.0f) << "live motion during a playback";
    delegate.playback_per_frame();
    EXPECT_FLOAT_EQ(mnw.mouse_x, 100.0f);
    EXPECT_FLOAT_EQ(mnw.mouse_y, 100.0f);
    EXPECT_EQ(mnw.clicked[0], 1);
    EXPECT_EQ(mnw.released[0], 0) << "the press ended the frame's replay";
    EXPECT_EQ(delegate.playback.size(), 2u);
    delegate.playback_per_frame(); // the next frame
    EXPECT_EQ(mnw.released[0], 1);
    EXPECT_EQ(delegate.playback.size(), 1u) << "the motion at 6 s is not due";
    // Three items replayed so far: the first motion, the press and the release.
    EXPECT_EQ(delegate.delta_count, 3);
    xtim.elapsed = 5.995f;
    delegate.playback_per_frame();
    EXPECT_TRUE(delegate.playback.empty()) << "10 ms early is due";
    EXPECT_FLOAT_EQ(mnw.mouse_x, 300.0f);
    testing::internal::CaptureStdout();
    delegate.stop_playback();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The lateness average is each replayed item's time minus the clock when it was replayed: 0,
    // 0.005, 0 and 6.0 - 5.995 = 0.005, over 4 items.
    const float average = ((5.0f - 5.0f) + (5.005f - 5.0f) + (5.0f - 5.0f) + (6.0f - 5.995f)) / 4.0f;
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nAvg. delta t: %f\n", static_cast<double>(average));
    EXPECT_EQ(printed, expected);
}

TEST_F(DelegateSource, APressOrReleaseOfAnotherButtonTouchesNoPointerSlot)
{
    // A list handed to the delegate by other means than a file: the button 21 slot past the pointer
    // arrays is the language, 400 lies past the record.
    mnw.lang = 3;
    xtim.elapsed = 5.0f;
    // The four items are all due at 5.0; four frames give each one a frame of its own, even if
    // each press or release ends a frame.
    delegate.start_playback({make(3, 5.0f, 0, {100, 668, 21}), make(3, 5.0f, 1, {100, 668, 21}),
                             make(3, 5.0f, 0, {100, 668, 400}), make(3, 5.0f, 1, {100, 668, -1})});
    for (int frame = 0; frame < 4; ++frame)
        delegate.playback_per_frame();
    EXPECT_TRUE(delegate.playback.empty());
    EXPECT_EQ(mnw.lang, 3);
    for (int button = 0; button < 2; ++button)
    {
        EXPECT_EQ(mnw.clicked[button], 0);
        EXPECT_EQ(mnw.released[button], 0);
    }
}

// Pointer lines whose numbers lie beyond int, replayed from a file: each position and wheel step takes the
// nearest value of the window system's 16-bit range, so neither the pixel arithmetic nor the sum of wheel
// steps wraps around. The window is 768 pixels high; UI y counts up from its bottom edge.
TEST_F(DelegateSource, OutOfRangePointerNumbersTakeTheNearestValueOfTheWindowSystem)
{
    struct
    {
        const char* label;
        std::string lines;
        float mouse_x, mouse_y;
        int wheel_clicks;
    } cases[] = {
        {"two_wheel_steps_of_the_largest_int",
         "3 0 3 4 (10 20 0 2147483647 )\n3 0 3 4 (10 20 0 2147483647 )\n", 10, 748, 32767},
        {"two_wheel_steps_of_the_smallest_int",
         "3 0 3 4 (10 20 0 -2147483648 )\n3 0 3 4 (10 20 0 -2147483648 )\n", 10, 748, -32768},
        {"a_press_far_above_the_window", "3 0 0 3 (10 -300000000000 0 )\n", 10, 768 + 32768, 0},
        {"a_press_far_below_the_window", "3 0 0 3 (10 300000000000 0 )\n", 10, 768 - 32767, 0},
        {"motion_far_left_and_above", "3 0 2 2 (-300000000000 -2147483648 )\n", -32768, 768 + 32768, 0},
        {"a_wheel_step_far_right", "3 0 3 4 (300000000000 20 0 1 )\n", 32767, 748, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        idle();
        // Pointer state starts at zero for each case, so only this case's lines show in the
        // results.
        mnw = mnw_class();
        xtim.elapsed = 0.0f;
        testing::internal::CaptureStdout();
        recorder->start_playback(playback_file("pointer.txt", c.lines));
        frame_steps(5);
        xtim.elapsed = 2.0f;
        // Three frames are enough to replay both lines, even if each one ends a frame.
        for (int frame = 0; frame < 3; ++frame)
            delegate.playback_per_frame();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(delegate.playback.empty());
        EXPECT_FLOAT_EQ(mnw.mouse_x, c.mouse_x);
        EXPECT_FLOAT_EQ(mnw.mouse_y, c.mouse_y);
        EXPECT_EQ(mnw.wheel_clicks, c.wheel_clicks);
    }
}

// With no item replayed, the average is printed as zero rather than divided by zero, and the list
// is cleared.
TEST_F(DelegateSource, StoppingBeforeAnythingWasReplayedReportsNoLateness)
{
    delegate.start_playback({make(3, 100.0f, 2, {1, 2})});
    testing::internal::CaptureStdout();
    delegate.stop_playback();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nAvg. delta t: 0.000000\n");
    EXPECT_TRUE(delegate.playback.empty());
}

// A delegate joins the recorder's sources when built, at the back, and leaves when destroyed;
// `other` is declared first so it outlives the delegate.
TEST_F(DelegateSource, ADestroyedDelegateLeavesTheRecorder)
{
    const size_t before = recorder->sources.size();
    {
        WIN_ogl_window other;
        nimbrel_window_delegate second{&other, 1};
        EXPECT_EQ(recorder->sources.size(), before + 1);
        EXPECT_EQ(recorder->sources.back(), &second);
    }
    EXPECT_EQ(recorder->sources.size(), before);
}

} // namespace
