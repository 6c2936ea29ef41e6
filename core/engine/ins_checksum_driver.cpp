#include "core/engine/ins_checksum_driver.h"

#include "core/engine/ins_checksum_stages.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_run.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_fifo.h"
#include "core/installer/UTL_installer_data.h"

#include <sys/stat.h>

#include <memory>

static const int CHECKSUM_FIFO_SIZE = 128;
static const char* const SIG_NONE = "NONE";

namespace
{
// The driver's record of one pass: the record that both stages are given (ins_run.h), and the queues and
// stages built on it. Made when the pass starts; the pass runs while it exists.
struct ins_checksum_run : ins_run
{
    explicit ins_checksum_run(const ins_run_settings& run_settings) : ins_run(run_settings) {}
    ~ins_checksum_run();

    // Calls `action` with the stages in pipeline order (UTL_fifo_processor.h).
    template <typename Action> void with_stages(Action action) { action(reader, calc); }

    UTL_atomic_fifo<ins_checksum_req*> req_fifo{CHECKSUM_FIFO_SIZE};
    UTL_atomic_fifo<ins_checksum_data*> data_fifo{CHECKSUM_FIFO_SIZE};
    UTL_atomic_fifo<ins_checksum_result*> result_fifo{CHECKSUM_FIFO_SIZE};
    std::unique_ptr<ins_checksum_reader> reader;
    std::unique_ptr<ins_checksum_calc> calc;
    // A result that checksum_directory_wait took from the queue; the next look at the queue takes it
    // first. Owned.
    ins_checksum_result* waited = nullptr;
};

// Destroys the stages in pipeline order, then a result still held; the queues go last. The driver has
// stopped the stages (tear_down_pass); stages it has not are halted and joined here first.
ins_checksum_run::~ins_checksum_run()
{
    ins_run_halt_stages(*this);
    reader.reset();
    calc.reset();
    delete waited;
}
} // namespace

// Owned; null while no pass is up. A pass still up at exit is left alone, like the threads it holds.
static ins_checksum_run* s_pass = nullptr;
static int32_t s_checksum_in = 0;
static int32_t s_checksum_out = 0;
static err_code_t checksum_err_num = 0;
static std::string checksum_err_msg;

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

// The pass takes its installation folder from `dest_dir_path` as it is now.
static void build_pass()
{
    s_pass = new ins_checksum_run(ins_run_settings_from_globals());
    ins_checksum_run& pass = *s_pass;
    pass.reader = std::make_unique<ins_checksum_reader>(pass, &pass.req_fifo, &pass.data_fifo);
    pass.calc = std::make_unique<ins_checksum_calc>(pass, &pass.data_fifo, &pass.result_fifo);
    pass.with_stages([](auto&... stages) { UTL_fifo_start_stages(stages...); });
    s_checksum_in = 0;
    s_checksum_out = 0;
}

// A result that arrives while the pass is stopped: its error is logged, and it is answered.
static void dispose_result(ins_checksum_result* result)
{
    log_err(result->err);
    delete result;
    ++s_checksum_out;
}

// Takes every result still due, stops the stages and frees the pass.
static void tear_down_pass()
{
    ins_checksum_run& pass = *s_pass;
    const int32_t due = s_checksum_in - s_checksum_out;
    ins_run_stop_stages(pass, pass.result_fifo, pass.waited, due, dispose_result);
    delete s_pass;
    s_pass = nullptr;
}

static void feed(int& next_row, int exists_only)
{
    for (; next_row < row_count(); ++next_row)
    {
        const int versions = static_cast<int>(sim_info.files[static_cast<size_t>(next_row)].versions.size());
        if (!want_this_f(next_row, versions - 1))
            continue;
        ins_checksum_req* request = new ins_checksum_req;
        request->row = next_row;
        request->exists_only = exists_only;
        if (!s_pass->req_fifo.write(request, 0))
        {
            delete request;
            return;
        }
        ++s_checksum_in;
    }
}

// The next result, the one a wait took first; false when none came within the time-out.
static bool next_result(ins_checksum_result*& result, int timeout_ms)
{
    if (s_pass->waited == nullptr)
        return s_pass->result_fifo.read(result, timeout_ms);
    result = s_pass->waited;
    s_pass->waited = nullptr;
    return true;
}

// Answers INS_CHECKSUM_FAILED at the first failed result, else INS_CHECKSUM_BUSY once the queue is empty.
static int drain()
{
    ins_checksum_result* result = nullptr;
    while (next_result(result, 0))
    {
        ++s_checksum_out;
        log_err(result->err);
        const err_code_t code = result->err.code;
        if (code != 0)
        {
            checksum_err_num = code;
            checksum_err_msg = result->err.subject;
        }
        delete result;
        if (code != 0)
            return INS_CHECKSUM_FAILED;
    }
    return INS_CHECKSUM_BUSY;
}

// The installation folder as given: a folder that differs from it only in letter case is another folder.
static bool install_folder_exists()
{
    struct stat info;
    return stat(path_to_full_beneath(dest_dir_path, std::string()).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

int checksum_directory(int& next_row, int exists_only, float& progress)
{
    if (!install_folder_exists())
    {
        mark_all_absent();
        return INS_CHECKSUM_DONE;
    }
    if (!s_pass)
        build_pass();
    feed(next_row, exists_only);
    progress = row_count() > 0 ? static_cast<float>(next_row) / static_cast<float>(row_count()) : 0.0f;
    if (drain() == INS_CHECKSUM_FAILED)
        return INS_CHECKSUM_FAILED;
    if (next_row < row_count() || s_checksum_in != s_checksum_out)
        return INS_CHECKSUM_BUSY;
    tear_down_pass();
    return INS_CHECKSUM_DONE;
}

int checksum_directory_kill()
{
    if (s_pass)
        tear_down_pass();
    return 1;
}

void checksum_directory_wait(int timeout_ms)
{
    if (s_pass && s_pass->waited == nullptr && s_checksum_out < s_checksum_in)
        s_pass->result_fifo.read(s_pass->waited, timeout_ms);
}

err_code_t checksum_get_error(std::string& msg)
{
    msg = checksum_err_msg;
    return checksum_err_num;
}
