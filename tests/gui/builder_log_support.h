#pragma once
// The log the builder reports misuse to, for the builder's tests, which start it with `test_log_environment`
// (tests/support/test_log.h); `builder_log_line_count` tells how many lines the log holds and
// `builder_log_lines_since` returns the lines from the `first` on, each up to 4000 characters wide.
#include "core/thread/UTL_log.h"
#include "tests/support/test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr int k_builder_log_wide = 4000;

inline int builder_log_line_count()
{
    return nimbrel_log_get_line_count(k_builder_log_wide);
}

inline std::vector<std::string> builder_log_lines_since(int first)
{
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(first, builder_log_line_count() - first, k_builder_log_wide, lines);
    return lines;
}
