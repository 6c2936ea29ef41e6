#pragma once

#include "core/files/FILE_paths.h"

#include <fstream>
#include <string>

// The file the installer keeps its analytics client id in: "analytics_client_id.txt" in the preferences
// folder.
inline std::string analytics_id_file()
{
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    return folder + "analytics_client_id.txt";
}

// The client id kept in that file: its first line, empty when there is none.
inline std::string analytics_kept_client_id()
{
    std::ifstream in(analytics_id_file());
    std::string id;
    std::getline(in, id);
    return id;
}
