#include "core/engine/ins_beneath.h"

#include "core/files/FILE_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

static err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

// The letter-case corrected form of `relative`; correction never changes a path's length and leaves the
// root as given, so the tail of the corrected whole is the corrected relative.
static std::string corrected_relative(const std::string& root_full, const std::string& root,
                                      const std::string& relative)
{
    const std::string whole = path_to_full_beneath(root, relative);
    if (whole.size() == root_full.size() + relative.size() &&
        whole.compare(0, root_full.size(), root_full) == 0)
        return whole.substr(root_full.size());
    return relative;
}

static bool is_plain_component(const std::string& part)
{
    return !part.empty() && part != "." && part != "..";
}

bool beneath_split(const std::string& relative, beneath_path& out)
{
    if (relative.empty() || relative[0] == '/')
        return false;
    size_t begin = 0;
    while (begin < relative.size())
    {
        size_t end = relative.find('/', begin);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(begin, end - begin);
        if (!is_plain_component(part))
            return false;
        out.parts.push_back(part);
        begin = end + 1;
    }
    out.names_folder = relative.back() == '/';
    return true;
}

// The full root and the split, corrected relative path.
static err_code_t resolve_beneath(const std::string& root, const std::string& relative,
                                  std::string& root_full, beneath_path& path)
{
    if (root.empty()) // would name the application folder: never an installation
        return errno_code(EINVAL);
    root_full = path_to_full_beneath(root, std::string());
    if (!beneath_split(corrected_relative(root_full, root, relative), path))
        return errno_code(EINVAL);
    return 0;
}

std::string beneath_root_full(const std::string& root)
{
    if (root.empty())
        return std::string();
    std::string full = path_to_full_beneath(root, std::string());
    if (full.empty() || full.back() != '/')
        full += '/';
    return full;
}

// True when entry `name` of `parent` is a symbolic link (the system reports a link opened as a folder
// without following it as "not a folder"; the installer says what it really is).
static bool is_link(int parent, const std::string& name)
{
    struct stat info;
    return fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

err_code_t beneath_step(int parent, const std::string& name, beneath_create create, FILE_fd& out)
{
    if (!is_plain_component(name)) // a path that did not come from beneath_split
        return errno_code(EINVAL);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Whatever is already there (a link included) makes mkdirat fail with EEXIST, and the open below
    // then judges it as the open-first order would.
    if (create == beneath_create::missing && mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        return FILE_errno_or_eio();
    int fd = openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create != beneath_create::no)
    {
        // Another process may make it between the two calls: that folder serves as well.
        if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
            return FILE_errno_or_eio();
        fd = openat(parent, name.c_str(), flags);
    }
    if (fd < 0)
        return errno == ENOTDIR && is_link(parent, name) ? err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER)
                                                         : FILE_errno_or_eio();
    out.reset(fd);
    return 0;
}

err_code_t beneath_walk(const std::string& root_full, const beneath_path& path, size_t count, bool create,
                        FILE_fd& folder)
{
    folder.reset();
    FILE_fd current(open(root_full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        return FILE_errno_or_eio();
    for (size_t i = 0; i < count && i < path.parts.size(); ++i)
    {
        FILE_fd next;
        const err_code_t result = beneath_step(current.get(), path.parts[i],
                                               create ? beneath_create::yes : beneath_create::no, next);
        if (result != 0)
            return result;
        current = std::move(next);
    }
    folder = std::move(current);
    return 0;
}

err_code_t beneath_make_folder(const std::string& root, const std::string& relative)
{
    std::string root_full;
    beneath_path path;
    const err_code_t resolved = resolve_beneath(root, relative, root_full, path);
    if (resolved != 0)
        return resolved;
    FILE_fd folder;
    return beneath_walk(root_full, path, path.parts.size(), true, folder);
}

err_code_t beneath_delete(const std::string& root, const std::string& relative)
{
    std::string root_full;
    beneath_path path;
    FILE_fd folder;
    err_code_t result = resolve_beneath(root, relative, root_full, path);
    if (result == 0)
        result = beneath_walk(root_full, path, path.parts.size() - 1, false, folder);
    if (result != 0)
        return result;
    const int flags = path.names_folder ? AT_REMOVEDIR : 0;
    return unlinkat(folder.get(), path.parts.back().c_str(), flags) == 0 ? 0 : FILE_errno_or_eio();
}

err_code_t beneath_replace_file(const std::string& root, const std::string& relative,
                                const std::string& bytes, mode_t mode)
{
    std::string root_full;
    beneath_path path;
    FILE_fd folder;
    err_code_t result = resolve_beneath(root, relative, root_full, path);
    if (result == 0 && path.names_folder)
        result = errno_code(EINVAL);
    if (result == 0)
        result = beneath_walk(root_full, path, path.parts.size() - 1, true, folder);
    if (result != 0)
        return result;
    FILE_replacement file(folder.get(), path.parts.back());
    result = file.create_file(mode);
    if (result != 0)
        return result;
    // The creation mode passed through the umask; the file's mode is meant exactly.
    if (fchmod(file.fd(), mode) != 0)
        result = FILE_errno_or_eio();
    if (result == 0)
        result = FILE_write_all(file.fd(), bytes.data(), bytes.size());
    return file.commit(result);
}

std::string beneath_linked_folder(const std::string& root, const std::string& relative)
{
    std::string root_full;
    beneath_path path;
    if (resolve_beneath(root, relative, root_full, path) != 0)
        return std::string();
    FILE_fd current(open(root_full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string walked;
    for (size_t i = 0; current.get() >= 0 && i < path.parts.size(); ++i)
    {
        walked += path.parts[i];
        FILE_fd next;
        const err_code_t result = beneath_step(current.get(), path.parts[i], beneath_create::no, next);
        if (result == err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER))
            return walked;
        if (result != 0)
            break;
        walked += '/';
        current = std::move(next);
    }
    return std::string();
}

std::string beneath_folded(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}
