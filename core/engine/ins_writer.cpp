#include "core/engine/ins_writer.h"

#include "core/engine/ins_beneath.h"
#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_compress.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_globals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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

// ---- Folders -----------------------------------------------------------------------------------------

namespace
{
// What a worker knows of one folder below the installation folder, found by its path on disk.
struct folder_record
{
    bool listed = false;
    std::unordered_set<std::string> names;                  // every entry, as on disk
    std::unordered_map<std::string, std::string> by_folded; // folded name -> first such entry listed
    FILE_fd fd;                                             // open while among the most recently used
    uint64_t used = 0;                                      // when it was last used (a worker's tick)
};

// Where a file goes: its folder (open) and its leaf name on disk.
struct write_target
{
    int folder = -1;
    std::string leaf;
    folder_record* record = nullptr;
};
} // namespace

// The folders that one worker has met during a run (see the header): the correction of each folder path
// as spelled in the manifest, and a record of each folder by its path on disk. Only its worker uses it;
// no other thread adds files to a folder of that worker, so the listings it keeps stay true.
class ins_folder_cache
{
public:
    ins_folder_cache(const std::string& root, std::atomic<uint64_t>& listings)
        : m_root(root), m_listings(listings)
    {
    }

    // The folder of the row path (split into `path`) opened, and the leaf's name on disk; the path's letter
    // case corrected when `correct`.
    err_code_t open_target(const std::string& row_path, const beneath_path& path, bool correct,
                           write_target& out);

    // Records that the worker has made `out.leaf` in its folder.
    void added(const write_target& out);

    const std::string& root() const { return m_root; }

private:
    std::string corrected_folder(const std::string& spelled, const beneath_path& path);
    bool match(const std::string& folder, std::string& name);
    bool list(folder_record& record, const std::string& folder);
    err_code_t open_folder(folder_record& record, const std::string& folder);
    void close_least_recent();

    const std::string m_root; // full, ending in "/"
    std::atomic<uint64_t>& m_listings;
    std::unordered_map<std::string, std::string> m_corrected; // as spelled -> on disk, both "" or "x/.../"
    std::unordered_map<std::string, folder_record> m_folders; // by the path on disk
    std::vector<folder_record*> m_open;                       // the records holding a descriptor
    uint64_t m_tick = 0;
};

err_code_t ins_folder_cache::open_target(const std::string& row_path, const beneath_path& path, bool correct,
                                         write_target& out)
{
    const std::string spelled = row_path.substr(0, row_path.rfind('/') + 1);
    const std::string folder = correct ? corrected_folder(spelled, path) : spelled;
    folder_record& record = m_folders[folder];
    const err_code_t opened = open_folder(record, folder);
    if (opened != 0)
        return opened;
    out.folder = record.fd.get();
    out.leaf = path.parts.back();
    out.record = &record;
    if (correct)
        match(folder, out.leaf);
    return 0;
}

void ins_folder_cache::added(const write_target& out)
{
    if (out.record->listed && out.record->names.insert(out.leaf).second)
        out.record->by_folded.emplace(beneath_folded(out.leaf), out.leaf);
}

// Each component is matched in the listing of the folder before it; a folder path is worked out once.
std::string ins_folder_cache::corrected_folder(const std::string& spelled, const beneath_path& path)
{
    const auto known = m_corrected.find(spelled);
    if (known != m_corrected.end())
        return known->second;
    std::string folder;
    bool matched = true;
    for (size_t i = 0; i + 1 < path.parts.size(); ++i)
    {
        std::string name = path.parts[i];
        matched = matched && match(folder, name);
        folder += name + "/";
    }
    if (matched)
        m_corrected.emplace(spelled, folder);
    return folder;
}

// Replaces `name` by the entry of `folder` that it names: itself when there is one so spelled, else the
// first listed that matches it with letter case ignored. False, with `name` unchanged, when none matches
// or the folder cannot be listed.
bool ins_folder_cache::match(const std::string& folder, std::string& name)
{
    folder_record& record = m_folders[folder];
    if (!record.listed && !list(record, folder))
        return false;
    if (record.names.count(name) != 0)
        return true;
    const auto found = record.by_folded.find(beneath_folded(name));
    if (found == record.by_folded.end())
        return false;
    name = found->second;
    return true;
}

bool ins_folder_cache::list(folder_record& record, const std::string& folder)
{
    if (open_folder(record, folder) != 0)
        return false;
    const int copy = fcntl(record.fd.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
    if (dir == nullptr)
    {
        if (copy >= 0)
            close(copy);
        return false;
    }
    ++m_listings;
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        record.names.insert(name);
        record.by_folded.emplace(beneath_folded(name), name);
    }
    closedir(dir);
    record.listed = true;
    return true;
}

// Opens the folder from the installation folder down without following a link, unless it is open.
err_code_t ins_folder_cache::open_folder(folder_record& record, const std::string& folder)
{
    record.used = ++m_tick;
    if (record.fd.get() >= 0)
        return 0;
    beneath_path path;
    if (!folder.empty() && !beneath_split(folder, path))
        return err_make(ERR_CAT_ERRNO, EINVAL);
    FILE_fd opened;
    const err_code_t walked = beneath_walk(m_root, path, path.parts.size(), false, opened);
    if (walked != 0)
        return walked;
    if (m_open.size() >= INS_WRITER_OPEN_FOLDERS)
        close_least_recent();
    record.fd = std::move(opened);
    m_open.push_back(&record);
    return 0;
}

void ins_folder_cache::close_least_recent()
{
    const auto oldest =
        std::min_element(m_open.begin(), m_open.end(),
                         [](const folder_record* a, const folder_record* b) { return a->used < b->used; });
    (*oldest)->fd.reset();
    m_open.erase(oldest);
}

// ---- Files --------------------------------------------------------------------------------------------

static bool same_date(const tm_unz& a, const tm_unz& b)
{
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

// What one worker keeps during a run: its folders, and the last date it converted, since the files of a
// release mostly share their date.
class ins_writer_worker
{
public:
    ins_writer_worker(const std::string& root, std::atomic<uint64_t>& listings) : folders(root, listings) {}

    // The instant of an entry's date, in local time.
    time_t entry_time(const tm_unz& date)
    {
        if (!m_converted || !same_date(date, m_last_date))
        {
            m_last_time = zip_date_to_time(date);
            m_last_date = date;
            m_converted = true;
        }
        return m_last_time;
    }

    ins_folder_cache folders;

private:
    bool m_converted = false;
    tm_unz m_last_date{};
    time_t m_last_time = 0;
};

// The per-entry write of a regular file into its open folder.
static err_code_t write_regular(int parent, const std::string& leaf, const one_decoded_file& entry, time_t at)
{
    // Only a mode of 0 needs the permissions of the file it replaces.
    struct stat old;
    const bool replacing = entry.mode == 0 && fstatat(parent, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(old.st_mode);
    // The creation mode passes through the umask, which is how an archive's bits reach the disk.
    const mode_t mode = entry.mode != 0 ? (entry.mode & 0777) : 0666;
    FILE_replacement file(parent, leaf);
    const err_code_t created = file.create_file(mode);
    if (created != 0)
        return created;
    if (replacing)
        fchmod(file.fd(), old.st_mode & 0777);
    const err_code_t code = FILE_write_all(file.fd(), entry.data.data(), entry.data.size());
    if (code == 0)
    {
        // Starts the writing out without waiting for it; the run's one sync waits for it all.
        sync_file_range(file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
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

// `root` is the full installation folder ending in "/", empty without one.
static err_code_t write_one(ins_writer_worker& worker, const std::string& root, const std::string& row_path,
                            const one_decoded_file& entry)
{
    // Without an installation folder the path would land in the application folder.
    if (root.empty())
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const bool link = is_link_mode(entry.mode);
    // Only a link's data is its target text; a file's contents are never copied.
    const std::string target = link ? std::string(entry.data.begin(), entry.data.end()) : std::string();
    if (link && !ins_link_target_is_inside(row_path, target))
        return err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
    beneath_path path;
    if (!beneath_split(row_path, path) || path.names_folder)
        return err_make(ERR_CAT_ERRNO, EINVAL);
    const bool correct = case_sensitive != 0 && root.size() + row_path.size() < INS_FIND_PATH_MAX;
    write_target at;
    const err_code_t opened = worker.folders.open_target(row_path, path, correct, at);
    if (opened != 0)
        return opened;
    const err_code_t code = link ? write_link(at.folder, at.leaf, target)
                                 : write_regular(at.folder, at.leaf, entry, worker.entry_time(entry.date));
    if (code == 0)
        worker.folders.added(at);
    return code;
}

// ---- The stage ----------------------------------------------------------------------------------------

ins_writer_lanes::ins_writer_lanes(int count, int capacity)
{
    for (int i = 0; i < std::max(count, 1); ++i)
    {
        m_owned.push_back(std::make_unique<UTL_atomic_fifo<ins_decoded_file*>>(capacity));
        m_queues.push_back(m_owned.back().get());
    }
}

size_t ins_writer_lanes::lane_of(const ins_decoded_file& decoded) const
{
    const file_version_struct* version = decoded.rows.empty() ? nullptr : ins_row(decoded.rows.front());
    if (version == nullptr)
        return 0;
    const std::string& path = version->path;
    const size_t folder_end = path.rfind('/') + 1;
    uint64_t hash = 14695981039346656037ull; // FNV-1a over the folded folder path
    for (size_t i = 0; i < folder_end; ++i)
    {
        const char c = path[i];
        hash =
            (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 1099511628211ull;
    }
    return static_cast<size_t>(hash % m_queues.size());
}

bool ins_writer_lanes::write(ins_decoded_file* const& item, int timeout_ms)
{
    return m_queues[lane_of(*item)]->write(item, timeout_ms);
}

void ins_writer_lanes::write_batch(ins_decoded_file* const* items, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        write(items[i], -1);
}

ins_hd_writer::ins_hd_writer(ins_run& run, const std::vector<UTL_atomic_fifo<ins_decoded_file*>*>& lanes,
                             UTL_fifo_sink<ins_file_result*>* out)
    : UTL_fifo_processor(lanes, INS_WRITER_BATCH, out, nullptr, "HDD Writer",
                         run.settings.penalty_box_ms_per_second),
      m_run(run), m_workers_left(static_cast<int>(lanes.size()))
{
    UTL_semaphore_create(&m_sync_wake, 0);
    const std::string root = beneath_root_full(run.settings.dest_dir);
    for (size_t i = 0; i < lanes.size(); ++i)
        m_workers.push_back(std::make_unique<ins_writer_worker>(root, m_listings));
}

ins_hd_writer::ins_hd_writer(ins_run& run, ins_writer_lanes& lanes, UTL_fifo_sink<ins_file_result*>* out)
    : ins_hd_writer(run, lanes.queues(), out)
{
}

// A file that the decompressor already wrote to its temporary in the target's folder, stamped and checked
// (ins_streamed.h): only the rename over the target is left.
static err_code_t finish_written(ins_written_file& written)
{
    return written.file->commit(0);
}

ins_hd_writer::ins_hd_writer(ins_run& run, UTL_atomic_fifo<ins_decoded_file*>* in,
                             UTL_fifo_sink<ins_file_result*>* out)
    : ins_hd_writer(run, std::vector<UTL_atomic_fifo<ins_decoded_file*>*>{in}, out)
{
}

ins_hd_writer::~ins_hd_writer()
{
    join_workers();
    stop_syncing();
    UTL_semaphore_destroy(m_sync_wake);
}

one_file_result ins_hd_writer::write_entry(ins_writer_worker& worker, const one_decoded_file& entry)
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
            code = entry.written ? finish_written(*entry.written)
                                 : write_one(worker, worker.folders.root(), path, entry);
        m_wrote.store(true);
        if (code != 0)
        {
            INS_ERR_SET(result.err, code, dest + path, INS_ERR_WRITER);
            return result;
        }
        if (!entry.written)
            note_written(entry.data.size());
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
    ins_writer_worker& worker = *m_workers[static_cast<size_t>(UTL_fifo_worker_index())];
    uint64_t held = 0;
    for (const one_decoded_file& entry : decoded->files)
        held += entry.data.size();
    out = new ins_file_result(*decoded);
    out->results.reserve(decoded->files.size());
    for (const one_decoded_file& entry : decoded->files)
        out->results.push_back(write_entry(worker, entry));
    owned.reset();
    m_run.unpacked_budget.release(held);
    return 0;
}

void ins_hd_writer::note_written(uint64_t bytes)
{
    const uint64_t before = m_written_bytes.fetch_add(bytes);
    if ((before + bytes) / INS_WRITER_SYNC_STEP == before / INS_WRITER_SYNC_STEP)
        return;
    if (!m_sync_started.exchange(true))
    {
        unsigned long id = 0;
        UTL_thread_create(sync_loop_cb, this, &m_sync_thread, &id, &id);
    }
    UTL_semaphore_inc(m_sync_wake);
}

// The installation folder, opened for syncing its file system.
static FILE_fd open_install_folder(const std::string& dest)
{
    return FILE_fd(
        open(path_to_full_beneath(dest, std::string()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void* ins_hd_writer::sync_loop_cb(void* stage)
{
    static_cast<ins_hd_writer*>(stage)->sync_loop();
    return nullptr;
}

void ins_hd_writer::sync_loop()
{
    const FILE_fd folder = open_install_folder(m_run.settings.dest_dir);
    for (;;)
    {
        UTL_semaphore_dec(m_sync_wake, -1);
        // The steps reached while the last sync ran are all taken by this one.
        while (UTL_semaphore_dec(m_sync_wake, 0) != 0)
        {
        }
        if (m_sync_stop.load())
            return;
        if (folder.get() >= 0 && syncfs(folder.get()) == 0)
            ++m_step_syncs;
    }
}

void ins_hd_writer::stop_syncing()
{
    if (m_sync_thread == 0)
        return;
    m_sync_stop = true;
    UTL_semaphore_inc(m_sync_wake);
    unsigned long id = 0;
    UTL_thread_join(&m_sync_thread, &id);
    m_sync_thread = 0;
}

// One sync for the whole run, by the last worker to end, once the syncing thread has ended: the files are
// on the disk before the driver reports the run complete.
void ins_hd_writer::cleanup()
{
    m_workers[static_cast<size_t>(UTL_fifo_worker_index())].reset();
    const std::string& dest = m_run.settings.dest_dir;
    if (--m_workers_left > 0)
        return;
    stop_syncing();
    if (!m_wrote.load() || dest.empty())
        return;
    const FILE_fd folder = open_install_folder(dest);
    if (folder.get() < 0 || syncfs(folder.get()) != 0)
        nimbrel_log_write(3, "INS", "Could not sync the installation folder %s: %s\n", dest.c_str(),
                          error_str(FILE_errno_or_eio()).c_str());
}
