#include "core/engine/ins_checksum_stages.h"

#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

static const err_code_t s_no_such_file = 0x40000002;
static const err_code_t s_invalid_argument = 0x40000016;

// What the pool keeps between two files: enough buffers for the calculators and the queue ahead of them
// in a pass of mostly small files, and never more than this much memory.
static const size_t s_pool_max_buffers = 64;
static const uint64_t s_pool_max_bytes = 32ull << 20;
// A buffer larger than this is freed at once rather than kept: one huge file must not hold memory for
// the rest of the pass.
static const uint64_t s_pool_max_buffer_bytes = s_pool_max_bytes / 2;

// The read buffers that the calculators hand back, kept for the reader to fill again. Their memory is
// already mapped, so a file read into one costs no page faults and no zero-filling; a pass that reads
// hundreds of megabytes would otherwise spend much of its time faulting in fresh pages.
// Threads: any; a mutex guards the kept buffers, and no buffer's memory is allocated or freed under it.
class checksum_buffer_pool
{
public:
    // A buffer of `length` bytes, not initialised: the smallest kept one that holds them, else a new one.
    // May throw std::bad_alloc.
    ins_bytes take(size_t length);

    // Keeps `buffer` for a later take; while the pool is over its limits, its smallest buffers are freed.
    void give(ins_bytes&& buffer);

    // Frees every kept buffer.
    void clear();

private:
    UTL_mutex m_lock;
    std::vector<ins_bytes> m_kept NIM_GUARDED_BY(m_lock);
    uint64_t m_kept_bytes NIM_GUARDED_BY(m_lock) = 0; // the capacities of m_kept
};

static checksum_buffer_pool s_buffers;

// Removes m_kept[index] into `out`, without keeping m_kept in order. Caller holds the lock.
static void take_kept(std::vector<ins_bytes>& kept, size_t index, ins_bytes& out)
{
    std::swap(kept[index], kept.back());
    out.swap(kept.back());
    kept.pop_back();
}

ins_bytes checksum_buffer_pool::take(size_t length)
{
    ins_bytes buffer;
    if (length == 0)
        return buffer;
    {
        UTL_lock_guard guard(m_lock);
        size_t best = m_kept.size();
        for (size_t i = 0; i < m_kept.size(); ++i)
        {
            const size_t capacity = m_kept[i].capacity();
            if (capacity >= length && (best == m_kept.size() || capacity < m_kept[best].capacity()))
                best = i;
        }
        if (best < m_kept.size())
        {
            m_kept_bytes -= m_kept[best].capacity();
            take_kept(m_kept, best, buffer);
        }
    }
    if (buffer.capacity() < length)
        buffer.reserve(ins_bytes_block_size(length));
    buffer.resize(length);
    return buffer;
}

void checksum_buffer_pool::give(ins_bytes&& buffer)
{
    ins_bytes kept;
    kept.swap(buffer);
    if (kept.capacity() == 0 || kept.capacity() > s_pool_max_buffer_bytes)
        return;
    kept.clear();
    std::vector<ins_bytes> freed; // destroyed after the lock is let go
    UTL_lock_guard guard(m_lock);
    m_kept_bytes += kept.capacity();
    m_kept.push_back(std::move(kept));
    while (m_kept.size() > s_pool_max_buffers || m_kept_bytes > s_pool_max_bytes)
    {
        const auto smallest = std::min_element(m_kept.begin(), m_kept.end(),
                                               [](const ins_bytes& a, const ins_bytes& b)
                                               { return a.capacity() < b.capacity(); });
        freed.emplace_back();
        m_kept_bytes -= smallest->capacity();
        take_kept(m_kept, static_cast<size_t>(smallest - m_kept.begin()), freed.back());
    }
}

void checksum_buffer_pool::clear()
{
    std::vector<ins_bytes> freed;
    UTL_lock_guard guard(m_lock);
    freed.swap(m_kept);
    m_kept_bytes = 0;
}

// Gives `buffer` `length` bytes from the pool and counts its memory against `budget`, waiting while the
// calculators are behind. The buffer's capacity is what is counted, until give_back.
static char* reserve(ins_byte_budget& budget, ins_bytes& buffer, size_t length)
{
    ins_bytes taken = s_buffers.take(length);
    budget.acquire(taken.capacity(), nullptr);
    buffer.swap(taken);
    return buffer.data();
}

// Ends the count of `buffer` in `budget` and hands its memory back to the pool; `buffer` is left empty.
static void give_back(ins_byte_budget& budget, ins_bytes& buffer)
{
    const uint64_t held = buffer.capacity();
    if (held == 0)
        return;
    s_buffers.give(std::move(buffer));
    budget.release(held);
}

// The block in which a regular file is read and hashed. A block this size stays in the reading core's
// own cache between read() and the digest, so every byte crosses memory once; a whole file handed to
// another thread would be written out and read back. Each reader thread keeps one block for the pass.
static const size_t s_read_block_bytes = 128u << 10;

// Hashes the regular file at `path` block by block into `data.sig` on the reading thread: a file of any
// size never sits whole in memory. 0, or the error of the failing open or read.
static err_code_t hash_as_read(const std::string& path, ins_checksum_data& data)
{
    thread_local std::unique_ptr<char[]> block;
    if (!block)
        block.reset(new char[s_read_block_bytes]);
    const FILE_fd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        return FILE_errno_or_eio();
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
// regular file is hashed as it is read; only a link's target text is handed on whole.
static void read_for_checksum(ins_byte_budget& budget, const std::string& path, ins_checksum_data& data)
{
    struct stat info;
    const bool found = lstat(path.c_str(), &info) == 0;
    if (!found && (errno == ENOENT || errno == ENOTDIR))
        return;
    if (data.exists_only != 0)
    {
        data.present = file_exists(path) ? 1 : 0;
        return;
    }
    if (found && S_ISREG(info.st_mode))
    {
        const err_code_t hashed = hash_as_read(path, data);
        if (hashed == 0)
            data.present = 1;
        else if (hashed != s_no_such_file && hashed != s_invalid_argument)
            INS_ERR_SET(data.err, hashed, path, INS_ERR_WRITER);
        return;
    }
    // A link is read as its target text, the bytes that the disk writer turned into the link.
    bool is_link = false;
    const err_code_t code = FILE_disk_to_memory_uncached(
        path, [&budget, &data](size_t length) { return reserve(budget, data.data, length); }, is_link);
    if (code == 0)
    {
        data.present = 1;
        return;
    }
    give_back(budget, data.data);
    if (code != s_no_such_file && code != s_invalid_argument)
        INS_ERR_SET(data.err, code, path, INS_ERR_WRITER);
}

ins_checksum_reader::ins_checksum_reader(ins_run& run, UTL_atomic_fifo<ins_checksum_req*>* in,
                                         UTL_atomic_fifo<ins_checksum_data*>* out)
    : UTL_fifo_processor(std::max(1, run.settings.checksum_readers), in, out, nullptr, "Checksum Reader",
                         run.settings.penalty_box_ms_per_second),
      m_run(run)
{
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
            read_for_checksum(m_run.checksum_budget, path_to_full_beneath(m_run.settings.dest_dir, version->path),
                              *out);
    }
    catch (...)
    {
        give_back(m_run.checksum_budget, out->data);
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
    s_buffers.clear();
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
    give_back(m_run.checksum_budget, data->data);
    return 0;
}
