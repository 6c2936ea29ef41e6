#include "app/Installer-f/ins_beneath.h"

#include "core/files/FILE_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
// Closes the folder descriptor it holds.
class folder_fd
{
public:
    folder_fd() = default;
    folder_fd(const folder_fd&) = delete;
    folder_fd& operator=(const folder_fd&) = delete;
    ~folder_fd() { reset(-1); }

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// `relative` cut into its components.
struct split_path
{
    std::vector<std::string> parts;
    bool names_folder = false; // ended in "/"
};
} // namespace

static err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

static err_code_t failure_code()
{
    const err_code_t code = make_errno();
    return code != 0 ? code : errno_code(EIO);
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

static bool split_relative(const std::string& relative, split_path& out)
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
        if (part.empty() || part == "." || part == "..")
            return false;
        out.parts.push_back(part);
        begin = end + 1;
    }
    out.names_folder = relative.back() == '/';
    return true;
}

// Opens the root and splits the corrected relative path; the root descriptor lands in `root_fd`.
static err_code_t open_beneath(const std::string& root, const std::string& relative, folder_fd& root_fd,
                               split_path& path)
{
    if (root.empty()) // would name the application folder: never an installation
        return errno_code(EINVAL);
    const std::string root_full = path_to_full_beneath(root, std::string());
    if (!split_relative(corrected_relative(root_full, root, relative), path))
        return errno_code(EINVAL);
    root_fd.reset(open(root_full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return root_fd.get() >= 0 ? 0 : failure_code();
}

// True when entry `name` of `parent` is a symbolic link (the system reports a link opened as a folder
// without following it as "not a folder"; the installer says what it really is).
static bool is_link(int parent, const std::string& name)
{
    struct stat info;
    return fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Opens folder `name` of `parent` without following a link; with `create`, makes it first when missing.
static err_code_t step_into(int parent, const std::string& name, bool create, folder_fd& out)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create)
    {
        // Another process may make it between the two calls: that folder serves as well.
        if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
            return failure_code();
        fd = openat(parent, name.c_str(), flags);
    }
    if (fd < 0)
        return errno == ENOTDIR && is_link(parent, name) ? errno_code(ELOOP) : failure_code();
    out.reset(fd);
    return 0;
}

// Walks the first `count` components from the root; the last folder reached ends in `current`.
static err_code_t walk(folder_fd& current, const split_path& path, size_t count, bool create)
{
    for (size_t i = 0; i < count; ++i)
    {
        folder_fd next;
        const err_code_t result = step_into(current.get(), path.parts[i], create, next);
        if (result != 0)
            return result;
        current.reset(next.release());
    }
    return 0;
}

err_code_t beneath_make_folder(const std::string& root, const std::string& relative)
{
    folder_fd current;
    split_path path;
    const err_code_t opened = open_beneath(root, relative, current, path);
    if (opened != 0)
        return opened;
    return walk(current, path, path.parts.size(), true);
}

err_code_t beneath_delete(const std::string& root, const std::string& relative)
{
    folder_fd current;
    split_path path;
    err_code_t result = open_beneath(root, relative, current, path);
    if (result == 0)
        result = walk(current, path, path.parts.size() - 1, false);
    if (result != 0)
        return result;
    const int flags = path.names_folder ? AT_REMOVEDIR : 0;
    return unlinkat(current.get(), path.parts.back().c_str(), flags) == 0 ? 0 : failure_code();
}
