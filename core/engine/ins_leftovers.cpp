#include "core/engine/ins_leftovers.h"

#include "core/engine/ins_beneath.h"
#include "core/engine/ins_streamed.h"
#include "core/files/FILE_fd.h"
#include "core/thread/UTL_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// A process that exists, whoever it belongs to (EPERM: it is someone else's), may still be writing. The
// file's lock decides for the runs this cannot see, but the number still keeps what a lock cannot show:
// a link temporary (a link cannot be locked), a file on a file system that keeps no locks and one of a
// run of an earlier build that took none. A number taken since by another process only keeps a leftover
// until that process ends.
static bool process_runs(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool ins_is_leftover_name(const std::string& name, bool in_root)
{
    pid_t pid = 0;
    if (FILE_replacement_temp_pid(name, pid))
        return !process_runs(pid);
    // The named payload file is never held: its maker removes the name the moment it is made and keeps only
    // the descriptor, so a sweep that takes the name first takes nothing that the run still needs.
    return in_root && ins_is_payload_file_name(name);
}

enum class entry_kind
{
    file,
    link,
    other
};

// Only what a run makes: a temporary is a regular file or a link.
static entry_kind kind_of(int folder, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return entry_kind::file;
    if (entry.d_type == DT_LNK)
        return entry_kind::link;
    struct stat info;
    if (entry.d_type != DT_UNKNOWN || fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return entry_kind::other;
    return S_ISREG(info.st_mode)   ? entry_kind::file
           : S_ISLNK(info.st_mode) ? entry_kind::link
                                   : entry_kind::other;
}

// Removes the regular file `name` of `folder` unless a run holds it. The sweep's own lock, a read lock
// that conflicts with the writer's, is held through the removal: a run that made the file a moment ago
// and locks it only now either finds the sweep's lock or, once the sweep is done, its name gone, and
// gives the name up in both cases (FILE_hold_temporary). Opened without blocking and its type checked on
// the descriptor: a pipe swapped in meanwhile is never waited on, a device never read.
static bool remove_unheld_file(int folder, const char* name)
{
    const FILE_fd file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held;
    if (file.get() < 0 || fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode))
        return false;
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(file.get(), F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES))
        return false;
    struct stat named;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
        return false;
    return unlinkat(folder, name, 0) == 0;
}

static bool remove_leftover(int folder, const dirent& entry)
{
    switch (kind_of(folder, entry))
    {
    case entry_kind::file:
        return remove_unheld_file(folder, entry.d_name);
    case entry_kind::link:
        return unlinkat(folder, entry.d_name, 0) == 0;
    case entry_kind::other:
        break;
    }
    return false;
}

size_t ins_remove_leftovers(const std::string& root_full, const std::string& folder)
{
    beneath_path path;
    if (!folder.empty() && !beneath_split(folder, path))
        return 0;
    FILE_fd opened;
    if (beneath_walk(root_full, path, path.parts.size(), false, opened) != 0)
        return 0;
    const int listed = fcntl(opened.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (dir == nullptr)
    {
        if (listed >= 0)
            close(listed);
        return 0;
    }
    size_t removed = 0;
    while (const dirent* entry = readdir(dir))
    {
        if (!ins_is_leftover_name(entry->d_name, folder.empty()) || !remove_leftover(opened.get(), *entry))
            continue;
        ++removed;
        nimbrel_log_write(3, "INS", "Removed %s%s%s, left by a run that was stopped\n", root_full.c_str(),
                          folder.c_str(), entry->d_name);
    }
    closedir(dir);
    return removed;
}
