/*
 * Shared file and process helpers for the tests. test_home_dir makes one private folder per run,
 * or inherits it, and caches it in s_home. test_temp_dir makes folders beneath it from mkdtemp
 * templates and removes them when destroyed; test_small_disk mounts a tmpfs on such a folder. The
 * remaining functions read and write whole files, list folders, turn labels into test names and
 * give the id of a process that has ended.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Empty until the first call to test_home_dir.
static std::string s_home;

static std::string make_dir_from_template(std::string pattern)
{
    // mkdtemp fills in the XXXXXX in place, which is why the pattern is taken by value.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern + "/";
}

const std::string& test_home_dir()
{
    if (s_home.empty())
    {
        // A death-test child re-runs the program with the parent's environment: it shares the parent's
        // folder instead of leaving one of its own behind.
        const char* inherited = getenv("NIM_TEST_HOME");
        // An empty NIM_TEST_HOME counts as unset.
        if (inherited && *inherited)
        {
            s_home = inherited;
            return s_home;
        }
        const char* base = getenv("NIM_TEST_TMP");
        std::string root = base && *base ? base : "/tmp";
        s_home = make_dir_from_template(root + "/nim-test-home-XXXXXX");
    }
    return s_home;
}

test_temp_dir::test_temp_dir(const char* stem)
    : m_path(make_dir_from_template(test_home_dir() + stem + "-XXXXXX"))
{
}

// A test may have taken the rights away from a folder inside; they are given back so that it can go.
static void allow_removal(const std::string& root)
{
    std::error_code ignored;
    // The root is opened up first, since the iterator must be able to read it.
    chmod(root.c_str(), 0700);
    for (std::filesystem::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
         it.increment(ignored))
    {
        // Symbolic links are skipped, so chmod never reaches a target outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            chmod(it->path().c_str(), 0700);
    }
}

test_temp_dir::test_temp_dir(test_temp_dir&& other) noexcept : m_path(std::move(other.m_path))
{
    // Cleared so the moved-from object's destructor stops at its empty check.
    other.m_path.clear();
}

test_temp_dir::~test_temp_dir()
{
    if (m_path.empty())
        return;
    std::error_code failed;
    std::filesystem::remove_all(m_path, failed);
    if (failed)
    {
        // The first removal can fail on a folder without rights; the second tries again after they
        // are given back.
        allow_removal(m_path);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

test_small_disk::test_small_disk(const char* size) : m_dir("small-disk")
{
    const std::string options = std::string("size=") + size + ",mode=0755";
    m_mounted = mount("tmpfs", m_dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    // mount needs privileges. Its errno is kept for error(); m_dir is still made either way.
    m_error = m_mounted ? 0 : errno;
}

test_small_disk::~test_small_disk()
{
    if (m_mounted)
        umount2(m_dir.path().c_str(), MNT_DETACH);
}

std::string operator+(const test_temp_dir& dir, const std::string& rest)
{
    return dir.path() + rest;
}

std::string operator+(const test_temp_dir& dir, const char* rest)
{
    return dir.path() + rest;
}

std::string operator+(const std::string& first, const test_temp_dir& dir)
{
    return first + dir.path();
}

std::string operator+(const char* first, const test_temp_dir& dir)
{
    return first + dir.path();
}

std::string test_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool test_write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool test_folder_names(const std::string& dir, std::vector<std::string>& names, bool hidden)
{
    names.clear();
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr)
        return false;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (hidden ? name != "." && name != ".." : name[0] != '.')
            names.push_back(name);
    }
    closedir(folder);
    // readdir gives no particular order, so the names are sorted to keep results stable.
    std::sort(names.begin(), names.end());
    return true;
}

std::string test_param_name(const char* label)
{
    std::string name;
    for (const char* p = label; *p; ++p)
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

pid_t test_ended_process_id()
{
    const pid_t pid = fork();
    // The child exits at once and is reaped below, so its id is free afterwards; a failed fork
    // returns -1.
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return pid;
}
