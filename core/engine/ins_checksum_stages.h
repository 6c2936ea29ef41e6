#pragma once

#include "core/engine/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"
#include "core/types/UTL_mutex.h"

#include <string>
#include <unordered_set>

// The two stages of a checksum run, which finds out which files of an installed copy already match the
// release. Nothing is written to disk; the files are those of the run's installation folder (`dest_dir` of
// core/engine/ins_run.h, as given) followed by each row's path (letter case corrected below the
// installation folder only).
//
// ins_checksum_reader (the run's `checksum_readers` workers, at least 1, so that several reads are in flight
// and a cold pass keeps the disk busy; each takes the next request, so files are started in request order
// but may finish in any order) reads each requested file:
// - exists_only: only whether a file is there (links followed);
// - a symbolic link: its target text, never the file it points to;
// - a regular file: hashed block by block as it is read (128 KiB at a time, through one buffer that each
//   reader thread keeps), handing on only its MD5 text (`sig`); the bytes go from the page cache through a
//   buffer that stays in the reading core's cache, so a file of any size never sits whole in memory and
//   crosses memory once;
// - a symbolic link: its target text, handed on whole;
// - a pipe, a socket or a device: nothing, never opened (a pipe's open would wait for a writer for ever):
//   it counts as not present, so the run that follows replaces it as it replaces a missing file; a regular
//   file is opened without blocking and its type checked again on the open descriptor, so one that is
//   swapped for a pipe meanwhile counts the same;
// - a folder: the error EISDIR.
// A missing file (0x40000002) or an invalid argument (0x40000016) counts as not present, without an
// error; any other failure becomes the data's error (kind 3, the path as subject), and the row is then
// left as it was.
//
// Before the first file of each folder the reader reads in a pass, it removes from that folder what a
// stopped run of the program left there (ins_remove_leftovers, ins_leftovers.h), so that a copy holds no
// temporary of an interrupted install once the next run has checked it; each folder is listed once a
// pass, by one reader, and only the folders of the rows the pass reads.
//
// The bytes handed on whole go into a buffer from the run's pool (`checksum_buffers`, core/engine/ins_run.h)
// that the calculators refill with the buffers they are done with. Each buffer's capacity is counted
// against the run's checksum budget before the file is read, waiting while the calculators are behind. A pass
// thus holds at most the budget in buffers on their way plus one buffer for each reader waiting on the
// budget, at most 32 MiB of kept buffers, and one block for each reader thread.
//
// ins_checksum_calc (P workers, the processor count clamped to 1-8, sharing the input queue and taking up to
// 32 of its items at a time, so that a pass wakes them once per batch) records what is on disk in the row,
// through ins_row_set_state: `sig_have` is "NONE" when nothing is there, the row's `sig_want` for a file
// that exists_only found, the reader's `sig` of a file hashed as it was read, else the MD5 text of the data;
// `installed` is 1 when `sig_have` equals `sig_want` exactly. A failed read leaves the row alone. The buffer
// goes back to the run's pool and its bytes leave the budget; destroying the calculator frees the pool's
// buffers.
//
// Neither asks for a pause. Threads: the workers run process(); start() and the destructors belong to the
// owner, the destructors after it has halted and drained the stages. `run` outlives the stage; the workers
// start with start() (UTL_fifo_processor.h).
class ins_checksum_reader final : public UTL_fifo_processor<ins_checksum_req*, ins_checksum_data*>
{
public:
    ins_checksum_reader(ins_run& run, UTL_atomic_fifo<ins_checksum_req*>* in_fifo,
                        UTL_atomic_fifo<ins_checksum_data*>* out_fifo);
    ~ins_checksum_reader();

protected:
    float process(ins_checksum_req* const& request, ins_checksum_data*& out) override;

private:
    // Removes the leftovers of the folder of `full` (a path below the installation folder), the first
    // time that folder comes in the pass.
    void clear_folder_of(const std::string& full);

    ins_run& m_run;
    const std::string m_root; // the installation folder, full, ending in "/"
    UTL_mutex m_cleared_lock;
    std::unordered_set<std::string> m_cleared NIM_GUARDED_BY(m_cleared_lock); // folders, relative
};

class ins_checksum_calc final : public UTL_fifo_processor<ins_checksum_data*, ins_checksum_result*>
{
public:
    ins_checksum_calc(ins_run& run, UTL_atomic_fifo<ins_checksum_data*>* in_fifo,
                      UTL_atomic_fifo<ins_checksum_result*>* out_fifo);
    ~ins_checksum_calc();

protected:
    float process(ins_checksum_data* const& data, ins_checksum_result*& out) override;

private:
    ins_run& m_run;
};
