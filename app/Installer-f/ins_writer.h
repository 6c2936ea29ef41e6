#pragma once

#include "app/Installer-f/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"

#include <string>

// The last stage of an install run: one worker thread writes every verified file that the decompressor
// delivers into the run's installation folder (`dest_dir` of app/Installer-f/ins_run.h), as a
// regular file or a symbolic link, and marks its row installed (`sig_have` := `sig_want`, `installed` := 1,
// through ins_row_set_state). It reports each request as an ins_file_result: the decoded file's error and
// rows, and one result per entry. It never asks for a pause.
//
// How a file reaches the disk:
// - Nothing at a final path is ever truncated: each file is written to a new temporary file in its target
//   folder, given its permissions and time, and then renamed over the target, so the old copy stays
//   until the new one is complete. A link is made under a temporary name and renamed the same way.
// - The installation folder is used as given; the letter case of a row's path is corrected below it only.
// - The folders are not created here (the driver prepares them); they are walked from the installation
//   folder one component at a time without following symbolic links (beneath_walk, ins_beneath.h), so no
//   write ever lands outside the installation through a linked folder: a linked folder on the way fails
//   with ELOOP (0x40000028), any other refused step with its errno. An empty installation folder fails
//   every entry with EINVAL.
// - Permission bits: `mode` & 0777 less the process umask; a mode of 0 keeps those of the file replaced,
//   or 0666 less the umask for a new file. Modification and access time: the entry's date, in local time.
// - An entry whose mode marks a symbolic link ((mode & 0xA000) == 0xA000) becomes a link whose target is
//   the entry's data. The link is made only when that target is relative and stays inside the
//   installation folder (ins_link_target_is_inside); otherwise the entry fails with 0x70004E30, a bad
//   download. A folder at the link's path fails with 0x40000011. Links keep their own mode and time.
// - A file that the decompressor wrote straight to its temporary file (a large file, `written` of the
//   entry, app/Installer-f/ins_streamed.h) arrives with its permissions and time set: it is only renamed
//   over the target.
// - The disk is synced once, when the worker ends (at the pipeline's tear-down), not per file.
//
// Errors of an entry's result: its own error, unchanged, when it failed earlier (nothing is written);
// otherwise the errno code of the failing step with the target path (installation folder + row path) as
// subject, kind 3; the row is then left as it was. Entries are written even when the decoded file carries
// an archive error. The unpacked bytes are released from the run's unpacked budget once the decoded file is
// freed.
//
// Threads: the worker runs process() and cleanup(); start() and the destructor belong to the owner, the
// destructor after the owner has halted and drained the stage.
// The letter-case correction of the folder of the last file written: the folder as spelled and as
// corrected, both ending in "/"; empty when the correction stopped inside the folder.
struct ins_folder_case
{
    std::string spelled;
    std::string corrected;
};

// Paths this long are not corrected for letter case (as set_path_to_full does).
constexpr size_t INS_FIND_PATH_MAX = 500;

class ins_hd_writer final : public UTL_fifo_processor<ins_decoded_file*, ins_file_result*>
{
public:
    // `run` outlives the stage. The worker starts with start() (UTL_fifo_processor.h).
    ins_hd_writer(ins_run& run, UTL_atomic_fifo<ins_decoded_file*>* in_fifo,
                  UTL_atomic_fifo<ins_file_result*>* out_fifo);
    // Halts and joins the worker (see UTL_fifo_processor), which syncs the disk as it ends.
    ~ins_hd_writer();

protected:
    float process(ins_decoded_file* const& decoded, ins_file_result*& out) override;
    void cleanup() override;

private:
    one_file_result write_entry(const one_decoded_file& entry);

    ins_run& m_run;
    ins_folder_case m_folder_case; // worker thread only
    bool m_wrote = false;          // worker thread only: something was written since the worker started
};

// True when a symbolic link at `link_path` (relative to the installation folder) with the target text
// `target` points inside the installation folder whatever other links there are: the target is not empty,
// holds no NUL byte, does not begin with "/", and its ".." components all come first and climb no higher
// than the link's own folder. A ".." after a name is refused, since that name may itself be a link.
bool ins_link_target_is_inside(const std::string& link_path, const std::string& target);
