#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

// The private folder that stands in for the home folder during a test program's run; it ends in "/".
const std::string& test_home_dir();

// Modification time given to the files of source trees and to archive members: even, since zip dates
// step by two seconds.
constexpr time_t TEST_FILE_TIME = 1400000000;

// A fresh, empty folder under the test home folder, removed with everything in it when the object goes.
// Its path ends in "/". The folder cannot be made: std::runtime_error, which fails the test. A folder
// that cannot be removed stays behind; the test home goes at the end of a passing run anyway.
//
// The object stands for its path wherever one is expected (`dir + "file.txt"`, a const std::string&
// argument). A temporary object has no path to give: its folder would be gone by the end of the
// expression.
class test_temp_dir
{
public:
    explicit test_temp_dir(const char* stem);
    // The folder passes to the new object; the old one stands for no folder any more.
    test_temp_dir(test_temp_dir&& other) noexcept;
    ~test_temp_dir();
    test_temp_dir(const test_temp_dir&) = delete;
    test_temp_dir& operator=(const test_temp_dir&) = delete;

    const std::string& path() const& { return m_path; }
    const std::string& path() && = delete;
    operator const std::string&() const& { return m_path; }
    operator const std::string&() && = delete;

private:
    std::string m_path;
};

std::string operator+(const test_temp_dir& dir, const std::string& rest);
std::string operator+(const test_temp_dir& dir, const char* rest);
std::string operator+(const std::string& first, const test_temp_dir& dir);
std::string operator+(const char* first, const test_temp_dir& dir);
std::string operator+(test_temp_dir&& dir, const std::string& rest) = delete;
std::string operator+(test_temp_dir&& dir, const char* rest) = delete;

// A tmpfs of `size` (as mount(8) takes it: "1m", "16m") mounted on a fresh folder under the test home for as
// long as the object lives, where this process may mount one (as root). mounted() says whether it is, and
// error() the errno of the refusal when not. Unmounted (lazily) and removed when the object goes.
class test_small_disk
{
public:
    explicit test_small_disk(const char* size);
    ~test_small_disk();
    test_small_disk(const test_small_disk&) = delete;
    test_small_disk& operator=(const test_small_disk&) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    const std::string& path() const { return m_dir.path(); }

private:
    test_temp_dir m_dir;
    bool m_mounted = false;
    int m_error = 0;
};

// Reads a whole file; empty when it cannot be read.
std::string test_read_file(const std::string& path);

// Writes a whole file, replacing it; false on failure.
bool test_write_file(const std::string& path, const std::string& bytes);

// The names in folder `dir` that do not begin with "." (with `hidden`, every name but "." and ".."), sorted;
// false when the folder cannot be read.
bool test_folder_names(const std::string& dir, std::vector<std::string>& names, bool hidden = false);

// The id of a process that has ended (a child's, once reaped): a number that no process here has, for the
// name of a dead run's temporary.
pid_t test_ended_process_id();

// A parameterised case's label as a test name: every byte that is not a letter or digit becomes "_".
std::string test_param_name(const char* label);
