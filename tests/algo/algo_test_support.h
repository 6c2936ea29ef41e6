#pragma once

#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
