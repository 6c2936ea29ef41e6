/*
 * Helpers that the pipeline stages share: looking up rows, reading and writing row state under one
 * lock, counting workers, deriving byte limits from manifest kilobytes, hashing data of any length
 * with MD5, and turning a caught exception into a stage error.
 */
#include "core/engine/ins_stage_common.h"

#include "core/files/UTL_md5.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_mutex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <exception>
#include <new>

// Guards only sig_have and installed; the rest of a row, and the table itself, are read without
// it.
static UTL_mutex s_row_state_lock;

const file_version_struct* ins_row(int32_t row)
{
    // A row whose versions list is empty counts as absent, checked before row() is called.
    if (row < 0 || static_cast<size_t>(row) >= sim_info.files.size() || sim_info.files[row].versions.empty())
        return nullptr;
    return &sim_info.files[row].row();
}

void ins_row_set_state(int32_t row, const std::string& sig_have, int32_t installed)
{
    if (ins_row(row) == nullptr)
        return;
    file_version_struct& version = sim_info.files[row].row();
    UTL_lock_guard guard(s_row_state_lock);
    version.sig_have = sig_have;
    version.installed = installed;
}

void ins_row_get_state(int32_t row, std::string& sig_have, int32_t& installed)
{
    const file_version_struct* version = ins_row(row);
    UTL_lock_guard guard(s_row_state_lock);
    sig_have = version != nullptr ? version->sig_have : std::string();
    installed = version != nullptr ? version->installed : 0;
}

int ins_stage_worker_count()
{
    return std::clamp(UTL_count_processors(), 1, 8);
}

uint64_t ins_size_limit(double kilobytes)
{
    static const double s_largest = 1e18; // far beyond any file, far below the 64-bit range
    // With 10.5 KB this gives 10500 bytes, plus 1312 (an eighth, rounded down), plus 65536, so
    // 77348; NaN becomes 0, and the clamp keeps negatives at 0 and the cast within range.
    const double bytes =
        std::isnan(kilobytes) ? 0.0 : std::clamp(std::ceil(kilobytes * 1000.0), 0.0, s_largest);
    const uint64_t exact = static_cast<uint64_t>(bytes);
    return exact + exact / 8 + 64 * 1024;
}

uint64_t ins_payload_limit(const std::vector<int32_t>& rows, double payload_kb)
{
    double kilobytes = 0;
    for (int32_t row : rows)
    {
        const file_version_struct* version = ins_row(row);
        if (version != nullptr && version->download_size > 0)
            kilobytes += version->download_size;
    }
    // Rows with a non-positive download size add nothing, so an empty list gives the limit for
    // payload_kb alone.
    return ins_size_limit(std::max(kilobytes, payload_kb));
}

std::string ins_md5_text(const char* bytes, size_t size)
{
    static const size_t s_piece = 1u << 30; // MD5UpdateWide takes an int count
    MD5Context context;
    MD5Init(&context);
    // Pieces of at most 2^30 bytes keep each count within an int; a size of 0 skips the loop and
    // yields the signature of no bytes.
    for (size_t done = 0; done < size; done += s_piece)
    {
        const size_t piece = std::min(s_piece, size - done);
        MD5UpdateWide(&context, bytes + done, static_cast<int>(piece));
    }
    MD5Final(&context);
    return md5_sig_text(&context);
}

std::string ins_md5_text(const std::vector<char>& bytes)
{
    return ins_md5_text(bytes.data(), bytes.size());
}

void ins_err_from_exception(ins_err& err, const std::string& subject, int32_t kind, const char* file,
                            int line)
{
    err_code_t code = err_make(ERR_CAT_ERRNO, EIO);
    const char* what = "unknown exception";
    try
    {
        // Rethrowing the exception being handled lets the catch clauses below classify it, which
        // is why this must only be called from inside a catch block.
        throw;
    }
    catch (const std::bad_alloc& failure)
    {
        code = err_make(ERR_CAT_ERRNO, ENOMEM);
        what = failure.what();
    }
    catch (const std::exception& failure)
    {
        what = failure.what();
    }
    catch (...)
    {
    }
    nimbrel_log_write(3, "INS", "Pipeline stage failed on %s: %s (%s:%d)\n", subject.c_str(), what, file,
                      line);
    err.set(code, subject, kind, file, line);
}

void ins_release_bytes(std::vector<char>& bytes)
{
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<char>().swap(bytes);
}
