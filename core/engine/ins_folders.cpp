#include "core/engine/ins_folders.h"

#include "core/engine/ins_beneath.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_folder_maker.h"
#include "core/files/FILE_list.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_constants.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

static const char* const s_alert_source = "source_code/app/Installer-f/utils";

// The simulator's own folders, made in every installation, in this order.
static const char* const s_user_folders[] = {
    out_path,  "Output/FMS plans",   "Output/logbooks", "Output/replays", "Output/situations",
    rsrc_path, "Output/preferences",
};

void make_dir_error(const std::string& dest_dir, const std::string& path, err_code_t code)
{
    __MACIBM_alert(0,
                   UTL_translate_string("I am unable to install or update Nimbrel. An error occurred while "
                                        "creating new folders. Make sure you are installing to a directory "
                                        "that you have access to!"),
                   UTL_translate_string("Error: ") + error_str(code),
                   UTL_translate_string("Install Location: ") + dest_dir,
                   UTL_translate_string("Install Path:") + path, alert_mode_warning, s_alert_source, 257);
}

namespace
{
// The first folder that could not be made, by the path that its alert named.
struct folder_failure
{
    err_code_t code = 0;
    std::string path;
};
} // namespace

// The path that the failure of folder `full` names: a linked folder on its way is the cause, and may lie
// above it, so that link is named (found without following it).
static std::string failed_path_of(const std::string& dest_dir, const std::string& full, err_code_t code)
{
    if (code != err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER) ||
        full.compare(0, dest_dir.size(), dest_dir) != 0)
        return full;
    const std::string link = beneath_linked_folder(dest_dir, full.substr(dest_dir.size()));
    return link.empty() ? full : dest_dir + link;
}

// Makes one folder of `dest_dir`; false, after its alert, when that failed in a way worth a message.
static bool made_or_reported(const std::string& dest_dir, const std::string& full, err_code_t code,
                             folder_failure& failure)
{
    if (!show_make_dir_err(code))
        return true;
    failure.code = code;
    failure.path = failed_path_of(dest_dir, full, code);
    make_dir_error(dest_dir, failure.path, code);
    return false;
}

// One folder of the installation folder's own path, as spelled: the installation folder is used as
// given, never corrected for letter case into a folder that differs only in case.
static err_code_t make_folder_as_given(const std::string& path)
{
    if (mkdir(path_to_full_beneath(path, std::string()).c_str(), 0755) == 0)
        return 0;
    const err_code_t code = make_errno();
    return code != 0 ? code : err_make(ERR_CAT_ERRNO, EIO);
}

// The installation folder: every ancestor below the root, then the folder itself.
static folder_failure make_install_folder(const std::string& dest_dir)
{
    folder_failure failure;
    if (dest_dir.empty())
    {
        made_or_reported(dest_dir, dest_dir, err_make(ERR_CAT_ERRNO, ENOENT), failure);
        return failure;
    }
    const std::string folder = dest_dir.substr(0, dest_dir.size() - 1);
    size_t slash = folder.find('/');
    for (;;)
    {
        if (slash != std::string::npos)
            slash = folder.find('/', slash + 1);
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (!made_or_reported(dest_dir, part, make_folder_as_given(part), failure) ||
            slash == std::string::npos)
            return failure;
    }
}

// Every folder that a row to fetch needs, relative, without its final "/", in byte order (so every
// folder follows its parent).
static std::set<std::string> folders_to_make()
{
    std::set<std::string> folders;
    for (const file_history_struct& file : sim_info.files)
    {
        const file_version_struct& row = file.row();
        if (row.fetch == 0 || !ins_passes_filter(row))
            continue;
        std::string path = row.path;
        for (size_t slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/'))
        {
            path.erase(slash);
            if (!path.empty())
                folders.insert(path);
        }
    }
    return folders;
}

uint64_t count_folders_to_make(const std::string& dest_dir)
{
    if (dest_dir.empty())
        return 0;
    uint64_t count = 0;
    std::string folder = dest_dir;
    while (folder.size() > 1 && !dir_exists(folder))
    {
        ++count;
        folder.pop_back();
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            break;
        folder.erase(slash + 1);
    }
    std::set<std::string> folders = folders_to_make();
    for (const char* user : s_user_folders)
    {
        std::string path = user;
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        folders.insert(path);
    }
    for (const std::string& row_folder : folders)
        if (!dir_exists(dest_dir + row_folder))
            ++count;
    return count;
}

// What the installation folder is known to hold of the row folders between make_dirs and the call that
// follows the deletions: a run makes its folders, deletes what the release no longer has, then makes them
// again only because the deletions may have removed a folder left empty. When they removed none, the
// folders that the first call made are all still there, and the second call need not walk them again.
namespace
{
struct row_folders_state
{
    bool made = false;           // the last make_dirs made every row folder ...
    std::string dest;            // ... of this installation folder ...
    uint64_t rows = 0;           // ... for rows of this fingerprint (rows_fingerprint)
    bool deletions_ran = false;  // delete_files ran since that make_dirs ...
    bool folder_removed = false; // ... and removed (or tried to remove) a folder
};
} // namespace

static row_folders_state s_row_folders;

// Every row that make_row_folders would make folders for, by its folder part: equal fingerprints, equal
// folders to make.
static uint64_t rows_fingerprint()
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const file_history_struct& file : sim_info.files)
    {
        const file_version_struct& row = file.row();
        if (row.fetch == 0 || !ins_passes_filter(row))
            continue;
        const size_t folder_end = row.path.rfind('/');
        for (size_t i = 0; folder_end != std::string::npos && i < folder_end; ++i)
            add(static_cast<unsigned char>(row.path[i]));
        add(0);
    }
    return hash;
}

// Fewer row folders than this are made on the calling thread; more are shared out among at most
// s_folder_threads threads (starting a thread costs about as much as making ten folders).
static const size_t s_parallel_folders_min = 256;
static const int s_folder_threads = 4;

// The key that groups folders which could meet on disk: the first component, its letter case ignored.
static std::string folded_top(const std::string& folder)
{
    return beneath_folded(folder.substr(0, folder.find('/')));
}

namespace
{
// One thread's share of the row folders: whole groups, taken one after the other, made by a maker of its
// own. The first folder that failed in a way worth a message ends its work.
struct folder_worker
{
    explicit folder_worker(const std::string& root) : maker(root) {}

    ins_folder_maker maker;
    unsigned long thread = 0;
    std::vector<size_t> groups; // the groups it took
    const std::string* failed = nullptr;
    err_code_t failure = 0;
    uint64_t folders = 0; // made or found
};

// The makers of one preparation of the installation folder `dest_dir`: the caller's own, and those of the
// threads that made the row folders, each known by the folded first components of the folders it made.
// Folders whose first components fold alike can only meet below one folder of the installation folder:
// one maker makes them all, in byte order, with the letter-case results of a single maker.
struct folder_makers
{
    explicit folder_makers(const std::string& root) : dest_dir(root), own(root) {}

    // The maker that made the row folders of `folder`'s first component, or the caller's own.
    ins_folder_maker& for_folder(const std::string& folder)
    {
        const auto found = by_top.find(folded_top(folder));
        return found != by_top.end() ? *found->second : own;
    }

    uint64_t listings() const
    {
        uint64_t count = own.folder_listings();
        for (const std::unique_ptr<folder_worker>& worker : workers)
            count += worker->maker.folder_listings();
        return count;
    }

    const std::string dest_dir;
    ins_folder_maker own;
    std::vector<std::unique_ptr<folder_worker>> workers;
    std::unordered_map<std::string, ins_folder_maker*> by_top;
};

// The row folders in groups by their folded first component, groups in the byte order of their first
// folder, folders of a group in byte order (parents first).
struct folder_share
{
    std::vector<std::vector<const std::string*>> groups;
    std::vector<std::string> tops; // each group's folded first component
    std::atomic<size_t> next_group{0};
    std::atomic<bool> stop{false}; // a folder failed: the others end their work
};

struct folder_thread_args
{
    folder_share* share;
    folder_worker* worker;
};
} // namespace

static void* make_folder_groups(void* arg)
{
    const folder_thread_args& args = *static_cast<folder_thread_args*>(arg);
    folder_share& share = *args.share;
    folder_worker& worker = *args.worker;
    for (size_t group = share.next_group++; group < share.groups.size(); group = share.next_group++)
    {
        worker.groups.push_back(group);
        for (const std::string* folder : share.groups[group])
        {
            if (share.stop.load())
                return nullptr;
            ++worker.folders;
            const err_code_t code = worker.maker.make(*folder);
            if (show_make_dir_err(code))
            {
                worker.failed = folder;
                worker.failure = code;
                share.stop = true;
                return nullptr;
            }
        }
    }
    return nullptr;
}

static void share_folders(const std::set<std::string>& folders, folder_share& share)
{
    std::unordered_map<std::string, size_t> group_of;
    for (const std::string& folder : folders)
    {
        const std::string top = folded_top(folder);
        const auto found = group_of.emplace(top, share.groups.size());
        if (found.second)
        {
            share.groups.emplace_back();
            share.tops.push_back(top);
        }
        share.groups[found.first->second].push_back(&folder);
    }
}

// Makes the row folders on s_folder_threads threads at most. A failure stops every thread; the one that
// comes first in byte order among those met gets its alert, as the one folder that failed would alone.
static folder_failure make_row_folders_shared(const std::set<std::string>& folders, folder_makers& makers,
                                              uint64_t* row_folders)
{
    folder_share share;
    share_folders(folders, share);
    const size_t threads = std::min(share.groups.size(), static_cast<size_t>(s_folder_threads));
    std::vector<folder_thread_args> args(threads);
    for (size_t i = 0; i < threads; ++i)
    {
        makers.workers.push_back(std::make_unique<folder_worker>(makers.dest_dir));
        makers.workers.back()->maker.take_root_listing(makers.own);
        args[i] = {&share, makers.workers.back().get()};
    }
    for (size_t i = 0; i < threads; ++i)
    {
        unsigned long id = 0;
        UTL_thread_create(make_folder_groups, &args[i], &makers.workers[i]->thread, &id, &id);
        // A thread that could not be started leaves its share to the calling thread.
        if (makers.workers[i]->thread == 0)
            make_folder_groups(&args[i]);
    }
    const folder_worker* first_failed = nullptr;
    for (const std::unique_ptr<folder_worker>& worker : makers.workers)
    {
        unsigned long id = 0;
        if (worker->thread != 0)
            UTL_thread_join(&worker->thread, &id);
        if (row_folders != nullptr)
            *row_folders += worker->folders;
        if (worker->failed != nullptr && (first_failed == nullptr || *worker->failed < *first_failed->failed))
            first_failed = worker.get();
    }
    // Which maker made which groups is known only now; the fixed folders below them go to the same maker.
    for (const std::unique_ptr<folder_worker>& worker : makers.workers)
        for (size_t group : worker->groups)
            makers.by_top[share.tops[group]] = &worker->maker;
    folder_failure failure;
    if (first_failed != nullptr)
        made_or_reported(makers.dest_dir, makers.dest_dir + *first_failed->failed, first_failed->failure,
                         failure);
    return failure;
}

static folder_failure make_row_folders(folder_makers& makers, uint64_t* row_folders)
{
    const std::set<std::string> folders = folders_to_make();
    if (folders.size() >= s_parallel_folders_min)
        return make_row_folders_shared(folders, makers, row_folders);
    folder_failure failure;
    for (const std::string& folder : folders)
    {
        if (row_folders != nullptr)
            ++*row_folders;
        if (!made_or_reported(makers.dest_dir, makers.dest_dir + folder, makers.own.make(folder), failure))
            break;
    }
    return failure;
}

static void make_user_folders(folder_makers& makers)
{
    for (const char* folder : s_user_folders)
    {
        folder_failure ignored;
        made_or_reported(makers.dest_dir, makers.dest_dir + folder, makers.for_folder(folder).make(folder),
                         ignored);
    }
}

// True when the row folders are all known to be there: this call follows the deletions of a run, which
// removed no folder, after a make_dirs that made them all for the same rows.
static bool row_folders_still_there(const std::string& dest_dir, uint64_t rows)
{
    const row_folders_state& state = s_row_folders;
    return state.made && state.deletions_ran && !state.folder_removed && state.dest == dest_dir &&
           state.rows == rows;
}

err_code_t make_dirs(const std::string& dest_dir, uint64_t* folder_listings, uint64_t* row_folders,
                     std::string* failed_path)
{
    if (row_folders != nullptr)
        *row_folders = 0;
    const uint64_t rows = rows_fingerprint();
    const bool rows_there = row_folders_still_there(dest_dir, rows);
    s_row_folders = row_folders_state();
    folder_failure result = make_install_folder(dest_dir);
    // Makers that keep their listings for the whole preparation: with thousands of folders, listing a
    // parent again for each of its new folders would cost folders times entries.
    folder_makers makers(dest_dir);
    if (result.code == 0 && !rows_there)
        result = make_row_folders(makers, row_folders);
    if (result.code == 0)
    {
        s_row_folders.made = true;
        s_row_folders.dest = dest_dir;
        s_row_folders.rows = rows;
    }
    // The fixed folders are made, and their failures shown, on every call, as ever.
    if (result.code == 0)
        make_user_folders(makers);
    if (folder_listings != nullptr)
        *folder_listings = makers.listings();
    if (failed_path != nullptr)
        *failed_path = result.path;
    return result.code;
}

static std::string folder_of(const std::string& path)
{
    std::string folder;
    get_path_with_path(folder, path);
    return folder;
}

// Adds every folder between `path` and the installation folder, relative and ending in "/".
static void collect_parents(const std::string& path, std::set<std::string>& folders)
{
    for (std::string folder = folder_of(path); !folder.empty(); folder = folder_of(folder))
    {
        folders.insert(folder);
        folder.pop_back();
    }
}

static void log_deletion(const std::string& full, err_code_t code)
{
    nimbrel_log_write(1, "INS", "Deleting file %s: %s\n", full.c_str(), error_str(code).c_str());
}

// Deletes the file of one row marked for removal from `dest_dir`; returns the deletion's code.
static err_code_t delete_row_file(const std::string& dest_dir, file_version_struct& row)
{
    const std::string full = dest_dir + row.path;
    const err_code_t code = beneath_delete(dest_dir, row.path);
    log_deletion(full, code);
    if (show_del_err(code))
        __MACIBM_alert(0, UTL_translate_string("Could not delete a file that I no longer want to have!"),
                       error_str(code), full, "", alert_mode_fatal, s_alert_source, 581);
    row.installed = 0;
    row.sig_have = "NONE";
    return code;
}

static bool is_empty_folder(const std::string& full)
{
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    return opensave_getitems(full, file_type_everything, names, kinds, std::string()) == 0;
}

err_code_t delete_files(const std::string& dest_dir)
{
    err_code_t first_failure = 0;
    s_row_folders.deletions_ran = true;
    std::set<std::string> folders;
    for (file_history_struct& file : sim_info.files)
    {
        file_version_struct& row = file.row();
        if (row.remove == 0)
            continue;
        const err_code_t code = delete_row_file(dest_dir, row);
        if (first_failure == 0 && code != 0 && code != err_make(ERR_CAT_ERRNO, ENOENT))
            first_failure = code;
        collect_parents(row.path, folders);
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    {
        const std::string full = dest_dir + *folder;
        if (is_empty_folder(full))
        {
            s_row_folders.folder_removed = true;
            log_deletion(full, beneath_delete(dest_dir, *folder));
        }
    }
    return first_failure;
}
