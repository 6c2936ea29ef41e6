// labels: unit
#include "core/files/UTL_string_sub.h"

#include <gtest/gtest.h>

#include <string>

struct sub_case
{
    const char* text;
    const char* expected;
};

// All cases use the two values "a.txt" and "Output/".
TEST(UTL_string_sub, FillsNumberedTokensWithTwoValues)
{
    const sub_case cases[] = {
        {"%1:file% copied to %2:folder%", "a.txt copied to Output/"},
        {"%2:folder% re\xC3\xA7oit %1:file%", "Output/ re\xC3\xA7oit a.txt"}, // values follow their numbers
        {"%3:x% and %0:x% and %-1:x%", "%3:x% and %0:x% and %-1:x%"},         // out of range stays
        {"%1:x% and %1:x%", "a.txt and a.txt"},                               // each occurrence filled
        {"50% done: %1:x%", "50% done: a.txt"}, // the first "%" reaches no number
        {"%1 of 5: %2:name%", "a.txt2:name%"},  // the closing "%" is the first one after the first colon
        {"% 2:x%", "Output/"},                  // strtol skips leading blanks
        {"%+1:x%", "a.txt"},                    // and accepts a sign
        {"%1x:y%", "a.txt"},                    // anything between the number and the colon is token
        {"%4294967297:x%", "a.txt"},            // the number is cut to 32 bits
        {"%1 no colon", "%1 no colon"},
        {"%1: no closing", "%1: no closing"},
        {"no tokens", "no tokens"},
        {"", ""},
        {"%%1:x%", "%a.txt"},
    };
    for (const sub_case& c : cases)
        EXPECT_EQ(UTL_string_sub(c.text, "a.txt", "Output/"), c.expected) << c.text;
}

TEST(UTL_string_sub, InsertedValuesAreNotScannedAgain)
{
    EXPECT_EQ(UTL_string_sub("[%1:x%] [%2:y%]", "%2:y%", "B"), "[%2:y%] [B]");
    EXPECT_EQ(UTL_string_sub("%1:x%%2:y%", "50%", ":1%"), "50%:1%");
}

TEST(UTL_string_sub, EachOverloadFillsExactlyItsCount)
{
    const std::string text = "%1:a%|%2:b%|%3:c%|%4:d%|%5:e%|%6:f%|%7:g%";
    EXPECT_EQ(UTL_string_sub(text, "1"), "1|%2:b%|%3:c%|%4:d%|%5:e%|%6:f%|%7:g%");
    EXPECT_EQ(UTL_string_sub(text, "1", "2"), "1|2|%3:c%|%4:d%|%5:e%|%6:f%|%7:g%");
    EXPECT_EQ(UTL_string_sub(text, "1", "2", "3"), "1|2|3|%4:d%|%5:e%|%6:f%|%7:g%");
    EXPECT_EQ(UTL_string_sub(text, "1", "2", "3", "4"), "1|2|3|4|%5:e%|%6:f%|%7:g%");
    EXPECT_EQ(UTL_string_sub(text, "1", "2", "3", "4", "5"), "1|2|3|4|5|%6:f%|%7:g%");
    EXPECT_EQ(UTL_string_sub(text, "1", "2", "3", "4", "5", "6"), "1|2|3|4|5|6|%7:g%");
}

TEST(UTL_string_sub, ReplaceAllDoesNotRescanInsertions)
{
    const struct
    {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"a\nb\nc\n", "\n", "\\n", "a\\nb\\nc\\n"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "", ""},
        {"xyz", "q", "r", "xyz"},
        {"xyz", "", "r", "xyz"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases)
    {
        std::string s = c.text;
        str_replace_all(s, c.from, c.to);
        EXPECT_EQ(s, c.expected) << c.text << " / " << c.from;
    }
}
