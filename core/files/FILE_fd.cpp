#include "core/files/FILE_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

static const size_t s_temp_stem_max = 200; // keeps temporary names below the file-name limit

err_code_t FILE_errno_or_eio()
{
    const err_code_t code = make_errno();
    return code != 0 ? code : err_make(ERR_CAT_ERRNO, EIO);
}

FILE_fd& FILE_fd::operator=(FILE_fd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FILE_fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FILE_fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

err_code_t FILE_fd::close()
{
    const int fd = release();
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    return fd < 0 || ::close(fd) == 0 ? 0 : FILE_errno_or_eio();
}

err_code_t FILE_write_all(int fd, const void* bytes, size_t length)
{
    const char* next = static_cast<const char*>(bytes);
    while (length > 0)
    {
        const ssize_t written = write(fd, next, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written == 0 ? err_make(ERR_CAT_ERRNO, EIO) : FILE_errno_or_eio();
        next += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}

FILE_replacement::FILE_replacement(int folder, const std::string& target) : m_folder(folder), m_target(target)
{
}

FILE_replacement::~FILE_replacement()
{
    if (m_temp.empty())
        return;
    m_file.reset();
    unlinkat(m_folder, m_temp.c_str(), 0);
}

void FILE_replacement::make_temp_name()
{
    static std::atomic<unsigned> s_serial{0};
    const size_t leaf_at = m_target.rfind('/') + 1; // 0 when the target has no folder part
    m_temp = m_target.substr(0, leaf_at) + "." + m_target.substr(leaf_at, s_temp_stem_max) + ".tmp-" +
             std::to_string(getpid()) + "-" + std::to_string(s_serial++);
}

err_code_t FILE_replacement::create_file(mode_t mode)
{
    for (;;)
    {
        make_temp_name();
        m_file.reset(
            openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (m_file.get() >= 0)
            return 0;
        const err_code_t code = FILE_errno_or_eio();
        m_temp.clear();
        if (code != err_make(ERR_CAT_ERRNO, EEXIST))
            return code;
    }
}

err_code_t FILE_replacement::create_link(const std::string& link_text)
{
    for (;;)
    {
        make_temp_name();
        if (symlinkat(link_text.c_str(), m_folder, m_temp.c_str()) == 0)
            return 0;
        const err_code_t code = FILE_errno_or_eio();
        m_temp.clear();
        if (code != err_make(ERR_CAT_ERRNO, EEXIST))
            return code;
    }
}

err_code_t FILE_replacement::commit(err_code_t result)
{
    if (m_temp.empty())
        return result != 0 ? result : err_make(ERR_CAT_ERRNO, EINVAL);
    const err_code_t closed = m_file.close();
    if (result == 0)
        result = closed;
    if (result == 0 && renameat(m_folder, m_temp.c_str(), m_folder, m_target.c_str()) != 0)
        result = FILE_errno_or_eio();
    if (result != 0)
        unlinkat(m_folder, m_temp.c_str(), 0);
    m_temp.clear();
    return result;
}
