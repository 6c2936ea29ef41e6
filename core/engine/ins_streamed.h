#pragma once

#include "core/engine/ins_run.h"
#include "core/files/FILE_compress.h"
#include "core/files/FILE_fd.h"
#include "core/files/UTL_md5.h"
#include "core/installer/ins_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Files too large to hold in memory: those above the run's stream threshold (`stream_threshold` of
// core/engine/ins_run.h). A reader receives such a payload into an unnamed file in the
// installation folder (ins_open_payload_file), and the decompressor unpacks such a file straight into a new
// temporary file in its target folder, computing its MD5 signature as the bytes pass (ins_stream_target); the
// disk writer then only renames the temporary over the target (ins_writer.h). Memory stays at a few megabytes
// per file whatever its size, and nothing reaches the file's final path before the whole file is there
// and its signature matched.

// Opens a new unnamed file in the run's installation folder for reading and writing, mode 0600: it takes
// no name there and vanishes when closed, also when the process dies. Where the file system cannot make
// unnamed files, a named one is made and its name removed at once. 0, or the errno-category code of the
// failing call (EINVAL for a run without an installation folder). Any thread; blocks on the disk.
err_code_t ins_open_payload_file(const ins_run& run, FILE_fd& out);

// True when `name` has the form of the named payload file that ins_open_payload_file makes where unnamed
// files are refused (".payload-" and the six letters or digits of mkostemp). Such a name is removed the
// moment it is made, so one still there is a leftover of a run that died in between. Any thread.
bool ins_is_payload_file_name(const std::string& name);

// One file that a decompressor worker unpacks straight to disk. Made, used and finished on that worker;
// what it made travels on in the decoded entry (one_decoded_file::written). Destroyed unfinished, it
// removes its temporary.
class ins_stream_target final : public zip_member_sink
{
public:
    // The file of manifest row `row` (which must exist), with the entry's `mode` as the disk writer
    // applies it. `run` outlives the target.
    ins_stream_target(const ins_run& run, int32_t row, uint16_t mode);

    // Creates the temporary file as the disk writer would create it: in the target's folder below the
    // installation folder, the letter case of the row's path corrected below it as the writer corrects
    // it, every folder on the way walked without following a symbolic link (beneath_walk,
    // ins_beneath.h); created with `mode` & 0777 (0666 for a mode of 0) through the umask, and for a mode
    // of 0 given the permission bits of the regular file it will replace. 0, or the errno-category code
    // of the failing step, which failure() then also gives: EINVAL without an installation folder or for a
    // path that names a folder, ERR_OWN_LINKED_FOLDER for a linked folder on the way.
    err_code_t open();

    // zip_member_sink: hashes and writes the bytes. The errno-category code of a failed write, or
    // INS_ERR_CANCELLED once the run is cancelled; either also becomes failure(), and later calls then
    // take nothing.
    err_code_t take(const char* bytes, size_t count) override;

    // After the last piece: stamps the file with `date` (local time, as the writer does) and hands the
    // temporary, still open, and its signature over to `entry.written`. Only after open() succeeded and
    // without a failure.
    void finish(const tm_unz& date, one_decoded_file& entry);

    // The first failure of open() or take(); 0 when none.
    err_code_t failure() const { return m_failure; }

    // Bytes taken so far.
    uint64_t taken() const { return m_taken; }

private:
    const ins_run& m_run;
    int32_t m_row;
    uint16_t m_mode;
    std::unique_ptr<ins_written_file> m_written;
    MD5Context m_md5;
    uint64_t m_taken = 0;
    err_code_t m_failure = 0;
};
