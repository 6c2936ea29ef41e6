// labels: unit
// The disc helpers over fake mount tables and disc folders, and the installed-copy test over folders.
#include "core/engine/ins_disc.h"

#include "app/Installer-f/ins_wizard.h"
#include "core/installer/UTL_installer.h"
#include "core/installer/UTL_installer_data.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Two disc folders listed in a fake mount table; nothing at the fixed mount points.
class disc_helpers : public ::testing::Test
{
protected:
    // current_disk -2 is the value the tests read back whenever no disc has been accepted.
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir + "disc_a");
        std::filesystem::create_directories(m_dir + "disc_b");
        mount({"disc_a", "disc_b"});
        sim_info.clear();
        current_disk = -2;
        want_file_disk = 0;
    }
    void TearDown() override
    {
        // Restores the default search places so later suites do not read this fixture's fake mount
        // table.
        UTL_set_dvd_search_places(UTL_default_dvd_search_places());
        sim_info.clear();
        key_file.clear();
        current_disk = -2;
        want_file_disk = 0;
    }

    // Writes one mount-table line per folder (device, mount point, type, options, dump, pass); an
    // empty list writes an empty table, which means no disc is mounted.
    void mount(const std::vector<std::string>& folders)
    {
        std::string table;
        for (const std::string& folder : folders)
            table += "/dev/sr0 " + m_dir + folder + " iso9660 ro 0 0\n";
        dvd_search_places places;
        places.mount_table = m_dir + "mtab";
        ASSERT_TRUE(test_write_file(places.mount_table, table));
        UTL_set_dvd_search_places(places);
    }

    // Each file gets a single version whose disc number and payload kind the disc checks read.
    void add_row(const std::string& path, int disc, int payload_kind)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = path;
        row.disc = disc;
        row.payload_kind = payload_kind;
        file.versions.push_back(row);
        sim_info.files.push_back(file);
    }

    const test_temp_dir m_dir{"discs"};
};

TEST_F(disc_helpers, LocatesTheDiscThatHoldsTheFileAtItsRoot)
{
    ASSERT_TRUE(test_write_file(m_dir + "disc_b/Nimbrel Installer", "program"));
    // disc_a has a folder of that name, and only disc_b's regular file is accepted.
    std::filesystem::create_directories(m_dir + "disc_a/Nimbrel Installer"); // a folder is no file
    EXPECT_EQ(UTIL_locate_dvd_by_root_file("Nimbrel Installer"), m_dir + "disc_b/");
    EXPECT_EQ(key_file, "Nimbrel Installer");
    EXPECT_EQ(dvd_has_file(m_dir + "disc_b/"), 1);
    EXPECT_EQ(dvd_has_file(m_dir + "disc_a/"), 0);

    // A name no mounted disc holds gives an empty path, and so does an empty mount table.
    EXPECT_EQ(UTIL_locate_dvd_by_root_file("missing.txt"), "");
    mount({});
    EXPECT_EQ(UTIL_locate_dvd_by_root_file("Nimbrel Installer"), ""); // no disc mounted
}

TEST_F(disc_helpers, NetworkFileNeedsNoDisc)
{
    // Disc -1 is accepted with nothing mounted, and current_disk becomes -1.
    add_row("Resources/a.txt", -1, INS_PAYLOAD_ZIP);
    mount({}); // nothing to find: the answer must not depend on a search
    EXPECT_EQ(UTIL_verify_disk(), 1);
    EXPECT_EQ(current_disk, -1);
}

TEST_F(disc_helpers, AcceptsTheDiscHoldingTheAwaitedPayload)
{
    // key_file is built from release_dir, the row path and ".zip" for a ZIP payload: "rel_1040" +
    // "/" + "Resources/b.txt" + ".zip".
    sim_info.release_dir = "rel_1040";
    add_row("Resources/a.txt", -1, INS_PAYLOAD_FILE);
    add_row("Resources/b.txt", 3, INS_PAYLOAD_ZIP);
    // want_file_disk holds a row index here: 1 is b.txt, whose payload is on disc 3.
    want_file_disk = 1;

    EXPECT_EQ(UTIL_verify_disk(), 0); // no disc holds it yet
    EXPECT_EQ(current_disk, -2);
    EXPECT_EQ(key_file, "rel_1040/Resources/b.txt.zip");
    EXPECT_TRUE(sim_info.disc_path.empty());

    std::filesystem::create_directories(m_dir + "disc_b/rel_1040/Resources");
    ASSERT_TRUE(test_write_file(m_dir + "disc_b/rel_1040/Resources/b.txt.zip", "payload"));
    // Once the payload exists, the row's disc number becomes current_disk and the mount point
    // becomes disc_path.
    EXPECT_EQ(UTIL_verify_disk(), 1);
    EXPECT_EQ(current_disk, 3);
    EXPECT_EQ(sim_info.disc_path, m_dir + "disc_b/");

    // Switching returns the disc just accepted (3) and forgets its mount point.
    EXPECT_EQ(UTIL_switch_disk(1), 3);
    EXPECT_TRUE(sim_info.disc_path.empty());
}

TEST_F(disc_helpers, RowOutsideTheTableIsNeverAvailable)
{
    add_row("a.txt", -1, INS_PAYLOAD_FILE);
    // Only row 0 exists, so -1, 1 and 100 all lie outside the table.
    for (int row : {-1, 1, 100})
    {
        want_file_disk = row;
        EXPECT_EQ(UTIL_verify_disk(), 0) << row;
        EXPECT_EQ(UTIL_switch_disk(0), -2) << row;
    }
    EXPECT_EQ(current_disk, -2);
}

// A disc set of the release maker: the manifest is read from the first disc found, and each row's disc is
// then accepted only when the disc holding its payload is mounted.
TEST_F(disc_helpers, ScansADiscSetAndWaitsForEachDisc)
{
    const test_temp_dir set("set");
    ASSERT_TRUE(test_make_disc_set(set));
    dvd_search_places places;
    places.mount_table = m_dir + "mtab";
    ASSERT_TRUE(test_write_file(places.mount_table, "/dev/sr0 " + set + "disc1 iso9660 ro 0 0\n"));
    UTL_set_dvd_search_places(places);

    // Only disc1 is mounted; scanning it loads three rows and accepts disc 0.
    UTIL_scan_dvd();
    ASSERT_EQ(current_disk, 0);
    ASSERT_EQ(sim_info.files.size(), 3u);
    const std::string first_disc = sim_info.disc_path;

    for (size_t i = 0; i < sim_info.files.size(); ++i)
    {
        const int disc = sim_info.files[i].row().disc;
        want_file_disk = static_cast<int>(i);
        // disc_path is reset to the first disc for each row, so an acceptance from the previous
        // row does not carry over.
        sim_info.disc_path = first_disc;
        EXPECT_EQ(UTIL_verify_disk(), disc == 0 ? 1 : 0) << i;
        // Disc numbers count from 0 and folders from 1: a row on disc 2 waits for folder "disc3".
        const std::string other = set + "disc" + std::to_string(disc + 1);
        ASSERT_TRUE(test_write_file(places.mount_table, "/dev/sr0 " + other + " iso9660 ro 0 0\n"));
        EXPECT_EQ(UTIL_verify_disk(), 1) << i;
        EXPECT_EQ(current_disk, disc);
        EXPECT_EQ(sim_info.disc_path, other + "/");
        // Puts disc1 back in the table for the next row.
        ASSERT_TRUE(test_write_file(places.mount_table, "/dev/sr0 " + set + "disc1 iso9660 ro 0 0\n"));
    }
}

TEST_F(disc_helpers, ScanWithoutADiscChangesNothing)
{
    // disc_a is mounted but holds no manifest, so the scan loads no rows and accepts no disc.
    mount({"disc_a"});
    UTIL_scan_dvd();
    EXPECT_EQ(current_disk, -2);
    EXPECT_TRUE(sim_info.files.empty());
}

struct copy_case
{
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    int expected;
};

class installed_copy : public ::testing::TestWithParam<copy_case>
{
protected:
    // The executable the copy must contain, by this exact name.
    void SetUp() override { launch_app_name = "Nimbrel-x86_64"; }
    void TearDown() override
    {
        launch_app_name.clear();
        dest_dir_path.clear();
    }
};

TEST_P(installed_copy, NeedsTheFourFoldersAndTheExecutable)
{
    const copy_case& c = GetParam();
    const test_temp_dir copy("copy");
    for (const std::string& folder : c.folders)
        std::filesystem::create_directories(copy + folder);
    for (const std::string& file : c.files)
        ASSERT_TRUE(test_write_file(copy + file, "x"));
    // The return value is ignored, so cases without the executable go on; for the others, this
    // sets the execute bits.
    chmod((copy + "Nimbrel-x86_64").c_str(), 0755);
    dest_dir_path = copy;
    EXPECT_EQ(path_is_to_a_sim(), c.expected);
    // The same folder without its trailing "/" must give the same answer.
    dest_dir_path = copy.path().substr(0, copy.path().size() - 1); // no trailing "/"
    EXPECT_EQ(path_is_to_a_sim(), c.expected);
}

const std::vector<std::string> k_four = {"Airfoils", "Instructions", "Output", "Resources"};

// Folders only named like the four, or "Resources" as a plain file, do not count; extra folders
// and files do no harm.
INSTANTIATE_TEST_SUITE_P(
    folders, installed_copy,
    ::testing::Values(copy_case{"complete", k_four, {"Nimbrel-x86_64"}, 1},
                      copy_case{"with more",
                                {"Airfoils", "Instructions", "Output", "Resources", "Aircraft"},
                                {"Nimbrel-x86_64", "readme.txt"},
                                1},
                      copy_case{"no executable", k_four, {}, 0},
                      copy_case{
                          "missing Output", {"Airfoils", "Instructions", "Resources"}, {"Nimbrel-x86_64"}, 0},
                      copy_case{"Resources is a file",
                                {"Airfoils", "Instructions", "Output"},
                                {"Resources", "Nimbrel-x86_64"},
                                0},
                      copy_case{"names only contain the words",
                                {"Old Airfoils", "Instructions 2", "Output", "Resources"},
                                {"Nimbrel-x86_64"},
                                0},
                      copy_case{"empty", {}, {}, 0}),
    [](const ::testing::TestParamInfo<copy_case>& param) { return test_param_name(param.param.what); });

// An empty path and a path that does not exist both give 0.
TEST(installed_copy_edges, EmptyOrMissingFolderIsNoCopy)
{
    launch_app_name = "Nimbrel-x86_64";
    dest_dir_path.clear();
    EXPECT_EQ(path_is_to_a_sim(), 0);
    dest_dir_path = "/nonexistent/nimbrel/";
    EXPECT_EQ(path_is_to_a_sim(), 0);
    dest_dir_path.clear();
    launch_app_name.clear();
}

} // namespace
