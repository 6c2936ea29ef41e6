#include "app/Installer-f/ins_writer.h"

#include "app/Installer-f/ins_stage_common.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>

namespace
{
// Closes a descriptor on every way out.
class scoped_fd
{
public:
    explicit scoped_fd(int fd) : m_fd(fd) {}
    ~scoped_fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    scoped_fd(const scoped_fd&) = delete;
    scoped_fd& operator=(const scoped_fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

static const size_t s_temp_stem_max = 200; // keeps temporary names below the file-name limit

// The errno of the failure just reported, EIO when the system left errno at 0: a failure never reads as
// success.
static err_code_t failure_code()
{
    const err_code_t code = make_errno();
    return code != 0 ? code : err_make(ERR_CAT_ERRNO, EIO);
}

bool ins_link_target_is_inside(const std::string& link_path, const std::string& target)
{
    if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos)
        return false;
    int depth = 0;
    for (char c : link_path)
        depth += c == '/' ? 1 : 0;
    bool seen_name = false;
    size_t start = 0;
    while (start <= target.size())
    {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string part = target.substr(start, end - start);
        if (part == "..")
        {
            if (seen_name || --depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
            seen_name = true;
        start = end + 1;
    }
    return true;
}

static bool is_plain_component(const std::string& part)
{
    return !part.empty() && part != "." && part != "..";
}

// Opens the folder `part` inside the folder `fd` without following a link; -1 with errno set on failure,
// ELOOP when `part` is a symbolic link.
static int open_folder_no_link(int fd, const std::string& part)
{
    if (!is_plain_component(part))
    {
        errno = EINVAL;
        return -1;
    }
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (next < 0 && errno == ENOTDIR && fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode))
        errno = ELOOP;
    return next;
}

// Opens the folder that holds `rel` below the installation folder `base`, walking one component at a time
// and following no symbolic link; `leaf` receives the last component. -1 with errno set on failure.
static int open_parent_beneath(const std::string& base, const std::string& rel, std::string& leaf)
{
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    for (size_t slash = rel.find('/'); fd >= 0 && slash != std::string::npos; slash = rel.find('/', start))
    {
        const int next = open_folder_no_link(fd, rel.substr(start, slash - start));
        const int saved = errno;
        close(fd);
        errno = saved;
        fd = next;
        start = slash + 1;
    }
    leaf = rel.substr(std::min(start, rel.size()));
    if (fd >= 0 && !is_plain_component(leaf))
    {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The installation folder `base` (absolute, as given) + `row_path` with the letter case of the row's
// components corrected as every path of the program is (set_path_to_full), but with the folder's correction
// reused from the last file of the same folder: a new file is missing as spelled, so its correction walks
// and lists every folder from the installation folder down, and files arrive folder by folder.
static std::string corrected_path(const std::string& base, const std::string& row_path, ins_folder_case& last)
{
    const std::string full = base + row_path;
    if (case_sensitive == 0 || full.size() >= INS_FIND_PATH_MAX)
        return full;
    struct stat info;
    if (stat(full.c_str(), &info) == 0)
        return full;
    const size_t leaf_at = full.rfind('/') + 1;
    std::string path = full;
    if (!last.spelled.empty() && last.spelled.size() == leaf_at &&
        full.compare(0, leaf_at, last.spelled) == 0)
    {
        path.replace(0, leaf_at, last.corrected);
        findPath_walk(&path[0], leaf_at);
        return path;
    }
    const bool folder_matched = findPath_walk(&path[0], base.size()) >= leaf_at;
    last.spelled = folder_matched ? full.substr(0, leaf_at) : std::string();
    last.corrected = folder_matched ? path.substr(0, leaf_at) : std::string();
    return path;
}

// The installation folder `dest` as given and the row's path below it, with letter case corrected below it.
static void resolve_target(const std::string& dest, const std::string& row_path, ins_folder_case& last,
                           std::string& base, std::string& rel)
{
    base = path_to_full_beneath(dest, std::string());
    if (base.empty() || base.back() != '/')
        base += '/';
    const std::string full = corrected_path(base, row_path, last);
    rel = full.compare(0, base.size(), base) == 0 ? full.substr(base.size()) : row_path;
}

static std::string temp_name(const std::string& leaf)
{
    static std::atomic<unsigned> s_serial{0};
    return "." + leaf.substr(0, s_temp_stem_max) + ".part-" + std::to_string(getpid()) + "-" +
           std::to_string(s_serial++);
}

static err_code_t write_all(int fd, const std::vector<char>& bytes)
{
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written == 0 ? err_make(ERR_CAT_ERRNO, EIO) : failure_code();
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// The entry's date as an instant: today's local time with every field replaced by the date's, the
// daylight-saving flag left to the system.
static time_t entry_time(const tm_unz& date)
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_mon = static_cast<int>(date.tm_mon);
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    local.tm_isdst = -1;
    return mktime(&local);
}

static int create_temp(int parent, const std::string& leaf, mode_t mode, std::string& temp)
{
    for (;;)
    {
        temp = temp_name(leaf);
        const int fd =
            openat(parent, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

// Renames the finished temporary entry over the leaf; removes it on any failure.
static err_code_t commit_temp(int parent, const std::string& temp, const std::string& leaf, err_code_t code,
                              int remove_flags)
{
    if (code == 0 && renameat(parent, temp.c_str(), parent, leaf.c_str()) != 0)
        code = failure_code();
    if (code != 0)
        unlinkat(parent, temp.c_str(), remove_flags);
    return code;
}

static err_code_t write_regular(int parent, const std::string& leaf, const one_decoded_file& entry)
{
    struct stat old;
    const bool replacing =
        fstatat(parent, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // The creation mode passes through the umask, which is how an archive's bits reach the disk.
    const mode_t mode = entry.mode != 0 ? (entry.mode & 0777) : 0666;
    std::string temp;
    const int fd = create_temp(parent, leaf, mode, temp);
    if (fd < 0)
        return failure_code();
    if (entry.mode == 0 && replacing)
        fchmod(fd, old.st_mode & 0777);
    err_code_t code = write_all(fd, entry.data);
    if (code == 0)
    {
        const time_t at = entry_time(entry.date);
        const timespec when[2] = {{at, 0}, {at, 0}};
        futimens(fd, when);
    }
    if (close(fd) != 0 && code == 0)
        code = failure_code();
    return commit_temp(parent, temp, leaf, code, 0);
}

static err_code_t write_link(int parent, const std::string& leaf, const std::string& target)
{
    struct stat old;
    if (fstatat(parent, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode))
        return err_make(ERR_CAT_ERRNO, EEXIST);
    std::string temp;
    for (;;)
    {
        temp = temp_name(leaf);
        if (symlinkat(target.c_str(), parent, temp.c_str()) == 0)
            break;
        if (errno != EEXIST)
            return failure_code();
    }
    return commit_temp(parent, temp, leaf, 0, 0);
}

static bool is_link_mode(uint16_t mode)
{
    return (mode & 0xA000) == 0xA000;
}

static err_code_t write_one(const std::string& dest, const std::string& row_path,
                            const one_decoded_file& entry, ins_folder_case& last)
{
    // Without an installation folder the path would land in the application folder.
    if (dest.empty())
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const bool link = is_link_mode(entry.mode);
    // Only a link's data is its target text; a file's contents are never copied.
    const std::string target = link ? std::string(entry.data.begin(), entry.data.end()) : std::string();
    if (link && !ins_link_target_is_inside(row_path, target))
        return err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
    std::string base;
    std::string rel;
    resolve_target(dest, row_path, last, base, rel);
    std::string leaf;
    const scoped_fd parent(open_parent_beneath(base, rel, leaf));
    if (parent.get() < 0)
        return failure_code();
    return link ? write_link(parent.get(), leaf, target) : write_regular(parent.get(), leaf, entry);
}

ins_hd_writer::ins_hd_writer(ins_run& run, UTL_atomic_fifo<ins_decoded_file*>* in,
                             UTL_atomic_fifo<ins_file_result*>* out)
    : UTL_fifo_processor(1, in, out, nullptr, "HDD Writer", run.settings.penalty_box_ms_per_second),
      m_run(run)
{
}

ins_hd_writer::~ins_hd_writer()
{
    join_workers();
}

one_file_result ins_hd_writer::write_entry(const one_decoded_file& entry)
{
    one_file_result result;
    result.row = entry.row;
    result.err = entry.err;
    if (entry.err.code != 0)
        return result;
    const file_version_struct* version = ins_row(entry.row);
    const std::string path = version != nullptr ? version->path : std::string();
    const std::string& dest = m_run.settings.dest_dir;
    try
    {
        const err_code_t code = version != nullptr ? write_one(dest, path, entry, m_folder_case)
                                                   : err_make(ERR_CAT_ERRNO, EINVAL);
        m_wrote = true;
        if (code != 0)
        {
            INS_ERR_SET(result.err, code, dest + path, INS_ERR_WRITER);
            return result;
        }
        ins_row_set_state(entry.row, version->sig_want, 1);
    }
    catch (...)
    {
        ins_err_from_exception(result.err, dest + path, INS_ERR_WRITER, __FILE__, __LINE__);
    }
    return result;
}

float ins_hd_writer::process(ins_decoded_file* const& decoded, ins_file_result*& out)
{
    std::unique_ptr<ins_decoded_file> owned(decoded);
    uint64_t held = 0;
    for (const one_decoded_file& entry : decoded->files)
        held += entry.data.size();
    out = new ins_file_result(*decoded);
    out->results.reserve(decoded->files.size());
    for (const one_decoded_file& entry : decoded->files)
        out->results.push_back(write_entry(entry));
    owned.reset();
    m_run.unpacked_budget.release(held);
    return 0;
}

// One sync for the whole run: the files are on the disk before the driver reports the run complete.
void ins_hd_writer::cleanup()
{
    const std::string& dest = m_run.settings.dest_dir;
    if (!m_wrote || dest.empty())
        return;
    const scoped_fd folder(
        open(path_to_full_beneath(dest, std::string()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || syncfs(folder.get()) != 0)
        nimbrel_log_write(3, "INS", "Could not sync the installation folder %s: %s\n", dest.c_str(),
                          error_str(failure_code()).c_str());
}
