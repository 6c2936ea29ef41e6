/*
 * Finds the mounted install disc, reads its manifest and tests whether a folder is an installed
 * copy. `key_file` is shared state between the searches: each caller assigns it just before
 * search_for_key_file, which hands it to the engine's disc marker so that `dvd_has_file` checks
 * each mounted root for it. UTIL_verify_disk and UTIL_switch_disk both work from row
 * `want_file_disk` through wanted_row. Only a successful verify updates `current_disk` and the
 * disc path.
 */
#include "core/engine/ins_disc.h"

#include "core/engine/ins_choose.h"
#include "core/engine/ins_filter.h"
#include "core/files/FILE_list.h"
#include "core/files/FILE_ops.h"
#include "core/installer/UTL_installer.h"
#include "core/installer/UTL_installer_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

std::string key_file;
std::string launch_app_name;
int want_file_disk = 0;
int current_disk = -2;

static const int NO_DISC_KNOWN = -2;
static const int DISC_NETWORK = -1;

static std::string search_for_key_file()
{
    // Callers must assign `key_file` first; the search uses whatever value it holds at this point.
    UTL_set_dvd_marker(key_file);
    return UTL_locate_dvd(dvd_has_file);
}

std::string UTIL_locate_dvd_by_root_file(const std::string& name)
{
    key_file = name;
    return search_for_key_file();
}

void UTIL_scan_dvd()
{
    if (UTL_read_dvd_directory(sim_info) != 0)
        return;
    current_disk = 0;
    init_directory();
}

static const file_version_struct* wanted_row()
{
    // A negative or out-of-range row, or a file with no versions, gives null; verify then answers
    // 0 and switch answers -2.
    if (want_file_disk < 0 || static_cast<size_t>(want_file_disk) >= sim_info.files.size())
        return nullptr;
    const file_history_struct& file = sim_info.files[static_cast<size_t>(want_file_disk)];
    return file.versions.empty() ? nullptr : &file.row();
}

int UTIL_verify_disk()
{
    const file_version_struct* row = wanted_row();
    if (row == nullptr)
        return 0;
    if (row->disc == DISC_NETWORK)
    {
        current_disk = DISC_NETWORK;
        return 1;
    }
    // For example, with release_dir "r" and path "a/b.txt" travelling in a folder archive, the
    // payload is "r/a.zip", and the disc must hold it below its root.
    const std::string payload = sim_info.release_dir + "/" + suffix_for_file(row->path, want_file_disk);
    key_file = payload;
    const std::string root = search_for_key_file();
    // Without a disc root the payload path would be taken relative to the application folder.
    if (root.empty() || !file_exists(root + payload))
        return 0;
    // The disc number and root are recorded only after the payload is found on that root.
    current_disk = row->disc;
    sim_info.disc_path = root;
    return 1;
}

int UTIL_switch_disk(int eject)
{
    // The eject happens only when a disc path is known, and the path is emptied so a second eject
    // is skipped.
    if (eject != 0 && !sim_info.disc_path.empty())
    {
        eject_dvd(sim_info.disc_path);
        sim_info.disc_path.clear();
    }
    const file_version_struct* row = wanted_row();
    return row == nullptr ? NO_DISC_KNOWN : row->disc;
}

static bool is_executable_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

int path_is_to_a_sim()
{
    return folder_is_a_sim(dest_dir_path) ? 1 : 0;
}

bool folder_is_a_sim(const std::string& path)
{
    if (path.empty() || launch_app_name.empty())
        return false;
    std::string folder = path;
    // A trailing "/" is added so that appending `launch_app_name` forms the executable's path.
    if (folder.back() != '/')
        folder += '/';
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(folder, file_type_any, names, kinds, std::string());
    const char* const needed[] = {"Airfoils", "Instructions", "Output", "Resources"};
    for (const char* name : needed)
    {
        bool found = false;
        for (size_t i = 0; i < names.size() && !found; ++i)
            found = kinds[i] == file_type_folder && names[i] == name;
        if (!found)
            return false;
    }
    return is_executable_file(folder + launch_app_name);
}
