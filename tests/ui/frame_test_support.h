#pragma once

#include "core/thread/UTL_runloop.h"

#include <gtest/gtest.h>

#include <functional>

// For tests that run frames of the main loop (MACIBM_event_proc_once): the run loop that start-up makes,
// made once for the test program, and a way to act from "elsewhere" during a frame, as a task of the
// main-thread run loop that the frame's post-event step runs.

class frame_test_environment : public testing::Environment
{
public:
    void SetUp() override { UTL_runloop_init(); }
    void TearDown() override { UTL_runloop_shutdown(); }
};

inline testing::Environment* const g_frame_test_environment =
    testing::AddGlobalTestEnvironment(new frame_test_environment);

// Runs `work` once, in the post-event step of the next frame that runs run-loop tasks.
inline void run_in_next_frame(std::function<void()> work)
{
    class one_shot : public UTL_runloop_task
    {
    public:
        explicit one_shot(std::function<void()> fn) : m_fn(std::move(fn)) {}
        void do_runloop_work() override
        {
            m_fn();
            delete this;
        }
        const char* get_runloop_name() override { return "test task"; }

    private:
        std::function<void()> m_fn;
    };
    UTL_runloop_queue(new one_shot(std::move(work)));
}
