#pragma once

#include <string>
#include <vector>

// File choice: for every row of `sim_info` whether the run fetches it, removes it from the installation
// or leaves it alone (`fetch`, `remove`), each row's `progress_start`, and the size totals that the
// wizard shows. Also the payload names and row sets of the install driver's tickets.
//
// Threads: main thread only (the file table and `stg` belong to it). choose_files may run the modal
// question of ins_screens.h; nothing else blocks.

// Decides every row. A present file whose signature belongs to no version of its history is a local
// change: with `ask` 1 the user is asked (select_alert) unless its folder was already answered for
// during this call; with `ask` 0 it is treated like a recognised copy. Returns 1 when every row is
// decided, 0 when the user cancelled the installation (rows after that one keep their earlier marks
// and no `progress_start` is computed). An empty file table changes nothing and gives 1.
int choose_files(int ask);

// Decides every row as choose_files(0) does, then sets `stg` cells 1300 and 1301 to the bits of the
// float kilobytes to download and to install, 1302 to the number of rows to fetch and 1303 to the
// number of rows to remove.
void recalc_disk_sizes();

// The source name of the payload of row `row` for the file `path`: `path` for a file travelling as
// itself, `path` + ".zip" or ".7z" for one archive per file, and for one archive per folder the folder
// of `path` without its final "/" + ".zip" (".zip" alone for a path without a folder).
std::string suffix_for_file(const std::string& path, int row);

// Fills `rows` with the rows of one ticket that starts at `row` (a row marked `fetch`) and returns the
// index of the first row after them: the row alone, unless it travels in a folder archive; then every
// later row to fetch of a folder archive of the same folder, up to the first row to fetch that is of
// another kind or folder. Rows not marked `fetch` are stepped over.
int get_slot_set(int row, std::vector<int>& rows);
