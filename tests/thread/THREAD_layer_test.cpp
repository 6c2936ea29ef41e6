// labels: unit tsan
#include "core/thread/THREAD_layer.h"

#include "core/OGL/OGL_context.h"
#include "core/files/UTL_cmdline.h"
#include "core/thread/UTL_worker.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Alerts that reached the box, from any thread.
static std::mutex s_alerts_lock;
// Guarded by s_alerts_lock, because the recorder may run on worker threads as well as the main
// thread.
static std::vector<alert_record> s_alerts;

static void record_alert(const alert_record& record)
{
    std::lock_guard<std::mutex> lock(s_alerts_lock);
    s_alerts.push_back(record);
}

// Swaps the store for an empty one under the lock, so each call returns only the alerts recorded
// since the last one; SetUp uses it to drop leftovers.
static std::vector<alert_record> take_alerts()
{
    std::lock_guard<std::mutex> lock(s_alerts_lock);
    std::vector<alert_record> taken;
    taken.swap(s_alerts);
    return taken;
}

// The child of a death test reports the alert that ends it on standard error, where the parent reads it.
static void print_alert_record(const alert_record& record)
{
    // Prints in the form "alert [line1][line2] mode N at source:line", which the death tests'
    // patterns match.
    fprintf(stderr, "alert [%s][%s] mode %d at %s:%d\n", record.line1.c_str(), record.line2.c_str(),
            static_cast<int>(record.mode), record.source.c_str(), record.line);
}

// Runs fn on a thread of the thread layer and waits until that thread has ended.
static void run_on_launched_thread(void* (*fn)(void*), void* arg)
{
    // THREAD_create fills the handle and both ids, and the join needs the handle and the second
    // id; the final 0 asks for no GL on the thread.
    unsigned long thread = 0, id_a = 0, id_b = 0;
    THREAD_create(fn, arg, &thread, &id_a, &id_b, 0);
    UTL_thread_join(&thread, &id_b);
}

class ThreadLayer : public testing::Test
{
protected:
    // Every test starts with the layer started, alerts going to the shared store, and the store
    // empty.
    void SetUp() override
    {
        THREAD_init();
        MACIBM_alert_set_recorder(record_alert);
        take_alerts();
    }
    void TearDown() override
    {
        THREAD_shutdown();
        MACIBM_alert_set_recorder(nullptr);
        // MakeWorkersLogsTheProcessorsAndSizesThePool turns threaded GL on, so the flag goes back
        // to 0 for the tests that follow.
        glExt.threaded_avail.store(0);
    }
};

using ThreadLayerDeathTest = ThreadLayer;

// ---------------------------------------------------------------------------------------------------
// Alerts raised on other threads

static std::atomic<bool> s_went_on{false};
// __LINE__ + 3 is the line of the MACIBM_alert call below, which is the line the record carries.
static const int warning_line = __LINE__ + 3;
static void* raise_warning(void*)
{
    MACIBM_alert("Low on disk", "second", "", "", alert_mode_warning);
    s_went_on.store(true);
    return nullptr;
}

// A warning raised on a worker lets the thread go on and is held back. THREAD_check_exception(0)
// does not show it; the first call with 1 shows it once, and the next call finds nothing left.
TEST_F(ThreadLayer, WarningOnAWorkerContinuesAndIsReportedOnTheMainThread)
{
    s_went_on.store(false);
    run_on_launched_thread(raise_warning, nullptr);
    EXPECT_TRUE(s_went_on.load());
    EXPECT_TRUE(take_alerts().empty());

    THREAD_check_exception(0);
    EXPECT_TRUE(take_alerts().empty());
    THREAD_check_exception(1);
    const std::vector<alert_record> shown = take_alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].line1, "Low on disk");
    EXPECT_EQ(shown[0].line2, "second");
    EXPECT_EQ(shown[0].mode, alert_mode_warning);
    EXPECT_EQ(shown[0].source, __FILE__);
    EXPECT_EQ(shown[0].line, warning_line);

    THREAD_check_exception(1);
    EXPECT_TRUE(take_alerts().empty());
}

static void* raise_language_choice(void*)
{
    MACIBM_alert("Pick a language", "", "", "", alert_mode_language);
    s_went_on.store(true);
    return nullptr;
}

// A language-choice alert raised on a worker is kept neither for the main thread nor for the
// recorder, and the thread carries on.
TEST_F(ThreadLayer, LanguageChoiceOnAWorkerIsDropped)
{
    s_went_on.store(false);
    run_on_launched_thread(raise_language_choice, nullptr);
    EXPECT_TRUE(s_went_on.load());
    THREAD_check_exception(1);
    EXPECT_TRUE(take_alerts().empty());
}

// __LINE__ + 5 is the line of the MACIBM_alert call inside raise_fatal.
static const int fatal_line = __LINE__ + 5;
static void* raise_fatal(void* mode_value)
{
    // Clearing the flag on the thread itself means it reflects only this run of the child process.
    s_went_on.store(false);
    const auto mode = static_cast<MACIBM_alert_mode_t>(reinterpret_cast<intptr_t>(mode_value));
    MACIBM_alert("Engine failure", "", "", "", mode);
    s_went_on.store(true);
    return nullptr;
}

// In the child, the alert has to end the worker before s_went_on is set (otherwise the child exits
// with 7). THREAD_check_exception(0) then reports the record and ends the child with each mode's
// status, so reaching exit(8) means nothing was reported.
TEST_F(ThreadLayerDeathTest, FatalAlertEndsTheWorkerAndEndsTheProgramWhenReported)
{
    const struct
    {
        MACIBM_alert_mode_t mode;
        int status;
    } cases[] = {{alert_mode_fatal, ALERT_FATAL_EXIT_STATUS}, {alert_mode_assert, 1}};
    for (const auto& c : cases)
    {
        const std::string expected = "alert \\[Engine failure\\]\\[\\] mode " + std::to_string(c.mode) +
                                     " at .*" + "THREAD_layer_test.cpp:" + std::to_string(fatal_line);
        EXPECT_EXIT(
            {
                MACIBM_alert_set_recorder(print_alert_record);
                run_on_launched_thread(raise_fatal, reinterpret_cast<void*>(static_cast<intptr_t>(c.mode)));
                if (s_went_on.load())
                    exit(7);
                THREAD_check_exception(0);
                exit(8);
            },
            testing::ExitedWithCode(c.status), expected);
    }
}

// Before THREAD_init no thread, main or other, counts as the main thread, and a warning raised on
// a plain std::thread neither blocks nor ends the child, which exits with 0.
TEST(ThreadLayerBeforeInitDeathTest, NoThreadIsMainAndAlertsShowWhereRaised)
{
    EXPECT_EXIT(
        {
            bool main_ok = !THREAD_is_main_thread() && !THREAD_is_inited();
            bool other_ok = false;
            std::thread other(
                [&]
                {
                    other_ok = !THREAD_is_main_thread();
                    MACIBM_alert("Shown at once", "", "", "", alert_mode_warning);
                });
            other.join();
            MACIBM_alert_set_recorder(nullptr);
            exit(main_ok && other_ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Report() on a worker writes the log line but keeps the record; the worker's own check with 1
// shows nothing, because only the main thread reports.
static void* report_from_worker(void*)
{
    exce_class record("Reported elsewhere", "", "", "", "elsewhere.cpp", 3, alert_mode_warning);
    record.Report();
    THREAD_check_exception(1);
    s_went_on.store(true);
    return nullptr;
}

TEST_F(ThreadLayer, RecordsAreReportedOnTheMainThreadOnly)
{
    const test_temp_dir folder("report");
    const std::string path = folder + "log.txt";
    xer.open(path);
    s_went_on.store(false);
    run_on_launched_thread(report_from_worker, nullptr);
    EXPECT_TRUE(s_went_on.load());
    EXPECT_TRUE(take_alerts().empty());
    THREAD_check_exception(1);
    const std::vector<alert_record> shown = take_alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].line1, "Reported elsewhere");
    EXPECT_EQ(shown[0].source, "elsewhere.cpp");
    EXPECT_EQ(shown[0].line, 3);
    xer.close();
    // The log shows the thread header with the source and line, then the four text lines, three of
    // them empty.
    EXPECT_EQ(test_read_file(path), "EXCEPTION REPORTED FROM THREAD!!  File: elsewhere.cpp, line 3.\n"
                                    "Reported elsewhere\n\n\n\n");
}

// ---------------------------------------------------------------------------------------------------
// The launch guard

struct thrown_case
{
    const char* name;
    void* (*fn)(void*);
    int status;
    const char* expected;
};

class LaunchGuardDeathTest : public ThreadLayer, public testing::WithParamInterface<thrown_case>
{
};

// Whatever a launched thread throws is caught around the thread's function and kept as a record,
// which the main thread's check with 0 reports, ending the child; exit(8) means nothing was
// reported.
TEST_P(LaunchGuardDeathTest, WhatALaunchedThreadThrowsBecomesAFatalRecord)
{
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(print_alert_record);
            run_on_launched_thread(GetParam().fn, nullptr);
            THREAD_check_exception(0);
            exit(8);
        },
        testing::ExitedWithCode(GetParam().status), GetParam().expected);
}

// A std::exception becomes a mode 3 record with what() as its second line, and any other thrown
// value also becomes mode 3. A thrown exce_class keeps its text and source but is reported as mode
// 3 even though it was built with 1. bad_alloc becomes mode 2 and exits with
// ALERT_FATAL_EXIT_STATUS, while the rest exit with 1.
INSTANTIATE_TEST_SUITE_P(
    Thrown, LaunchGuardDeathTest,
    testing::Values(
        thrown_case{"std_exception", [](void*) -> void* { throw std::runtime_error("disk gone"); }, 1,
                    "alert \\[Caught an unhandled C\\+\\+ exception\\]\\[disk gone\\] mode 3 at "
                    "source_code/core/ui/hl_thread:"},
        thrown_case{"unknown", [](void*) -> void* { throw 42; }, 1,
                    "alert \\[Caught an unhandled unknown exception\\]\\[\\] mode 3 at "
                    "source_code/core/ui/hl_thread:"},
        thrown_case{"record",
                    [](void*) -> void* { throw exce_class("Own record", "x", "", "", "own.cpp", 7, 1); }, 1,
                    "alert \\[Own record\\]\\[x\\] mode 3 at own.cpp:7\n"},
        thrown_case{"out_of_memory", [](void*) -> void* { throw std::bad_alloc(); }, ALERT_FATAL_EXIT_STATUS,
                    "alert \\[Nimbrel is totally out of memory.\\].* mode 2 at "}),
    [](const testing::TestParamInfo<thrown_case>& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------------------------------
// A fatal alert never leaves anyone waiting for the thread it ended

static void raise_fatal_here()
{
    // In the tests below, this assert-mode alert ends the worker that raises it, and its record
    // waits for the main thread.
    MACIBM_alert("Task failed", "", "", "", alert_mode_assert);
}

// Adapts a callable to a pool task; do_it always returns 0 and passes on the worker's index.
class lambda_pool_task : public UTL_pool_task
{
public:
    explicit lambda_pool_task(std::function<void(int)> fn) : m_fn(std::move(fn)) {}
    int do_it(int thread_index) override
    {
        m_fn(thread_index);
        return 0;
    }
    const char* get_debug_name() override { return "lambda_pool_task"; }

private:
    std::function<void(int)> m_fn;
};

// True once every task queued on the pool has finished; false after TEST_WAIT_MS.
static bool drains(UTL_threadpool& pool)
{
    // Polls pool.empty() until it answers 1 or the standard wait runs out.
    return test_eventually([&pool] { return pool.empty() == 1; });
}

// One of the two workers ends in the failing task. The pool still drains, so that task counts as
// finished, and the remaining worker runs all 20 normal ones.
TEST_F(ThreadLayer, PoolWorkerEndedInATaskStillFinishesItAndTheRestRuns)
{
    auto* pool = new UTL_threadpool(2);
    std::atomic<int> runs{0};
    lambda_pool_task failing([](int) { raise_fatal_here(); });
    lambda_pool_task normal([&](int) { runs.fetch_add(1); });
    pool->queue_task(&failing, 0);
    for (int i = 0; i < 20; ++i)
        pool->queue_task(&normal, 0);
    ASSERT_TRUE(drains(*pool));
    EXPECT_EQ(runs.load(), 20);
    delete pool;
    // The record waits for the main thread; shutdown frees it unreported.
    EXPECT_TRUE(take_alerts().empty());
}

// What the rendezvous function saw of its one call.
struct rendezvous_call
{
    std::atomic<int> calls{0};
    // Written by the worker before the count is raised and read only after the rendezvous has been
    // left.
    std::thread::id ended_on; // the worker that the call ended
};

static void note_and_fail(void* call)
{
    auto* seen = static_cast<rendezvous_call*>(call);
    seen->ended_on = std::this_thread::get_id();
    seen->calls.fetch_add(1);
    raise_fatal_here();
}

TEST_F(ThreadLayer, RendezvousWhoseFunctionEndsItsWorkerReleasesTheOthers)
{
    UTL_threadpool pool(3);
    rendezvous_call seen;
    {
        UTL_threadpool_sync sync(&pool, "sync");
        // Of the three workers, one runs note_and_fail while the other two wait at the rendezvous;
        // leaving the scope must not hang even though the running worker ends.
        sync.queue_me(note_and_fail, &seen, 0, 0);
    } // returns once every worker has left the rendezvous
    EXPECT_EQ(seen.calls.load(), 1);

    // The two workers parked at the rendezvous are free again: both take part in work that needs two
    // workers at once, and neither is the one the call ended.
    std::mutex lock;
    std::set<std::thread::id> met_on;
    std::atomic<int> arrived{0}, paired{0};
    lambda_pool_task meet(
        [&](int)
        {
            {
                std::lock_guard<std::mutex> hold(lock);
                met_on.insert(std::this_thread::get_id());
            }
            arrived.fetch_add(1);
            // Each task waits up to 5000 ms for the other to arrive, so both pair only when two
            // different workers run them at the same time.
            if (test_eventually([&] { return arrived.load() == 2; }, 5000))
                paired.fetch_add(1);
        });
    pool.queue_task(&meet, 0);
    pool.queue_task(&meet, 0);
    ASSERT_TRUE(drains(pool));
    EXPECT_EQ(paired.load(), 2);
    EXPECT_EQ(met_on.size(), 2u);
    // Two distinct ids, neither of them the ended worker's, show that both parked workers came
    // back into service.
    EXPECT_EQ(met_on.count(seen.ended_on), 0u);
    // The record of the ended worker waits for the main thread.
    EXPECT_TRUE(take_alerts().empty());
}

TEST_F(ThreadLayer, BarrierTaskThatEndsItsWorkerStillLetsThePoolRestart)
{
    UTL_threadpool pool(2);
    std::thread::id ended_on;
    {
        UTL_threadpool_barrier barrier(&pool, "barrier");
        // Parks the pool's workers at the barrier; the task queued next runs on one of them while
        // it is held.
        barrier.halt_pool_start(0);
        barrier.halt_pool_finish();
        lambda_pool_task failing(
            [&](int)
            {
                ended_on = std::this_thread::get_id();
                raise_fatal_here();
            });
        barrier.queue_task(&failing);
        barrier.restart_pool(); // returns once both workers have left the barrier
    }
    EXPECT_NE(ended_on, std::thread::id()) << "the fed task never ran";

    // The pool takes work again, and the worker that is left runs it.
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    lambda_pool_task after(
        [&](int)
        {
            ran_on = std::this_thread::get_id();
            runs.fetch_add(1);
        });
    pool.queue_task(&after, 0);
    ASSERT_TRUE(drains(pool));
    EXPECT_EQ(runs.load(), 1);
    // Only one worker remains, so the work runs on a thread other than the one the failing task
    // ended.
    EXPECT_NE(ran_on, ended_on);
    EXPECT_TRUE(take_alerts().empty());
}

TEST_F(ThreadLayer, SwarmTaskThatEndsItsWorkerStillCountsAsDone)
{
    UTL_threadpool pool(2);
    UTL_semaphore* taken = nullptr;
    UTL_semaphore_create(&taken, 0);
    std::atomic<int> runs{0};
    {
        UTL_threadpool_swarm swarm("swarm");
        lambda_pool_task failing(
            [&](int)
            {
                UTL_semaphore_inc(taken);
                raise_fatal_here();
            });
        lambda_pool_task normal([&](int) { runs.fetch_add(1); });
        // The failing task and ten normal tasks are queued, and the pool's workers join the owner
        // in taking them.
        swarm.add_task(&failing);
        for (int i = 0; i < 10; ++i)
            swarm.add_task(&normal);
        swarm.launch_workers(&pool);
        // A worker, not the owner, must take the failing task.
        UTL_semaphore_dec(taken, -1);
        swarm.help_and_wait();
    }
    // All ten normal tasks still run and help_and_wait returns, so the ended task counts as done.
    EXPECT_EQ(runs.load(), 10);
    UTL_semaphore_destroy(taken);
}

class failing_work : public UTL_work_task
{
public:
    void run() override { raise_fatal_here(); }
    void finish() override {}
};

TEST_F(ThreadLayer, WorkerThreadEndedInATaskStillHandsItBack)
{
    // A single worker runs the failing task; the task is still retired and handed back, and no
    // tasks remain counted.
    UTL_worker_threads workers(1, 4);
    failing_work task;
    workers.enqueue_task(&task);
    EXPECT_EQ(workers.wait_retired_tasks(), &task);
    EXPECT_EQ(workers.count_total_tasks(), 0);
}

static void* fail_async(void*)
{
    raise_fatal_here();
    return nullptr;
}

TEST_F(ThreadLayerDeathTest, AsyncCallEndedByAFatalAlertReleasesItsWaiterWithTheRecord)
{
    EXPECT_EXIT(
        {
            // The pool's threads are joined before the alert ends the process, so that no thread is
            // left unjoined at exit.
            MACIBM_alert_set_recorder(
                [](const alert_record& record)
                {
                    delete g_threadpool;
                    g_threadpool = nullptr;
                    print_alert_record(record);
                });
            g_threadpool = new UTL_threadpool(2);
            THREAD_call* call = THREAD_run_async(fail_async, nullptr);
            THREAD_is_done(call, -1);
            exit(8);
        },
        testing::ExitedWithCode(1), "alert \\[Task failed\\]\\[\\] mode 3 at .*THREAD_layer_test.cpp:");
}

// ---------------------------------------------------------------------------------------------------
// Asynchronous calls

static void* note_thread(void* out)
{
    *static_cast<std::thread::id*>(out) = std::this_thread::get_id();
    // Returns its argument, so the test can check that THREAD_cleanup hands back the function's
    // result.
    return out;
}

TEST_F(ThreadLayer, AsyncCallRunsOnAWorkerOrAtOnceWithoutOne)
{
    const int pool_sizes[] = {0, 2};
    for (int workers : pool_sizes)
    {
        g_threadpool = new UTL_threadpool(workers);
        std::thread::id ran_on;
        THREAD_call* call = THREAD_run_async(note_thread, &ran_on);
        // With no workers the call runs at once on the calling thread; with two, it runs on a
        // worker and has to be polled until it is done.
        if (workers == 0)
        {
            EXPECT_EQ(ran_on, std::this_thread::get_id());
        }
        ASSERT_TRUE(test_eventually([call] { return THREAD_is_done(call, 0) == 1; }));
        EXPECT_EQ(THREAD_cleanup(call), &ran_on);
        EXPECT_EQ(ran_on != std::this_thread::get_id(), workers > 0);
        delete g_threadpool;
        g_threadpool = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Start-up and GL

TEST(ThreadPoolSize, FollowsProcessorsOptionAndThreadedGL)
{
    const struct
    {
        int processors;
        const char* option;
        int threaded_gl;
        int expected;
    } cases[] = {
        {8, nullptr, 1, 7},
        {1, nullptr, 1, 1},
        {64, nullptr, 1, 32},
        {8, nullptr, 0, 0},
        {8, "5", 0, 0},
        {8, "0", 1, 1},
        {8, "100", 1, 32},
        {8, "abc", 1, 1},
        {2, "6", 1, 6},
        {8, "-4", 1, 1},
        {8, "99999999999999999999", 1, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THREAD_pool_size(c.processors, c.option, c.threaded_gl), c.expected)
            << c.processors << " processors, option " << (c.option ? c.option : "absent") << ", GL "
            << c.threaded_gl;
}

TEST_F(ThreadLayer, MakeWorkersLogsTheProcessorsAndSizesThePool)
{
    const test_temp_dir folder("workers");
    const std::string path = folder + "log.txt";
    const char* argv[] = {"installer", "--num_workers=2"};
    // --num_workers=2 applies only while threaded GL is on, so the first THREAD_make_workers makes
    // no workers.
    cmdline.parse_unix(2, argv);
    xer.open(path);

    THREAD_make_workers();
    EXPECT_EQ(g_threadpool->get_num_threads(), 0);
    THREAD_shutdown();

    // With threaded GL the option counts; the first worker's GL set-up fails, which is reported once.
    THREAD_init();
    glExt.threaded_avail.store(1);
    THREAD_make_workers();
    EXPECT_EQ(g_threadpool->get_num_threads(), 2);
    // The failed set-up turns threaded GL off again and leaves one warning in the store.
    EXPECT_EQ(glExt.threaded_avail.load(), 0);
    const std::vector<alert_record> shown = take_alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, alert_mode_warning);
    THREAD_shutdown();
    xer.close();
    cmdline = UTL_cmdline();

    const std::string cpu_line = "CPU count        : " + std::to_string(UTL_count_processors()) + "\n";
    // Each THREAD_make_workers writes the CPU count line and each THREAD_shutdown writes the
    // clean-exit line, so the log holds both lines twice, in that order.
    EXPECT_EQ(test_read_file(path),
              cpu_line + "Clean exit from threads.\n" + cpu_line + "Clean exit from threads.\n");
    // TearDown calls THREAD_shutdown, so the layer has to be started once more here.
    THREAD_init(); // for the fixture's own shutdown
}

static void* note_gl_state(void* out)
{
    *static_cast<OGL_context**>(out) = OGL_current_ctx_for_thread();
    return nullptr;
}

TEST_F(ThreadLayer, ThreadsWithoutThreadedGLGetNoGLState)
{
    // Starts as a non-null value, so finding nullptr proves the thread wrote it; the thread asks
    // for GL, but threaded GL is off.
    OGL_context* seen = reinterpret_cast<OGL_context*>(1);
    unsigned long thread = 0, id_a = 0, id_b = 0;
    THREAD_create(note_gl_state, &seen, &thread, &id_a, &id_b, 1);
    UTL_thread_join(&thread, &id_b);
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(take_alerts().empty());
}

// ---------------------------------------------------------------------------------------------------
// Records

TEST(ExceptionRecord, DefaultAndLoggedForms)
{
    const exce_class empty;
    EXPECT_STREQ(empty.file, "no exception");
    EXPECT_EQ(empty.line, 0);
    EXPECT_EQ(empty.mode, alert_mode_assert);

    const test_temp_dir folder("records");
    const std::string path = folder + "log.txt";
    xer.open(path);
    exce_class warning("first", "second", "", "fourth", "src/file.cpp", 12, alert_mode_language);
    // A language-mode record is logged as non-fatal, with its four text lines including the empty
    // third one.
    warning.LogAndContinue();
    exce_class copy = warning;
    // MakeFatal changes only the copy, whose log header then reads fatal while the source and text
    // stay the same.
    copy.MakeFatal();
    copy.LogAndContinue();
    xer.close();
    EXPECT_EQ(test_read_file(path), "Logging non-fatal Exception thrown from file: src/file.cpp, line 12.\n"
                                    "first\nsecond\n\nfourth\n"
                                    "Logging fatal Exception thrown from file: src/file.cpp, line 12.\n"
                                    "first\nsecond\n\nfourth\n");
}
