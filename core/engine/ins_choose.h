#pragma once

#include <string>
#include <vector>

// File choice: for every row of `sim_info` whether the run fetches it, removes it from the installation
// or leaves it alone (`fetch`, `remove`), each row's `progress_start`, and the size totals that the
// wizard shows. Also the payload names and row sets of the install driver's tickets.
//
// Threads: main thread only (the file table and `stg` belong to it). choose_files may run the modal
// question of ins_screens.h; nothing else blocks.

// Decides every row for a run into the installation folder `dest_dir` (ending in "/"). A present file
// whose signature belongs to no version of its history is a local change: with `ask` 1 the user is asked
// (select_alert, about `dest_dir` + the row's path) unless its folder was already answered for during
// this call; with `ask` 0 it is treated like a recognised copy. Returns 1 when every row is decided, 0
// when the user cancelled the installation (rows after that one keep their earlier marks and no
// `progress_start` is computed). An empty file table changes nothing and gives 1.
int choose_files(const std::string& dest_dir, int ask);

// The totals of a choice: over the rows marked `fetch`, the kilobytes to download (their
// `download_size`) and to install (their `installed_size`) and their number; the number of rows marked
// `remove`.
struct ins_disk_sizes
{
    float kb_to_download = 0;
    float kb_to_install = 0;
    int files_to_fetch = 0;
    int files_to_remove = 0;
};

// Decides every row as choose_files(0) does (no question, so no folder is needed) and returns the
// totals of that choice. Touches no settings cell.
ins_disk_sizes recalc_disk_sizes();

// The source name of the payload of row `row` for the file `path`: `path` for a file travelling as
// itself, `path` + ".zip" or ".7z" for one archive per file, and for one archive per folder the folder
// of `path` without its final "/" + ".zip" (".zip" alone for a path without a folder).
std::string suffix_for_file(const std::string& path, int row);

// Fills `rows` with the rows of one ticket that starts at `row` (a row marked `fetch`) and returns the
// index of the first row after them: the row alone, unless it travels in a folder archive; then every
// later row to fetch of a folder archive of the same folder, up to the first row to fetch that is of
// another kind or folder. Rows not marked `fetch` are stepped over.
int get_slot_set(int row, std::vector<int>& rows);
