// labels: unit
// The receiving side of every transfer: the body sink's limits and reservation, and the stall check.
#include "core/sockets/UTL_http_body.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// One scenario: a limit, the length the server announced, the piece sizes in which the body
// arrives, and where refusal must start.
struct sink_case
{
    const char* label;
    uint64_t limit;
    int64_t announced;          // -1: the server announced no length
    std::vector<size_t> chunks; // the sizes of the pieces in which the body arrives
    size_t refused_at;          // index of the first refused piece; the piece count when all are taken
    UTL_http_body_refusal refusal;
};

// No piece index ever reaches SIZE_MAX, so using it as refused_at means every piece must be taken.
const size_t ALL = SIZE_MAX; // every piece taken

// Worked limits: with limit 100 and 50 announced, pieces of 20 and 31 would total 51, so the
// second is refused. An announcement of 1000000 leaves the limit at 100, so 60 and 40 fit and the
// next byte is refused. An announced 0 refuses even one byte.
const sink_case s_sink_cases[] = {
    {"unknown_length_within_the_limit", 100, -1, {40, 60}, ALL, UTL_HTTP_BODY_TAKEN},
    {"unknown_length_one_byte_over", 100, -1, {40, 60, 1}, 2, UTL_HTTP_BODY_TOO_LARGE},
    {"one_piece_over_the_limit", 100, -1, {101}, 0, UTL_HTTP_BODY_TOO_LARGE},
    {"exactly_the_announced_length", 100, 50, {20, 30}, ALL, UTL_HTTP_BODY_TAKEN},
    {"announced_length_lowers_the_limit", 100, 50, {20, 31}, 1, UTL_HTTP_BODY_TOO_LARGE},
    {"announced_nothing_then_data", 100, 0, {1}, 0, UTL_HTTP_BODY_TOO_LARGE},
    {"announced_more_than_the_limit", 100, 1000000, {60, 40, 1}, 2, UTL_HTTP_BODY_TOO_LARGE},
    {"empty_pieces_are_taken", 0, -1, {0, 0}, ALL, UTL_HTTP_BODY_TAKEN},
};

class body_sink_case : public testing::TestWithParam<sink_case>
{
};

} // namespace

// begin must empty the body it is given. Pieces are fed until the first refusal, which must take 0
// bytes and keep the earlier pieces.
TEST_P(body_sink_case, TakesTheBodyWithinItsLimits)
{
    const sink_case& one = GetParam();
    std::vector<char> body = {'o', 'l', 'd'};
    UTL_http_body_sink sink;
    sink.begin(body, one.limit);
    EXPECT_TRUE(body.empty()) << "a body starts empty";
    const std::string bytes(200, 'b');
    std::string expected;
    for (size_t i = 0; i < one.chunks.size(); ++i)
    {
        const size_t taken = sink.receive(bytes.data(), one.chunks[i], one.announced);
        if (i < one.refused_at)
        {
            EXPECT_EQ(taken, one.chunks[i]) << "piece " << i;
            expected.append(bytes.data(), one.chunks[i]);
        }
        else
        {
            EXPECT_EQ(taken, 0u) << "piece " << i;
            break;
        }
    }
    EXPECT_EQ(sink.refusal(), one.refusal);
    EXPECT_EQ(std::string(body.begin(), body.end()), expected) << "what came before a refusal stays";
    // An announced length beyond the limit must not reserve that much memory up front.
    if (one.announced > static_cast<int64_t>(one.limit))
    {
        EXPECT_LT(body.capacity(), static_cast<size_t>(one.announced))
            << "a length beyond the limit reserves nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(cases, body_sink_case, testing::ValuesIn(s_sink_cases),
                         [](const testing::TestParamInfo<sink_case>& param) { return param.param.label; });

// 300000 announced bytes fit within the 1048576-byte limit, so the first piece reserves them all
// and the data never moves afterwards.
TEST(BodySink, ReservesAnAnnouncedLengthWithinTheLimitAtOnce)
{
    std::vector<char> body;
    UTL_http_body_sink sink;
    sink.begin(body, 1 << 20);
    ASSERT_EQ(sink.receive("abc", 3, 300000), 3u);
    EXPECT_GE(body.capacity(), 300000u);
    const char* const memory = body.data();
    const std::string rest(299997, 'r');
    ASSERT_EQ(sink.receive(rest.data(), rest.size(), 300000), rest.size());
    EXPECT_EQ(body.data(), memory) << "the body was never moved while it arrived";
    EXPECT_EQ(body.size(), 300000u);
}

// A sum of the held and the arriving sizes would wrap around; the sink must refuse without reading.
TEST(BodySink, SizesThatWouldWrapAroundAreRefused)
{
    std::vector<char> body;
    UTL_http_body_sink sink;
    sink.begin(body, UINT64_MAX);
    ASSERT_EQ(sink.receive("abcde", 5, -1), 5u);
    // 5 held bytes plus SIZE_MAX would wrap to 4 in size_t and could slip past a plain sum check.
    // The sink refuses instead and keeps its 5 bytes.
    EXPECT_EQ(sink.receive("x", SIZE_MAX, -1), 0u);
    EXPECT_EQ(sink.refusal(), UTL_HTTP_BODY_TOO_LARGE);
    EXPECT_EQ(body.size(), 5u);
}

// receive takes nothing before begin or after end, and a new begin clears the refusal left by the
// earlier body.
TEST(BodySink, TakesNothingOutsideABodyAndForgetsAnEarlierRefusal)
{
    std::vector<char> body;
    UTL_http_body_sink sink;
    EXPECT_EQ(sink.receive("abc", 3, -1), 0u) << "before begin";
    sink.begin(body, 2);
    // Three bytes exceed the limit of 2, so the piece is refused whole.
    EXPECT_EQ(sink.receive("abc", 3, -1), 0u);
    EXPECT_EQ(sink.refusal(), UTL_HTTP_BODY_TOO_LARGE);
    sink.end();
    EXPECT_EQ(sink.receive("a", 1, -1), 0u) << "after end";
    EXPECT_TRUE(body.empty());

    sink.begin(body, 2);
    EXPECT_EQ(sink.refusal(), UTL_HTTP_BODY_TAKEN);
    EXPECT_EQ(sink.receive("ab", 2, -1), 2u);
}

namespace
{

// One stall scenario: a time-out, the times data arrived after the start at 1000 µs, and the
// moment checked.
struct stall_case
{
    const char* label;
    int64_t timeout_us;
    std::vector<int64_t> data_at_us; // signs of life after the start at 1000
    int64_t checked_at_us;
    bool stalled;
};

// A stall needs strictly more than the time-out since the start or the last data. With 500 µs from
// 1000, the check at 1500 is still alive and 1501 is stalled. Data at 1450 moves the deadline to
// 1950.
const stall_case s_stall_cases[] = {
    {"silent_up_to_the_time_out", 500, {}, 1500, false},
    {"silent_past_the_time_out", 500, {}, 1501, true},
    {"data_starts_the_count_again", 500, {1400}, 1900, false},
    {"silent_past_the_time_out_after_data", 500, {1400, 1450}, 1951, true},
    {"zero_time_out_at_once", 0, {}, 1000, false},
    {"zero_time_out_after_a_microsecond", 0, {}, 1001, true},
};

class stall_check_case : public testing::TestWithParam<stall_case>
{
};

} // namespace

TEST_P(stall_check_case, StallsOnlyAfterMoreThanItsTimeOutWithoutData)
{
    const stall_case& one = GetParam();
    UTL_http_stall_check check;
    // A check that watched an earlier transfer starts afresh.
    check.start(0, 10);
    // The 10 µs check is stalled by 1000, so the next start must clear that state.
    EXPECT_TRUE(check.stalled(1000));
    check.start(1000, one.timeout_us);
    for (const int64_t at : one.data_at_us)
        check.note_data(at);
    EXPECT_EQ(check.stalled(one.checked_at_us), one.stalled);
}

INSTANTIATE_TEST_SUITE_P(cases, stall_check_case, testing::ValuesIn(s_stall_cases),
                         [](const testing::TestParamInfo<stall_case>& param) { return param.param.label; });
