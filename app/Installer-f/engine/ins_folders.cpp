#include "app/Installer-f/engine/ins_folders.h"

#include "app/Installer-f/engine/ins_beneath.h"
#include "app/Installer-f/engine/ins_filter.h"
#include "app/Installer-f/engine/ins_folder_maker.h"
#include "core/files/FILE_list.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_constants.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <vector>

static const char* const s_alert_source = "source_code/app/Installer-f/utils";

// The simulator's own folders, made in every installation, in this order.
static const char* const s_user_folders[] = {
    out_path,  "Output/FMS plans",   "Output/logbooks", "Output/replays", "Output/situations",
    rsrc_path, "Output/preferences",
};

void make_dir_error(std::string path, err_code_t code)
{
    __MACIBM_alert(0,
                   UTL_translate_string("I am unable to install or update Nimbrel. An error occurred while "
                                        "creating new folders. Make sure you are installing to a directory "
                                        "that you have access to!"),
                   UTL_translate_string("Error: ") + error_str(code),
                   UTL_translate_string("Install Location: ") + dest_dir_path,
                   UTL_translate_string("Install Path:") + path, alert_mode_warning, s_alert_source, 257);
}

// Makes one folder; false, after its alert, when that failed in a way worth a message.
static bool made_or_reported(const std::string& full, err_code_t code, err_code_t& failure)
{
    if (!show_make_dir_err(code))
        return true;
    make_dir_error(full, code);
    failure = code;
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
static err_code_t make_install_folder()
{
    err_code_t failure = 0;
    if (dest_dir_path.empty())
    {
        made_or_reported(dest_dir_path, err_make(ERR_CAT_ERRNO, ENOENT), failure);
        return failure;
    }
    const std::string folder = dest_dir_path.substr(0, dest_dir_path.size() - 1);
    size_t slash = folder.find('/');
    for (;;)
    {
        if (slash != std::string::npos)
            slash = folder.find('/', slash + 1);
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (!made_or_reported(part, make_folder_as_given(part), failure) || slash == std::string::npos)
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

static err_code_t make_row_folders(ins_folder_maker& maker, uint64_t* row_folders)
{
    err_code_t failure = 0;
    for (const std::string& folder : folders_to_make())
    {
        if (row_folders != nullptr)
            ++*row_folders;
        if (!made_or_reported(dest_dir_path + folder, maker.make(folder), failure))
            return failure;
    }
    return 0;
}

static void make_user_folders(ins_folder_maker& maker)
{
    for (const char* folder : s_user_folders)
    {
        err_code_t ignored = 0;
        made_or_reported(dest_dir_path + folder, maker.make(folder), ignored);
    }
}

// True when the row folders are all known to be there: this call follows the deletions of a run, which
// removed no folder, after a make_dirs that made them all for the same rows.
static bool row_folders_still_there(uint64_t rows)
{
    const row_folders_state& state = s_row_folders;
    return state.made && state.deletions_ran && !state.folder_removed && state.dest == dest_dir_path &&
           state.rows == rows;
}

err_code_t make_dirs(uint64_t* folder_listings, uint64_t* row_folders)
{
    if (row_folders != nullptr)
        *row_folders = 0;
    const uint64_t rows = rows_fingerprint();
    const bool rows_there = row_folders_still_there(rows);
    s_row_folders = row_folders_state();
    err_code_t result = make_install_folder();
    // One maker for the whole preparation: with thousands of folders, listing a parent again for each of
    // its new folders would cost folders times entries.
    ins_folder_maker maker(dest_dir_path);
    if (result == 0 && !rows_there)
        result = make_row_folders(maker, row_folders);
    if (result == 0)
    {
        s_row_folders.made = true;
        s_row_folders.dest = dest_dir_path;
        s_row_folders.rows = rows;
    }
    // The fixed folders are made, and their failures shown, on every call, as ever.
    if (result == 0)
        make_user_folders(maker);
    if (folder_listings != nullptr)
        *folder_listings = maker.folder_listings();
    return result;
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

// Deletes the file of one row marked for removal; returns the deletion's code.
static err_code_t delete_row_file(file_version_struct& row)
{
    const std::string full = dest_dir_path + row.path;
    const err_code_t code = beneath_delete(dest_dir_path, row.path);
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

err_code_t delete_files()
{
    err_code_t first_failure = 0;
    s_row_folders.deletions_ran = true;
    std::set<std::string> folders;
    for (file_history_struct& file : sim_info.files)
    {
        file_version_struct& row = file.row();
        if (row.remove == 0)
            continue;
        const err_code_t code = delete_row_file(row);
        if (first_failure == 0 && code != 0 && code != err_make(ERR_CAT_ERRNO, ENOENT))
            first_failure = code;
        collect_parents(row.path, folders);
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    {
        const std::string full = dest_dir_path + *folder;
        if (is_empty_folder(full))
        {
            s_row_folders.folder_removed = true;
            log_deletion(full, beneath_delete(dest_dir_path, *folder));
        }
    }
    return first_failure;
}
