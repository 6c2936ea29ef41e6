#include "tests/support/test_support.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

static std::string s_home;

static std::string make_dir_from_template(std::string pattern)
{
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

std::string test_make_temp_dir(const char* stem)
{
    return make_dir_from_template(test_home_dir() + stem + "-XXXXXX");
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
