// labels: unit
// The transfers a download server may have in flight, decided from its answer times and failures.

#include "core/engine/ins_transfer_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One step of a case: `times` answers of `ms` milliseconds each (a failure each when `ms` is negative),
// then what the window must allow and whether the server is suspect.
struct step
{
    double ms;
    int times;
    int allowed;
    bool suspect;
};

const double FAIL = -1;

struct window_case
{
    const char* name;
    int cap;
    std::vector<step> steps;
};

void PrintTo(const window_case& c, std::ostream* out)
{
    *out << c.name;
}

class TransferWindow : public testing::TestWithParam<window_case>
{
};

TEST_P(TransferWindow, DecidesFromAnswerTimesAndFailures)
{
    const window_case& c = GetParam();
    ins_transfer_window window(c.cap);
    EXPECT_EQ(window.allowed(), 1) << "a server starts with one transfer";
    EXPECT_FALSE(window.suspect());
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const step& s = c.steps[i];
        for (int n = 0; n < s.times; ++n)
        {
            if (s.ms < 0)
                window.failed();
            else
                window.answered(s.ms / 1000.0);
            ASSERT_LE(window.allowed(), window.cap());
            ASSERT_GE(window.allowed(), 1);
            ASSERT_TRUE(!window.suspect() || window.allowed() == 1) << "a suspect server has one, step " << i;
        }
        EXPECT_EQ(window.allowed(), s.allowed) << "after step " << i;
        EXPECT_EQ(window.suspect(), s.suspect) << "after step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferWindow,
    testing::Values(
        // Answers as quick as the best earn one transfer each, never past the cap.
        window_case{"QuickAnswersEarnOneEachUpToTheCap",
                    4,
                    {{50, 1, 2, false}, {50, 2, 4, false}, {50, 5, 4, false}}},
        window_case{"TheDefaultCapIsReachedFromOneServer", 32, {{50, 31, 32, false}, {48, 40, 32, false}}},
        window_case{"ACapBelowOneIsOne", 0, {{50, 3, 1, false}}},
        // Within twice the best (plus 20 ms) still earns; up to three times (plus 50 ms) holds.
        window_case{"AnswersUpToTwiceTheBestStillEarn", 32, {{50, 3, 4, false}, {119, 1, 5, false}}},
        window_case{"SlowerAnswersHold", 32, {{50, 3, 4, false}, {121, 1, 4, false}, {199, 3, 4, false}}},
        // Slower than that: a quarter goes back, at least one, and the answers of the transfers that
        // were in flight with it change nothing; the next answer counts again.
        window_case{"ASlowAnswerGivesBackAQuarter",
                    32,
                    {{50, 15, 16, false}, {201, 1, 12, false}, {400, 15, 12, false}, {50, 1, 13, false}}},
        window_case{"AtLeastOneIsGivenBackButNeverTheLast",
                    32,
                    {{50, 2, 3, false},
                     {300, 1, 2, false},
                     {300, 2, 2, false},
                     {300, 1, 1, false},
                     {300, 1, 1, false},
                     {300, 3, 1, false}}},
        // A near server's jitter of a few milliseconds is no slowing down.
        window_case{"ANearServersJitterIsNoLoss",
                    32,
                    {{0.2, 5, 6, false}, {15, 10, 16, false}, {0.1, 40, 32, false}}},
        // A failure: one transfer, suspect until the server answers again, whatever else fails meanwhile;
        // then it earns its transfers anew.
        window_case{"AFailureLeavesOneUntilTheNextAnswer",
                    32,
                    {{50, 31, 32, false},
                     {FAIL, 1, 1, true},
                     {FAIL, 31, 1, true},
                     {50, 1, 2, false},
                     {50, 4, 6, false}}},
        window_case{"AFailureAfterASlowAnswerEndsItsGrace",
                    32,
                    {{50, 7, 8, false}, {250, 1, 6, false}, {FAIL, 1, 1, true}, {50, 1, 2, false}}},
        window_case{"AServerThatNeverAnswersStaysAtOne", 32, {{FAIL, 10, 1, true}}},
        // The best time is that of the recent answers: a server that becomes slower for good is held to
        // its old pace only until two spans of 64 answers have passed, then earns at the new one.
        window_case{"AServerSlowerForGoodSettlesAtItsNewPace",
                    8,
                    {{10, 1, 2, false}, {100, 126, 1, false}, {100, 1, 2, false}, {100, 6, 8, false}}}),
    [](const testing::TestParamInfo<window_case>& p) { return std::string(p.param.name); });

} // namespace
