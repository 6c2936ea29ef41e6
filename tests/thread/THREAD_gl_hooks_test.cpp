// labels: unit tsan
// The thread layer's GL hooks with a stand-in GL layer. This program links no GL layer, so only the
// hooks installed here are ever seen.
#include "core/thread/THREAD_layer.h"

#include "core/thread/UTL_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace
{
// What the stand-in GL layer was asked, and on which thread.
struct gl_calls
{
    std::atomic<int> loaders_made{0};
    std::atomic<int> failures{0};
    std::atomic<uint64_t> attached_on{0};
    std::atomic<uint64_t> set_up_on{0};
    std::atomic<uint64_t> cleaned_up_on{0};
    std::atomic<WIN_ogl_context*> attached{nullptr};
};

gl_calls s_calls;
WIN_ogl_context* s_loader = nullptr; // what make_loader hands out
int s_attach_result = 1;

WIN_ogl_context* fake_context()
{
    static char context_bytes;
    return reinterpret_cast<WIN_ogl_context*>(&context_bytes);
}

int threaded_gl()
{
    return 1;
}

void threaded_gl_failed()
{
    s_calls.failures.fetch_add(1);
}

WIN_ogl_context* make_loader()
{
    s_calls.loaders_made.fetch_add(1);
    return s_loader;
}

int set_context_loader(WIN_ogl_context* loader)
{
    s_calls.attached.store(loader);
    s_calls.attached_on.store(UTL_get_current_thread());
    return s_attach_result;
}

void setup_thread_state()
{
    s_calls.set_up_on.store(UTL_get_current_thread());
}

void cleanup_thread_state()
{
    s_calls.cleaned_up_on.store(UTL_get_current_thread());
}

const THREAD_gl_hooks s_stand_in{threaded_gl,        threaded_gl_failed, make_loader,
                                 set_context_loader, setup_thread_state, cleanup_thread_state};

// The thread's own id, and whether its GL state was set up before its function ran.
struct seen_by_thread
{
    uint64_t self = 0;
    bool set_up_first = false;
};

void* note_thread(void* out)
{
    seen_by_thread* seen = static_cast<seen_by_thread*>(out);
    seen->self = UTL_get_current_thread();
    seen->set_up_first = s_calls.set_up_on.load() == seen->self;
    return nullptr;
}

seen_by_thread run_thread(int with_gl)
{
    seen_by_thread seen;
    unsigned long thread = 0, id_a = 0, id_b = 0;
    THREAD_create(note_thread, &seen, &thread, &id_a, &id_b, with_gl);
    UTL_thread_join(&thread, &id_b);
    return seen;
}

void reset_calls()
{
    s_calls.loaders_made = 0;
    s_calls.failures = 0;
    s_calls.attached_on = 0;
    s_calls.set_up_on = 0;
    s_calls.cleaned_up_on = 0;
    s_calls.attached = nullptr;
}

struct gl_case
{
    const char* name;
    bool loader;     // make_loader hands out a context
    int attach;      // what attaching it answers
    bool gets_state; // the thread's GL state is set up and cleaned up
    int failures;    // threaded_gl_failed calls
};

class GLHooks : public testing::TestWithParam<gl_case>
{
protected:
    void SetUp() override { reset_calls(); }
    void TearDown() override { THREAD_set_gl_hooks(nullptr); }
};
} // namespace

// A thread started with GL gets a loader context attached and its own GL state for its whole run; a
// loader that cannot be made or attached turns threaded GL off through the GL layer.
TEST_P(GLHooks, ThreadStartedWithGLUsesTheGLLayer)
{
    const gl_case& c = GetParam();
    s_loader = c.loader ? fake_context() : nullptr;
    s_attach_result = c.attach;
    THREAD_set_gl_hooks(&s_stand_in);

    const seen_by_thread seen = run_thread(1);
    EXPECT_EQ(s_calls.loaders_made.load(), 1);
    EXPECT_EQ(s_calls.failures.load(), c.failures);
    EXPECT_EQ(s_calls.attached_on.load(), c.loader ? seen.self : 0u);
    EXPECT_EQ(s_calls.attached.load(), c.loader ? fake_context() : nullptr);
    EXPECT_EQ(seen.set_up_first, c.gets_state);
    EXPECT_EQ(s_calls.cleaned_up_on.load(), c.gets_state ? seen.self : 0u);
}

INSTANTIATE_TEST_SUITE_P(Loaders, GLHooks,
                         testing::Values(gl_case{"attached", true, 1, true, 0},
                                         gl_case{"not_attached", true, 0, true, 1},
                                         gl_case{"no_loader", false, 1, false, 1}),
                         [](const testing::TestParamInfo<gl_case>& param_info)
                         { return std::string(param_info.param.name); });

// Without GL asked for, or without a GL layer, the GL layer is never asked.
TEST(GLHooksUnused, ThreadsWithoutGLLeaveTheGLLayerAlone)
{
    reset_calls();
    THREAD_set_gl_hooks(&s_stand_in);
    const seen_by_thread plain = run_thread(0);
    THREAD_set_gl_hooks(nullptr);
    const seen_by_thread without_layer = run_thread(1);

    EXPECT_NE(plain.self, 0u);
    EXPECT_NE(without_layer.self, 0u);
    EXPECT_EQ(s_calls.loaders_made.load(), 0);
    EXPECT_EQ(s_calls.set_up_on.load(), 0u);
    EXPECT_EQ(s_calls.cleaned_up_on.load(), 0u);
    EXPECT_EQ(s_calls.failures.load(), 0);
}
