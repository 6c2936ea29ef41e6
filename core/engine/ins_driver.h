#pragma once

#include "core/engine/ins_run.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The install driver: runs one install or update run of the rows of `sim_info` marked `fetch`. It
// builds the pipeline (network readers, see INS_MAX_NET_READERS, or the disc reader, then the
// decompressor and the disk writer, joined by bounded queues), feeds it one ticket per file or per folder
// archive, collects the results, retries bad downloads and network failures, stops on other failures,
// and tears the pipeline down when every ticket is answered. A folder archive's ticket asks for the rows of
// the folder that the run fetches, but the archive holds them all: the ticket carries the manifest's size of
// every row that travels in it (ins_req_file::payload_kb), which bounds the body the reader accepts, and
// the members that the ticket does not ask for are read past, never written.
//
// A run is built from one record (ins_run.h) that the driver makes when the run starts and hands to every
// stage: the installation folder is copied then from the caller's argument and the timing from
// g_ins_timing, so changing either during a run changes only the next one. The record also holds the run's
// byte budgets, queues and stages.
//
// Threads: every function here runs on the main thread; there is at most one run at a time. Each run has
// an engine thread of its own, started by the first call: it takes every result the moment the writer
// hands it on, counts it (progress, statistics, retries, failures), sends retries and tops up the readers'
// queue, so the pipeline never waits for the caller, however long the caller takes between calls (a frame
// drawn and swapped, a dialog shown). A call takes the same turn (without taking results) and reads what
// the engine counted, under the run's lock: the caller's frame costs the engine nothing but that lock.
// When the engine reaches an answer other than busy (a failure, every reader parked, the next disc, the
// end), it holds it and does nothing more until a call has told it and the next call comes: the caller
// decides (asks the user, changes the disc) before the run goes on. The stages' threads touch only their
// record, their queues and the `sig_have` and `installed` of the rows they write; the engine thread reads
// its record (with `release_dir` as the run started and the disc path as the last call saw it) and the
// rows of `sim_info`, which must not change while a run is up. install_files never waits but for the run's
// lock. install_files_kill waits for the engine thread and for the results still outstanding, which the
// cancelled readers deliver at once.
//
// The run's state (its counters, cursors, retries and the answer held) lives in the run's record; what
// outlasts a run (the last failure and the last run's statistics) lives in the driver's record of
// outcomes, which each run is given when it starts.

// A network run has at most INS_MAX_NET_READERS readers: one for each of the first servers of
// `server_list`, in the order the list gives them. A reader whose server gives up moves on to the next
// server of the list that no reader has tried (ins_net_reader.h), so every server of the list may serve
// the run, a few at a time. Each reader costs a thread, its connections and its transfers in flight, so a
// reader for every server of a list of thousands would run the process out of threads, descriptors and
// memory.
constexpr size_t INS_MAX_NET_READERS = 8;

// Answers of install_files.
enum
{
    INS_RUN_BUSY = 0,      // draw progress, call again next frame
    INS_RUN_DONE = 1,      // every ticket answered; the pipeline is already torn down
    INS_RUN_NEXT_DISC = 2, // the next row to fetch lies on disc `disc` of row `next_feed`
    INS_RUN_FAILED = 3,    // install_files_get_error tells why; the pipeline stays up
    INS_RUN_ALL_PARKED = 4 // busy, and every network reader sits in its penalty box
};
// A network failure is retried, spaced by the failing server's penalty box, as long as some server of the
// run has not given up (ins_net_reader.h); once every server of the list has, it is the run's failure
// (INS_RUN_FAILED, with the network's error), and the ticket is not sent again.

// One step of the run into the installation folder `dest_dir` (ending in "/"), once a frame. `next_feed`
// is the next row to send (start at 0); `disc` the disc in the drive, or -1 for a network or CDN run;
// `next_done` one past the highest row written so far (start at 0), advanced past rows not marked
// `fetch`. Both cursors come back as far as the run has taken them, between calls too. The first call of a
// run builds the pipeline, copies `dest_dir` into the run's record, feeds the readers' queue and starts
// the engine thread; the later calls of the run do not look at `dest_dir`. Returns an INS_RUN_* value: the
// answer the engine holds since the last call, if any, else that of the call's own turn.
//
// A run whose source builds no reader (no server in `server_list` for a network run, or an unknown data
// source) while some row is to be fetched answers INS_RUN_FAILED at once with "We could not find the
// server over the network", builds nothing, and keeps answering so: such a run could never end.
int install_files(const std::string& dest_dir, int& next_feed, int disc, int& next_done);

// Cancels the readers, waits for every outstanding result, logs their errors, drops the tickets waiting
// for a retry and tears the pipeline down. Without a pipeline it does nothing. Returns 1.
int install_files_kill();

// For a loop that calls install_files with nothing else to do in between: blocks until the run's engine
// holds an answer for the next call (the run ended or failed, the next disc is wanted, every reader is
// parked), for at most `timeout_ms` (-1: as long as it takes), so that the loop's next turn comes as soon
// as there is something to decide. Returns at once when no run is up or an answer is already held; the
// engine counts the results meanwhile by itself.
void install_files_wait(int timeout_ms);

// Copies the message of the last failure into `msg` and returns its code (0 and "" when none); with
// `clear` both are then emptied.
err_code_t install_files_get_error(std::string& msg, bool clear);

// What the last failure happened to: the subject of the failed record (the address or disc path read,
// or the path written) and the step that recorded it (ins_err_kind); "" and -1 when the failure came
// from no record (no reader could be made). Returns the failure's code; clears nothing (the clearing
// install_files_get_error empties these too).
err_code_t install_files_get_error_subject(std::string& subject, int32_t& kind);

// The statistics of the running pipeline, or those saved when the last one was torn down (all zero
// before the first run). Rates are 0 while no reader has finished a transfer, and the deviation 0 while
// fewer than two transfers per reader give a sample spread.
void install_get_download_stats(dl_stats& stats);

// The run's statistics lines on standard output ("Files: ..." to "Fatal Errors: ..."), for a run that
// installed at least one file from the network; nothing otherwise (a run from a disc included).
void install_print_stats(const dl_stats& stats, bool complete, int fatal_errors);

// Appends one (server display name, rate in KB/s) pair per network reader, -1 for a reader in its penalty
// box; sets `kb_done` to the kilobytes written so far and `kb_total` to those of the whole run. Without a
// pipeline, or for a disc run, nothing is appended.
void install_get_download_rates(std::vector<std::pair<std::string, float>>& servers, float& kb_done,
                                float& kb_total);

// ---- Payload files ----
// A payload whose body may bring more than the run's stream threshold (ins_payload_limit,
// core/engine/ins_stage_common.h) is received into a file in the installation folder (ins_streamed.h) and
// unpacked beside its target while that file is still there. These tell a check of the disk space, before
// the run, what room such files may take. Main thread, like the rows; no run need be up.

// The most payload files that a run with `settings` from source `src` can hold at once, whatever the number
// of servers its list will give; 0 for a disc run, which unpacks the disc's own files, and for a source
// without readers.
size_t ins_payload_files_at_most(const ins_run_settings& settings, ins_data_src src);

// The payload files of a run of the rows of `sim_info` now marked `fetch`, with `settings` and from `src`:
// the body limit of each payload above the stream threshold, largest first, and no more of them than the
// run can hold at once (ins_payload_files_at_most).
std::vector<uint64_t> ins_payload_files(const ins_run_settings& settings, ins_data_src src);

// Writes "Error processing <subject>: <message> (<file>:<line>)" to the log at level 3 with tag "INS" and
// flushes the log; nothing for code 0 or for a cancelled request. Any thread (the engine threads of both
// drivers use it).
void log_err(const ins_err& err);
