#pragma once

#include <cstddef>
#include <string>

// What a stopped run leaves in an installed copy: the temporary files of the files it was replacing (a
// process killed outright, or one that ended before its writers could clean up, leaves them beside their
// targets, see FILE_replacement in core/files/FILE_fd.h) and, where the file system makes no unnamed
// files, a named payload file (ins_streamed.h). The next checksum pass over the copy, which every install
// and update begins with, removes them folder by folder as it reads the release's files
// (ins_checksum_stages.h).

// True when the entry `name` of a folder of an installed copy has the form of a leftover of this program's
// runs and no process here says otherwise: a temporary name exactly as FILE_replacement makes it whose
// process number names no process that runs here (a run under way here, this one included, keeps its
// temporaries), or, in the installation folder itself (`in_root`), the named payload file's form. Any
// other name, however alike, is a user's. The name alone cannot tell a run of another process-number
// namespace or machine, whose number means nothing here: ins_remove_leftovers asks the file too. Any
// thread.
bool ins_is_leftover_name(const std::string& name, bool in_root);

// Removes from the folder `folder` (a path below the installation folder `root_full`, the full path
// ending in "/"; "" for the installation folder itself, otherwise ending in "/") every regular file or
// link whose name is a leftover's (ins_is_leftover_name) and that no live run holds, never anything else
// (a folder, a link's target). A regular file is held while a run keeps it locked (FILE_hold_temporary,
// core/files/FILE_fd.h), wherever that run is: it is opened without following a link and without
// blocking, never read, and removed only under a lock of the sweep's own, so that a run that comes to
// hold it a moment later finds its name gone and makes another. One that cannot be opened to look is
// left for a later pass; on a file system that keeps no locks the name decides alone. The folder is
// reached from the root without following a symbolic link (beneath_walk, ins_beneath.h), so nothing
// outside the installation is touched; a folder that cannot be reached is left alone. Each removal is
// logged. Returns how many entries were removed. Any thread; blocks on the file system for a listing of
// the folder and a few calls per leftover, never on another process's lock.
size_t ins_remove_leftovers(const std::string& root_full, const std::string& folder);
