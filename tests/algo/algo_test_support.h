#pragma once

#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Helpers of the algorithm tests.

// `text` as a POSIX extended regular expression that matches exactly that text.
inline std::string algo_regex_quote(const std::string& text)
{
    std::string quoted;
    for (char c : text)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// Installs an alert recorder that prints "alert <mode>|<line1>|<line2>|<line3>|<line4>|<source>" on
// standard error, for death tests whose child raises an assertion alert.
inline void algo_print_alerts()
{
    MACIBM_alert_set_recorder(
        [](const alert_record& r)
        {
            fprintf(stderr, "alert %d|%s|%s|%s|%s|%s\n", static_cast<int>(r.mode), r.line1.c_str(),
                    r.line2.c_str(), r.line3.c_str(), r.line4.c_str(), r.source.c_str());
        });
}

// The regular expression of the line algo_print_alerts prints for a rel_assert failure of `condition`
// in `function` at `source`.
inline std::string algo_rel_assert_line(const std::string& condition, const std::string& function,
                                        const std::string& source)
{
    return algo_regex_quote("alert 3|rel_assert Error! Possibly an out of range vector! Attach the debugger "
                            "and see who called this!|" +
                            condition + "|" + function + "|Please report this to Corvane Research.|" +
                            source + "\n");
}

// Death tests fork without a new program image, as the alert tests do.
class AlgoDeathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_style = testing::FLAGS_gtest_death_test_style;
        testing::FLAGS_gtest_death_test_style = "fast";
    }
    void TearDown() override { testing::FLAGS_gtest_death_test_style = m_style; }

private:
    std::string m_style;
};

// A raster drawn as text, top row first: '.' clear, '#' a cell of value 1, a digit d a cell of value d.
struct drawn
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> cells;

    unsigned char& at(int x, int y) { return cells[y * width + x]; }
    unsigned char at(int x, int y) const { return cells[y * width + x]; }
};

inline drawn draw(const std::vector<std::string>& rows)
{
    drawn r;
    r.height = static_cast<int>(rows.size());
    r.width = static_cast<int>(rows[0].size());
    r.cells.assign(static_cast<size_t>(r.width) * r.height, 0);
    for (int i = 0; i < r.height; ++i)
        for (int x = 0; x < r.width; ++x)
        {
            const char c = rows[i][x];
            r.at(x, r.height - 1 - i) = c == '.' ? 0 : c == '#' ? 1 : static_cast<unsigned char>(c - '0');
        }
    return r;
}
