// labels: unit tsan
#include "core/thread/UTL_log.h"

#include "core/ui/hl_init.h"
#include "core/thread/qtim.h"
#include "tests/thread/UTL_log_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

// Many threads log while others flush and read lines back; every line must reach the file exactly once,
// whole, and in each thread's order.
TEST_F(LogFileTest, EveryLineFromEveryThreadReachesTheFileOnceInOrder)
{
    // 6 writers of 4000 lines each give 24000 lines. The level cycles through all four values with
    // n.
    constexpr int writers = 6, lines_each = 4000;
    const std::string padding = log_test_pattern(40);
    std::atomic<bool> done{false};

    std::vector<std::thread> helpers;
    helpers.emplace_back(
        [&]
        {
            // The flusher moves the clock on by half a second on each pass, so the time text
            // changes while the writers run.
            for (float t = 0; !done; t += 0.5f)
            {
                xtim.elapsed = t;
                nimbrel_log_flush();
                std::this_thread::yield();
            }
        });
    helpers.emplace_back(
        [&]
        {
            // Reads lines back while writes and flushes go on. Only a non-negative count is
            // checked, because the contents keep changing.
            while (!done)
            {
                std::vector<std::string> lines;
                nimbrel_log_get_line_range(0, 5, 200, lines);
                EXPECT_GE(nimbrel_log_get_line_count(200), 0);
            }
        });

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(
            [&, w]
            {
                for (int n = 0; n < lines_each; ++n)
                    nimbrel_log_write(n % 4, "INS", "T%d N%05d %s", w, n, padding.c_str());
            });
    for (std::thread& t : threads)
        t.join();
    done = true;
    for (std::thread& t : helpers)
        t.join();
    // Writes whatever the flusher had not yet written before it stopped.
    nimbrel_log_flush();

    std::vector<int> next(writers, 0);
    std::istringstream file(file_text());
    std::string line;
    int logged = 0;
    while (std::getline(file, line))
    {
        const size_t body = line.find(": T");
        ASSERT_NE(body, std::string::npos) << line;
        int w = -1, n = -1;
        char rest[64] = {};
        // The time and level vary, so only the text after ": T" is parsed. N has to equal the next
        // number expected for that writer, which catches lost, repeated and reordered lines.
        ASSERT_EQ(sscanf(line.c_str() + body, ": T%d N%d %63s", &w, &n, rest), 3) << line;
        ASSERT_TRUE(w >= 0 && w < writers) << line;
        ASSERT_EQ(n, next[w]) << "thread " << w << " out of order or repeated";
        EXPECT_EQ(rest, padding);
        ++next[w];
        ++logged;
    }
    // Together with the order check for each writer, the total shows that each line arrived
    // exactly once.
    EXPECT_EQ(logged, writers * lines_each);
}
