// labels: unit
#include "core/files/UTL_label.h"

#include <gtest/gtest.h>

#include <string>

// One label split: the input, then the text, tip and help expected from it.
struct label_case
{
    const char* label;
    const char* text;
    const char* tip;
    const char* help;
};

// The cases show the last "|" starting the tip and the last "{" starting the help. At most one
// blank is trimmed on each side of a part, so "Main  |" keeps "Main ".
static const label_case s_label_cases[] = {
    {"", "", "", ""},
    {"Plain", "Plain", "", ""},
    {" ", " ", "", ""},
    {"|", "", "", ""},
    {"{", "", "", ""},
    {" |", "", "", ""},
    {"Main|Second", "Main", "Second", ""},
    {"Main{Help", "Main", "", "Help"},
    {"Main|Second{Help", "Main", "Second", "Help"},
    {"Main | Second { Help", "Main", "Second", "Help"},
    {"Main  |  Second  {  Help", "Main ", " Second ", " Help"},
    {"x-resolution of movie|(pix) { The y-resolution is auto-set for you.", "x-resolution of movie", "(pix)",
     "The y-resolution is auto-set for you."},
    {"Contact Support { Click here to go to a web page.", "Contact Support", "",
     "Click here to go to a web page."},
    {"a|b|c", "a|b", "c", ""},
    {"a{b{c", "a{b", "", "c"},
    {"a{b|c", "a{b", "", "b|c"},
    {"a|b{c|d{e", "a|b{c", "d", "e"},
    {"| |", "|", "", ""},
    {"a | | b", "a|", "b", ""},
    {"Main|", "Main", "", ""},
    {"{Help", "", "", "Help"},
    {"|{", "", "", ""},
};

class ExpandLabel : public testing::TestWithParam<label_case>
{
};

TEST_P(ExpandLabel, SplitsIntoTextTipAndHelp)
{
    // Each output starts as "stale" to prove it is overwritten, even when the expected part is
    // empty.
    std::string text = "stale", tip = "stale", help = "stale";
    BTN_expand_label(GetParam().label, &text, &tip, &help);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(tip, GetParam().tip);
    EXPECT_EQ(help, GetParam().help);
}

// Each row of the table runs as its own test case.
INSTANTIATE_TEST_SUITE_P(Labels, ExpandLabel, testing::ValuesIn(s_label_cases));
