#pragma once

#include "core/files/UTL_error.h"

#include <cstdint>
#include <string>

// Preparing the installation folder `dest_dir` (ending in "/") for a run, after file choice has
// marked the rows of `sim_info` to fetch and to remove: make_dirs, then delete_files, then make_dirs
// again. Below the installation folder nothing is created or deleted through a symbolic link: a link
// where a folder is expected fails that folder or file with ERR_OWN_LINKED_FOLDER (a link) or ENOTDIR (see
// ins_beneath.h), and no path ever leaves the installation folder.
//
// Threads: main thread only. Both block on the file system; make_dirs may show warning alerts (from the
// calling thread only).

// Creates the installation folder with every missing ancestor, as spelled (never corrected for letter
// case), every folder that a row to fetch (and in
// the release filter) needs, and the simulator's fixed user folders ("Output/" and its "FMS plans",
// "logbooks", "replays", "situations" and "preferences", and "Resources/"). A folder already there is
// success. Returns 0, or the code of the first installation or row folder that could not be made, after
// its alert (make_dir_error); the run must not start then. The alert, and `failed_path` when given, name
// that folder by its full path; for a folder that a linked folder on its way refused
// (ERR_OWN_LINKED_FOLDER), the link itself (beneath_linked_folder), never followed. A fixed user folder that
// fails gets its alert but does not change the result. An empty `dest_dir` fails with ENOENT. The row and
// user folders are made by ins_folder_makers (ins_folder_maker.h): time linear in their number. Many row
// folders are shared out among a few threads by their first component, its letter case ignored, so that the
// folders that could meet on disk are all made by one maker, in byte order; after a failure the others stop,
// and the failed folder first in byte order gets the alert. A fixed user folder is made by the maker that
// made the row folders of its first component. When `folder_listings` is given it receives how many folder
// listings their letter-case correction made (the installation folder's own listing is shared among the
// threads).
//
// The call that follows delete_files skips the row folders when the deletions removed no folder and the
// make_dirs before them made every row folder of the same installation folder for the same rows: they are
// all still there (the installation folder and the fixed user folders are made, and their failures shown,
// as on every call). When `row_folders` is given it receives how many row folders the call made or found.
err_code_t make_dirs(const std::string& dest_dir, uint64_t* folder_listings = nullptr,
                     uint64_t* row_folders = nullptr, std::string* failed_path = nullptr);

// How many folders make_dirs would make now in `dest_dir` (ending in "/"): the installation folder and its
// missing ancestors, and every row folder (of the rows marked to fetch) and fixed user folder not there
// yet. One look at the disk per folder; 0 for an empty `dest_dir`.
uint64_t count_folders_to_make(const std::string& dest_dir);

// Deletes the file of every row marked `remove`, in file-table order, logging "Deleting file <path>:
// <error text>" for each, and sets the row's `installed` to 0 and `sig_have` to "NONE" whatever the
// outcome. Then removes, deepest first, every folder between those files and the installation folder
// that is left empty (logged the same way); the installation folder itself stays. Returns 0 when every
// marked file is gone (one already missing included), else the code of the first file that could not
// be deleted, so that the caller can report it (EINVAL for each file with an empty `dest_dir`).
err_code_t delete_files(const std::string& dest_dir);

// The warning alert for a folder (full path) of the installation folder `dest_dir` that could not be
// made, with the error's text.
void make_dir_error(const std::string& dest_dir, const std::string& path, err_code_t code);
