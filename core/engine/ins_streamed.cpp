/*
 * Handles files too large for memory: it opens unnamed payload files in the installation folder
 * and writes an unpacked entry into a temporary file beside its target while hashing it. A stream
 * target is used in order: open(), any number of take() calls, then finish(), which moves the open
 * temporary and its signature into the decoded entry. The first failure is kept, and later take()
 * calls return it without writing.
 */
#include "core/engine/ins_streamed.h"

#include "core/engine/ins_beneath.h"
#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

static const char s_payload_stem[] = ".payload-";
static const size_t s_payload_random = 6; // the X's of mkostemp's template

bool ins_is_payload_file_name(const std::string& name)
{
    // Accepts only the stem followed by exactly six ASCII letters or digits, such as
    // ".payload-a1B2c3".
    const size_t stem = sizeof(s_payload_stem) - 1;
    if (name.size() != stem + s_payload_random || name.compare(0, stem, s_payload_stem) != 0)
        return false;
    for (size_t i = stem; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// File systems without unnamed files: a named file in the folder, its name removed at once.
static err_code_t open_named_then_unlinked(const std::string& folder, FILE_fd& out)
{
    std::string name = folder + s_payload_stem + std::string(s_payload_random, 'X');
    // mkostemp fills in the trailing X's in place, so the name is built as a writable string
    // first.
    out.reset(mkostemp(&name[0], O_CLOEXEC));
    if (out.get() < 0)
        return FILE_errno_or_eio();
    // Once it is unlinked, only the descriptor refers to the file, and nothing named is left in
    // the folder.
    unlink(name.c_str());
    return 0;
}

err_code_t ins_open_payload_file(const ins_run& run, FILE_fd& out)
{
    if (run.settings.dest_dir.empty())
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const std::string folder = beneath_root_full(run.settings.dest_dir);
    out.reset(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (out.get() >= 0)
        return 0;
    // Only these two errors lead to the named-file fallback; any other error is returned as it is.
    if (errno == EOPNOTSUPP || errno == EISDIR)
        return open_named_then_unlinked(folder, out);
    return FILE_errno_or_eio();
}

ins_stream_target::ins_stream_target(const ins_run& run, int32_t row, uint16_t mode)
    : m_run(run), m_row(row), m_mode(mode)
{
    MD5Init(&m_md5);
}

// The folder of the row's path and its leaf, found as the disk writer finds them (its resolve_target and
// write_one, without its cache of the last folder's correction).
static err_code_t open_target_folder(const std::string& dest, const std::string& row_path, FILE_fd& folder,
                                     std::string& leaf)
{
    if (dest.empty())
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const std::string base = beneath_root_full(dest);
    const std::string full = path_to_full_beneath(base, row_path);
    // When the full path lies under base, its tail below base is what gets split and walked;
    // otherwise the row's own path is used.
    const std::string rel = full.compare(0, base.size(), base) == 0 ? full.substr(base.size()) : row_path;
    beneath_path path;
    if (!beneath_split(rel, path) || path.names_folder)
        return err_make(ERR_CAT_ERRNO, EINVAL);
    leaf = path.parts.back();
    // Walks every part but the leaf, so `folder` ends up open on the file's parent.
    return beneath_walk(base, path, path.parts.size() - 1, false, folder);
}

err_code_t ins_stream_target::open()
{
    const file_version_struct* version = ins_row(m_row);
    std::unique_ptr<ins_written_file> written(new ins_written_file);
    std::string leaf;
    m_failure = version != nullptr
                    ? open_target_folder(m_run.settings.dest_dir, version->path, written->folder, leaf)
                    : err_make(ERR_CAT_ERRNO, EINVAL);
    if (m_failure != 0)
        return m_failure;
    struct stat old;
    const bool replacing =
        fstatat(written->folder.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // The creation mode passes through the umask, which is how an archive's bits reach the disk.
    written->file.reset(new FILE_replacement(written->folder.get(), leaf));
    m_failure = written->file->create_file(m_mode != 0 ? (m_mode & 0777) : 0666);
    if (m_failure != 0)
        return m_failure;
    // With mode 0 the new file takes the replaced file's bits, set directly rather than through
    // the umask.
    if (m_mode == 0 && replacing)
        fchmod(written->file->fd(), old.st_mode & 0777);
    m_written = std::move(written);
    return 0;
}

err_code_t ins_stream_target::take(const char* bytes, size_t count)
{
    // A take() before a successful open() fails with EINVAL instead of writing.
    if (m_failure == 0 && !m_written)
        m_failure = err_make(ERR_CAT_ERRNO, EINVAL);
    if (m_failure == 0 && m_run.cancelled.load() != 0)
        m_failure = INS_ERR_CANCELLED;
    if (m_failure != 0)
        return m_failure;
    for (size_t done = 0; done < count;)
    {
        // Hashes in pieces of at most INT_MAX bytes because MD5UpdateWide takes an int count.
        const int piece = static_cast<int>(std::min<size_t>(count - done, INT_MAX));
        MD5UpdateWide(&m_md5, bytes + done, piece);
        done += static_cast<size_t>(piece);
    }
    m_failure = FILE_write_all(m_written->file->fd(), bytes, count);
    m_taken += count;
    return m_failure;
}

void ins_stream_target::finish(const tm_unz& date, one_decoded_file& entry)
{
    const time_t at = zip_date_to_time(date);
    // Both the access time and the modification time are set to the entry's date, with zero
    // nanoseconds.
    const timespec when[2] = {{at, 0}, {at, 0}};
    futimens(m_written->file->fd(), when);
    MD5Final(&m_md5);
    m_written->signature = md5_sig_text(&m_md5);
    // Moving the file out leaves this target without the temporary, so the entry alone holds it
    // from here on.
    entry.written = std::move(m_written);
}
