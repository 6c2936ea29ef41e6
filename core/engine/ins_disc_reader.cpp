/*
 * Single-worker stage of a disc install. process() takes ownership of each request, fills a new
 * encoded file through read_payload, moves the request's rows into it whether or not the read
 * failed, and then blocks on the run's payload budget. cancel() sets the flag once and wakes
 * budget waiters, so a worker blocked there returns and later requests fail at once.
 */
#include "core/engine/ins_disc_reader.h"

#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

ins_dvd_reader::ins_dvd_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out)
    : UTL_fifo_processor(1, in, out, nullptr, "DVD Read", run.settings.penalty_box_ms_per_second), m_run(run)
{
}

ins_dvd_reader::~ins_dvd_reader()
{
    join_workers();
}

void ins_dvd_reader::cancel()
{
    int32_t expected = 0;
    // Only the change from 0 to 1 happens, so repeated calls leave the flag at 1.
    cancelled.compare_exchange_strong(expected, 1);
    m_run.payload_budget.wake_waiters();
}

float ins_dvd_reader::process(ins_req_file* const& request, ins_encoded_file*& out)
{
    // Owning the request here ensures it is freed even if the read throws.
    std::unique_ptr<ins_req_file> owned(request);
    out = new ins_encoded_file();
    try
    {
        read_payload(*request, *out);
    }
    catch (...)
    {
        // On an exception, partial bytes, any opened file and the url are dropped, so the
        // decompressor receives only the error.
        ins_release_bytes(out->data);
        out->file.reset();
        out->url.clear();
        ins_err_from_exception(out->err, request->url, INS_ERR_DISC_READER, __FILE__, __LINE__);
    }
    out->rows.swap(request->rows);
    owned.reset();
    // The worker blocks here until the budget has room or the stage is cancelled; a streamed file
    // has no data and counts as 0.
    m_run.payload_budget.acquire(out->data.size(), &cancelled);
    return 0;
}

// A disc request never carries an error of its own, so none is looked at here.
void ins_dvd_reader::read_payload(const ins_req_file& request, ins_encoded_file& encoded)
{
    if (cancelled.load() != 0)
    {
        INS_ERR_SET(encoded.err, INS_ERR_CANCELLED, request.url, INS_ERR_DISC_READER);
        return;
    }
    const err_code_t code = read_or_open(request.url, encoded);
    if (code != 0)
    {
        ins_release_bytes(encoded.data);
        encoded.file.reset();
        INS_ERR_SET(encoded.err, code, request.url, INS_ERR_DISC_READER);
        return;
    }
    encoded.url = request.url;
}

// A payload file above the run's stream threshold is not read: the decompressor reads it where it lies.
err_code_t ins_dvd_reader::read_or_open(const std::string& path, ins_encoded_file& encoded)
{
    const std::string full = path_to_full_helper(path);
    struct stat info;
    if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) <= m_run.settings.stream_threshold)
        return FILE_disk_to_buffer_uncached(path, encoded.data);
    encoded.file.reset(open(full.c_str(), O_RDONLY | O_CLOEXEC));
    if (encoded.file.get() < 0)
        return FILE_errno_or_eio();
    encoded.file_size = static_cast<uint64_t>(info.st_size);
    return 0;
}
