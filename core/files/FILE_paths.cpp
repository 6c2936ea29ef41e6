#include "core/files/FILE_paths.h"

#include "core/files/FILE_app_path.h"
#include "core/files/FILE_ops.h"
#include "core/types/UTL_mutex.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

// The letter-case correction works in a buffer of this many bytes, the terminating zero included.
static const size_t s_find_path_buffer = 500;

static UTL_mutex s_temp_lock;
static std::string s_temp_dir NIM_GUARDED_BY(s_temp_lock); // empty until made

static bool home_folder(std::string& out)
{
    const char* home = getenv("HOME");
    if (home == nullptr)
        return false;
    out = std::string(home) + "/";
    return true;
}

static void temp_folder(std::string& out)
{
    UTL_lock_guard hold(s_temp_lock);
    if (s_temp_dir.empty())
    {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/nim-brel-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        s_temp_dir = pattern + "/";
    }
    out = s_temp_dir;
}

void get_OS_abs_path(os_dir_type which, std::string& out)
{
    switch (which)
    {
    case os_dir_this_app:
        MACIBM_set_app_path(&out, app_path_folder);
        break;
    case os_dir_this_app_exe:
        MACIBM_set_app_path(&out, app_path_exe);
        break;
    case os_dir_desktop:
    case os_dir_default_apps:
        home_folder(out);
        break;
    case os_dir_temp:
        temp_folder(out);
        break;
    case os_dir_prefs:
        if (home_folder(out))
        {
            out += ".nim-brel/";
            mkdir(out.c_str(), 0700);
        }
        break;
    }
}

void remove_os_temp_dir()
{
    UTL_lock_guard hold(s_temp_lock);
    if (s_temp_dir.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(s_temp_dir, ignored);
    s_temp_dir.clear();
}

void set_path_to_full(std::string& path)
{
    if (path.empty() || path[0] != '/')
        path = app_path + path;
    if (case_sensitive == 0 || path.empty() || path.size() >= s_find_path_buffer)
        return;
    char buffer[s_find_path_buffer];
    memcpy(buffer, path.c_str(), path.size() + 1);
    findPath(buffer);
    path.replace(0, strlen(buffer), buffer);
}

std::string path_to_full_helper(std::string path)
{
    set_path_to_full(path);
    return path;
}

std::string path_to_full_beneath(const std::string& root, const std::string& relative)
{
    std::string path = root.empty() || root[0] != '/' ? app_path + root : root;
    const size_t start = path.size();
    path += relative;
    if (case_sensitive == 0 || relative.empty() || path.size() >= s_find_path_buffer)
        return path;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        findPath_walk(&path[0], start);
    return path;
}

std::string data_path_to_full_helper(const std::string& name)
{
    std::string custom = std::string(custom_data_path) + name;
    set_path_to_full(custom);
    if (file_exists(custom))
        return custom;
    return path_to_full_helper(std::string(rsrc_path) + name);
}

static bool same_ignoring_ascii_case(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Overwrites the `length` bytes at `component` with the first entry of `folder` that equals them with
// ASCII case ignored. False when the folder cannot be read or holds no such entry.
static bool correct_component(const std::string& folder, char* component, size_t length)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
    {
        if (strlen(entry->d_name) == length && same_ignoring_ascii_case(entry->d_name, component, length))
        {
            memcpy(component, entry->d_name, length);
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

size_t findPath_walk(char* path, size_t start)
{
    const size_t length = strlen(path);
    for (;;)
    {
        while (start < length && path[start] == '/')
            ++start;
        if (start >= length)
            return length;
        size_t end = start;
        while (end < length && path[end] != '/')
            ++end;
        // The parent is the path up to this component: "." for a relative path's first component.
        const std::string folder = start == 0 ? std::string(".") : std::string(path, start);
        if (!correct_component(folder, path + start, end - start))
            return start;
        start = end;
    }
}

void findPath(char* path)
{
    struct stat info;
    if (stat(path, &info) == 0)
        return;
    findPath_walk(path, 0);
}

std::string compute_full_path(const std::string& a, const std::string& b)
{
    return a + b;
}

bool is_path_full(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

void make_component_list(const std::string& path, std::list<std::string>& out)
{
    if (path.empty())
    {
        out.emplace_back();
        return;
    }
    size_t start = 0;
    while (start < path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
}

std::string join_component_list(const std::list<std::string>& parts)
{
    std::string joined;
    for (auto part = parts.begin(); part != parts.end(); ++part)
    {
        if (part != parts.begin())
            joined += '/';
        joined += *part;
    }
    return joined;
}

std::string compute_relative_path(const std::string& origin, const std::string& target)
{
    if (origin.empty())
        return target;
    std::list<std::string> from, to;
    make_component_list(origin, from);
    make_component_list(target, to);
    while (!from.empty() && !to.empty() && from.front() == to.front())
    {
        from.pop_front();
        to.pop_front();
    }
    for (size_t i = 0; i < from.size(); ++i)
        to.push_front("..");
    return join_component_list(to);
}

void set_path_to_right_dirchars(std::string& path)
{
    for (char& c : path)
        if (c == ':' || c == '\\')
            c = '/';
}

bool ResolveShortcut(std::string&)
{
    return false;
}

void get_path_with_path(std::string& folder, const std::string& path)
{
    const size_t n = path.size();
    if (n == 0)
    {
        folder.clear();
        return;
    }
    const size_t from = n > 2 && path[n - 1] == '/' ? n - 2 : n - 1;
    const size_t slash = path.rfind('/', from);
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
