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

// A process that exists, whoever it belongs to (EPERM: it is someone else's), may still be writing.
static bool process_runs(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool ins_is_leftover_name(const std::string& name, bool in_root)
{
    pid_t pid = 0;
    if (FILE_replacement_temp_pid(name, pid))
        return !process_runs(pid);
    return in_root && ins_is_payload_file_name(name);
}

// Only what a run makes: a temporary is a regular file or a link.
static bool is_file_or_link(int folder, const dirent& entry)
{
    if (entry.d_type == DT_REG || entry.d_type == DT_LNK)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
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
        if (!ins_is_leftover_name(entry->d_name, folder.empty()) || !is_file_or_link(opened.get(), *entry))
            continue;
        if (unlinkat(opened.get(), entry->d_name, 0) != 0)
            continue;
        ++removed;
        nimbrel_log_write(3, "INS", "Removed %s%s%s, left by a run that was stopped\n", root_full.c_str(),
                          folder.c_str(), entry->d_name);
    }
    closedir(dir);
    return removed;
}
