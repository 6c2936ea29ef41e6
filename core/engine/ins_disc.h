#pragma once

#include <string>

// Install discs and installed copies: finding the mounted disc that holds a file, reading a disc's
// manifest, checking that the disc an install run waits for is inserted, and telling whether a folder is
// an installed copy. Main thread only; the disc searches read the mount table and test each candidate
// root (core/installer/UTL_installer.h, UTL_locate_dvd), nothing else blocks.

// The path, relative to a disc's root, of the file that a disc must hold to be accepted. Empty at start;
// set by UTIL_locate_dvd_by_root_file and UTIL_verify_disk just before they search, and handed to the
// engine's disc predicate `dvd_has_file` (core/installer/UTL_installer.h) as the file it looks for.
extern std::string key_file;

// File name of the simulator's executable inside the installation folder; empty at start. The wizard sets
// it.
extern std::string launch_app_name;

// The manifest row whose disc the run-install step waits for; 0 at start.
extern int want_file_disk;

// The disc the install engine reads from: -2 at start (none known), -1 the network, 0 or more a disc
// number of the manifest.
extern int current_disk;

// The root (ending in "/") of the first mounted disc that holds `name` at its root, or "" when none does.
std::string UTIL_locate_dvd_by_root_file(const std::string& name);

// Reads the mounted install disc's manifest into `sim_info`; on success `current_disk` becomes 0 and the
// offered world-map tiles are marked. On failure nothing else changes.
void UTIL_scan_dvd();

// 1 when the file of manifest row `want_file_disk` is available: from the network (`current_disk`
// becomes -1), or on a mounted disc (`current_disk` becomes its disc number and the disc's root becomes
// the disc path of `sim_info`); else 0, also for a row outside the file table.
int UTIL_verify_disk();

// Ejects the current disc when `eject` is set and a disc is loaded (its path is emptied), and returns the
// disc number of row `want_file_disk`, or -2 for a row outside the file table.
int UTIL_switch_disk(int eject);

// 1 when `dest_dir_path` is an installed copy: it holds the folders "Airfoils", "Instructions", "Output"
// and "Resources" (exact names, each a folder) and the simulator's executable `launch_app_name` as an
// executable file; else 0, also for an empty or unreadable folder or an empty `launch_app_name`.
int path_is_to_a_sim();

// Whether `folder` is an installed copy, by the same test as path_is_to_a_sim.
bool folder_is_a_sim(const std::string& folder);
