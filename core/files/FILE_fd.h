#pragma once

#include "core/files/UTL_error.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// The descriptor-level helpers of every part of the program that writes files: the file operations, the
// zip code, the disk writer and the HTTP client. Failures are category-4 codes (core/files/UTL_error.h),
// 0 for success. No global state: any thread may call them, and each object belongs to one thread at a
// time. Calls block on the disk as the system calls they make do.

// The code of a failure that a system call has just reported: its errno as a category-4 code, or EIO when
// the call left errno at 0, so that a failure never reads as success. Call it right after the failing call.
err_code_t FILE_errno_or_eio();

// Owns one open descriptor, or none (-1), and closes it when it goes out of scope. Movable, not copyable:
// a move hands the descriptor on and leaves the source holding none.
class FILE_fd
{
public:
    FILE_fd() = default;
    explicit FILE_fd(int fd) : m_fd(fd) {}
    FILE_fd(FILE_fd&& other) noexcept : m_fd(other.release()) {}
    FILE_fd& operator=(FILE_fd&& other) noexcept;
    ~FILE_fd() { reset(); }

    FILE_fd(const FILE_fd&) = delete;
    FILE_fd& operator=(const FILE_fd&) = delete;

    int get() const { return m_fd; }

    // Gives the descriptor up without closing it; the object then holds none.
    int release();

    // Closes the descriptor held, if any (a failing close is not reported), and takes `fd`.
    void reset(int fd = -1);

    // Closes the descriptor held and says how that went: 0, or FILE_errno_or_eio() of a failing close; 0
    // when none was held. The object then holds none. For files whose last write the close may still fail.
    err_code_t close();

private:
    int m_fd = -1;
};

// Writes all `length` bytes at the descriptor's position, calling write again after a short write and
// after EINTR. 0 once every byte is written; otherwise FILE_errno_or_eio() of the failing call, or EIO
// when write wrote nothing without reporting an error. Bytes written before a failure stay written.
err_code_t FILE_write_all(int fd, const void* bytes, size_t length);

// Write-temp-then-rename: the new contents of a target are made under a temporary name in the target's
// own folder and renamed over the target only once complete, so the target is replaced whole or not at
// all. Until commit() succeeds an existing target stays as it was; a replacement that fails, or that is
// destroyed uncommitted, removes its temporary. Nothing is synced to the disk here.
//
// The temporary's name is "." + the target's name (its first 200 bytes, so the name stays below the
// file-name limit) + ".tmp-" + process id + "-" + a serial number of the process; it is created
// exclusively, never through a link, and another name is tried while one is taken. While it exists it is
// known to FILE_remove_replacements_in_signal (below), so that a signal that ends the process takes it
// along; the create calls fail with ECANCELED once that has begun.
//
// A temporary file is held (FILE_hold_temporary) from its making until the replacement ends, through the
// rename: the process number in its name means nothing to a process of another process-number namespace
// (a container, a sandbox) or of another machine sharing the folder, so a sweep of leftovers asks the
// file itself whether its run still lives (core/engine/ins_leftovers.h). A name that a sweep takes
// between the making and the hold is given up for another. A link cannot be held: when its rename finds
// the temporary gone, taken by such a sweep, the link is made again under a new name (a few times).
class FILE_replacement
{
public:
    // `folder` is an open folder descriptor and `target` a name in it, or AT_FDCWD and a path (the
    // temporary then goes in the path's folder). Touches nothing until create_file or create_link.
    FILE_replacement(int folder, const std::string& target);
    // Removes a temporary that was made and not committed, closing its descriptor first.
    ~FILE_replacement();

    FILE_replacement(const FILE_replacement&) = delete;
    FILE_replacement& operator=(const FILE_replacement&) = delete;

    // Makes the temporary as a new regular file, open for writing through fd(), with `mode`, which
    // passes through the process umask, and holds it. 0, or FILE_errno_or_eio() of the failing call
    // (nothing made); EAGAIN when sweeps of leftovers took 16 names in a row.
    err_code_t create_file(mode_t mode);

    // Makes the temporary as a symbolic link whose stored text is `link_text`. 0, or FILE_errno_or_eio()
    // of the failing call (nothing made).
    err_code_t create_link(const std::string& link_text);

    // The temporary file's descriptor after create_file, until commit; -1 otherwise.
    int fd() const { return m_file.get(); }

    // Ends the replacement once, after a create call succeeded: closes the temporary file and, when
    // `result` is 0 and the close succeeded, renames the temporary over the target. On any failure (a
    // non-zero `result`, a failed close or rename) the temporary is removed and the target left as it
    // was. Returns `result` when it is not 0, otherwise the close's or the rename's failure code, else 0.
    // Without a temporary it returns `result`, or EINVAL for a `result` of 0.
    err_code_t commit(err_code_t result);

private:
    void make_temp_name();
    err_code_t rename_over_target();
    // Enters the temporary in the table that FILE_remove_replacements_in_signal empties, and takes it out.
    bool enter_temp();
    void note_temp();
    void forget_temp();

    int m_folder;
    std::string m_target;
    std::string m_temp; // empty while no temporary exists
    FILE_fd m_file;
    std::string m_link_text; // a link temporary's stored text, to make it again
    int m_slot = -1;         // the temporary's entry in the signal handler's table; -1 for none
};

// Holds a temporary file that was just made as `name` in the folder `folder` (an open folder descriptor,
// or AT_FDCWD and a path) and is open for writing as `fd`: takes a write lock on the whole file through
// its open file description (F_OFD_SETLK). The lock lasts while a descriptor of that description is open,
// conflicts with a lock through any other description, of this process or another, and is seen by every
// process on this machine and by other machines where the file system shares its locks. True when `fd` holds
// the lock and `name` still names its file, or when the file system keeps no locks; false when a sweep of
// leftovers has the file (it holds a lock on it) or has removed the name already: the caller then leaves that
// name to the sweep and makes another. Never blocks. Any thread.
bool FILE_hold_temporary(int folder, const std::string& name, int fd);

// The process id in a temporary's name that FILE_replacement makes: true, with `pid`, when `name` has
// exactly that form ("." + 1 to 200 bytes + ".tmp-" + a process id above 0 + "-" + a serial number, both
// numbers in decimal without a leading zero and within their types); any other name, however alike, is
// not one of ours. Any thread.
bool FILE_replacement_temp_pid(const std::string& name, pid_t& pid);

// For the handler of a signal that ends the process (SIGTERM, SIGINT, SIGHUP): removes the temporary of
// every replacement under way, made and not yet committed or destroyed, so that a stopped run leaves
// none beside its targets. Async-signal-safe: no lock, no allocation, only atomic operations and
// unlinkat. The process is expected to end right after: from then on a new temporary is removed as soon
// as it is made and its create call fails with ECANCELED. One made by a thread that the process's end
// stops before it can look, or one beyond 256 at once or with a name (path) of 1024 bytes or more, may
// stay; the install engine removes those of an installed copy at its next run.
void FILE_remove_replacements_in_signal();
