#pragma once

#include <string>

// The running program's own path, read from the process's executable link.

enum app_path_type
{
    app_path_exe = 1,   // the running executable itself
    app_path_folder = 2 // the folder holding it, ending in "/"
};

// Writes the running executable's path (form 1) or its folder (form 2, ending in "/") read from
// "/proc/<pid>/exe"; "./" with a warning on standard output when the link cannot be read.
// Always sets `case_sensitive` (core/types/hl_globals.h) to 1.
void MACIBM_set_app_path(std::string* out, app_path_type form);
