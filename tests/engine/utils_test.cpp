// labels: unit
#include "core/engine/utils.h"

#include "core/files/FILE_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Each case starts the output at "old", so a match shows the result replaces the string rather
// than appending to it. A trailing slash stays on the last component, "a//" gives the final "/"
// alone, and an empty input gives an empty result.
TEST(get_file_with_path, TakesTheLastComponentKeepingATrailingSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/x/directory.txt.zip", "directory.txt.zip"},
        {"directory.txt.zip", "directory.txt.zip"},
        {"a/b/", "b/"},
        {"/a/", "a/"},
        {"a/", "a/"},
        {"/", "/"},
        {"/x", "x"},
        {"a//", "/"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        std::string out = "old";
        get_file_with_path(out, c.first);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

TEST(temp_path, IsThePrivateTemporaryFolder)
{
    // temp_path is filled in by installer_init_temp_path before it is compared. It must match the
    // OS temporary folder given by get_OS_abs_path, end in a slash and already exist on disk.
    installer_init_temp_path();
    std::string folder;
    get_OS_abs_path(os_dir_temp, folder);
    EXPECT_EQ(temp_path, folder);
    ASSERT_FALSE(temp_path.empty());
    EXPECT_EQ(temp_path.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(temp_path));
}

} // namespace
