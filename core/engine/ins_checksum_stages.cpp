#include "core/engine/ins_checksum_stages.h"

#include "core/engine/ins_beneath.h"
#include "core/engine/ins_leftovers.h"
#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

static const err_code_t s_no_such_file = 0x40000002;
static const err_code_t s_invalid_argument = 0x40000016;

// Gives `buffer` `length` bytes from the run's pool and counts its memory against the run's checksum
// budget, waiting while the calculators are behind. The buffer's capacity is what is counted, until
// give_back.
static char* reserve(ins_run& run, ins_bytes& buffer, size_t length)
{
    ins_bytes taken = run.checksum_buffers.take(length);
    run.checksum_budget.acquire(taken.capacity(), nullptr);
    buffer.swap(taken);
    return buffer.data();
}

// Ends the count of `buffer` in the run's checksum budget and hands its memory back to the run's pool;
// `buffer` is left empty.
static void give_back(ins_run& run, ins_bytes& buffer)
{
    const uint64_t held = buffer.capacity();
    if (held == 0)
        return;
    run.checksum_buffers.give(std::move(buffer));
    run.checksum_budget.release(held);
}

// The block in which a regular file is read and hashed. A block this size stays in the reading core's
// own cache between read() and the digest, so every byte crosses memory once; a whole file handed to
// another thread would be written out and read back. Each reader thread keeps one block for the pass.
static const size_t s_read_block_bytes = 128u << 10;

// Hashes the regular file at `path` block by block into `data.sig` on the reading thread: a file of any
// size never sits whole in memory. 0, or the error of the failing open or read. Opening never waits: what
// replaced the file since the caller looked (a pipe, whose open would wait for a writer for ever, a
// device) is opened without blocking and not read; `regular` then says so.
static err_code_t hash_as_read(const std::string& path, ins_checksum_data& data, bool& regular)
{
    thread_local std::unique_ptr<char[]> block;
    if (!block)
        block.reset(new char[s_read_block_bytes]);
    regular = false;
    const FILE_fd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return FILE_errno_or_eio();
    struct stat info;
    if (fstat(file.get(), &info) != 0)
        return FILE_errno_or_eio();
    if (!S_ISREG(info.st_mode))
        return 0;
    regular = true;
    MD5Context context;
    MD5Init(&context);
    for (;;)
    {
        const ssize_t got = read(file.get(), block.get(), s_read_block_bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FILE_errno_or_eio();
        if (got == 0)
            break;
        MD5UpdateWide(&context, block.get(), static_cast<int>(got));
    }
    MD5Final(&context);
    data.sig = md5_sig_text(&context);
    return 0;
}

// `path` is already corrected below the installation folder; when nothing is there the file is absent,
// and no correction from the root may find it in a folder that differs from the installation in case. A
// regular file is hashed as it is read; a link is read as its target text, the bytes that the disk writer
// turned into the link. Anything else of the copy is never opened: a pipe would make the pass wait for a
// writer for ever, a device may do anything on open. A pipe, socket or device holds no file of the release,
// so it counts as absent, and the run that follows replaces it as it replaces a missing file; a folder is
// the error EISDIR, as reading it would give.
static void read_for_checksum(ins_run& run, const std::string& path, ins_checksum_data& data)
{
    struct stat info;
    const bool found = lstat(path.c_str(), &info) == 0;
    const err_code_t looked = found ? 0 : FILE_errno_or_eio();
    if (looked == err_make(ERR_CAT_ERRNO, ENOENT) || looked == err_make(ERR_CAT_ERRNO, ENOTDIR))
        return;
    if (data.exists_only != 0)
    {
        data.present = file_exists(path) ? 1 : 0;
        return;
    }
    err_code_t code = looked;
    if (found && S_ISREG(info.st_mode))
    {
        bool regular = false;
        code = hash_as_read(path, data, regular);
        if (code == 0)
        {
            data.present = regular ? 1 : 0;
            return;
        }
    }
    else if (found && S_ISLNK(info.st_mode))
    {
        code = FILE_link_to_memory(path,
                                   [&run, &data](size_t length) { return reserve(run, data.data, length); });
        if (code == 0)
        {
            data.present = 1;
            return;
        }
    }
    else if (found && S_ISDIR(info.st_mode))
        code = err_make(ERR_CAT_ERRNO, EISDIR);
    else if (found)
        return;
    give_back(run, data.data);
    if (code != s_no_such_file && code != s_invalid_argument)
        INS_ERR_SET(data.err, code, path, INS_ERR_WRITER);
}

ins_checksum_reader::ins_checksum_reader(ins_run& run, UTL_atomic_fifo<ins_checksum_req*>* in,
                                         UTL_atomic_fifo<ins_checksum_data*>* out)
    : UTL_fifo_processor(std::max(1, run.settings.checksum_readers), in, out, nullptr, "Checksum Reader",
                         run.settings.penalty_box_ms_per_second),
      m_run(run), m_root(beneath_root_full(run.settings.dest_dir))
{
}

void ins_checksum_reader::clear_folder_of(const std::string& full)
{
    if (m_root.empty() || full.size() <= m_root.size() || full.compare(0, m_root.size(), m_root) != 0)
        return;
    const size_t leaf = full.rfind('/') + 1;
    const std::string folder = full.substr(m_root.size(), leaf - m_root.size());
    {
        UTL_lock_guard hold(m_cleared_lock);
        if (!m_cleared.insert(folder).second)
            return;
    }
    ins_remove_leftovers(m_root, folder);
}

ins_checksum_reader::~ins_checksum_reader()
{
    join_workers();
}

float ins_checksum_reader::process(ins_checksum_req* const& request, ins_checksum_data*& out)
{
    std::unique_ptr<ins_checksum_req> owned(request);
    out = new ins_checksum_data(*request);
    const file_version_struct* version = ins_row(request->row);
    const std::string path = m_run.settings.dest_dir + (version != nullptr ? version->path : std::string());
    try
    {
        if (version == nullptr)
            INS_ERR_SET(out->err, err_make(ERR_CAT_ERRNO, EINVAL), path, INS_ERR_WRITER);
        else
        {
            const std::string full = path_to_full_beneath(m_run.settings.dest_dir, version->path);
            clear_folder_of(full);
            read_for_checksum(m_run, full, *out);
        }
    }
    catch (...)
    {
        give_back(m_run, out->data);
        out->present = 0;
        ins_err_from_exception(out->err, path, INS_ERR_WRITER, __FILE__, __LINE__);
    }
    return 0;
}

// With the files hashed by the readers, recording a row takes microseconds while waking a thread takes
// about as long: the calculators share one lane and take what is queued in batches, so that a pass of
// small files costs the readers and the driver one wake-up per batch rather than one per file.
static const size_t s_calc_batch = 32;

ins_checksum_calc::ins_checksum_calc(ins_run& run, UTL_atomic_fifo<ins_checksum_data*>* in,
                                     UTL_atomic_fifo<ins_checksum_result*>* out)
    : UTL_fifo_processor(std::vector<UTL_atomic_fifo<ins_checksum_data*>*>(
                             static_cast<size_t>(ins_stage_worker_count()), in),
                         s_calc_batch, out, nullptr, "Checksum calc", run.settings.penalty_box_ms_per_second),
      m_run(run)
{
}

ins_checksum_calc::~ins_checksum_calc()
{
    join_workers();
    // Every buffer has come back by now; a pass keeps none after its end.
    m_run.checksum_buffers.clear();
}

float ins_checksum_calc::process(ins_checksum_data* const& data, ins_checksum_result*& out)
{
    std::unique_ptr<ins_checksum_data> owned(data);
    out = new ins_checksum_result(*data);
    const file_version_struct* version = ins_row(data->row);
    if (out->err.code == 0 && version != nullptr)
    {
        std::string have = MD5_SIG_NONE;
        if (data->present != 0)
            have = data->exists_only != 0 ? version->sig_want
                   : !data->sig.empty()   ? data->sig
                                          : ins_md5_text(data->data.data(), data->data.size());
        ins_row_set_state(data->row, have, have == version->sig_want ? 1 : 0);
    }
    give_back(m_run, data->data);
    return 0;
}
