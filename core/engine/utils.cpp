/*
 * Holds the run's temporary folder path and takes the last component of a path.
 */
#include "core/engine/utils.h"

#include "core/files/FILE_paths.h"

std::string temp_path;

void installer_init_temp_path()
{
    get_OS_abs_path(os_dir_temp, temp_path);
}

void get_file_with_path(std::string& out, const std::string& path)
{
    // Example: "a/b/" searches before its final "/", giving "b/".
    const size_t slash = path.size() < 2 ? std::string::npos : path.rfind('/', path.size() - 2);
    out = slash == std::string::npos ? path : path.substr(slash + 1);
}
