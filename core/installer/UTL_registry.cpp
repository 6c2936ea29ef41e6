#include "core/installer/UTL_registry.h"

#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/xmap.h"

#include <cstdio>

static const char* const s_registry_name = "nim-brel_install_10.txt";

// The registry's path, or "" when there is no home folder.
static std::string registry_path()
{
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    return folder.empty() ? std::string() : folder + s_registry_name;
}

// The next line of `file`, whatever its length, cut at its first "\r" or NUL; false at the end of the
// file.
static bool read_registry_line(FILE* file, std::string& line)
{
    line.clear();
    int c = getc(file);
    if (c == EOF)
        return false;
    bool cut = false;
    for (; c != EOF && c != '\n'; c = getc(file))
    {
        cut = cut || c == '\r' || c == '\0';
        if (!cut)
            line += static_cast<char>(c);
    }
    return true;
}

// A control character in a line would split it into two entries when read back, or name a folder
// that no line can hold.
static bool has_control_character(const std::string& path)
{
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// A folder as callers use it: with its closing "/", so that names can be appended to it. Lines
// written by hand or by older installers may lack it.
static std::string as_folder(const std::string& path)
{
    return path.empty() || path.back() == '/' ? path : path + "/";
}

// Whether a line already names `path`'s folder; "a" and "a/" are the same folder.
static bool registry_holds(const std::string& registry, const std::string& path)
{
    FILE* file = fopen(registry.c_str(), "r");
    if (file == nullptr)
        return false;
    bool found = false;
    std::string line;
    while (!found && read_registry_line(file, line))
        found = as_folder(line) == as_folder(path);
    fclose(file);
    return found;
}

void UTL_register_nimbrel(const std::string& path)
{
    if (has_control_character(path))
    {
        xmap_xer_write("WARNING: I did not register the folder of this copy of Nimbrel for the Nimbrel "
                       "updater: its path holds a control character.\n",
                       true);
        return;
    }
    const std::string registry = registry_path();
    if (registry.empty())
    {
        xmap_xer_write(
            "WARNING: I was unable to register this copy of Nimbrel; the Nimbrel updater may not be "
            "able to find and update Nimbrel!  (I could not locate the user's preferences folder.)\n",
            true);
        return;
    }
    if (registry_holds(registry, path))
        return;
    FILE* file = fopen(registry.c_str(), "a+");
    // A hand-edited file may lack its last line break; the new line must not join the last one.
    const bool joins = file != nullptr && fseek(file, -1, SEEK_END) == 0 && getc(file) != '\n';
    const std::string line = (joins ? "\n" : "") + path + "\n";
    const bool written = file != nullptr && fseek(file, 0, SEEK_END) == 0 && fputs(line.c_str(), file) >= 0;
    const bool closed = file != nullptr && fclose(file) == 0;
    if (!written || !closed)
        xmap_xer_write("WARNING: I could not write to the file " + registry +
                           " to register this copy of Nimbrel for the Nimbrel updater.\n",
                       true);
}

void UTL_locate_all_nim_brels(std::vector<std::string>& paths)
{
    paths.clear();
    const std::string registry = registry_path();
    if (registry.empty())
    {
        xmap_xer_write("WARNING: registration of this nimbrel-system folder failed!\n", true);
        return;
    }
    FILE* file = fopen(registry.c_str(), "r");
    if (file == nullptr)
        return;
    std::string line;
    // An empty line names no folder; taken as a path it would stand for the application folder.
    while (read_registry_line(file, line))
        if (!line.empty() && dir_exists(line))
            paths.push_back(as_folder(line));
    fclose(file);
}
