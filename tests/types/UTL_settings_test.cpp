// labels: unit
#include "core/types/UTL_settings.h"

#include "core/files/UTL_cmdline.h"

#include <gtest/gtest.h>

namespace
{
class Settings : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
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
    EXPECT_EQ(UTL_setting_text("_no_such_key"), "");
}

TEST_F(Settings, StoredValuesLastUntilReset)
{
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    EXPECT_EQ(UTL_lookup_host(), "127.0.0.1:18080");
    UTL_settings_reset();
    EXPECT_EQ(UTL_lookup_host(), "lookup.nimbrel.example");
}

TEST_F(Settings, CommandLinePrefOverridesForTheRun)
{
    const char* argv[] = {"nimbrel", "--pref:_lookup_host=127.0.0.1:18080", "--pref:_support_email=a=b"};
    cmdline.parse_unix(3, argv);
    UTL_set_setting_text("_lookup_host", "stored.example");
    EXPECT_EQ(UTL_lookup_host(), "127.0.0.1:18080");
    EXPECT_EQ(UTL_setting_text("_support_email"), "a=b");
    EXPECT_EQ(UTL_setting_text("_analytics_host"), "collect.nimbrel.example");
}
} // namespace
