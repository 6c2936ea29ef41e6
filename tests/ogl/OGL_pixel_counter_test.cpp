// labels: unit
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_pixel_counter.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The FSAA level that the stub hooks report and store; SetUp puts it back to 0 for every test.
int g_fsaa_level = 0;

// The stub hooks answer with nothing: no procedure for any name and an empty extension string.
void* no_proc(const char*)
{
    return nullptr;
}
const char* no_extensions()
{
    return "";
}
int fsaa_level()
{
    return g_fsaa_level;
}
void set_fsaa_level(int level)
{
    g_fsaa_level = level;
}
// Installed in SetUp and removed in TearDown; the FSAA pair lets tests choose the level the
// counter divides by.
const OGL_platform_hooks k_hooks = {no_proc, no_extensions, fsaa_level, set_fsaa_level};

// A record with query names 100 to 111, counter numbers from 0, the window's FSAA level under the test's
// control and GL calls recorded on stubs.
class PixelCounter : public testing::Test
{
protected:
    // Makes the fixture's context current before filling it and saves the previous one, which
    // TearDown restores. Query names are 100 + i, so a recorded call shows which slot it used.
    // Zeroing the unused base numbers the counters built in a test from 0.
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        for (int i = 0; i < OGL_QUERY_COUNT; ++i)
            m_ctx.queries[i] = 100 + i;
        m_saved_base = OGL_pixel_counter::s_unused_base;
        OGL_pixel_counter::s_unused_base = 0;
        OGL_set_platform_hooks(&k_hooks);
        g_fsaa_level = 0;
    }
    void TearDown() override
    {
        OGL_set_platform_hooks(nullptr);
        OGL_pixel_counter::s_unused_base = m_saved_base;
        // Resets the suspension value so a test that suspends counting does not leak into later
        // tests.
        kill_counters.value = 0;
        OGL_swap_ctx_for_thread(m_previous);
    }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    int m_saved_base = 0;
    gl_call_recorder m_gl{false};
};

// Counter 1 owns query slots 3 to 5, so its three uses begin queries 103 to 105. A slot with no
// pending result gives 0 on start. After the third use the slot index wraps to 0 and slot 3 holds
// a pending result, state 2. The fourth start reads 700 from query 103 before beginning it again,
// leaving state 1 while counting.
TEST_F(PixelCounter, ThreeSlotsTheResultIsThreeUsesOld)
{
    OGL_pixel_counter first(GL_SAMPLES_PASSED);
    OGL_pixel_counter second(GL_SAMPLES_PASSED);
    EXPECT_EQ(first.m_number, 0);
    EXPECT_EQ(second.m_number, 1);

    m_gl.set_query_result(700);
    for (int use = 0; use < 3; ++use)
    {
        EXPECT_EQ(second.start_counting(), 0.0f) << "use " << use;
        second.stop_counting();
        // Each stop moves to the next of the counter's three slots: 1, 2, then back to 0.
        EXPECT_EQ(second.m_slot, (use + 1) % 3);
    }
    const std::vector<gl_call> cycle = {
        {"glBeginQuery", {GL_SAMPLES_PASSED, 103}}, {"glEndQuery", {GL_SAMPLES_PASSED}},
        {"glBeginQuery", {GL_SAMPLES_PASSED, 104}}, {"glEndQuery", {GL_SAMPLES_PASSED}},
        {"glBeginQuery", {GL_SAMPLES_PASSED, 105}}, {"glEndQuery", {GL_SAMPLES_PASSED}}};
    EXPECT_EQ(m_gl.take(), cycle);
    EXPECT_EQ(m_ctx.query_state[3], 2);

    EXPECT_EQ(second.start_counting(), 700.0f);
    const std::vector<gl_call> reread = {{"glGetQueryObjectiv", {103, GL_QUERY_RESULT}},
                                         {"glBeginQuery", {GL_SAMPLES_PASSED, 103}}};
    EXPECT_EQ(m_gl.take(), reread);
    EXPECT_EQ(m_ctx.query_state[3], 1);
}

// Samples become pixels by the window's samples per pixel; other query kinds are left as counted.
TEST_F(PixelCounter, SamplesAreDividedByTheFsaaLevel)
{
    // Samples are divided by two to the power of the level, with integer truncation. For example,
    // level 1 turns 4001 into 2000 and level 4 turns 4000 into 250. An any-samples query is
    // returned undivided.
    struct fsaa_case
    {
        unsigned target;
        int level, samples, expected;
    };
    for (const fsaa_case c :
         {fsaa_case{GL_SAMPLES_PASSED, 0, 4000, 4000}, fsaa_case{GL_SAMPLES_PASSED, 1, 4001, 2000},
          fsaa_case{GL_SAMPLES_PASSED, 2, 4000, 1000}, fsaa_case{GL_SAMPLES_PASSED, 3, 4000, 500},
          fsaa_case{GL_SAMPLES_PASSED, 4, 4000, 250}, fsaa_case{GL_ANY_SAMPLES_PASSED, 2, 4000, 4000}})
    {
        // Each case builds a new counter 0 on slot 0, so the base is reset and that slot is marked
        // pending for the start to read.
        OGL_pixel_counter::s_unused_base = 0;
        m_ctx.query_state[0] = 2; // slot 0 of counter 0 has a pending result
        g_fsaa_level = c.level;
        m_gl.set_query_result(c.samples);
        OGL_pixel_counter counter(c.target);
        EXPECT_EQ(counter.start_counting(), float(c.expected)) << "level " << c.level;
        EXPECT_EQ(counter.m_last_result, c.expected);
    }
}

// A stop with no start in progress issues no GL call and does not advance the slot.
TEST_F(PixelCounter, StopWithoutStartDoesNothing)
{
    OGL_pixel_counter counter(GL_SAMPLES_PASSED);
    counter.stop_counting();
    EXPECT_EQ(counter.m_slot, 0);
    EXPECT_TRUE(m_gl.take().empty());
}

// Both 1 and NaN suspend counting. Start then returns 0, no GL call is made, and the query state
// stays untouched.
TEST_F(PixelCounter, SuspendedCountingMakesNoCall)
{
    OGL_pixel_counter counter(GL_SAMPLES_PASSED);
    for (float kill : {1.0f, std::nanf("")})
    {
        kill_counters.value = kill;
        EXPECT_EQ(counter.start_counting(), 0.0f);
        counter.stop_counting();
        EXPECT_TRUE(m_gl.take().empty()) << kill;
        EXPECT_EQ(m_ctx.query_state[0], 0);
    }
}

// Only four counters have query slots: the fifth is refused and never touches another counter's queries
// or anything beyond the table.
TEST_F(PixelCounter, CounterBeyondTheSlotsIsRefused)
{
    // Four counters fill the limit; the last one, number 3, owns slots 9 to 11, so it begins query
    // 109.
    OGL_pixel_counter counters[OGL_PIXEL_COUNTER_LIMIT] = {
        OGL_pixel_counter(GL_SAMPLES_PASSED), OGL_pixel_counter(GL_SAMPLES_PASSED),
        OGL_pixel_counter(GL_SAMPLES_PASSED), OGL_pixel_counter(GL_SAMPLES_PASSED)};
    counters[3].start_counting();
    counters[3].stop_counting();
    EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glBeginQuery", {GL_SAMPLES_PASSED, 109}},
                                                 {"glEndQuery", {GL_SAMPLES_PASSED}}}));

    OGL_pixel_counter beyond(GL_SAMPLES_PASSED);
    EXPECT_EQ(beyond.m_number, OGL_PIXEL_COUNTER_LIMIT);
    // Slot 9 belongs to counters[3]. Marking it pending shows that the refused counter neither
    // reads nor changes it.
    m_ctx.query_state[9] = 2;
    m_gl.set_query_result(1234);
    for (int use = 0; use < 4; ++use)
    {
        EXPECT_EQ(beyond.start_counting(), 0.0f);
        beyond.stop_counting();
    }
    EXPECT_TRUE(m_gl.take().empty());
    EXPECT_EQ(beyond.m_slot, 0);
    EXPECT_EQ(m_ctx.query_state[9], 2);
}

} // namespace
