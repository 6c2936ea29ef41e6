#pragma once

#include "core/engine/ins_choose.h"
#include "core/files/FILE_ops.h"

#include <cstdint>
#include <string>
#include <vector>

// The sizes of the current selection that the wizard's steps show and test, as file choice gave them
// when the wizard last recomputed them. They are kept in the settings array `stg`: slot 1300 the
// kilobytes to download and 1301 those to install (each the bits of a float in an int slot), 1302 the
// files to fetch and 1303 the files to remove. Only these functions turn the slots into sizes and back;
// a manifest read zeroes them (init_directory, core/engine/ins_filter.h).
//
// Threads: main thread only, like `stg` and the file table.

// Decides every row as file choice without questions does (recalc_disk_sizes), keeps the sizes of that
// choice and returns them.
ins_disk_sizes wizard_recalc_disk_sizes();

// Keeps `sizes` as the sizes of the current selection.
void wizard_keep_disk_sizes(const ins_disk_sizes& sizes);

// The sizes kept last; all zero at start and after a manifest read.
ins_disk_sizes wizard_disk_sizes();

// ---- What an install takes where it lands ----
//
// The kept sizes are the release's: what the files hold. On disk each file takes whole blocks of its file
// system, each folder made takes at least one, and the program writes files of its own. The space check
// counts those, so that "enough" holds where the install lands.

// What an install writes, for the space check.
struct disk_space_plan
{
    // Every file the run writes, by its size. A file replaced keeps its old copy until the new one,
    // written beside it as a temporary, is renamed over it: no old copy is counted as freed, so that
    // every such temporary, on every writer at once, is counted too.
    std::vector<uint64_t> file_bytes;
    // The files that downloads too large for memory are received into, in the installation folder, before
    // they are unpacked beside their targets (core/engine/ins_streamed.h): the most bytes each may take,
    // as many as the run may hold at once (ins_payload_files, core/engine/ins_driver.h). Each is still
    // there while its files are written, so it is counted on top of them.
    std::vector<uint64_t> payload_file_bytes;
    uint64_t folders = 0;   // folders made
    uint64_t own_files = 0; // files the program writes besides the release, each within one block
};

// The answer of the space check: whether the file system holds the install, and how sure that is.
enum disk_space_verdict
{
    DISK_SPACE_ENOUGH = 0, // the install fits with room to spare
    DISK_SPACE_TIGHT = 1,  // it fits as counted, but within the room left for what is not counted
    DISK_SPACE_SHORT = 2   // it does not fit
};

struct disk_space_answer
{
    uint64_t need_bytes = 0;
    disk_space_verdict verdict = DISK_SPACE_ENOUGH;
};

// The bytes `plan` takes on `space`: each file's and each payload file's size rounded up to whole blocks,
// one block for each folder and own file; and the verdict against the space available. What is not counted
// (folders that grow past a block, the file system's own records of large files, the log) is given a room of
// 1 % of the need and 32 blocks: a need within it of the space available is "tight". A block of 0 counts as
// 4096 bytes.
disk_space_answer decide_disk_space(const disk_space_plan& plan, const file_system_space& space);

// The plan of the current selection (the rows marked to fetch, as the wizard last recomputed them) for
// the installation folder `dest_dir`, with the payload files of a run started now (its settings from the
// engine's globals, its source that of `sim_info`) and the program's own files: the copy's preference
// file, the line of the registry of installed copies and the installer's preference file, written anew
// beside the old. Looks at the disk once per folder, and only when the folder, the kept sizes, the source
// or the run's settings changed since the last call: the plan is kept until then, and the reference stays
// valid until the next call.
const disk_space_plan& wizard_disk_space_plan(const std::string& dest_dir);
