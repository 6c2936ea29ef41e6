// labels: unit
// The pick-install step's location test on real folders and its disk-space report.
#include "app/Installer-f/ins_step_pick.h"

#include "app/Installer-f/ins_filter.h"
#include "app/Installer-f/ins_step_info.h"
#include "core/OGL/OGL_record.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/hl_globals.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace
{

TEST(PickLocation, EachStatusAndNothingLeftBehind)
{
    test_temp_dir parent("pick");
    const std::string base = parent.path();
    ASSERT_TRUE(std::filesystem::create_directory(base + "Taken"));
    test_put_file(base, "Taken/keep.txt", "kept");
    const struct
    {
        const char* name;
        std::string path;
        int expected;
    } cases[] = {
        {"Nimbrel 10 Demo", base + "Nimbrel 10 Demo/", LOCATION_OK},
        {"a:b", base + "a:b/", LOCATION_BAD_NAME},
        {"a/b", base + "a/b/", LOCATION_BAD_NAME},
        {"a\\b", base + "a\\b/", LOCATION_BAD_NAME},
        {"Taken", base + "Taken/", LOCATION_EXISTS},
        {"Deeper", base + "missing/Deeper/", LOCATION_FAILED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(any_pick_install::analyze_install_location(c.name, c.path), c.expected);
    }
    EXPECT_EQ(test_read_file(base + "Taken/keep.txt"), "kept") << "an existing folder is left untouched";
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(base, names, true));
    EXPECT_EQ(names, std::vector<std::string>{"Taken"}) << "the probe leaves nothing behind";
}

TEST(PickLocation, AFolderWithoutWritePermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    test_temp_dir parent("locked");
    ASSERT_EQ(chmod(parent.path().c_str(), 0555), 0);
    EXPECT_EQ(any_pick_install::analyze_install_location("X", parent.path() + "X/"), LOCATION_NO_PERMISSION);
    chmod(parent.path().c_str(), 0755);
}

TEST(PickDiskReport, SizesStatusAndTheLongFormWithARate)
{
    const struct
    {
        double total_kb, free_kb;
        float need_kb, download_kb, rate;
        int enough;
        const char* report;
    } cases[] = {
        {500000000, 2000000, 1999999, 900000, 0, 1,
         "Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 2.0 GB\n\nok"},
        {500000000, 2000000, 2000000, 0, 0, 1,
         "Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 2.0 GB\n\nok"},
        {800000, 1000, 1001, 0, 0, 0,
         "Disk size: 800 MB\nFree disk space: 1 MB\nDisk space needed to install: 1 MB\n\nshort"},
        {1000000, 1000000, 5000, 120000, 1000000, 1,
         "Disk size: 1000 MB\nFree disk space: 1000 MB\nDisk space needed to install: 5 MB\nDownload size: "
         "120 MB "
         "(2 minutes)\n\nok"},
    };
    for (const auto& c : cases)
    {
        int enough = -1;
        EXPECT_EQ(disk_space_report(c.total_kb, c.free_kb, c.need_kb, c.download_kb, c.rate, "ok", "short",
                                    &enough),
                  c.report);
        EXPECT_EQ(enough, c.enough);
    }
}

class PickDiskSpace : public testing::Test
{
protected:
    void SetUp() override
    {
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        dest_dir_path.clear();
        stg = stg_class();
    }
    static void set_need(float kb) { memcpy(&stg[STG_KB_TO_INSTALL], &kb, sizeof(kb)); }
    std::vector<draw_record> drawn;
};

TEST_F(PickDiskSpace, DrawsTheReportAndAnswersWhetherTheSpaceSuffices)
{
    test_temp_dir home("dest");
    dest_dir_path = home.path() + "Copy/";
    set_need(0);
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, DRAW_STRING);
    EXPECT_EQ(drawn[0].colour, 54);
    EXPECT_EQ(drawn[0].x, 220);
    EXPECT_EQ(drawn[0].y, 130);
    EXPECT_EQ(drawn[0].width, 560);
    EXPECT_NE(drawn[0].text.find("\n\nok"), std::string::npos);

    drawn.clear();
    set_need(1e15f);
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].text.find("\n\nshort"), std::string::npos);

    drawn.clear();
    dest_dir_path = home.path() + "no/such/folder/Copy/";
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1) << "an unmeasurable space counts as sufficient";
    EXPECT_TRUE(drawn.empty());
}

} // namespace
