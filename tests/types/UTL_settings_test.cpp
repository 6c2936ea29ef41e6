// labels: unit
#include "core/types/UTL_settings.h"

#include "core/files/UTL_cmdline.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Fixture that puts the global command line and the stored settings back to their defaults both
// before and after each test, so no test sees another's values.
class Settings : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // A freshly built UTL_cmdline replaces the global one, which drops any --pref overrides
        // parsed by an earlier test; without this they would keep winning over stored values.
        cmdline = UTL_cmdline();
        UTL_settings_reset();
    }
};

TEST_F(Settings, StartWithTheDefaults)
{
    EXPECT_EQ(UTL_lookup_host(), "lookup.nimbrel.example");
    EXPECT_EQ(UTL_setting_text("_lookup_host"), "lookup.nimbrel.example");
    EXPECT_EQ(UTL_setting_text("_analytics_host"), "collect.nimbrel.example");
    EXPECT_EQ(UTL_setting_text("_analytics_tid"), "UA-00000000-1");
    EXPECT_EQ(UTL_setting_text("_support_email"), "support@nimbrel.example");
    // A key with no default and no stored value reads as the empty text rather than failing.
    EXPECT_EQ(UTL_setting_text("_no_such_key"), "");
}

TEST_F(Settings, StoredValuesLastUntilReset)
{
    // A stored value replaces the default at once and holds until UTL_settings_reset brings the
    // default back.
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    EXPECT_EQ(UTL_lookup_host(), "127.0.0.1:18080");
    UTL_settings_reset();
    EXPECT_EQ(UTL_lookup_host(), "lookup.nimbrel.example");
}

TEST_F(Settings, CommandLinePrefOverridesForTheRun)
{
    // The value of a --pref is everything after the key's '=', so "a=b" keeps its second '=' as
    // part of the value.
    const char* argv[] = {"nimbrel", "--pref:_lookup_host=127.0.0.1:18080", "--pref:_support_email=a=b"};
    cmdline.parse_unix(3, argv);
    // Stored after the parse, yet the command-line value still wins, so a --pref outranks a stored
    // setting whatever the order of the two.
    UTL_set_setting_text("_lookup_host", "stored.example");
    EXPECT_EQ(UTL_lookup_host(), "127.0.0.1:18080");
    EXPECT_EQ(UTL_setting_text("_support_email"), "a=b");
    // Keys not named on the command line still fall through to their defaults.
    EXPECT_EQ(UTL_setting_text("_analytics_host"), "collect.nimbrel.example");
}

// The cap of transfers per server reads only a whole number above 0; anything else is the default.
TEST_F(Settings, TransfersPerServerReadsOnlyAWholeNumberAboveZero)
{
    const int D = UTL_TRANSFERS_PER_SERVER_DEFAULT;
    EXPECT_EQ(D, 32);
    EXPECT_EQ(UTL_transfers_per_server(), D);
    struct transfers_case
    {
        const char* text;
        int value;
    };
    // A number beyond the int range is clamped to INT_MAX rather than falling back to the default;
    // zero, empty text, a sign, a trailing letter, a leading blank and a fraction each give D.
    const transfers_case cases[] = {{"1", 1},
                                    {"7", 7},
                                    {"64", 64},
                                    {"2147483647", INT_MAX},
                                    {"99999999999999999999", INT_MAX},
                                    {"0", D},
                                    {"", D},
                                    {"-3", D},
                                    {"8x", D},
                                    {" 8", D},
                                    {"4.5", D}};
    // Every case overwrites the same key, so no case depends on the one before; the streamed text
    // names the failing input.
    for (const transfers_case& c : cases)
    {
        UTL_set_setting_text("_transfers_per_server", c.text);
        EXPECT_EQ(UTL_transfers_per_server(), c.value) << '"' << c.text << '"';
    }
}
} // namespace
