/*
 * The pick-destination wizard step and its helpers. Once a frame go() draws the Change Destination
 * button and the name field, tests the chosen folder by making and removing it, and draws the disk
 * report, disabling Next on a bad location or a shortage. Picks and name edits set both
 * `revalidate` and `m_destination_changed`: the first reruns the disk test, the second pushes the
 * folder into the shared `dest_dir_path`, from which a passing test rebuilds the install
 * selection. One replaceable folder chooser serves both this step and UTIL_pick_install, whose
 * Find It walks upwards from a picked folder to the first installed copy.
 */
#include "app/Installer-f/ins_step_pick.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_selection_sizes.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_texts.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/ui/win_choosers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Colour index for the disk report and for the copies chooser's prompt.
static const int COL_REPORT = 54;
// The look passed to BTN_bool for each copy's button in UTIL_pick_install.
static const int LOOK_RADIO = 1;
// The Change Destination button's margin from the screen panel's left edge, and the room between it and the
// name field's label.
static const float PICK_BUTTON_MARGIN = 20;
static const float PICK_FIELD_GAP = 20;

// The desktop's folder dialog, or the legacy UI's folder browser where the desktop has none; the browser
// shows neither title nor prompt and ends a chosen folder with "/".
static bool desktop_folder_picker(const std::string& title, const std::string& prompt,
                                  const std::string& button, const std::string& start, std::string* chosen)
{
    // A null result counts as a cancel; a non-null result is released with free() once it has been
    // copied.
    char* picked = WIN_pick_folder(title.c_str(), prompt.c_str(), button.c_str(), start.c_str());
    if (picked == nullptr)
        return false;
    std::string path = picked;
    free(picked);
    // Strips one trailing slash but keeps the root, so "/home/u/" becomes "/home/u" and "/" stays
    // "/", as the picker contract in the header requires.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    *chosen = path;
    return true;
}

static wizard_folder_picker s_folder_picker = desktop_folder_picker;

wizard_folder_picker wizard_set_folder_picker(wizard_folder_picker picker)
{
    // The old chooser is moved out before the new one goes in, so the caller gets it back and can
    // restore it later.
    wizard_folder_picker before = std::move(s_folder_picker);
    s_folder_picker = std::move(picker);
    return before;
}

// The chooser's answer as given; false when cancelled.
static bool pick_folder(const std::string& title, const std::string& prompt, const std::string& start,
                        std::string* chosen)
{
    // An empty std::function would throw if called, so it is checked here and the pick counts as
    // cancelled.
    if (!s_folder_picker)
    {
        nimbrel_log_write(3, "INS", "No folder chooser is available.\n");
        return false;
    }
    // The title and the button label are translated here; the prompt is passed as given because
    // every caller has already translated it.
    return s_folder_picker(UTL_translate_string(title), prompt, UTL_translate_string("Select"), start,
                           chosen);
}

// Adds the trailing slash that folder paths here carry: "/a" becomes "/a/", while "/" is left as
// it is so that it does not become "//".
static std::string with_slash(const std::string& folder)
{
    return folder == "/" ? folder : folder + "/";
}

// Whether two paths name one folder, however they are spelled (doubled "/", a link to it).
static bool same_folder(const std::string& a, const std::string& b)
{
    // stat follows links, so equal device and inode numbers mean one folder. The result is false
    // when either stat fails or when `a` is not a directory.
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// ---- The step ----

any_pick_install::any_pick_install(wizard_collection* owner_wizard, int space, int sim,
                                   const any_pick_install_msgs& texts)
    : wizard_func(owner_wizard, "Pick Destination"), sim_only(sim), msgs(texts), space_required(space)
{
    // The parent starts at the desktop folder, and the name is the translated name pattern filled
    // with the default name.
    get_OS_abs_path(os_dir_desktop, desktop_folder);
    shown_desktop_folder = xdg_desktop_folder();
    parent_folder = desktop_folder;
    install_name = UTL_string_sub(UTL_translate_string("%1:install name%"), msgs.default_name);
}

wizard_func* any_pick_install::open()
{
    // Forces a new disk test and a new `dest_dir_path` on the next frame, since the location may
    // have changed while another step was showing.
    revalidate = 1;
    m_destination_changed = true;
    shown_desktop_folder = xdg_desktop_folder();
    return this;
}

void any_pick_install::pick_parent()
{
    std::string chosen;
    // A cancelled pick leaves the parent, the test result and `dest_dir_path` as they were.
    if (!pick_folder("Select Destination", wizard_translated(msgs.picker_prompt), parent_folder, &chosen))
        return;
    parent_folder = with_slash(chosen);
    revalidate = 1;
    m_destination_changed = true;
}

// The folder goes out only when the user changed it, so that a frame without input leaves whatever the
// wizard holds in `dest_dir_path`.
void any_pick_install::take_destination()
{
    if (!m_destination_changed)
        return;
    m_destination_changed = false;
    dest_dir_path = destination();
}

std::string any_pick_install::destination() const
{
    // With a parent of "/home/u/" and the name "Nimbrel" this gives "/home/u/Nimbrel/". An empty
    // name gives the parent alone.
    return install_name.empty() ? parent_folder : parent_folder + install_name + "/";
}

// The folder does not exist, so the checksum pass marks every file absent at its first call.
void any_pick_install::reset_selection() const
{
    // The scenery flag is 1 unless the step installs the simulator only.
    const int scenery = sim_only == 0 ? 1 : 0;
    set_install_filter(1, scenery, scenery);
    int next_row = 0;
    float progress = 0;
    // The checksum pass runs over several calls. `next_row` and `progress` carry its place between
    // calls, and the loop waits between calls until it is no longer busy.
    while (checksum_directory(dest_dir_path, next_row, 0, progress) == INS_CHECKSUM_BUSY)
        checksum_directory_wait(-1);
    // Clears the scenery choice, takes the defaults for the new path and then recomputes the sizes
    // that the disk report reads.
    scenery_take_none();
    scenery_from_install(dest_dir_path, 1);
    wizard_recalc_disk_sizes();
}

std::string any_pick_install::status_text() const
{
    // folder_str drops trailing slashes and turns spaces into non-breaking spaces, so a path does
    // not wrap in the middle.
    const std::string parent_shown = folder_str(parent_folder);
    switch (location_status)
    {
    case LOCATION_OK:
        return UTL_string_sub(
            UTL_translate_string(
                "I will create the folder '%1:install name%' inside the folder '%2:parent folder%'."),
            install_name, parent_shown);
    case LOCATION_BAD_NAME:
        return UTL_translate_string("Please pick a name for your Nimbrel folder that does not contain the "
                                    "slashes or the : character.");
    case LOCATION_NO_PERMISSION:
        return UTL_string_sub(
            UTL_translate_string("You do not have permission to install Nimbrel to the location "
                                 "'%1:parent folder%'.\n\nPlease pick a new installation location."),
            parent_shown);
    case LOCATION_READ_ONLY:
        return UTL_string_sub(
            UTL_translate_string("The location '%1:parent folder%' is on a read-only DVD-ROM or "
                                 "drive.\n\nPlease pick a new installation location."),
            parent_shown);
    case LOCATION_EXISTS:
        return UTL_string_sub(
            UTL_translate_string("The folder '%1:install name%' already exists inside the folder '%2:parent "
                                 "folder%'.\n\nPlease change the install name or destination."),
            install_name, parent_shown);
    // Covers LOCATION_FAILED and any other code.
    default:
        return UTL_string_sub(UTL_translate_string("Nimbrel cannot be installed to the location '%1:parent "
                                                   "folder%'.\n\nPlease pick a new installation location."),
                              parent_shown);
    }
}

wizard_func* any_pick_install::go(wizard_screen& screen)
{
    screen.title =
        UTL_string_sub(UTL_translate_string("Pick Install Destination for %1:install%."), msgs.default_name);
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);

    // The button keeps one margin from the panel's left edge in every language; the name field follows it.
    const std::string change = UTL_translate_string("Change Destination");
    const std::string name_label = UTL_translate_string("Install Name:");
    // The button is as wide as its label plus 21. Centring it at left + w/2 puts its left edge
    // exactly at `left`.
    const int w = static_cast<int>(OGL_measure_string(change) + 21);
    const float left = WIZARD_SCREEN_PANEL_LEFT + PICK_BUTTON_MARGIN;
    if (BTN_action(left + 0.5f * static_cast<float>(w), 203, static_cast<float>(w), 0, 1, change, "-"))
        pick_parent();
    // The field starts past the button's right edge, the gap and the label's width, and then
    // stretches to x = 760.
    const int x = static_cast<int>(left) + w + static_cast<int>(PICK_FIELD_GAP) +
                  static_cast<int>(OGL_measure_string(name_label));
    if (BTN_enterstring(static_cast<float>(x), 200, &install_name, 256, "-" + name_label,
                        static_cast<float>(760 - x), 0))
    {
        revalidate = 1;
        m_destination_changed = true;
    }
    // This runs before the empty-name check, so `dest_dir_path` follows an edit even while the
    // name is empty; it then holds the parent alone.
    take_destination();

    if (install_name.empty())
    {
        screen.next = WIZARD_NONE;
        screen.text = wizard_translated(msgs.name_prompt);
        return this;
    }
    // The test makes and removes a folder on disk, so it runs only once per change and not every
    // frame.
    if (revalidate != 0)
    {
        revalidate = 0;
        location_status = analyze_install_location(install_name, destination());
        // The selection is rebuilt only for a usable location, because reset_selection checksums
        // `dest_dir_path`.
        if (location_status == LOCATION_OK)
            reset_selection();
    }
    screen.text = status_text();
    if (location_status != LOCATION_OK)
    {
        screen.next = WIZARD_NONE;
        return this;
    }
    // The note appears only when the parent is the desktop's own folder, because only a copy made
    // right inside it shows on the desktop.
    if (!shown_desktop_folder.empty() && same_folder(parent_folder, shown_desktop_folder))
        screen.text += UTL_string_sub(
            UTL_translate_string("\n\n(The folder %1:install name% will appear on your desktop.)"),
            install_name);
    // UTIL_disk_space runs first, so the report is drawn in every frame. A shortage disables Next
    // only when `space_required` is non-zero.
    if (UTIL_disk_space(wizard_translated(msgs.enough_space), wizard_translated(msgs.not_enough_space)) ==
            0 &&
        space_required != 0)
        screen.next = WIZARD_NONE;
    return this;
}

int any_pick_install::analyze_install_location(const std::string& name, const std::string& path)
{
    // The name is checked before the disk is touched, so a name holding "/", "\" or ":" never
    // creates a folder.
    if (name.find_first_of("/\\:") != std::string::npos)
        return LOCATION_BAD_NAME;
    // An existing folder returns early, before make_folder, so it is never created or removed
    // here.
    if (dir_exists(path))
        return LOCATION_EXISTS;
    const err_code_t made = make_folder(path);
    if (made == err_make(ERR_CAT_ERRNO, EACCES))
        return LOCATION_NO_PERMISSION;
    if (made == err_make(ERR_CAT_ERRNO, EROFS))
        return LOCATION_READ_ONLY;
    if (made != 0)
    {
        nimbrel_log_write(3, "INS", "Attempting to validate the install path %s returned error %s.\n",
                          path.c_str(), error_str(made).c_str());
        return LOCATION_FAILED;
    }
    // Removes the probe folder again. A failure here is reported as LOCATION_FAILED even though
    // the folder could be made.
    const err_code_t removed = delete_file(path);
    if (removed != 0)
    {
        nimbrel_log_write(3, "INS", "Attempting to post-validate the install path %s returned error %s.\n",
                          path.c_str(), error_str(removed).c_str());
        return LOCATION_FAILED;
    }
    return LOCATION_OK;
}

std::string disk_space_report(double total_kb, double free_kb, double need_kb, float download_kb,
                              float rate_bytes_sec, const std::string& status)
{
    // The download time in seconds is 1000 × KB / rate. For example, 50,000 KB at 500,000 bytes a
    // second gives 100 seconds.
    if (rate_bytes_sec > 0)
        return UTL_string_sub(
            UTL_translate_string(
                "Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\nDisk "
                "space needed to install: %3:required disk space%\nDownload size: %4:download "
                "size% (%5:download time%)\n\n%6:status message%"),
            size_str(total_kb), size_str(free_kb), size_str(need_kb), size_str(download_kb),
            get_time_str_one_unit(1000.0f * download_kb / rate_bytes_sec), status);
    return UTL_string_sub(
        UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk "
                             "space%\nDisk space needed to install: %3:required disk "
                             "space%\n\n%4:status message%"),
        size_str(total_kb), size_str(free_kb), size_str(need_kb), status);
}

static void draw_report(const std::string& report)
{
    OGL_string(COL_REPORT, WIZARD_TEXT_LEFT, 130, report, WIZARD_TEXT_WIDTH, 0, JUST_LEFT, 1);
}

int UTIL_disk_space(const std::string& enough_text, const std::string& not_enough_text)
{
    file_system_space space;
    if (get_file_system_space(dest_dir_path, &space) != 0)
    {
        draw_report(UTL_translate_string("I cannot measure the free disk space at this location, so I cannot "
                                         "tell whether there is enough room for the installation."));
        // Space that cannot be measured never blocks Next.
        return 1;
    }
    const disk_space_answer answer = decide_disk_space(wizard_disk_space_plan(dest_dir_path), space);
    const std::string tight =
        UTL_translate_string("The installation needs nearly all of the free disk space at this location, so "
                             "it may run out of space before it finishes.");
    const std::string& status = answer.verdict == DISK_SPACE_ENOUGH  ? enough_text
                                : answer.verdict == DISK_SPACE_TIGHT ? tight
                                                                     : not_enough_text;
    // Bytes are divided by 1000, giving the decimal kilobytes that size_str expects.
    draw_report(disk_space_report(static_cast<double>(space.total) / 1000,
                                  static_cast<double>(space.available) / 1000,
                                  static_cast<double>(answer.need_bytes) / 1000,
                                  wizard_disk_sizes().kb_to_download, s_cdn_rate_bytes_sec, status));
    return answer.verdict == DISK_SPACE_SHORT ? 0 : 1;
}

// ---- The chooser of installed copies ----

// Walks up from `dest_dir_path` to the first folder that is an installed copy, registers it and reads the
// registry again; false when no folder up to the root is one.
static bool find_copy_upwards()
{
    for (;;)
    {
        if (path_is_to_a_sim(dest_dir_path) != 0)
        {
            UTL_register_nimbrel(dest_dir_path);
            UTL_locate_all_nim_brels(all_nimbrelsystems);
            return true;
        }
        // Searching from size − 2 skips the trailing slash. "/a/b/" finds the slash at index 2 and
        // is cut to "/a/", then to "/", and the walk then stops. `dest_dir_path` is changed in
        // place as the walk goes.
        const size_t slash =
            dest_dir_path.size() < 2 ? std::string::npos : dest_dir_path.rfind('/', dest_dir_path.size() - 2);
        if (dest_dir_path.empty() || dest_dir_path == "/" || slash == std::string::npos)
            return false;
        dest_dir_path.erase(slash + 1);
    }
}

static void find_other_copy()
{
    // Kept so that a failed search can restore the previous choice.
    const std::string saved = dest_dir_path;
    std::string picked;
    if (!pick_folder("Select Nimbrel 10", UTL_translate_string("Select Your Copy of Nimbrel 10."),
                     dest_dir_path, &picked))
        return;
    // The picker returns the folder without its trailing slash; the walk needs it back.
    dest_dir_path = with_slash(picked);
    if (find_copy_upwards())
        return;
    MACIBM_alert(
        UTL_translate_string("You selected the folder path:"), picked,
        UTL_translate_string("But it does not appear to be an installed copy of Nimbrel 10."),
        UTL_translate_string("Please be sure to select the folder that contains the Nimbrel application."),
        alert_mode_warning);
    dest_dir_path = saved;
}

void UTIL_pick_install()
{
    const int n = static_cast<int>(all_nimbrelsystems.size());
    // A lone copy is chosen on its own when nothing has been chosen yet.
    if (n == 1 && dest_dir_path.empty())
        dest_dir_path = all_nimbrelsystems[0];
    for (int i = 0; i < n; ++i)
    {
        const std::string& copy = all_nimbrelsystems[static_cast<size_t>(i)];
        int chosen = copy == dest_dir_path ? 1 : 0;
        // One row per copy, 25 units apart, going down from y = 400.
        if (BTN_bool(250, 400 - 25.0f * i, &chosen, "|-" + folder_str(copy), LOOK_RADIO))
            dest_dir_path = copy;
    }
    const std::string prompt =
        UTL_translate_string(n == 1 ? "Are you looking for a different copy of Nimbrel 10 on your computer?"
                                    : "Is the copy of Nimbrel 10 you're looking for missing from this list?");
    // The prompt sits below the last row. For n = 1 it is at 375 − 25 = 350, and for n = 2 at 400
    // − 50 = 350.
    const float b = n == 1 ? 375.0f : 400.0f;
    OGL_string(COL_REPORT, WIZARD_TEXT_LEFT, b - 25.0f * n, prompt, 400, 0, JUST_LEFT, 1);
    const float a = n == 1 ? 25.0f : 0.0f;
    // The button follows the prompt, whose width is capped at 400, with an offset of 285. With a
    // of 25 for one copy, its y is 353 both for n = 1 (403 − 25 − 25) and for n = 2 (403 − 50).
    const float x = std::min(OGL_measure_string(prompt), 400.0f) + 285;
    if (BTN_action(x, 403 - a - 25.0f * n, 100, 0, 1, UTL_translate_string("Find It"), "-"))
        find_other_copy();
}
