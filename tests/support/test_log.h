#pragma once

#include "core/thread/UTL_log.h"

#include <string>
#include <vector>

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
