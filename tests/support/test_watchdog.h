#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// How long a call that must not wait on anything may take on a loaded machine.
constexpr int TEST_WATCHDOG_MS = 5000;

// Runs `work` on a thread of its own and waits up to `timeout_ms` for it to end. A call that does not end
// may be blocked in a system call or reading without end, where nothing can stop it: then `what` is printed
// on standard error and the test program ends at once with status 1, a failure that ends quickly instead
// of a test that hangs.
template <class Work> void test_must_end(const char* what, Work work, int timeout_ms = TEST_WATCHDOG_MS)
{
    struct state
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    const auto shared = std::make_shared<state>();
    std::thread worker(
        [shared, work = std::move(work)]() mutable
        {
            work();
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->done = true;
            shared->ended.notify_all();
        });
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->ended.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return shared->done; }))
    {
        fprintf(stderr, "FAILED: %s did not end within %d ms.\n", what, timeout_ms);
        fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
}
