// labels: unit
#include "core/files/FILE_resource.h"
#include "core/types/hl_constants.h"

#include <gtest/gtest.h>

#include <string>

// One row per path: whether UTL_path_is_resource accepts it, and what the string holds afterwards.
struct prefix_case
{
    const char* path;
    bool is_resource;
    const char* after;
};

TEST(FILE_resource, PathPrefixIsStrippedOnlyWhenExact)
{
    // Only an exact, upper-case "RESOURCE:" at the very start counts, and only one copy is
    // stripped; a rejected path is left unchanged.
    const prefix_case cases[] = {
        {"RESOURCE:font.glsl", true, "font.glsl"},
        {"RESOURCE:", true, ""},
        {"RESOURCE:RESOURCE:x", true, "RESOURCE:x"},
        {"RESOURCE", false, "RESOURCE"},
        {"resource:font.glsl", false, "resource:font.glsl"},
        {"Resources/font.glsl", false, "Resources/font.glsl"},
        {"", false, ""},
        {" RESOURCE:x", false, " RESOURCE:x"},
    };
    for (const prefix_case& c : cases)
    {
        std::string path = c.path;
        EXPECT_EQ(UTL_path_is_resource(path), c.is_resource) << c.path;
        EXPECT_EQ(path, c.after) << c.path;
    }
}

TEST(FILE_resource, SharedPrefixConstantNamesBuiltInFiles)
{
    // A path built on cert_path is taken as a resource path, and what remains after stripping
    // finds an embedded block.
    std::string path = std::string(cert_path) + "hello-world.txt";
    ASSERT_TRUE(UTL_path_is_resource(path));
    int size = -1;
    EXPECT_NE(UTL_resource_get_memory(path, size), nullptr);
}

// The test program embeds the files of tests/files/resources/; their bytes must come back exactly.
TEST(FILE_resource, EmbeddedFilesComeBackWithTheirBytes)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"hello-world.txt", "Built-in text\nsecond line\n"},
        {"Sample.Data.bin", std::string("\x00\x01\x02\xff\xfe\x00RESOURCE", 14)},
        {"empty.txt", ""},
    };
    for (const auto& c : cases)
    {
        int size = -1;
        const char* bytes = UTL_resource_get_memory(c.name, size);
        ASSERT_NE(bytes, nullptr) << c.name;
        ASSERT_EQ(size, static_cast<int>(c.bytes.size())) << c.name;
        EXPECT_EQ(std::string(bytes, size), c.bytes) << c.name;
    }
}

TEST(FILE_resource, UnknownNamesAreNotFoundAndLeaveSizeAlone)
{
    // Case matters, the name must be whole, and the empty name finds nothing.
    const char* names[] = {"", "Hello-world.txt", "hello-world", "missing.png", "../hello-world.txt"};
    for (const char* name : names)
    {
        // size starts at a marker value, to show that a failed lookup does not write it.
        int size = 12345;
        EXPECT_EQ(UTL_resource_get_memory(name, size), nullptr) << name;
        EXPECT_EQ(size, 12345) << name;
    }
}

TEST(FILE_resource, DotAndDashShareTheirMangledSymbol)
{
    // "hello.world-txt" mangles to the same symbol stem as "hello-world.txt" and so names the same block.
    int a = 0, b = 0;
    const char* first = UTL_resource_get_memory("hello-world.txt", a);
    const char* second = UTL_resource_get_memory("hello.world-txt", b);
    ASSERT_NE(first, nullptr);
    // Equal pointers and sizes show that both names reach one block.
    EXPECT_EQ(first, second);
    EXPECT_EQ(a, b);
}
