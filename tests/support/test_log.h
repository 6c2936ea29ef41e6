#pragma once

#include "core/thread/UTL_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Starts the program's log before the first test and stops it after the last, for the test programs whose
// code reports through the log: register it once per program with
// `testing::AddGlobalTestEnvironment(new test_log_environment)`.
class test_log_environment : public testing::Environment
{
public:
    void SetUp() override { nimbrel_log_start(); }
    void TearDown() override { nimbrel_log_stop(); }
};

// What the program's log holds so far, as lines wrapped at `log_line_size`.
inline std::vector<std::string> test_log_lines()
{
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(log_line_size), log_line_size, lines);
    return lines;
}

// The same lines as one text, each ended by a newline.
inline std::string test_log_text()
{
    std::string text;
    for (const std::string& line : test_log_lines())
        text += line + "\n";
    return text;
}
