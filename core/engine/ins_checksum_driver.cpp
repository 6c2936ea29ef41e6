#include "core/engine/ins_checksum_driver.h"

#include "core/engine/ins_checksum_stages.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_engine_side.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_run.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_fifo.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_mutex.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

static const int CHECKSUM_FIFO_SIZE = 128;
static const char* const SIG_NONE = "NONE";

// How long the engine thread waits for a result before it tops up the request queue and looks at the
// calls' news anyway, in milliseconds.
static const int ENGINE_WAIT_MS = 5;

namespace
{
// The last failure of any pass, kept across passes; the engine thread of a pass writes it, the caller
// reads it.
struct ins_checksum_outcome
{
    UTL_mutex lock;
    err_code_t err_num NIM_GUARDED_BY(lock) = 0;
    std::string err_msg NIM_GUARDED_BY(lock);
};

// The driver's record of one pass: the record that both stages are given (ins_run.h), the queues and stages
// built on it, and what the driver counts and decides while the pass runs. Made when the pass starts; the
// pass runs while it exists.
//
// As with an install run (ins_driver.h), two threads drive it under `lock` (ins_engine_side.h): the pass's engine thread, which
// takes every result as it comes and tops up the request queue, and the caller, whose calls take the same
// turn (without taking results) and read the cursor. A failure or the end is held by the engine until a
// call has told it and the next call comes.
struct ins_checksum_run : ins_run, ins_engine_side
{
    ins_checksum_run(const ins_run_settings& run_settings, ins_checksum_outcome& into)
        : ins_run(run_settings), outcome(into)
    {
    }
    ~ins_checksum_run();

    // Calls `action` with the stages in pipeline order (UTL_fifo_processor.h).
    template <typename Action> void with_stages(Action action) { action(reader, calc); }

    ins_checksum_outcome& outcome;
    UTL_atomic_fifo<ins_checksum_req*> req_fifo{CHECKSUM_FIFO_SIZE};
    UTL_atomic_fifo<ins_checksum_data*> data_fifo{CHECKSUM_FIFO_SIZE};
    // Only the engine thread takes the results while it runs, the tear-down after it has stopped.
    UTL_atomic_fifo<ins_checksum_result*> result_fifo{CHECKSUM_FIFO_SIZE};
    std::unique_ptr<ins_checksum_reader> reader;
    std::unique_ptr<ins_checksum_calc> calc;
    // For each row of `sim_info`, whether it passes the release filter: decided when the pass starts, so
    // the engine thread never reads the filter.
    std::vector<char> wanted;

    int32_t checksum_in NIM_GUARDED_BY(lock) = 0;  // requests written
    int32_t checksum_out NIM_GUARDED_BY(lock) = 0; // results counted
    // Results the engine thread took and has not counted yet; owned.
    std::deque<ins_checksum_result*> taken NIM_GUARDED_BY(lock);
    // The cursor (checksum_directory's `next_row`) and the request the last call asked for.
    int next_row NIM_GUARDED_BY(lock) = 0;
    int exists_only NIM_GUARDED_BY(lock) = 0;
};

// Destroys the stages in pipeline order, then the results still held; the queues go last. The driver has
// stopped the engine thread and the stages (tear_down_pass); stages it has not are halted and joined here
// first.
ins_checksum_run::~ins_checksum_run()
{
    ins_run_halt_stages(*this);
    reader.reset();
    calc.reset();
    UTL_lock_guard hold(lock);
    for (ins_checksum_result* result : taken)
        delete result;
}
} // namespace

static ins_checksum_outcome s_outcome;
// The pass under way, owned; null while none is. The caller's thread alone sets and reads it. A pass still
// up at exit is left alone, like the threads it holds.
static ins_checksum_run* s_pass = nullptr;

static int row_count()
{
    return static_cast<int>(sim_info.files.size());
}

static void mark_all_absent()
{
    for (file_history_struct& file : sim_info.files)
    {
        file_version_struct& row = file.row();
        row.sig_have = SIG_NONE;
        row.installed = row.sig_want == SIG_NONE ? 1 : 0;
    }
}

// The pass takes its installation folder from the caller, and the caller's cursor.
static void build_pass(const std::string& dest_dir, int next_row)
{
    s_pass = new ins_checksum_run(ins_run_settings_from_globals(dest_dir), s_outcome);
    ins_checksum_run& pass = *s_pass;
    pass.wanted.resize(sim_info.files.size());
    for (int row = 0; row < row_count(); ++row)
    {
        const int versions = static_cast<int>(sim_info.files[static_cast<size_t>(row)].versions.size());
        pass.wanted[static_cast<size_t>(row)] = want_this_f(row, versions - 1) ? 1 : 0;
    }
    pass.reader = std::make_unique<ins_checksum_reader>(pass, &pass.req_fifo, &pass.data_fifo);
    pass.calc = std::make_unique<ins_checksum_calc>(pass, &pass.data_fifo, &pass.result_fifo);
    pass.with_stages([](auto&... stages) { UTL_fifo_start_stages(stages...); });
    UTL_lock_guard hold(pass.lock);
    pass.next_row = next_row;
}

// Lets the engine thread end and waits for it. Without one it does nothing.
// Takes every result still due, stops the stages and frees the pass. The engine thread has ended.
static void tear_down_pass()
{
    ins_checksum_run& pass = *s_pass;
    // A result that arrives while the pass is stopped: its error is logged, and it is answered.
    int32_t disposed = 0;
    const auto dispose = [&disposed](ins_checksum_result* result)
    {
        log_err(result->err);
        delete result;
        ++disposed;
    };
    int32_t due = 0;
    {
        UTL_lock_guard hold(pass.lock);
        for (ins_checksum_result* result : pass.taken)
            dispose(result);
        pass.taken.clear();
        due = pass.checksum_in - pass.checksum_out - disposed;
    }
    ins_checksum_result* none = nullptr;
    ins_run_stop_stages(pass, pass.result_fifo, none, due, dispose);
    delete s_pass;
    s_pass = nullptr;
}

static void feed(ins_checksum_run& pass) NIM_REQUIRES(pass.lock)
{
    int& next_row = pass.next_row;
    for (; next_row < row_count(); ++next_row)
    {
        if (static_cast<size_t>(next_row) >= pass.wanted.size() || !pass.wanted[static_cast<size_t>(next_row)])
            continue;
        ins_checksum_req* request = new ins_checksum_req;
        request->row = next_row;
        request->exists_only = pass.exists_only;
        if (!pass.req_fifo.write(request, 0))
        {
            delete request;
            return;
        }
        ++pass.checksum_in;
    }
}

// Counts the results taken, then, on the engine thread (`from_queue`), those waiting in the queue. Answers
// INS_CHECKSUM_FAILED at the first failed result, else INS_CHECKSUM_BUSY once there are none.
static int drain(ins_checksum_run& pass, bool from_queue) NIM_REQUIRES(pass.lock)
{
    for (;;)
    {
        ins_checksum_result* result = nullptr;
        if (!ins_engine_next_result(pass.taken, pass.result_fifo, from_queue, result))
            return INS_CHECKSUM_BUSY;
        ++pass.checksum_out;
        log_err(result->err);
        const err_code_t code = result->err.code;
        if (code != 0)
        {
            UTL_lock_guard keep(pass.outcome.lock);
            pass.outcome.err_num = code;
            pass.outcome.err_msg = result->err.subject;
        }
        delete result;
        if (code != 0)
            return INS_CHECKSUM_FAILED;
    }
}

// Feeding, counting and the end: what the engine thread does whenever it wakes, and each call.
static int turn(ins_checksum_run& pass, bool from_queue) NIM_REQUIRES(pass.lock)
{
    feed(pass);
    if (drain(pass, from_queue) == INS_CHECKSUM_FAILED)
        return INS_CHECKSUM_FAILED;
    if (pass.next_row < row_count() || pass.checksum_in != pass.checksum_out)
        return INS_CHECKSUM_BUSY;
    return INS_CHECKSUM_DONE;
}

// The engine thread of a pass: waits for a result (a few milliseconds at most, so that the request queue
// is topped up even while none comes) and takes its turn, until told to stop; while an answer is held it
// waits for the calls.
static void* engine_main(void* arg)
{
    ins_checksum_run& pass = *static_cast<ins_checksum_run*>(arg);
    for (;;)
    {
        {
            UTL_lock_guard hold(pass.lock);
            if (!ins_engine_wait_while_held(pass))
                return nullptr;
        }
        ins_checksum_result* result = nullptr;
        const bool came = pass.result_fifo.read(result, ENGINE_WAIT_MS);
        {
            UTL_lock_guard hold(pass.lock);
            if (came)
                pass.taken.push_back(result);
            if (pass.stop)
                return nullptr;
            if (pass.held != INS_CHECKSUM_BUSY)
                continue;
            const int answer = turn(pass, true);
            ins_engine_hold(pass, answer, false);
            if (answer == INS_CHECKSUM_BUSY)
                continue;
        }
        pass.changed.notify_all();
        // Results that come during a short nap are taken together: the calculators' hand-over of each
        // result then seldom wakes this thread, which would cost the stages' threads a switch each time.
        if (came)
            UTL_sleep(UTL_FIFO_NAP_MS);
    }
}

// One call's part under the pass's lock: tells a held answer, or lets the engine go on and takes a turn.
static int call_turn(ins_checksum_run& pass, int& next_row, int exists_only) NIM_REQUIRES(pass.lock)
{
    pass.next_row = std::max(pass.next_row, next_row);
    int answer = INS_CHECKSUM_BUSY;
    if (!ins_engine_tell_held(pass, answer))
    {
        // A call after the one that told the answer: the caller has decided, the pass goes on.
        pass.held = INS_CHECKSUM_BUSY;
        pass.exists_only = exists_only;
        answer = turn(pass, false);
        ins_engine_hold(pass, answer, true);
    }
    next_row = pass.next_row;
    return answer;
}

// The installation folder as given: a folder that differs from it only in letter case is another folder.
static bool install_folder_exists(const std::string& dest_dir)
{
    struct stat info;
    return stat(path_to_full_beneath(dest_dir, std::string()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int checksum_directory(const std::string& dest_dir, int& next_row, int exists_only, float& progress)
{
    if (!install_folder_exists(dest_dir))
    {
        mark_all_absent();
        return INS_CHECKSUM_DONE;
    }
    if (!s_pass)
        build_pass(dest_dir, next_row);
    ins_checksum_run& pass = *s_pass;
    int answer = INS_CHECKSUM_BUSY;
    {
        UTL_lock_guard hold(pass.lock);
        answer = call_turn(pass, next_row, exists_only);
    }
    progress = row_count() > 0 ? static_cast<float>(next_row) / static_cast<float>(row_count()) : 0.0f;
    if (answer == INS_CHECKSUM_DONE)
    {
        ins_engine_stop(pass);
        tear_down_pass();
        return answer;
    }
    ins_engine_start(pass, &engine_main, &pass);
    pass.changed.notify_all();
    return answer;
}

int checksum_directory_kill()
{
    if (s_pass)
    {
        ins_engine_stop(*s_pass);
        tear_down_pass();
    }
    return 1;
}

void checksum_directory_wait(int timeout_ms)
{
    if (s_pass)
        ins_engine_wait_for_answer(*s_pass, timeout_ms);
}

err_code_t checksum_get_error(std::string& msg)
{
    UTL_lock_guard hold(s_outcome.lock);
    msg = s_outcome.err_msg;
    return s_outcome.err_num;
}
