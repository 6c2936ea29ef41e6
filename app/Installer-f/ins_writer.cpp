#include "app/Installer-f/ins_writer.h"

#include "app/Installer-f/ins_beneath.h"
#include "app/Installer-f/ins_stage_common.h"
#include "core/files/FILE_compress.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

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

static err_code_t write_regular(int parent, const std::string& leaf, const one_decoded_file& entry)
{
    struct stat old;
    const bool replacing =
        fstatat(parent, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // The creation mode passes through the umask, which is how an archive's bits reach the disk.
    const mode_t mode = entry.mode != 0 ? (entry.mode & 0777) : 0666;
    FILE_replacement file(parent, leaf);
    const err_code_t created = file.create_file(mode);
    if (created != 0)
        return created;
    if (entry.mode == 0 && replacing)
        fchmod(file.fd(), old.st_mode & 0777);
    const err_code_t code = FILE_write_all(file.fd(), entry.data.data(), entry.data.size());
    if (code == 0)
    {
        const time_t at = zip_date_to_time(entry.date);
        const timespec when[2] = {{at, 0}, {at, 0}};
        futimens(file.fd(), when);
    }
    return file.commit(code);
}

static err_code_t write_link(int parent, const std::string& leaf, const std::string& target)
{
    struct stat old;
    if (fstatat(parent, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode))
        return err_make(ERR_CAT_ERRNO, EEXIST);
    FILE_replacement link(parent, leaf);
    const err_code_t created = link.create_link(target);
    return created != 0 ? created : link.commit(0);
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
    beneath_path path;
    if (!beneath_split(rel, path) || path.names_folder)
        return err_make(ERR_CAT_ERRNO, EINVAL);
    FILE_fd parent;
    const err_code_t walked = beneath_walk(base, path, path.parts.size() - 1, false, parent);
    if (walked != 0)
        return walked;
    const std::string& leaf = path.parts.back();
    return link ? write_link(parent.get(), leaf, target) : write_regular(parent.get(), leaf, entry);
}

// A file that the decompressor already wrote to its temporary in the target's folder, stamped and checked
// (ins_streamed.h): only the rename over the target is left.
static err_code_t finish_written(ins_written_file& written)
{
    return written.file->commit(0);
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
        err_code_t code = err_make(ERR_CAT_ERRNO, EINVAL);
        if (version != nullptr)
            code =
                entry.written ? finish_written(*entry.written) : write_one(dest, path, entry, m_folder_case);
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
    const FILE_fd folder(
        open(path_to_full_beneath(dest, std::string()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || syncfs(folder.get()) != 0)
        nimbrel_log_write(3, "INS", "Could not sync the installation folder %s: %s\n", dest.c_str(),
                          error_str(FILE_errno_or_eio()).c_str());
}
