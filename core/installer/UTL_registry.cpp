#include "core/installer/UTL_registry.h"

#include "core/files/FILE_guarded.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/xmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* const s_registry_name = "nim-brel_install_10.txt";

static UTL_registry_copy_test s_copy_test = nullptr;

void UTL_set_registry_copy_test(UTL_registry_copy_test test)
{
    s_copy_test = test;
}

// The registry's path, or "" when there is no home folder.
static std::string registry_path()
{
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    return folder.empty() ? std::string() : folder + s_registry_name;
}

// The most a registry may hold: far beyond any real list of copies, and small enough to read at once.
static const size_t s_registry_cap = 4u << 20;

// The registry's lines in file order, each cut at its first "\r" or NUL; a last line without its "\n"
// counts too. None when the registry cannot be read as a regular file (the reader logs why).
static std::vector<std::string> registry_lines(const std::string& registry)
{
    std::string text;
    std::vector<std::string> lines;
    if (FILE_read_regular(registry, s_registry_cap, text) != 0)
        return lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        lines.push_back(line.substr(0, line.find_first_of(std::string("\r\0", 2))));
        start = end + 1;
    }
    return lines;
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
    for (const std::string& line : registry_lines(registry))
        if (as_folder(line) == as_folder(path))
            return true;
    return false;
}

// Appends `path` as a line of its own. A link at the registry's place is never written through: the
// registry only grows, so what it held lives at the link's target, and a file made in its place would
// hide that.
static bool append_line(const std::string& registry, const std::string& path)
{
    FILE_fd file;
    if (FILE_open_for_write(registry, O_RDWR | O_APPEND, 0666, false, FILE_link_policy::refuse, file) != 0)
        return false;
    struct stat info;
    char last = '\n';
    if (fstat(file.get(), &info) != 0 ||
        (info.st_size > 0 && pread(file.get(), &last, 1, info.st_size - 1) != 1))
        return false;
    // A hand-edited file may lack its last line break; the new line must not join the last one.
    const std::string line = (last != '\n' ? "\n" : "") + path + "\n";
    const bool written = FILE_write_all(file.get(), line.data(), line.size()) == 0;
    return file.close() == 0 && written;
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
    if (!append_line(registry, path))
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
    // An empty line names no folder; taken as a path it would stand for the application folder.
    for (const std::string& line : registry_lines(registry))
        if (!line.empty() && dir_exists(line) && (s_copy_test == nullptr || s_copy_test(as_folder(line))))
            paths.push_back(as_folder(line));
}
