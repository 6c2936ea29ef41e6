#pragma once

#include <cstddef>
#include <string>

// What a stopped run leaves in an installed copy: the temporary files of the files it was replacing (a
// process killed outright, or one that ended before its writers could clean up, leaves them beside their
// targets, see FILE_replacement in core/files/FILE_fd.h) and, where the file system makes no unnamed
// files, a named payload file (ins_streamed.h). The next checksum pass over the copy, which every install
// and update begins with, removes them folder by folder as it reads the release's files
// (ins_checksum_stages.h).

// True when the entry `name` of a folder of an installed copy is a leftover of a run of this program that
// has ended: a temporary name exactly as FILE_replacement makes it, of a process that no longer runs
// (a run under way, this one included, keeps its temporaries), or, in the installation folder itself
// (`in_root`), the named payload file's form. Any other name, however alike, is a user's. Any thread.
bool ins_is_leftover_name(const std::string& name, bool in_root);

// Removes from the folder `folder` (a path below the installation folder `root_full`, the full path
// ending in "/"; "" for the installation folder itself, otherwise ending in "/") every regular file or
// link whose name is a leftover (ins_is_leftover_name), never anything else (a folder, a link's target).
// The folder is reached from the root without following a symbolic link (beneath_walk, ins_beneath.h),
// so nothing outside the installation is touched; a folder that cannot be reached is left alone. Each
// removal is logged. Returns how many entries were removed. Any thread; blocks on the file system for a
// listing of the folder.
size_t ins_remove_leftovers(const std::string& root_full, const std::string& folder);
