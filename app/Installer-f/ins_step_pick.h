#pragma once

#include <string>

// The pick-install step's helpers: testing an installation location and the disk-space report.
// Main thread only; the location test touches the disk (it makes and removes one folder).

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

class any_pick_install
{
public:
    // The location status of the folder `path` named `name`: tested by making the folder and removing it
    // again, so nothing is left behind; an existing folder is left untouched. Failures other than EACCES
    // and EROFS are logged (level 3, tag "INS").
    static int analyze_install_location(const std::string& name, const std::string& path);
};

// The disk report for sizes in kilobytes, as UTIL_disk_space draws it: the long form with the download
// time when `rate_bytes_sec` is above 0, else the short form; `*enough` (when not null) becomes 1 when the
// need is not larger than the free space, else 0.
std::string disk_space_report(double total_kb, double free_kb, float need_kb, float download_kb,
                              float rate_bytes_sec, const std::string& enough_text,
                              const std::string& not_enough_text, int* enough);

// Draws the disk report for `dest_dir_path` (the need and download size of stg slots 1301 and 1300) in
// colour 54 at (220, 130) and returns 1 when the free space suffices, 0 otherwise. When the free space
// cannot be measured it draws nothing and returns 1.
int UTIL_disk_space(const std::string& enough_text, const std::string& not_enough_text);
