#include "core/files/FILE_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

static const size_t s_temp_stem_max = 200; // keeps temporary names below the file-name limit
static const char s_temp_mark[] = ".tmp-";

// ---- The temporaries under way, for a signal handler ----

namespace
{
enum : int
{
    SLOT_FREE,
    SLOT_FILLING, // being entered by its replacement
    SLOT_LIVE,    // names a temporary that exists
    SLOT_REMOVING // taken by the signal handler, which never gives it back
};

const size_t s_slot_count = 256;
const size_t s_slot_name_max = 1024;

// A handler may read a slot only once it has taken it from SLOT_LIVE, so that it never reads a name
// that a replacement is writing, nor one that another temporary's entry is overwriting.
struct temp_slot
{
    std::atomic<int> state{SLOT_FREE};
    int folder = -1;
    char name[s_slot_name_max] = {};
};

temp_slot s_slots[s_slot_count];

// Set by the handler before it looks at the slots: a temporary entered after it looked removes itself.
std::atomic<bool> s_ending{false};
} // namespace

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler takes the slots");

void FILE_replacement::note_temp()
{
    m_slot = -1;
    if (m_temp.size() >= s_slot_name_max)
        return;
    for (size_t i = 0; i < s_slot_count; ++i)
    {
        int expected = SLOT_FREE;
        if (!s_slots[i].state.compare_exchange_strong(expected, SLOT_FILLING))
            continue;
        s_slots[i].folder = m_folder;
        memcpy(s_slots[i].name, m_temp.c_str(), m_temp.size() + 1);
        s_slots[i].state.store(SLOT_LIVE);
        m_slot = static_cast<int>(i);
        return;
    }
}

// Called once the temporary is renamed or removed, so that it is never left out: a handler that takes the
// slot before that removes the temporary or, once it is renamed, finds nothing under its name, which no
// other file of the process ever gets. A slot the handler has taken stays with it: the process is ending.
void FILE_replacement::forget_temp()
{
    if (m_slot < 0)
        return;
    int expected = SLOT_LIVE;
    s_slots[m_slot].state.compare_exchange_strong(expected, SLOT_FREE);
    m_slot = -1;
}

// Once the temporary is made: enters it for a signal handler. False, with the temporary removed again, when
// a handler has begun meanwhile, since it may have passed this slot already: the process is ending.
bool FILE_replacement::enter_temp()
{
    note_temp();
    if (!s_ending.load())
        return true;
    m_file.reset();
    unlinkat(m_folder, m_temp.c_str(), 0);
    forget_temp();
    m_temp.clear();
    return false;
}

void FILE_remove_replacements_in_signal()
{
    s_ending.store(true);
    for (temp_slot& slot : s_slots)
    {
        int expected = SLOT_LIVE;
        if (slot.state.compare_exchange_strong(expected, SLOT_REMOVING))
            unlinkat(slot.folder, slot.name, 0);
    }
}

static bool all_digits(const std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return end > begin;
}

// A decimal number as std::to_string writes it (no sign, no leading zero), within `max`.
static bool read_number(const std::string& text, size_t begin, size_t end, unsigned long long max,
                        unsigned long long& value)
{
    if (!all_digits(text, begin, end) || end - begin > 19 || (text[begin] == '0' && end - begin > 1))
        return false;
    value = 0;
    for (size_t i = begin; i < end; ++i)
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
    return value <= max;
}

bool FILE_replacement_temp_pid(const std::string& name, pid_t& pid)
{
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.empty() || name[0] != '.')
        return false;
    size_t digits = dash;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    const size_t mark_length = sizeof(s_temp_mark) - 1;
    if (digits < 1 + mark_length || name.compare(digits - mark_length, mark_length, s_temp_mark) != 0)
        return false;
    const size_t stem = digits - mark_length - 1;
    unsigned long long process = 0;
    unsigned long long serial = 0;
    if (stem < 1 || stem > s_temp_stem_max || !read_number(name, digits, dash, INT_MAX, process) ||
        process == 0 || !read_number(name, dash + 1, name.size(), UINT_MAX, serial))
        return false;
    pid = static_cast<pid_t>(process);
    return true;
}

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
    forget_temp();
}

void FILE_replacement::make_temp_name()
{
    static std::atomic<unsigned> s_serial{0};
    const size_t leaf_at = m_target.rfind('/') + 1; // 0 when the target has no folder part
    m_temp = m_target.substr(0, leaf_at) + "." + m_target.substr(leaf_at, s_temp_stem_max) + s_temp_mark +
             std::to_string(getpid()) + "-" + std::to_string(s_serial++);
}

bool FILE_hold_temporary(int folder, const std::string& name, int fd)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) != 0)
        // Without locks a sweep can tell a live run only by the process number in the name.
        return errno != EAGAIN && errno != EACCES;
    // A sweep that locked the file first and removed it has let go by now: the lock came too late.
    struct stat held, named;
    return fstat(fd, &held) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Names lost to sweeps in a row before a create call gives up: a sweep takes a name only in the moment
// between its making and its hold, so more than a few in a row means the locks are taken by something else.
static const int s_names_lost_max = 16;

err_code_t FILE_replacement::create_file(mode_t mode)
{
    for (int lost = 0; lost < s_names_lost_max;)
    {
        make_temp_name();
        m_file.reset(
            openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (m_file.get() < 0)
        {
            const err_code_t code = FILE_errno_or_eio();
            m_temp.clear();
            if (code != err_make(ERR_CAT_ERRNO, EEXIST))
                return code;
            continue;
        }
        if (!enter_temp())
            return err_make(ERR_CAT_ERRNO, ECANCELED);
        if (FILE_hold_temporary(m_folder, m_temp, m_file.get()))
            return 0;
        // The sweep that has it removes it.
        m_file.reset();
        forget_temp();
        m_temp.clear();
        ++lost;
    }
    return err_make(ERR_CAT_ERRNO, EAGAIN);
}

err_code_t FILE_replacement::create_link(const std::string& link_text)
{
    m_link_text = link_text;
    for (;;)
    {
        make_temp_name();
        if (symlinkat(link_text.c_str(), m_folder, m_temp.c_str()) == 0)
            return enter_temp() ? 0 : err_make(ERR_CAT_ERRNO, ECANCELED);
        const err_code_t code = FILE_errno_or_eio();
        m_temp.clear();
        if (code != err_make(ERR_CAT_ERRNO, EEXIST))
            return code;
    }
}

// Links made again when a sweep took the link temporary before its rename; each try is a new name, and a
// sweep takes a link only in the moment between its making and its rename.
static const int s_link_tries = 4;

err_code_t FILE_replacement::rename_over_target()
{
    for (int tries = 1;; ++tries)
    {
        if (renameat(m_folder, m_temp.c_str(), m_folder, m_target.c_str()) == 0)
            return 0;
        const err_code_t code = FILE_errno_or_eio();
        if (m_link_text.empty() || code != err_make(ERR_CAT_ERRNO, ENOENT) || tries == s_link_tries)
            return code;
        forget_temp();
        m_temp.clear();
        const err_code_t made = create_link(m_link_text);
        if (made != 0)
            return made;
    }
}

err_code_t FILE_replacement::commit(err_code_t result)
{
    if (m_temp.empty())
        return result != 0 ? result : err_make(ERR_CAT_ERRNO, EINVAL);
    // The file stays held through the rename: its lock lasts while a descriptor of it is open, and the
    // close that may still report a failed write comes first.
    const FILE_fd hold(m_file.get() >= 0 ? fcntl(m_file.get(), F_DUPFD_CLOEXEC, 0) : -1);
    const err_code_t closed = m_file.close();
    if (result == 0)
        result = closed;
    if (result == 0)
        result = rename_over_target();
    if (result != 0 && !m_temp.empty())
        unlinkat(m_folder, m_temp.c_str(), 0);
    forget_temp();
    m_temp.clear();
    return result;
}
