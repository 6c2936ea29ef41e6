// labels: unit
#include "app/Installer-f/ins_texts.h"

#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{

// Each case writes into a string that already holds "old", so a case passes only if int_to_str
// replaces the whole output rather than appending to it. The digit count caps at eight: 5 with 12
// digits gives eight zero-padded positions. 123456789 keeps its last eight digits, "23456789".
// INT_MIN gives "-47483648", its sign followed by the last eight digits of its magnitude.
TEST(int_to_str, LayoutsSignsAndPadding)
{
    struct number_case
    {
        // layout is a plain int so the table can also hold 9, a value no layout has, which is cast
        // to str_format_type at the call. force_minus prints a minus even for a non-negative
        // value: 0 becomes "-0" and 5 becomes "-5".
        int value, digits, layout, force_minus;
        const char* expected;
    };
    const number_case cases[] = {
        {7, 3, STR_FORMAT_PLAIN, 0, "7"},
        {7, 3, STR_FORMAT_ZEROS, 0, "007"},
        {7, 3, STR_FORMAT_BLANKS, 0, "  7"},
        {7, 3, STR_FORMAT_SIGNED_ZEROS, 0, "+007"},
        {-7, 3, STR_FORMAT_SIGNED_ZEROS, 0, "-007"},
        {-7, 3, STR_FORMAT_PLAIN, 0, "-7"},
        {0, 1, STR_FORMAT_PLAIN, 0, "0"},
        {0, 1, STR_FORMAT_PLAIN, 1, "-0"},
        {0, 1, STR_FORMAT_SIGNED_ZEROS, 0, "+0"},
        {42, 1, STR_FORMAT_ZEROS, 0, "42"},        // fewer digits asked than the value has
        {1234, 6, STR_FORMAT_BLANKS, 0, "  1234"}, // blanks only before the first digit
        {1004, 6, STR_FORMAT_BLANKS, 0, "  1004"}, // inner zeros stay zeros
        {1004, 0, STR_FORMAT_PLAIN, 0, "1004"},
        {5, 12, STR_FORMAT_ZEROS, 0, "00000005"}, // at most eight positions
        {12, 3, 9, 0, "12"},                      // an unknown layout is plain
        {12345678, 0, STR_FORMAT_PLAIN, 0, "12345678"},
        {123456789, 0, STR_FORMAT_PLAIN, 0, "23456789"}, // only the last eight digits
        {INT_MIN, 0, STR_FORMAT_PLAIN, 0, "-47483648"},
        {5, 2, STR_FORMAT_PLAIN, 1, "-5"},
    };
    for (const number_case& c : cases)
    {
        std::string out = "old";
        int_to_str(c.value, &out, c.digits, static_cast<str_format_type>(c.layout), c.force_minus);
        // The message lists the case's inputs, so a failure inside the loop shows which row broke.
        EXPECT_EQ(out, c.expected) << c.value << " digits " << c.digits << " layout " << c.layout;
    }
}

// Clears the translation tables before and after each test. Each test then starts with no loaded
// language and sees the English source texts, and a table a test loads does not reach later tests.
class counted_texts : public ::testing::Test
{
protected:
    void SetUp() override { UTL_translate_clear(); }
    void TearDown() override { UTL_translate_clear(); }
};

// A transfer that still moves never reads as stopped: below a kilobyte a second the rate is given in bytes.
TEST_F(counted_texts, RateInWholeKilobytesOrBelowOneInBytes)
{
    // The argument is in kilobytes per second. Below 1 it is scaled by 1000 and rounded: 0.0026
    // gives 2.6, which rounds to 3 bytes. From 1 up it is truncated, so 1.5 gives 1 and 1234.7
    // gives 1234. 0.9996 gives 999.6 bytes, which rounds to 1000 and is shown as "1
    // kilobyte/second". Zero and negatives read as 0 bytes, while NaN takes the kilobyte branch.
    // Only a count of exactly 1 is singular.
    const std::pair<float, const char*> cases[] = {
        {0.9f, "900 bytes/second"},         {0.0004f, "0 bytes/second"},
        {0.001f, "1 byte/second"},          {0.0026f, "3 bytes/second"},
        {0.5f, "500 bytes/second"},         {0.999f, "999 bytes/second"},
        {0.9996f, "1 kilobyte/second"},     {0.0f, "0 bytes/second"},
        {-0.5f, "0 bytes/second"},          {1.0f, "1 kilobyte/second"},
        {1.5f, "1 kilobyte/second"},        {2.0f, "2 kilobytes/second"},
        {1234.7f, "1234 kilobytes/second"}, {std::nanf(""), "0 kilobytes/second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rate_str(c.first), c.second) << c.first;
}

// The rate texts of each built-in table, with the language's plural rule: a slow rate in bytes, in the
// language's own words, singular, plural and the Russian genitive alike.
TEST_F(counted_texts, RateInEveryLanguage)
{
    const struct
    {
        // Indexes kLangInfo, which supplies the folder name for the failure trace.
        int lang;
        const char* one_byte;   // 0.001
        const char* two_bytes;  // 0.002
        const char* some_bytes; // 0.65
        const char* kilobytes;  // 12.3
    } cases[] = {
        {LANG_ENGLISH, "1 byte/second", "2 bytes/second", "650 bytes/second", "12 kilobytes/second"},
        {LANG_FRENCH, "1 octet/seconde", "2 octets/seconde", "650 octets/seconde", "12 kilo-octets/seconde"},
        {LANG_GERMAN, "1 Byte/Sekunde", "2 Byte/Sekunde", "650 Byte/Sekunde", "12 Kilobyte/Sekunde"},
        {LANG_RUSSIAN, "1 \u0431\u0430\u0439\u0442/\u0441", "2 \u0431\u0430\u0439\u0442\u0430/\u0441",
         "650 \u0431\u0430\u0439\u0442/\u0441", "12 \u043A\u0438\u043B\u043E\u0431\u0430\u0439\u0442/\u0441"},
        {LANG_SPANISH, "1 byte/segundo", "2 bytes/segundo", "650 bytes/segundo", "12 kilobytes/segundo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(kLangInfo[c.lang].folder);
        UTL_translate_load(c.lang);
        // English has no table to load, so only the other languages must report a translation. The
        // assert stops this test instead of comparing every remaining row against English text.
        ASSERT_TRUE(c.lang == LANG_ENGLISH || UTL_translate_has_translation());
        EXPECT_EQ(rate_str(0.001f), c.one_byte);
        // Two takes the plural form, or the Russian genitive, while German keeps "Byte" unchanged.
        EXPECT_EQ(rate_str(0.002f), c.two_bytes);
        EXPECT_EQ(rate_str(0.65f), c.some_bytes);
        EXPECT_EQ(rate_str(12.3f), c.kilobytes);
    }
}

TEST_F(counted_texts, TimeInOneUnit)
{
    // Seconds are truncated and stay in seconds below 120: 119.9 gives 119. From 120 the unit is
    // minutes, truncated, so 179 gives 2. Below 7200 it stays in minutes (7199 gives 119), and
    // from 7200 it is hours. NaN reads as 0 seconds.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0 seconds"},      {1.0f, "1 second"},    {1.9f, "1 second"},     {59.0f, "59 seconds"},
        {119.9f, "119 seconds"},  {120.0f, "2 minutes"}, {179.0f, "2 minutes"},  {60.5f, "60 seconds"},
        {7199.0f, "119 minutes"}, {7200.0f, "2 hours"},  {36000.0f, "10 hours"}, {std::nanf(""), "0 seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_time_str_one_unit(c.first), c.second) << c.first;
}

TEST_F(counted_texts, SizesInTheirUnitWithADecimalBelowTen)
{
    // The input is in kilobytes. Below 1000 KB it is rounded to a whole number, and 999.6 rounds
    // up to 1000, which moves it into MB as "1.0". MB has one decimal below ten, so 9949 gives 9.9
    // and 9999.6 gives "10". 1000000 is still "1000 MB", and only above that does GB take over. GB
    // always keeps a decimal: 175049999 gives 175.0. Zero, negative and NaN all give 0 KB.
    const std::pair<double, const char*> cases[] = {
        {0, "0 KB"},
        {-5, "0 KB"},
        {std::nan(""), "0 KB"},
        {340.4, "340 KB"},
        {999.4, "999 KB"},
        {999.6, "1.0 MB"},
        {2500, "2.5 MB"},
        {9949, "9.9 MB"},
        {9999.6, "10 MB"},
        {12345, "12 MB"},
        {1000000, "1000 MB"},
        {1000001, "1.0 GB"},
        {2500000, "2.5 GB"},
        {175049999, "175.0 GB"},
        {1e300, "1000000000.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(size_str(c.first), c.second) << c.first;
}

TEST_F(counted_texts, SizesTakeTheLanguagesUnitsAndDecimalMark)
{
    // Builds a table for language 0 in memory. Each entry maps an English pattern to its
    // translation, and the decimal mark is itself a translated pattern, so "2.5" comes out as
    // "2,5".
    UTL_translate_begin_load(0);
    UTL_translate_add_entry(0, "%1:size% GB", "%1:size% Go", nullptr);
    UTL_translate_add_entry(0, "%1:size% MB", "%1:size% Mo", nullptr);
    UTL_translate_add_entry(0, "%1:size% KB", "%1:size% Ko", nullptr);
    UTL_translate_add_entry(0, "%1:whole%.%2:tenths%", "%1:whole%,%2:tenths%", nullptr);
    UTL_translate_finish_load();
    EXPECT_EQ(size_str(2500), "2,5 Mo");
    EXPECT_EQ(size_str(175000000), "175,0 Go");
    // Whole-kilobyte sizes use no decimal pattern, so only the unit changes.
    EXPECT_EQ(size_str(20), "20 Ko");
}

TEST(folder_str, DropsTheTrailingSlashesButKeepsTheRoot)
{
    // Spaces in the path become no-break spaces (U+00A0) as well as trailing slashes being
    // dropped.
    EXPECT_EQ(folder_str("/home/u/Nimbrel 10 Demo/"), "/home/u/Nimbrel\u00A010\u00A0Demo")
        << "a folder's name holds together when the sentence wraps";
    // Every trailing slash is removed, not just the last one.
    EXPECT_EQ(folder_str("/opt/a//"), "/opt/a");
    EXPECT_EQ(folder_str("/opt/a"), "/opt/a");
    // A path that is only the root keeps its slash, and an empty path stays empty.
    EXPECT_EQ(folder_str("/"), "/");
    EXPECT_EQ(folder_str(""), "");
}

// The texts go through the translation tables, with the language's plural rule, before the count is put in.
TEST_F(counted_texts, TranslatedWithThePluralRule)
{
    UTL_translate_begin_load(0); // singular up to 1
    UTL_translate_add_entry(0, "%1:seconds% second", "%1:seconds% seconde", nullptr);
    UTL_translate_add_entry(0, "%1:seconds% seconds", "%1:seconds% secondes", nullptr);
    UTL_translate_add_entry(0, "%1:rate% kilobyte/second", "%1:rate% kilooctet/seconde", nullptr);
    UTL_translate_add_entry(0, "%1:rate% kilobytes/second", "%1:rate% kilooctets/seconde", nullptr);
    UTL_translate_add_entry(0, "%1:rate% byte/second", "%1:rate% octet/seconde", nullptr);
    UTL_translate_add_entry(0, "%1:rate% bytes/second", "%1:rate% octets/seconde", nullptr);
    UTL_translate_finish_load();
    // 0.5 seconds truncates to 0, which this table's rule treats as singular.
    EXPECT_EQ(get_time_str_one_unit(0.5f), "0 seconde");
    EXPECT_EQ(get_time_str_one_unit(1.0f), "1 seconde");
    EXPECT_EQ(get_time_str_one_unit(3.0f), "3 secondes");
    // 1.4 truncates to 1, so the singular kilobyte entry is chosen.
    EXPECT_EQ(rate_str(1.4f), "1 kilooctet/seconde");
    EXPECT_EQ(rate_str(12.0f), "12 kilooctets/seconde");
    EXPECT_EQ(rate_str(0.4f), "400 octets/seconde");
    // 0.0014 is 1.4 bytes, which rounds to 1 and takes the singular byte entry.
    EXPECT_EQ(rate_str(0.0014f), "1 octet/seconde");
    EXPECT_EQ(get_time_str_one_unit(600.0f), "10 minutes"); // no entry: the English text
}

} // namespace
