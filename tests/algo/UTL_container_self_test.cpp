// labels: unit
// The two container self-tests run whole, as the program would run them, and print their storage lines.
#include "core/algo/UTL_packed_pod_vector.h"
#include "core/algo/UTL_sparse_vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

// Runs `self_test` with standard output captured, shows what it printed and returns it.
static std::string printed_by(void (*self_test)())
{
    srand(2024);
    testing::internal::CaptureStdout();
    self_test();
    const std::string text = testing::internal::GetCapturedStdout();
    printf("%s", text.c_str());
    return text;
}

TEST(ContainerSelfTest, SparseVectorPassesAndPrintsItsMemoryLine)
{
    const std::string text = printed_by(UTL_test_sparse_vector);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        text, m, std::regex("Mem used: ([0-9]+)\\.\nMem allocated:([0-9]+)\\.\nEfficiency:([0-9.]+)\\.\n")))
        << text;
    EXPECT_LE(std::stoull(m[1]), std::stoull(m[2]));
    const double efficiency = std::stod(m[3]);
    EXPECT_GT(efficiency, 0.0);
    EXPECT_LE(efficiency, 1.0);
}

TEST(ContainerSelfTest, PackedPodVectorPassesAndPrintsItsAllocLine)
{
    const std::string text = printed_by(UTL_test_packed_pod_vector);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex("Alloc: ([0-9]+) Used ([0-9]+) effic: ([0-9.]+)\n")))
        << text;
    EXPECT_GE(std::stoull(m[1]), std::stoull(m[2]));
    // 50 records in key order remain: the key column holds 200 bytes of them.
    EXPECT_GE(std::stoull(m[2]), 50u * sizeof(float));
    const double efficiency = std::stod(m[3]);
    EXPECT_GT(efficiency, 0.0);
    EXPECT_LE(efficiency, 0.75);
}
