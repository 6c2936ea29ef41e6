#include "core/files/FILE_paths.h"

#include "core/files/FILE_app_path.h"
#include "core/files/FILE_fd.h"
#include "core/types/UTL_mutex.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_globals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// The letter-case correction works in a buffer of this many bytes, the terminating zero included.
static const size_t s_find_path_buffer = 500;

static UTL_mutex s_temp_lock;
static std::string s_temp_dir NIM_GUARDED_BY(s_temp_lock); // empty until made

// The folder's path for a signal handler, which may take no lock: written under s_temp_lock while
// s_signal_temp_ready is false, and read only once it is true.
static char s_signal_temp_dir[PATH_MAX];
static std::atomic<bool> s_signal_temp_ready{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read in a signal handler");

// Folders inside the temporary folder deeper than this are left (the program makes none so deep).
static const int s_signal_remove_depth = 16;
static const int s_signal_remove_passes = 8;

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
        std::string pattern = base != nullptr && *base != '\0' ? base : "/tmp";
        // A TMPDIR given with its trailing "/" still makes a clean path for the log and the folder report.
        while (pattern.size() > 1 && pattern.back() == '/')
            pattern.pop_back();
        pattern += "/nim-brel-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        s_temp_dir = pattern + "/";
        if (pattern.size() < sizeof(s_signal_temp_dir))
        {
            memcpy(s_signal_temp_dir, pattern.c_str(), pattern.size() + 1);
            s_signal_temp_ready.store(true);
        }
    }
    out = s_temp_dir;
}

// Removes the entries of the open folder `dir` and, `depth` levels down at most, of its folders. Entries
// removed while the folder is read may move the rest, so it is read again until a pass removes nothing
// (a bounded number of times: other threads may still be writing there).
static void empty_folder_in_signal(int dir, int depth)
{
    alignas(dirent64) char buffer[1024];
    bool removed = true;
    for (int pass = 0; removed && pass < s_signal_remove_passes; ++pass)
    {
        removed = false;
        if (lseek(dir, 0, SEEK_SET) != 0)
            return;
        ssize_t got;
        while ((got = getdents64(dir, buffer, sizeof(buffer))) > 0)
        {
            for (ssize_t at = 0; at < got;)
            {
                const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
                    continue;
                if (unlinkat(dir, name, 0) == 0)
                {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR || depth == 0)
                    continue;
                const int inner = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0)
                    continue;
                empty_folder_in_signal(inner, depth - 1);
                close(inner);
                removed = unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
            }
        }
    }
}

void remove_os_temp_dir_in_signal()
{
    if (!s_signal_temp_ready.load())
        return;
    const int dir = open(s_signal_temp_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    empty_folder_in_signal(dir, s_signal_remove_depth);
    close(dir);
    rmdir(s_signal_temp_dir);
}

static const int s_end_signals[] = {SIGTERM, SIGINT, SIGHUP};

static void remove_temp_dir_and_end(int signal_number)
{
    const int saved_errno = errno;
    FILE_remove_replacements_in_signal();
    remove_os_temp_dir_in_signal();
    errno = saved_errno;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void FILE_remove_temp_dir_on_end_signals()
{
    struct sigaction action = {};
    action.sa_handler = remove_temp_dir_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal_number : s_end_signals)
    {
        struct sigaction before = {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &action, nullptr);
    }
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

// The folder of an entry's quoted value ("$HOME/Desktop" or "/abs/path"); empty for any other form.
static std::string user_dirs_value(const std::string& line, const std::string& home)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open)
        return std::string();
    const std::string value = line.substr(open + 1, close - open - 1);
    static const std::string home_token = "$HOME";
    if (value.compare(0, home_token.size(), home_token) == 0 &&
        (value.size() == home_token.size() || value[home_token.size()] == '/'))
        return home + value.substr(home_token.size());
    return !value.empty() && value[0] == '/' ? value : std::string();
}

// The desktop entry of the user-dirs file, or the default when the file or the entry is missing. The file
// is read by shells, so a later entry overrides an earlier one.
static std::string user_dirs_desktop(const std::string& home)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const std::string folder =
        config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config";
    std::ifstream file(folder + "/user-dirs.dirs");
    static const std::string key = "XDG_DESKTOP_DIR=";
    std::string desktop = home + "/Desktop";
    std::string line;
    while (std::getline(file, line))
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        const std::string value = user_dirs_value(line.substr(start + key.size()), home);
        if (!value.empty())
            desktop = value;
    }
    return desktop;
}

std::string xdg_desktop_folder()
{
    const char* home = getenv("HOME");
    if (home == nullptr)
        return std::string();
    std::string home_path = home;
    while (!home_path.empty() && home_path.back() == '/')
        home_path.pop_back(); // "$HOME/Desktop" of a HOME given with its "/" (or of "/") stays one path
    std::string folder = user_dirs_desktop(home_path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = "/";
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    return folder == "/" ? folder : folder + "/";
}

void remove_os_temp_dir()
{
    UTL_lock_guard hold(s_temp_lock);
    if (s_temp_dir.empty())
        return;
    s_signal_temp_ready.store(false);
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

// True when something that is not a folder exists at the path, as file_exists of FILE_ops.h answers, which
// lies above this file's paths.
static bool names_a_file(const std::string& path)
{
    struct stat info;
    return stat(path_to_full_helper(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string data_path_to_full_helper(const std::string& name)
{
    std::string custom = std::string(custom_data_path) + name;
    set_path_to_full(custom);
    if (names_a_file(custom))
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
