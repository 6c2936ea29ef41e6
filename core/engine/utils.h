#pragma once

#include <string>

// Services of the installer application that the install engine uses.

// The private temporary folder of this run, ending in "/" (os_dir_temp, core/files/FILE_paths.h); empty
// until installer_init_temp_path runs. The server list and the unpacked manifest are written there.
// Written once on the main thread at start, read by any thread afterwards.
extern std::string temp_path;

// Sets `temp_path` from the private temporary folder, making that folder if needed; leaves it empty when
// the folder cannot be made. Main thread, at start.
void installer_init_temp_path();

// Sets `out` to the last component of `path`: the text after the last "/" that is not the path's final
// character (so a trailing "/" stays part of the component), or the whole path when there is no such "/".
void get_file_with_path(std::string& out, const std::string& path);
