#include "tests/support/test_support.h"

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
