#pragma once

#include "app/Installer-f/ins_wizard.h"

#include <functional>
#include <string>

// The pick-install step, in which the user chooses the parent folder and the name of a new installation
// folder, and its two helpers: the disk-space report and the chooser of installed copies. Main thread
// only; the location test touches the disk (it makes and removes one folder).

// The step's texts in English; the step translates them as it uses them, so they follow a change of
// language.
struct any_pick_install_msgs
{
    std::string default_name;     // the installation folder's default name (not translated)
    std::string name_prompt;      // the screen text while the name is empty
    std::string picker_prompt;    // the folder chooser's prompt
    std::string enough_space;     // the status line when the free space suffices
    std::string not_enough_space; // the status line when it does not
};

// The desktop's folder chooser: shows `title`, `prompt` and the button `button` starting in `start`, and
// returns true with the chosen folder in `*chosen` (without a trailing "/" unless it is "/"), false when
// the user cancelled. Called on the main thread; it may run frames of its own.
using wizard_folder_picker =
    std::function<bool(const std::string& title, const std::string& prompt, const std::string& button,
                       const std::string& start, std::string* chosen)>;

// Installs the chooser the steps use (at start WIN_pick_folder: the desktop's folder dialog, or the legacy
// UI's folder browser when the desktop has none); an empty function leaves them without one (every pick
// is then cancelled and logged). Returns the one installed before.
wizard_folder_picker wizard_set_folder_picker(wizard_folder_picker picker);

// Results of any_pick_install::analyze_install_location.
enum
{
    LOCATION_OK = 0,            // the folder can be made
    LOCATION_BAD_NAME = 1,      // the name holds "/", "\" or ":"
    LOCATION_NO_PERMISSION = 2, // making the folder failed with EACCES
    LOCATION_READ_ONLY = 3,     // making the folder failed with EROFS
    LOCATION_EXISTS = 4,        // the folder exists already
    LOCATION_FAILED = 5         // any other failure to make or remove the folder
};

class any_pick_install : public wizard_func
{
public:
    // `space_required` non-zero: a shortage of disk space disables Next. `sim_only` non-zero: only the
    // simulator's own files are installed, no scenery classes.
    any_pick_install(wizard_collection* owner, int space_required, int sim_only,
                     const any_pick_install_msgs& msgs);

    // Tests the location again and takes the folder from the parent and the name on the next frame.
    wizard_func* open() override;

    // Once a frame: the chooser of the parent folder, the name field, the location's status and the disk
    // report. Sets `dest_dir_path` (the parent folder, with the name and "/" when there is a name) in the
    // first frame after construction or open and in the frame of a pick or an edit of the name, never
    // otherwise; every successful test resets the install selection (filter, absent files, default tiles,
    // sizes). Always returns the step itself.
    wizard_func* go(wizard_screen& screen) override;

    // The location status of the folder `path` named `name`: tested by making the folder and removing it
    // again, so nothing is left behind; an existing folder is left untouched. Failures other than EACCES
    // and EROFS are logged (level 3, tag "INS").
    static int analyze_install_location(const std::string& name, const std::string& path);

    std::string desktop_folder; // the default parent: os_dir_desktop (the home folder) at construction
    // The folder the desktop shows (xdg_desktop_folder, core/files/FILE_paths.h) at construction or the last
    // open; empty when there is none. Only a copy made right inside it appears on the desktop.
    std::string shown_desktop_folder;
    std::string parent_folder;  // ends in "/" after a pick
    std::string install_name;
    int revalidate = 1;
    int sim_only;
    any_pick_install_msgs msgs;
    int space_required;
    int location_status = LOCATION_FAILED;

private:
    // The parent or the name changed (or the step opened) since `dest_dir_path` was last set.
    bool m_destination_changed = true;

    void pick_parent();
    void take_destination();
    std::string destination() const;
    void reset_selection() const;
    std::string status_text() const;
};

// The disk report for sizes in kilobytes, as UTIL_disk_space draws it, ending in the status line `status`:
// the long form with the download time when `rate_bytes_sec` is above 0, else the short form.
std::string disk_space_report(double total_kb, double free_kb, double need_kb, float download_kb,
                              float rate_bytes_sec, const std::string& status);

// Draws the disk report for `dest_dir_path` in colour 54 at (WIZARD_TEXT_LEFT, 130), where the step's text
// begins, and returns 0 when the install does not fit there, else 1. The need is what the current
// selection takes on that file system (decide_disk_space, ins_selection_sizes.h), the download size that
// of stg slot 1300; the free space is what a writer without special rights may use. The status line is
// `enough_text` when the install fits with room to spare, `not_enough_text` when it does not fit, and a
// warning that it may run out of space when it fits only within the room left for what is not counted.
// When the free space cannot be measured it says so instead of a report, and returns 1.
int UTIL_disk_space(const std::string& enough_text, const std::string& not_enough_text);

// The chooser of installed copies (`all_nimbrelsystems`) for the current frame: one radio button per copy,
// a prompt and "Find It", which lets the user pick a folder inside another copy; the copy found from that
// folder upwards is registered and chosen. Sets `dest_dir_path` from the choice.
void UTIL_pick_install();
