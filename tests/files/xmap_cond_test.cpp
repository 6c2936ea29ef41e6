// labels: unit
#include "core/files/xmap_cond.h"
#include "tests/files/xmap_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Reads `text` the way a line-oriented format does: one line at a time, `scan_more` after each. Gives
// the non-empty lines handed to the reader.
std::vector<std::string> active_lines(const std::string& text, const conditional_t* variables)
{
    xmap_class reader;
    // The name given here is the path the scanner's reports carry, as ReportsCarryTheFilePosition
    // checks.
    xmap_over(reader, text, "Resources/cond.txt");
    // The scanner keeps a pointer to the reader, so it sees every cursor move the loop makes
    // below.
    conditional_scanner scanner(&reader, variables);
    std::vector<std::string> lines;
    // The cases expect a directive on the very first line, as in "skipped first line", to be
    // handled before this loop's first read as well as after each later one.
    while (reader.cursor < reader.end)
    {
        std::string line;
        reader.TXT_str_scan_eoln(&line);
        // Empty results are dropped because reading at a blank line or at the end of the data
        // yields an empty string.
        if (!line.empty())
            lines.push_back(line);
        scanner.scan_more();
    }
    return lines;
}

// The log's message lines, without the file positions that follow each of them.
std::vector<std::string> messages(const std::string& log)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < log.size())
    {
        // When there is no newline left, eol is npos; substr clamps the huge length to the end of
        // the log, and the last line is still taken.
        const size_t eol = log.find('\n', pos);
        const std::string line = log.substr(pos, eol - pos);
        // rfind with position 0 only tests whether the line starts with the prefix, so the file
        // position and echoed text that follow each message are dropped.
        if (line.rfind("ERROR:", 0) == 0 || line.rfind("WARNING:", 0) == 0)
            out.push_back(line);
        // Setting pos to the log's size on a missing newline is what ends the loop.
        pos = eol == std::string::npos ? log.size() : eol + 1;
    }
    return out;
}

using lines_t = std::vector<std::string>;

struct cond_case
{
    const char* name;
    const char* text;
    // The values given to variables A and B for this case.
    int a;
    int b;
    lines_t expected;
    // The ERROR and WARNING lines the scan must write to the log, in order.
    lines_t logged;
};

const char* const k_else_missing = "WARNING: ELSE statement is not inside an IF statement.";
const char* const k_else_twice = "WARNING: more than one ELSE statement for an IF statement.";
const char* const k_endif_alone = "WARNING: ENDIF in file is not matched by an IF statement.";
const char* const k_unknown = "ERROR: unknown variable for IF statement.";

// By these cases, a variable missing from the table logs k_unknown and counts as true, "NOTE" is
// read as a whole name rather than NOT plus E, a bare "IF" or "IFA" is plain text, and an unclosed
// or trailing IF yields no line of its own.
const cond_case k_cases[] = {
    {"false IF takes ELSE", "IF A\nx\nELSE\ny\nENDIF\nz\n", 0, 0, {"y", "z"}, {}},
    {"true IF skips ELSE", "IF A\nx\nELSE\ny\nENDIF\nz\n", 1, 0, {"x", "z"}, {}},
    {"NOT reverses", "IF NOT A\nx\nELSE\ny\nENDIF\nz\n", 0, 0, {"x", "z"}, {}},
    {"skipped first line", "IF A\nx\nENDIF\ny", 0, 0, {"y"}, {}},
    {"indented and CR LF", "  IF A\r\n  x\r\n  ELSE\r\n  y\r\n  ENDIF\r\n", 1, 0, {"x"}, {}},
    {"nested IF inside skipped block", "IF A\nIF B\nb1\nELSE\nb2\nENDIF\nELSE\nc\nENDIF\n", 0, 1, {"c"}, {}},
    {"nested IF inside active block",
     "IF A\nIF B\nb1\nELSE\nb2\nENDIF\nafter\nENDIF\n",
     1,
     0,
     {"b2", "after"},
     {}},
    {"ELSE IF taken", "IF A\na\nELSE IF B\nb\nELSE\nc\nENDIF\n", 0, 1, {"b"}, {}},
    {"ELSE IF after a taken branch", "IF A\na\nELSE IF B\nb\nELSE\nc\nENDIF\n", 1, 1, {"a"}, {}},
    {"ELSE IF NOT", "IF A\na\nELSE IF NOT B\nb\nELSE\nc\nENDIF\n", 0, 0, {"b"}, {}},
    {"no branch taken", "IF A\na\nELSE IF B\nb\nELSE\nc\nENDIF\n", 0, 0, {"c"}, {}},
    {"second ELSE ignored", "IF A\nx\nELSE\ny\nELSE\nw\nENDIF\nz", 1, 0, {"x", "z"}, {k_else_twice}},
    {"ELSE outside IF", "ELSE\nx\n", 0, 0, {"x"}, {k_else_missing}},
    {"ENDIF outside IF", "ENDIF tail\nx\n", 0, 0, {"tail", "x"}, {k_endif_alone}},
    {"unknown variable is true", "IF Q\nx\nELSE\ny\nENDIF\n", 0, 0, {"x"}, {k_unknown}},
    {"IF alone is text", "IF\nx\n", 0, 0, {"IF", "x"}, {}},
    {"IFA is text", "IFA\nx\n", 0, 0, {"IFA", "x"}, {}},
    {"variable beginning with NOT", "IF NOTE\nx\nENDIF\n", 0, 0, {}, {}},
    {"unclosed IF", "IF A\nx\n", 0, 0, {}, {}},
    {"directive at the end of data", "x\nIF A", 1, 0, {"x"}, {}},
};

class cond_scan : public testing::TestWithParam<cond_case>
{
};

} // namespace

TEST_P(cond_scan, ReturnsActiveLines)
{
    const cond_case& c = GetParam();
    // The table ends with a null name; NOTE is listed so that "IF NOTE" finds a real variable
    // whose value is 0.
    const conditional_t variables[] = {{"A", c.a}, {"B", c.b}, {"NOTE", 0}, {nullptr, 0}};
    // Capture starts before the scan so that every warning the scan writes lands in the log.
    xer_capture log;
    EXPECT_EQ(active_lines(c.text, variables), c.expected);
    EXPECT_EQ(messages(log.text()), c.logged);
}

INSTANTIATE_TEST_SUITE_P(xmap_cond, cond_scan, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<cond_case>& param_info)
                         { return test_param_name(param_info.param.name); });

TEST(xmap_cond, ReportsCarryTheFilePosition)
{
    const conditional_t variables[] = {{"A", 1}, {nullptr, 0}};
    xer_capture log;
    active_lines("x\nENDIF\ny\n", variables);
    EXPECT_EQ(log.text(), std::string(k_endif_alone) + "\nResources/cond.txt:2\nENDIF\n");
}

TEST(xmap_cond, LookUpReadsTheVariableAtTheCursor)
{
    const conditional_t variables[] = {{"ALPHA", 1}, {"BETA", 0}, {nullptr, 0}};
    const std::string first = "x";
    const std::string text = "BETA";
    xmap_class reader;
    // The scanner is built over real data first; each later xmap_over repoints the same reader
    // object, which the scanner then reads through.
    xmap_over(reader, first, "t.txt");
    conditional_scanner scanner(&reader, variables);
    // Repointing before each call starts every lookup at the name's first byte.
    xmap_over(reader, text);
    // BETA holds 0, yet true yields 1 and false yields 0, so the flag flips the looked-up value.
    EXPECT_EQ(scanner.get_conditional(true), 1);
    xmap_over(reader, text);
    EXPECT_EQ(scanner.get_conditional(false), 0);

    xer_capture log;
    const std::string unknown = "GAMMA rest";
    xmap_over(reader, unknown);
    // GAMMA is not in the table: it logs k_unknown and yields 1.
    EXPECT_EQ(scanner.get_conditional(true), 1);
    EXPECT_EQ(messages(log.text()), lines_t{k_unknown});
}

// Broken directive files end the scan cleanly, whatever their shape.
TEST(xmap_cond, MalformedFixturesEndCleanly)
{
    const conditional_t variables[] = {{"A", 0}, {"B", 1}, {nullptr, 0}};
    xer_capture log;
    const std::string dir = fixture_dir("cond");
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(dir, names)) << dir;
    for (const std::string& name : names)
    {
        const std::string text = test_read_file(dir + name);
        const lines_t lines = active_lines(text, variables);
        // Each collected line is non-empty, so a scan that ends cleanly can give at most one line
        // per input byte.
        EXPECT_LE(lines.size(), text.size()) << name;
    }
    // At least three fixtures are required so that an empty or missing folder cannot pass by
    // looping zero times.
    EXPECT_GE(names.size(), 3u);
}
