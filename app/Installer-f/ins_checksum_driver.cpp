#include "app/Installer-f/ins_checksum_driver.h"

#include "app/Installer-f/ins_checksum_stages.h"
#include "app/Installer-f/ins_driver.h"
#include "app/Installer-f/ins_filter.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_fifo.h"
#include "core/installer/UTL_installer_data.h"

#include <sys/stat.h>

#include <memory>

static const int CHECKSUM_FIFO_SIZE = 128;
static const char* const SIG_NONE = "NONE";

static UTL_atomic_fifo<ins_checksum_req*>* s_checksum_req_fifo = nullptr;
static UTL_atomic_fifo<ins_checksum_data*>* s_checksum_data_fifo = nullptr;
static UTL_atomic_fifo<ins_checksum_result*>* s_checksum_result_fifo = nullptr;
// Owned; the reader's presence means a pass is running.
static ins_checksum_reader* s_checksum_reader = nullptr;
static ins_checksum_calc* s_checksum_calc = nullptr;
// A result that checksum_directory_wait took from the queue; the next look at the queue takes it first.
static ins_checksum_result* s_checksum_waited = nullptr;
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

static void build_pass()
{
    s_checksum_req_fifo = new UTL_atomic_fifo<ins_checksum_req*>(CHECKSUM_FIFO_SIZE);
    s_checksum_data_fifo = new UTL_atomic_fifo<ins_checksum_data*>(CHECKSUM_FIFO_SIZE);
    s_checksum_result_fifo = new UTL_atomic_fifo<ins_checksum_result*>(CHECKSUM_FIFO_SIZE);
    s_checksum_reader = new ins_checksum_reader(s_checksum_req_fifo, s_checksum_data_fifo);
    s_checksum_calc = new ins_checksum_calc(s_checksum_data_fifo, s_checksum_result_fifo);
    s_checksum_in = 0;
    s_checksum_out = 0;
}

// A stage's destructor is not virtual: each stage is destroyed through the type it was made as.
template <typename T> static void destroy(T*& object)
{
    std::default_delete<T>()(object);
    object = nullptr;
}

// Stages first, in pipeline order (each halts and joins its threads), then their queues.
static void tear_down_pass()
{
    destroy(s_checksum_reader);
    destroy(s_checksum_calc);
    destroy(s_checksum_req_fifo);
    destroy(s_checksum_data_fifo);
    destroy(s_checksum_result_fifo);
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
        if (!s_checksum_req_fifo->write(request, 0))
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
    if (s_checksum_waited == nullptr)
        return s_checksum_result_fifo->read(result, timeout_ms);
    result = s_checksum_waited;
    s_checksum_waited = nullptr;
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
    if (!s_checksum_reader)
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
    if (!s_checksum_reader)
        return 1;
    while (s_checksum_out < s_checksum_in)
    {
        ins_checksum_result* result = nullptr;
        next_result(result, -1);
        log_err(result->err);
        delete result;
        ++s_checksum_out;
    }
    tear_down_pass();
    return 1;
}

void checksum_directory_wait(int timeout_ms)
{
    if (s_checksum_reader && s_checksum_waited == nullptr && s_checksum_out < s_checksum_in)
        s_checksum_result_fifo->read(s_checksum_waited, timeout_ms);
}

err_code_t checksum_get_error(std::string& msg)
{
    msg = checksum_err_msg;
    return checksum_err_num;
}
