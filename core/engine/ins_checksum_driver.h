#pragma once

#include "core/files/UTL_error.h"

#include <string>

// The checksum driver: finds out what an installed copy already holds. Every row of `sim_info` that
// passes the release filter goes through a two-stage pipeline (several reader threads reading the files
// under `dest_dir_path`, several threads computing their signatures) that stores the row's `sig_have` and
// `installed`. Results come back in whatever order the files finish; each is counted and judged on its
// own. Nothing is written to disk.
//
// A pass is built from one record (ins_run.h) that the driver makes when the pass starts and hands to both
// stages; the installation folder is copied then from `dest_dir_path`, the number of readers from
// g_ins_timing.checksum_readers (core/installer/ins_timing.h).
//
// Threads: main thread only, state in file-static globals (one pass at a time). checksum_directory polls
// its queues and never waits; only checksum_directory_kill waits, for the requests already queued.

// Answers of checksum_directory.
enum
{
    INS_CHECKSUM_BUSY = 0,
    INS_CHECKSUM_DONE = 1,  // every row done; the pipeline is torn down
    INS_CHECKSUM_FAILED = 2 // a file could not be read (checksum_get_error); the pass stays up
};

// One step of the pass, once a frame (or in a loop). `next_row` starts at 0 and is advanced here;
// `exists_only` non-zero only tests whether each file exists (its signature then counts as the wanted
// one); `progress` receives the share of rows sent, 0 for an empty file table. When `dest_dir_path` is not
// an existing folder as spelled (a folder differing only in letter case does not count), every row is marked
// absent ("NONE"; installed only when the release wants "NONE") and the answer is INS_CHECKSUM_DONE at once,
// without a pipeline, `next_row` and `progress` untouched.
int checksum_directory(int& next_row, int exists_only, float& progress);

// For a loop that calls checksum_directory with nothing else to do in between: blocks until the running
// pass has a result for the next call to take, for at most `timeout_ms` (-1: as long as it takes), so
// that the loop neither spins nor sleeps past a result. Returns at once when no pass runs, no request is
// outstanding or a result is already waiting. The wizard, which draws a frame between its calls, has no
// use for it.
void checksum_directory_wait(int timeout_ms);

// Lets the requests already queued run to the end, then tears the pass down. Returns 1.
int checksum_directory_kill();

// Copies the full path of the file of the last failed result into `msg` and returns its code (0 and
// "" until one failed). Clears nothing: the last failure is kept across passes.
err_code_t checksum_get_error(std::string& msg);
