#include "core/files/FILE_guarded.h"

#include "core/thread/UTL_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

static bool is_code(err_code_t code, int value)
{
    return code == errno_code(value);
}

// A missing file is the normal case of a first run and is not worth a line.
static void log_read_refusal(const std::string& path, err_code_t code, size_t cap)
{
    if (is_code(code, ENOENT))
        return;
    if (is_code(code, ELOOP))
        nimbrel_log_write(2, "SYS", "%s is a link; it was not read.", path.c_str());
    else if (is_code(code, EINVAL))
        nimbrel_log_write(2, "SYS", "%s is not a regular file; it was not read.", path.c_str());
    else if (is_code(code, EFBIG))
        nimbrel_log_write(2, "SYS", "%s is larger than %zu bytes; it was not read.", path.c_str(), cap);
    else
        nimbrel_log_write(2, "SYS", "%s could not be read: %s", path.c_str(), error_str(code).c_str());
}

static void log_write_refusal(const std::string& path, err_code_t code)
{
    if (is_code(code, ELOOP))
        nimbrel_log_write(2, "SYS", "%s is a link; nothing was written through it.", path.c_str());
    else if (is_code(code, EINVAL))
        nimbrel_log_write(2, "SYS", "%s is not a regular file; nothing was written to it.", path.c_str());
    else
        nimbrel_log_write(2, "SYS", "%s could not be opened for writing: %s", path.c_str(),
                          error_str(code).c_str());
}

// The open's own failure, with the kinds of file that refuse to be opened so (a folder for writing, a
// FIFO without a reader, a socket) counted as what they are: not a regular file.
static err_code_t open_failure()
{
    const int value = errno;
    return value == EISDIR || value == ENXIO || value == ENODEV ? errno_code(EINVAL) : FILE_errno_or_eio();
}

// Reads until the end of the file or until more than `cap` bytes have come.
static err_code_t read_capped(int fd, size_t cap, std::string& text)
{
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FILE_errno_or_eio();
        if (got == 0)
            return 0;
        text.append(buffer, static_cast<size_t>(got));
        // The size seen at the open may have grown since.
        if (text.size() > cap)
            return errno_code(EFBIG);
    }
}

static err_code_t read_open_file(int fd, size_t cap, std::string& text)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return FILE_errno_or_eio();
    if (!S_ISREG(info.st_mode))
        return errno_code(EINVAL);
    if (static_cast<unsigned long long>(info.st_size) > cap)
        return errno_code(EFBIG);
    return read_capped(fd, cap, text);
}

err_code_t FILE_read_regular(const std::string& path, size_t cap, std::string& text)
{
    text.clear();
    FILE_fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    const err_code_t code = file.get() < 0 ? open_failure() : read_open_file(file.get(), cap, text);
    if (code != 0)
    {
        text.clear();
        log_read_refusal(path, code, cap);
    }
    return code;
}

// Whether an open descriptor is a regular file that no other name shares: a second hard link would let
// a write reach a file elsewhere just as a symbolic link would.
static err_code_t check_own_regular(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return FILE_errno_or_eio();
    if (!S_ISREG(info.st_mode))
        return errno_code(EINVAL);
    return info.st_nlink > 1 ? errno_code(ELOOP) : 0;
}

// The descriptor in blocking mode, emptied when asked.
static err_code_t ready_for_writing(int fd, bool truncate)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FILE_errno_or_eio();
    return truncate && ftruncate(fd, 0) != 0 ? FILE_errno_or_eio() : 0;
}

static err_code_t open_once(const std::string& path, int access, mode_t mode, bool truncate, FILE_fd& file)
{
    file.reset(open(path.c_str(), access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (file.get() < 0)
        return open_failure();
    err_code_t code = check_own_regular(file.get());
    if (code == 0)
        code = ready_for_writing(file.get(), truncate);
    if (code != 0)
        file.reset();
    return code;
}

err_code_t FILE_open_for_write(const std::string& path, int access, mode_t mode, bool truncate,
                               FILE_link_policy policy, FILE_fd& file)
{
    err_code_t code = open_once(path, access, mode, truncate, file);
    if (is_code(code, ELOOP) && policy == FILE_link_policy::replace)
    {
        if (unlink(path.c_str()) != 0)
            code = FILE_errno_or_eio();
        else
        {
            nimbrel_log_write(2, "SYS", "%s was a link; the link was removed and a file made in its place.",
                              path.c_str());
            // Whatever is found there now, even a link planted again, is refused.
            code = open_once(path, access, mode, truncate, file);
        }
    }
    if (code != 0)
        log_write_refusal(path, code);
    return code;
}
