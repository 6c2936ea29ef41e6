/*
 * Reads and hashes installed files in two pipeline stages. The reader runs on one worker and turns
 * each ins_checksum_req into an ins_checksum_data that holds the file's bytes, its link target, or
 * only whether it exists, and counts those bytes against g_ins_checksum_budget. The calc stage
 * runs on ins_stage_worker_count() workers, hashes the data, records the row's found signature and
 * whether it matches the wanted one, and gives the same byte count back. Each stage takes
 * ownership of its input and frees it.
 */
#include "app/Installer-f/ins_checksum_stages.h"

#include "app/Installer-f/ins_budget.h"
#include "app/Installer-f/ins_stage_common.h"
#include "core/files/FILE_ops.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"

#include <memory>

static const err_code_t s_no_such_file = 0x40000002;
static const err_code_t s_invalid_argument = 0x40000016;

static void read_for_checksum(const std::string& path, ins_checksum_data& data)
{
    // With exists_only, only existence is tested and no bytes are read, so nothing is hashed
    // later.
    if (data.exists_only != 0)
    {
        data.present = file_exists(path) ? 1 : 0;
        return;
    }
    std::string link;
    // A symbolic link is not followed: its target text is hashed in place of any contents.
    if (is_sim_link(path, &link))
    {
        data.data.assign(link.begin(), link.end());
        data.present = 1;
        return;
    }
    const err_code_t code = FILE_disk_to_buffer_uncached(path, data.data);
    if (code == 0)
    {
        data.present = 1;
        return;
    }
    // On a read failure the buffer is released. The two codes above record no error, so such a
    // file reaches the calc stage error-free, with present left as it came.
    ins_release_bytes(data.data);
    if (code != s_no_such_file && code != s_invalid_argument)
        INS_ERR_SET(data.err, code, path, INS_ERR_WRITER);
}

ins_checksum_reader::ins_checksum_reader(UTL_atomic_fifo<ins_checksum_req*>* in,
                                         UTL_atomic_fifo<ins_checksum_data*>* out)
    : UTL_fifo_processor(1, in, out, nullptr, "Checksum Reader")
{
    // Built before any request is queued: whatever an earlier run left counted is gone with it.
    g_ins_checksum_budget.reset();
}

ins_checksum_reader::~ins_checksum_reader()
{
    join_workers();
}

float ins_checksum_reader::process(ins_checksum_req* const& request, ins_checksum_data*& out)
{
    // The request is freed at owned.reset() below or on unwinding; its fields are copied into out
    // first.
    std::unique_ptr<ins_checksum_req> owned(request);
    out = new ins_checksum_data(*request);
    const file_version_struct* version = ins_row(request->row);
    const std::string path = dest_dir_path + (version != nullptr ? version->path : std::string());
    try
    {
        if (version == nullptr)
            INS_ERR_SET(out->err, err_make(ERR_CAT_ERRNO, EINVAL), path, INS_ERR_WRITER);
        else
            read_for_checksum(path, *out);
    }
    catch (...)
    {
        ins_release_bytes(out->data);
        out->present = 0;
        ins_err_from_exception(out->err, path, INS_ERR_WRITER, __FILE__, __LINE__);
    }
    owned.reset();
    // Counted only after the request is freed; an exists_only check reads no bytes. No cancel flag
    // is passed here.
    g_ins_checksum_budget.acquire(out->data.size(), nullptr);
    return 0;
}

ins_checksum_calc::ins_checksum_calc(UTL_atomic_fifo<ins_checksum_data*>* in,
                                     UTL_atomic_fifo<ins_checksum_result*>* out)
    : UTL_fifo_processor(ins_stage_worker_count(), in, out, nullptr, "Checksum calc")
{
}

ins_checksum_calc::~ins_checksum_calc()
{
    join_workers();
}

float ins_checksum_calc::process(ins_checksum_data* const& data, ins_checksum_result*& out)
{
    std::unique_ptr<ins_checksum_data> owned(data);
    // Taken before anything else, so the amount released equals what the reader acquired for this
    // buffer.
    const uint64_t held = data->data.size();
    out = new ins_checksum_result(*data);
    const file_version_struct* version = ins_row(data->row);
    // A row that carries an error or has no manifest entry gets no state.
    if (out->err.code == 0 && version != nullptr)
    {
        // A missing file gets MD5_SIG_NONE. With exists_only, a present file is given the wanted
        // signature, so it matches without being read.
        std::string have = MD5_SIG_NONE;
        if (data->present != 0)
            have = data->exists_only != 0 ? version->sig_want : ins_md5_text(data->data);
        ins_row_set_state(data->row, have, have == version->sig_want ? 1 : 0);
    }
    owned.reset();
    g_ins_checksum_budget.release(held);
    return 0;
}
