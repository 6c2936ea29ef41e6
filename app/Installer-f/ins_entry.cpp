/*
 * Prepares the program's start and end. It finds the temporary base and decides, component by
 * component, whether the program runs from an install disc; if so, it copies itself into a fresh
 * mkdtemp folder and launches that copy. It also logs the system folders, resets the settings and
 * parses the "-path" argument. It then installs the window screens and starts the wizard by
 * opening steps in a chain. At the end, analytics stop before MACIBM_finishup.
 */
#include "app/Installer-f/ins_entry.h"

#include "app/Installer-f/analytics_recorder.h"
#include "core/engine/ins_disc.h"
#include "core/engine/utils.h"
#include "app/Installer-f/ins_legacy_screens.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_options.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>

static const int STG_BETAS_WANTED = 1298;

std::string entry_temp_base()
{
    const char* base = getenv("TMPDIR");
    std::string out = base != nullptr && *base != '\0' ? base : "/tmp";
    // Trailing slashes go but a lone "/" stays: "/tmp//" gives "/tmp".
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool entry_path_is_beneath(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::list<std::string> path_parts;
    std::list<std::string> folder_parts;
    make_component_list(path, path_parts);
    make_component_list(folder, folder_parts);
    // Empty components from repeated, leading or trailing "/" are dropped, so absoluteness is
    // checked separately, by the first character. An empty path's first character is the
    // terminator, so it counts as relative.
    path_parts.remove(std::string());
    folder_parts.remove(std::string());
    if (folder_parts.size() > path_parts.size() || (path[0] == '/') != (folder[0] == '/'))
        return false;
    // Stepping is bounded because folder_parts is no longer than path_parts. "/media/dvd/x"
    // ([media, dvd, x]) matches both parts of "/media/dvd"; "/media/dvd2/x" fails at "dvd2".
    auto part = path_parts.begin();
    for (const std::string& wanted : folder_parts)
        if (*part++ != wanted)
            return false;
    return true;
}

bool entry_is_relaunch_copy(const std::string& exe_path, const std::string& temp_base)
{
    std::string folder;
    get_path_with_path(folder, exe_path);
    std::list<std::string> parts;
    make_component_list(folder, parts);
    parts.remove(std::string());
    if (parts.empty())
        return false;
    // The executable's folder is split into its last component and its parent. The last component
    // must be the prefix plus six characters, and the parent must equal temp_base component for
    // component. With the 13-character prefix, the leaf is 19 characters long; the six characters
    // themselves are not inspected.
    const std::string leaf = parts.back();
    parts.pop_back();
    std::list<std::string> base_parts;
    make_component_list(temp_base, base_parts);
    base_parts.remove(std::string());
    const size_t prefix = strlen(ENTRY_RELAUNCH_PREFIX);
    return parts == base_parts && leaf.size() == prefix + 6 &&
           leaf.compare(0, prefix, ENTRY_RELAUNCH_PREFIX) == 0;
}

bool entry_should_relaunch(const std::string& exe_path, const std::string& disc_root,
                           const std::string& temp_base)
{
    return entry_path_is_beneath(exe_path, disc_root) && !entry_is_relaunch_copy(exe_path, temp_base);
}

std::string entry_copy_for_relaunch(const std::string& exe_path, const std::string& temp_base)
{
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so after success `folder`
    // names the created folder.
    std::string folder = temp_base + "/" + ENTRY_RELAUNCH_PREFIX + "XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return "";
    folder += "/";
    std::string name;
    get_file_with_path(name, exe_path);
    const std::string copy = folder + name;
    // A name that is empty or ends in "/" gives nothing to copy to. The folder made above is
    // removed on every failure.
    if (name.empty() || name.back() == '/' || copy_file_recursive(exe_path, copy) != 0)
    {
        recursive_delete_folder(folder);
        return "";
    }
    return copy;
}

void entry_relaunch_from_disc()
{
    std::string exe_path;
    get_OS_abs_path(os_dir_this_app_exe, exe_path);
    // disc_path is stored for the rest of the program even when no relaunch follows.
    sim_info.disc_path = UTIL_locate_dvd_by_root_file("dvd_version.txt");
    const std::string temp_base = entry_temp_base();
    if (!entry_should_relaunch(exe_path, sim_info.disc_path, temp_base))
        return;
    const std::string copy = entry_copy_for_relaunch(exe_path, temp_base);
    if (copy.empty())
    {
        fprintf(stderr, "Cannot copy %s off the disc; running from the disc.\n", exe_path.c_str());
        return;
    }
    launch_app(copy, "", 0, 0);
    // Reached only when the copy did not start: its mkdtemp folder is removed before the program
    // runs on from the disc.
    fprintf(stderr, "Cannot start %s; running from the disc.\n", copy.c_str());
    std::string folder;
    get_path_with_path(folder, copy);
    recursive_delete_folder(folder);
}

void entry_folder_report()
{
    static const struct
    {
        const char* label;
        os_dir_type which;
    } rows[] = {{"os_dir_this_app\t\t=", os_dir_this_app},
                {"os_dir_desktop\t\t=", os_dir_desktop},
                {"os_dir_default_apps\t=", os_dir_default_apps},
                {"os_dir_temp\t\t\t=", os_dir_temp},
                {"os_dir_prefs\t\t\t=", os_dir_prefs}};
    // The log lock is held across all the lines and the flush.
    UTL_log_lock hold;
    for (const auto& row : rows)
    {
        std::string folder;
        get_OS_abs_path(row.which, folder);
        xer << row.label << folder << "\n";
    }
    xer << "\n";
    xer.flush();
}

void entry_init_settings()
{
    sim_info.clear();
    stg[1] = 0;
    stg[1300] = 0;
    stg[1301] = 0;
    stg[0] = 3;
    if (!UTL_has_option("--os"))
        return;
    static const char* const systems[] = {"ALL", "APL", "IBM", "LIN"};
    const std::string value = UTL_get_option("--os");
    for (int index = 0; index < 4; ++index)
        if (value == systems[index])
            stg[0] = index;
}

std::string entry_launch_app_name(int is_64bit)
{
    return is_64bit != 0 ? "Nimbrel-x86_64" : "Nimbrel-i386";
}

// Drops `prefix` from `text` when the text is longer than the prefix and begins with it.
static bool take_prefix(std::string& text, const char* prefix)
{
    const size_t length = strlen(prefix);
    // Not taken when the text equals the prefix: "SCN" alone stays "SCN", so a prefix never
    // empties the argument.
    if (text.size() <= length || text.compare(0, length, prefix) != 0)
        return false;
    text.erase(0, length);
    return true;
}

void entry_read_path_argument(int argc, const char* const* argv)
{
    if (argc < 3 || strcmp(argv[1], "-path") != 0)
        return;
    std::string text = argv[2];
    if (take_prefix(text, "SCN"))
        go_scenery = 1;
    // An empty argument leaves the betas-wanted setting as it was; any other resets it to 0 before
    // the "BTA" test.
    if (!text.empty())
    {
        stg[STG_BETAS_WANTED] = 0;
        if (take_prefix(text, "BTA"))
            stg[STG_BETAS_WANTED] = 1;
    }
    cmd_line_path = text;
    if (text.empty() || text.back() == '/')
        return;
    // For example, "SCNBTA/opt/sim/Nimbrel-x86_64" sets go_scenery and the betas setting, then
    // splits into launch_app_name "Nimbrel-x86_64" and cmd_line_path "/opt/sim/".
    get_file_with_path(launch_app_name, text);
    cmd_line_path = text.substr(0, text.size() - launch_app_name.size());
}

void entry_use_window_screens()
{
    // A function-local static is built on first call and kept until exit, so the pointer handed
    // over stays valid.
    static ins_legacy_screens s_window_screens;
    ins_set_screens(&s_window_screens);
}

wizard_func* entry_open_chain(wizard_func* step)
{
    for (;;)
    {
        wizard_func* accepted = step->open();
        // Returns the last step opened, not what its open() gave back, when that is the step
        // itself or not a step at all.
        if (accepted == step || !wizard_is_step(accepted))
            return step;
        step = accepted;
    }
}

void entry_start_wizard(wizard_collection& wizard)
{
    g_wizard = wizard.steps.front();
    // Any folder may be named in the registry; only a real copy may be offered for an update or a start.
    UTL_set_registry_copy_test(folder_is_a_sim);
    UTL_locate_all_nim_brels(all_nimbrelsystems);
    g_wizard = entry_open_chain(g_wizard);
}

void entry_end_analytics()
{
    ins_analytics_exit_wait();
    if (g_analytics != nullptr)
        g_analytics->shut_down();
}

void entry_finishup(int save_prefs)
{
    entry_end_analytics();
    MACIBM_finishup(save_prefs);
}
