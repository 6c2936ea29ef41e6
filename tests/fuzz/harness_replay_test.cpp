// labels: unit
// Every harness of tools/fuzz, built as a program that runs each input once, over its seeds: it must
// end normally (a harness aborts on any broken invariant, and sanitizer builds catch memory faults) and
// leave nothing behind in its temporary folder.
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// name is both the program's file name under fuzz/ and the test's name.
struct harness_case
{
    const char* name;
    // Every file in each folder is handed to the program as an input.
    std::vector<std::string> seeds; // folders below the source tree
};

// Lets failure messages show a case by its harness name.
void PrintTo(const harness_case& c, std::ostream* out)
{
    *out << c.name;
}

class harness_replay : public testing::TestWithParam<harness_case>
{
};

// Inputs every harness gets besides its seeds, written into `folder`.
std::vector<std::string> write_common_inputs(const std::string& folder)
{
    // The top byte of i times a fixed multiplier gives the same 300 scattered bytes on every run.
    std::string noise;
    for (unsigned i = 0; i < 300; ++i)
        noise += static_cast<char>((i * 2654435761u) >> 24);
    // Empty input, a single NUL and noise reach edge cases no seed folder is guaranteed to hold.
    const std::vector<std::pair<std::string, std::string>> inputs{
        {"empty", ""}, {"nul", std::string(1, '\0')}, {"noise", noise}};
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : inputs)
    {
        EXPECT_TRUE(test_write_file(folder + name, bytes));
        paths.push_back(folder + name);
    }
    return paths;
}

TEST_P(harness_replay, RunsItsSeedsAndCleansUp)
{
    const harness_case& c = GetParam();
    // Without NIM_BINARY_DIR the programs are looked up under the current folder.
    const char* binary_dir = getenv("NIM_BINARY_DIR");
    const std::string program = std::string(binary_dir ? binary_dir : ".") + "/fuzz/" + c.name;
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    const test_temp_dir base_folder{c.name};
    const std::string base = base_folder;
    // TMPDIR and HOME point into private folders, so anything the harness leaves in its temporary
    // folder can be found afterwards, and the real home folder is left alone.
    const std::string tmp = base + "tmp";
    const std::string home = base + "home";
    fs::create_directories(tmp);
    fs::create_directories(home);

    // Files, not folders: a fuzzing build's harness would take a folder as a corpus to grow.
    std::vector<std::string> argv{"env", "TMPDIR=" + tmp, "HOME=" + home, program};
    // Inputs live in their own folder, outside tmp, so they never count as leftovers.
    const test_temp_dir inputs{"inputs"};
    for (const std::string& input : write_common_inputs(inputs))
        argv.push_back(input);
    for (const std::string& seeds : c.seeds)
    {
        const std::string folder = test_source_dir() + "/" + seeds;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            argv.push_back(entry.path().string());
    }
    const std::string output = base + "output.txt";
    std::string error;
    // The program's output goes to output.txt and is shown only when the run fails.
    const pid_t pid = test_spawn(argv, -1, output, &error);
    ASSERT_GT(pid, 0) << error;
    int status = 0;
    // waitpid is retried when a signal interrupts it, so status always holds the real exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test_read_file(output);
    // Any entry at all under tmp, even an empty folder, fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(tmp))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// UTL_utf_fuzz gets only the common inputs; every other harness also replays fixture or seed
// folders, named relative to the source tree.
INSTANTIATE_TEST_SUITE_P(
    Harnesses, harness_replay,
    testing::Values(harness_case{"UTL_utf_fuzz", {}},
                    harness_case{"bmp_fuzz", {"tests/tex/fixtures/bmp", "tools/fuzz/seeds/bmp_fuzz"}},
                    harness_case{"cmdline_fuzz", {"tools/fuzz/seeds/cmdline_fuzz"}},
                    harness_case{"dds_fuzz", {"tests/tex/fixtures/dds", "tools/fuzz/seeds/dds_fuzz"}},
                    harness_case{"disc_version_fuzz", {"tools/fuzz/seeds/disc_version_fuzz"}},
                    harness_case{"http_response_fuzz", {"tools/fuzz/seeds/http_response_fuzz"}},
                    harness_case{"manifest_fuzz", {"tests/installer/fixtures/manifest"}},
                    harness_case{"menu_file_fuzz", {"tools/fuzz/seeds/menu_file_fuzz"}},
                    harness_case{"p7z_fuzz", {"tools/fuzz/seeds/p7z_fuzz"}},
                    harness_case{"png_fuzz", {"tests/tex/fixtures/png", "tools/fuzz/seeds/png_fuzz"}},
                    harness_case{"pref_fuzz", {"tools/fuzz/seeds/pref_fuzz"}},
                    harness_case{"property_map_fuzz", {"tests/gui/fixtures/pmap"}},
                    harness_case{"pref_file_fuzz", {"tools/fuzz/seeds/pref_file_fuzz"}},
                    harness_case{"registry_fuzz", {"tools/fuzz/seeds/registry_fuzz"}},
                    harness_case{"server_list_fuzz", {"tests/installer/fixtures/server_list"}},
                    harness_case{"struct_file_fuzz", {"tests/gui/fixtures/struct"}},
                    harness_case{"translation_table_fuzz", {"tests/files/fixtures/translation"}},
                    harness_case{"xmap_cond_fuzz", {"tests/files/fixtures/cond"}},
                    harness_case{"xmap_header_fuzz", {"tests/files/fixtures/header"}},
                    harness_case{"zip_mem_fuzz",
                                 {"tests/files/fixtures/zip", "tools/fuzz/seeds/zip_mem_fuzz"}}),
    [](const testing::TestParamInfo<harness_case>& p) { return p.param.name; });

} // namespace
