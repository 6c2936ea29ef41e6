#pragma once

#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_records.h"

#include <cstdint>
#include <string>
#include <vector>

// Helpers shared by the stages of the install and checksum pipelines (ins_net_reader.h, ins_disc_reader.h,
// ins_unzipper.h, ins_writer.h, ins_checksum_stages.h).

// The row `row` of sim_info (the current version of that file), or null when there is no such row. Stage
// threads read a row's description (path, sig_want, payload_kind, sizes) without a lock: nothing changes
// those fields, nor the table's shape, while a pipeline runs.
const file_version_struct* ins_row(int32_t row);

// The per-row install state (`sig_have`, `installed`) is written by pipeline threads (the disk writer, the
// checksum calculator) while the main thread may read it for progress. Both sides go through these two
// calls, which share one lock, so no read ever sees half of an update. Any thread; they never block for
// long. A row that does not exist is ignored (set) or reads as "" and 0 (get).
void ins_row_set_state(int32_t row, const std::string& sig_have, int32_t installed);
void ins_row_get_state(int32_t row, std::string& sig_have, int32_t& installed);

// Worker threads of the processor-bound stages: the processor count clamped to 1-8.
int ins_stage_worker_count();

// The most bytes accepted for something the manifest sizes at `kilobytes` (1000 bytes each): the size
// itself, an eighth more and 64 KiB, so that rounding in the manifest never refuses a good file while a
// payload many times larger than announced is refused before it fills memory. Negative or not-a-number
// sizes count as 0.
uint64_t ins_size_limit(double kilobytes);

// The most bytes the payload of a request for `rows` may bring: the manifest's download size of the whole
// payload as ins_size_limit allows it, that of the rows, or `payload_kb` when it says more (a folder
// archive brings the files of its folder that the request does not ask for too). Rows that do not exist
// count 0. Any thread that may read the rows (ins_row).
uint64_t ins_payload_limit(const std::vector<int32_t>& rows, double payload_kb);

// The MD5 signature text of `bytes`, whatever their count.
std::string ins_md5_text(const std::vector<char>& bytes);
std::string ins_md5_text(const char* bytes, size_t size);

// For a catch block of a stage: records the exception being handled in `err`, out of memory as ENOMEM
// (0x4000000C) and anything else as EIO (0x40000005), with `subject` and `kind`, and logs it. A stage
// thread thus never ends on an exception: the failure travels to the driver like any other.
void ins_err_from_exception(ins_err& err, const std::string& subject, int32_t kind, const char* file,
                            int line);

// Releases a byte vector's memory, not just its contents.
void ins_release_bytes(std::vector<char>& bytes);
