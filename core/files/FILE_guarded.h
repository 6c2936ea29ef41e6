#pragma once

#include "core/files/FILE_fd.h"
#include "core/files/UTL_error.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// Reading and writing the small files the program keeps in places that others may reach (the home
// folder, the per-user folder, a copy's folders: the log, the registry of installed copies, the client
// id, preference files) without being led astray by what was planted there: a symbolic link is never
// followed, a FIFO or a device never blocks or feeds endless bytes, and a file of unbounded size is never
// read in whole. Every refusal other than a missing file is written to the log as one warning line (W/SYS)
// naming the path and why. Any thread; the calls block only on local file access.

// Why a guarded call refused a path; every value is a category-4 code (core/files/UTL_error.h).
// ENOENT: nothing is there. ELOOP: a symbolic link is there (or, for writing, a file with a second hard
// link). EINVAL: something other than a regular file is there (a folder, a FIFO, a device, a socket).
// EFBIG: the file is larger than the reader's cap.

// Reads the whole of the regular file `path` into `text`, opened without following a link and without
// waiting (O_NONBLOCK), and close-on-exec. A file of more than `cap` bytes, counted while it is read, is
// refused. Returns 0 with `text` filled, or the refusal's code with `text` empty; short reads and
// interruptions are resumed.
err_code_t FILE_read_regular(const std::string& path, size_t cap, std::string& text);

// What FILE_open_for_write does with a symbolic link (or a second hard link) found at its path.
enum class FILE_link_policy
{
    replace, // the link alone is removed (never its target) and a new file made in its place
    refuse   // nothing is written: the call fails with ELOOP
};

// Opens `path` for writing as a regular file, never through a link: `access` is O_WRONLY or O_RDWR,
// optionally with O_APPEND; a missing file is created with `mode` (through the umask); `truncate` empties
// the file once it is known to be a regular file of its own. A link (or a second hard link) is handled by
// `policy`, with a warning line in the log either way; anything else that is not a regular file is
// refused without being written or waited on. On success `file` holds the descriptor (blocking mode,
// close-on-exec) and 0 is returned; on failure `file` holds none and the code says why.
err_code_t FILE_open_for_write(const std::string& path, int access, mode_t mode, bool truncate,
                               FILE_link_policy policy, FILE_fd& file);
