#pragma once

#include "core/engine/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"
#include "core/thread/UTL_thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The last stage of an install run: worker threads write every verified file that the decompressor
// delivers into the run's installation folder (`dest_dir` of core/engine/ins_run.h), as a
// regular file or a symbolic link, and mark its row installed (`sig_have` := `sig_want`, `installed` := 1,
// through ins_row_set_state). It reports each request as an ins_file_result: the decoded file's error and
// rows, and one result per entry. It never asks for a pause.
//
// Threads and hand-over: each worker has its own lane, a queue of ins_writer_lanes below, into which the
// decompressor puts every decoded file by the folder of its first row, so that all files of one folder go
// to the same worker, in the order in which they were queued. A worker takes what its lane holds in
// batches (up to INS_WRITER_BATCH decoded files) and hands their results on together (UTL_fifo_processor.h).
//
// How a file reaches the disk:
// - Nothing at a final path is ever truncated: each file is written to a new temporary file in its target
//   folder, given its permissions and time, and then renamed over the target, so the old copy stays
//   until the new one is complete. A link is made under a temporary name and renamed the same way.
// - The installation folder is used as given; the letter case of a row's path is corrected below it only,
//   as every path of the program is (set_path_to_full): each component as spelled when an entry of that
//   name exists, else the first entry that matches it with ASCII letter case ignored; a component that
//   matches nothing, and every one after it, stay as spelled. A path of INS_FIND_PATH_MAX characters or
//   more (with the installation folder) is not corrected.
// - A worker corrects each folder once and lists each folder at most once in a run, then keeps the
//   listing up to date with the files it adds itself: a new file's name is matched against that record,
//   never by listing its folder again. It keeps the descriptors of the folders it used last open
//   (at most INS_WRITER_OPEN_FOLDERS) and creates files relative to them.
// - The folders are not created here (the driver prepares them); each is opened from the installation
//   folder one component at a time without following symbolic links (beneath_walk, ins_beneath.h), so no
//   write ever lands outside the installation through a linked folder: a linked folder on the way fails
//   with ERR_OWN_LINKED_FOLDER (0x70004E33), any other refused step with its errno. An empty installation
//   folder fails every entry with EINVAL.
// - Permission bits: `mode` & 0777 less the process umask; a mode of 0 keeps those of the file replaced,
//   or 0666 less the umask for a new file. Modification and access time: the entry's date, in local time.
// - An entry whose mode marks a symbolic link ((mode & 0xA000) == 0xA000) becomes a link whose target is
//   the entry's data. The link is made only when that target is relative and stays inside the
//   installation folder (ins_link_target_is_inside); otherwise the entry fails with 0x70004E30, a bad
//   download. A folder at the link's path fails with 0x40000011. Links keep their own mode and time.
// - A file that the decompressor wrote straight to its temporary file (a large file, `written` of the
//   entry, core/engine/ins_streamed.h) arrives with its permissions and time set: it is only
//   renamed over the target.
// - The disk is synced when the last worker ends (at the pipeline's tear-down), not per file. Each file's
//   bytes are sent on their way to the disk as soon as they are written (sync_file_range, which does not
//   wait), so that the disk works while the run goes on and that sync finds little left. While the run
//   writes, a syncing thread of the stage syncs the same file system each time the workers have written
//   another INS_WRITER_SYNC_STEP bytes of files (at most one sync at a time; steps reached meanwhile are
//   taken by the next one), so that the file system's flushing goes on with the run instead of waiting
//   for its end. The thread starts at the first step and ends before the last sync.
//
// Errors of an entry's result: its own error, unchanged, when it failed earlier (nothing is written);
// otherwise the errno code of the failing step with the target path (installation folder + row path) as
// subject, kind 3; the row is then left as it was. Entries are written even when the decoded file carries
// an archive error. The unpacked bytes are released from the run's unpacked budget once the decoded file is
// freed.
//
// Threads: the workers run process() and cleanup(); start() and the destructor belong to the owner, the
// destructor after the owner has halted and drained the stage.

// Paths this long are not corrected for letter case (as set_path_to_full does).
constexpr size_t INS_FIND_PATH_MAX = 500;
// The most decoded files a worker takes from its lane at once.
constexpr size_t INS_WRITER_BATCH = 32;
// The most folder descriptors a worker keeps open.
constexpr size_t INS_WRITER_OPEN_FOLDERS = 32;
// The bytes of files written between two syncs of the syncing thread.
constexpr uint64_t INS_WRITER_SYNC_STEP = 16ull * 1024 * 1024;

// The queues between the decompressor and the disk writer: one lane for each writer worker. A decoded file
// goes to the lane of the folder of its first row (every row of a request lies in one folder), the folder's
// letter case ignored, so that every spelling of a folder reaches the same worker; one without rows goes to
// lane 0. Ownership moves as with a queue (UTL_fifo.h). Any thread; writing waits while the lane is full.
class ins_writer_lanes final : public UTL_fifo_sink<ins_decoded_file*>
{
public:
    // `count` lanes (at least 1) of `capacity` decoded files each.
    ins_writer_lanes(int count, int capacity);
    ins_writer_lanes(const ins_writer_lanes&) = delete;
    ins_writer_lanes& operator=(const ins_writer_lanes&) = delete;

    bool write(ins_decoded_file* const& item, int timeout_ms) override;
    void write_batch(ins_decoded_file* const* items, size_t count) override;

    size_t lane_of(const ins_decoded_file& decoded) const;
    const std::vector<UTL_atomic_fifo<ins_decoded_file*>*>& queues() const { return m_queues; }

private:
    std::vector<std::unique_ptr<UTL_atomic_fifo<ins_decoded_file*>>> m_owned;
    std::vector<UTL_atomic_fifo<ins_decoded_file*>*> m_queues;
};

class ins_writer_worker;

class ins_hd_writer final : public UTL_fifo_processor<ins_decoded_file*, ins_file_result*>
{
public:
    // `run` outlives the stage, and so do the queues. The results go to `out_fifo`, a bounded queue or one
    // that never makes the workers wait (the install driver's, UTL_unbounded_fifo). The workers start with
    // start() (UTL_fifo_processor.h).
    // One worker for each lane of `lanes`:
    ins_hd_writer(ins_run& run, ins_writer_lanes& lanes, UTL_fifo_sink<ins_file_result*>* out_fifo);
    // One worker with `in_fifo` as its lane:
    ins_hd_writer(ins_run& run, UTL_atomic_fifo<ins_decoded_file*>* in_fifo,
                  UTL_fifo_sink<ins_file_result*>* out_fifo);
    // Halts and joins the workers (see UTL_fifo_processor), the last of which syncs the disk as it ends.
    ~ins_hd_writer();

    // How many folder listings the workers have made for the letter-case correction. Any thread; counts
    // the listings made before the results that the caller has taken.
    uint64_t folder_listings() const { return m_listings.load(); }

    // How many syncs the syncing thread has made so far. Any thread.
    uint64_t step_syncs() const { return m_step_syncs.load(); }

protected:
    float process(ins_decoded_file* const& decoded, ins_file_result*& out) override;
    void cleanup() override;

private:
    ins_hd_writer(ins_run& run, const std::vector<UTL_atomic_fifo<ins_decoded_file*>*>& lanes,
                  UTL_fifo_sink<ins_file_result*>* out_fifo);
    one_file_result write_entry(ins_writer_worker& worker, const one_decoded_file& entry);
    // Counts a file's bytes and wakes the syncing thread (starting it the first time) at each step.
    void note_written(uint64_t bytes);
    static void* sync_loop_cb(void* stage);
    void sync_loop();
    // Ends the syncing thread and waits for it; nothing when it was never started or has ended.
    void stop_syncing();

    ins_run& m_run;
    std::vector<std::unique_ptr<ins_writer_worker>> m_workers; // worker i uses only the i-th
    std::atomic<bool> m_wrote{false}; // something was written since the workers started
    std::atomic<int> m_workers_left;
    std::atomic<uint64_t> m_listings{0};
    std::atomic<uint64_t> m_written_bytes{0};
    std::atomic<bool> m_sync_started{false};
    std::atomic<bool> m_sync_stop{false};
    std::atomic<uint64_t> m_step_syncs{0};
    UTL_semaphore* m_sync_wake = nullptr;
    unsigned long m_sync_thread = 0; // set by the worker that starts it, read when the workers have ended
};

// True when a symbolic link at `link_path` (relative to the installation folder) with the target text
// `target` points inside the installation folder whatever other links there are: the target is not empty,
// holds no NUL byte, does not begin with "/", and its ".." components all come first and climb no higher
// than the link's own folder. A ".." after a name is refused, since that name may itself be a link.
bool ins_link_target_is_inside(const std::string& link_path, const std::string& target);
