// labels: unit
// The install disc: the locator over a fake mount table and fake mount points, the marker test, and the
// disc reader over hand-made version files and disc sets made by the release maker.
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer.h"
#include "tests/installer/installer_test_support.h"
#include "tests/support/test_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

// What the locator asked, and which roots the fake test accepts.
static std::vector<std::string> s_asked;
static std::set<std::string> s_accepted;

static int fake_test(const std::string& root)
{
    s_asked.push_back(root);
    return s_accepted.count(root) != 0 ? 1 : 0;
}

class dvd_locator : public testing::Test
{
protected:
    void SetUp() override
    {
        s_asked.clear();
        s_accepted.clear();
        m_places.mount_table = m_dir + "mtab";
        m_places.mount_points = {"/fixed/cdrom/", "/fixed/dvd/"};
    }

    void write_table(const std::string& text) { ASSERT_TRUE(test_write_file(m_places.mount_table, text)); }

    const test_temp_dir m_dir{"mounts"};
    dvd_search_places m_places;
};

TEST_F(dvd_locator, MountTableComesBeforeTheFixedMountPoints)
{
    write_table("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/user/DISC1 iso9660 ro 0 0\n"
                "tmpfs /run tmpfs rw 0 0\n");
    s_accepted = {"/media/user/DISC1/", "/fixed/cdrom/"};
    EXPECT_EQ(UTL_locate_dvd_in(fake_test, m_places), "/media/user/DISC1/");
    EXPECT_EQ(s_asked, (std::vector<std::string>{"//", "/media/user/DISC1/"}));
}

// The mount table encodes a blank in a mount point as "\040"; the root handed to the test is the real
// folder name.
TEST_F(dvd_locator, MountPointsWithBlanksAreDecoded)
{
    write_table("/dev/sr0 /media/My\\040Disc iso9660 ro 0 0\n");
    s_accepted = {"/media/My Disc/"};
    EXPECT_EQ(UTL_locate_dvd_in(fake_test, m_places), "/media/My Disc/");
}

TEST_F(dvd_locator, EveryCandidateIsAskedOnceInOrder)
{
    write_table("a /mnt/one x rw 0 0\nb /mnt/two x rw 0 0\n");
    EXPECT_EQ(UTL_locate_dvd_in(fake_test, m_places), "");
    EXPECT_EQ(s_asked, (std::vector<std::string>{"/mnt/one/", "/mnt/two/", "/fixed/cdrom/", "/fixed/dvd/"}));
}

// An unreadable mount table is one warning per search; the fixed mount points are still tried.
TEST_F(dvd_locator, UnreadableMountTableWarnsAndTriesFixedPoints)
{
    s_accepted = {"/fixed/dvd/"};
    alert_capture alerts;
    testing::internal::CaptureStderr();
    EXPECT_EQ(UTL_locate_dvd_in(fake_test, m_places), "/fixed/dvd/");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_asked, (std::vector<std::string>{"/fixed/cdrom/", "/fixed/dvd/"}));
    ASSERT_EQ(alerts.alerts().size(), 1u);
    const alert_record alert = alerts.alerts()[0];
    EXPECT_EQ(alert.mode, alert_mode_warning);
    EXPECT_EQ(alert.line1, "I could not open /etc/mtab!");
    EXPECT_EQ(alert.line3, "Make sure I can read /etc/mtab next time!");
    EXPECT_NE(alert.line4.find("support@nimbrel.example"), std::string::npos) << alert.line4;
    EXPECT_EQ(errors.rfind("fopen: ", 0), 0u) << errors;
}

TEST_F(dvd_locator, SearchUsesThePlacesSet)
{
    write_table("a /mnt/set x rw 0 0\n");
    s_accepted = {"/mnt/set/"};
    UTL_set_dvd_search_places(m_places);
    EXPECT_EQ(UTL_locate_dvd(fake_test), "/mnt/set/");
    UTL_set_dvd_search_places(UTL_default_dvd_search_places());
}

TEST(dvd_marker, LooksForTheMarkerFile)
{
    const test_temp_dir with("with");
    const test_temp_dir without("without");
    ASSERT_TRUE(test_write_file(with + "dvd_version.txt", ""));
    UTL_set_dvd_marker("");
    EXPECT_EQ(dvd_has_file(with), 0); // the root folder itself is not a file
    UTL_set_dvd_marker("dvd_version.txt");
    EXPECT_EQ(dvd_has_file(with), 1);
    EXPECT_EQ(dvd_has_file(without), 0);
    EXPECT_EQ(dvd_has_file(with + "missing/"), 0);
}

// ---- The disc reader ---------------------------------------------------------------------------------

class dvd_reader : public testing::Test
{
protected:
    void SetUp() override
    {
        m_places.mount_table = m_dir + "mtab";
        ASSERT_TRUE(test_write_file(m_places.mount_table, ""));
        m_places.mount_points = {m_dir + "empty/", m_dir + "disc/"};
        std::filesystem::create_directories(m_dir + "empty");
        std::filesystem::create_directories(m_dir + "disc");
        UTL_set_dvd_search_places(m_places);
    }
    void TearDown() override { UTL_set_dvd_search_places(UTL_default_dvd_search_places()); }

    std::string disc_root() const { return m_dir + "disc/"; }
    void write_version_file(const std::string& text)
    {
        ASSERT_TRUE(test_write_file(disc_root() + "dvd_version.txt", text));
    }

    const test_temp_dir m_dir{"discs"};
    dvd_search_places m_places;
};

TEST_F(dvd_reader, NoDiscIsResultSix)
{
    sim_info_struct info;
    EXPECT_EQ(UTL_read_dvd_directory(info), INS_READ_NO_DISC);
    EXPECT_EQ(info.disc_path, "");
}

TEST_F(dvd_reader, VersionFileWithoutVersionLineNamesNoRelease)
{
    write_version_file("I\n1000 version\nDVD\nLANG en\nVERSIONS x\n");
    sim_info_struct info;
    EXPECT_EQ(UTL_read_dvd_directory(info), INS_READ_KNOWN);
    EXPECT_EQ(info.disc_path, disc_root());
    EXPECT_EQ(info.release_dir, "");
}

TEST_F(dvd_reader, MissingVersionFileOfAKnownDiscIsResultSeven)
{
    sim_info_struct info;
    info.disc_path = m_dir + "empty/";
    EXPECT_EQ(UTL_read_dvd_directory(info), INS_READ_NO_DISC_FILE);
    EXPECT_EQ(info.release_dir, "");
    EXPECT_EQ(info.product, 0);
}

// Only a newer version file means "this installer is too old"; anything else is not a valid file. The
// record is left as it was apart from the disc's place.
TEST_F(dvd_reader, RefusedVersionFiles)
{
    const std::pair<const char*, int> cases[] = {
        {"I\n1001 version\nDVD\nVERSION r\n", INS_READ_TOO_NEW},
        {"I\n999 version\nDVD\nVERSION r\n", INS_READ_NOT_VALID},
        {"I\n1000 version\nINSTALLER\nVERSION r\n", INS_READ_NOT_VALID},
        {"VERSION r\n", INS_READ_NOT_VALID},
    };
    for (const auto& c : cases)
    {
        write_version_file(c.first);
        sim_info_struct info;
        EXPECT_EQ(UTL_read_dvd_directory(info), c.second) << c.first;
        EXPECT_EQ(info.disc_path, disc_root());
        EXPECT_EQ(info.release_dir, "") << c.first;
        EXPECT_EQ(info.product, 0);
    }
}

TEST_F(dvd_reader, KnownReleaseFolderReadsNothing)
{
    write_version_file("I\n1000 version\nDVD\nVERSION other\n");
    sim_info_struct info;
    info.release_dir = "already";
    EXPECT_EQ(UTL_read_dvd_directory(info), INS_READ_KNOWN);
    EXPECT_EQ(info.release_dir, "already");
    EXPECT_EQ(info.disc_path, disc_root());
}

// A manifest archive that cannot be unpacked is fatal, with the archive and the destination named.
TEST_F(dvd_reader, ManifestThatCannotBeUnpackedIsFatal)
{
    write_version_file("I\n1000 version\nDVD\nVERSION release_1\n");
    std::filesystem::create_directories(disc_root() + "release_1");
    ASSERT_TRUE(test_write_file(disc_root() + "release_1/directory.txt.zip", "not a zip archive"));
    sim_info_struct info;
    EXPECT_EXIT(
        {
            alerts_to_stderr();
            UTL_read_dvd_directory(info);
        },
        testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS),
        "DVD scan: The installer cannot extract a file.\\|Error: .*\\|Compressed File: .*release_1/"
        "directory.txt.zip\\.\\|Destination Path: .*");
}

// A disc set made by the release maker, one payload per disc: the disc is found through the mount table,
// its manifest is unpacked into the private temporary folder, and every row carries the number of the
// disc that holds its payload.
TEST_F(dvd_reader, ReadsADiscSetOfTheReleaseMaker)
{
    const test_temp_dir set("set");
    ASSERT_TRUE(test_make_disc_set(set));
    ASSERT_TRUE(test_write_file(m_places.mount_table, "/dev/sr0 " + set + "disc2 iso9660 ro 0 0\n"));

    sim_info_struct info;
    ASSERT_EQ(UTL_read_dvd_directory(info), INS_READ_OK);
    EXPECT_EQ(info.disc_path, set + "disc2/");
    EXPECT_EQ(info.release_dir, "rel_1040");
    EXPECT_EQ(info.product, 1);
    EXPECT_EQ(info.data_src, INS_SRC_DVD);
    EXPECT_EQ(info.version, 1004);
    ASSERT_EQ(info.files.size(), 3u);
    std::set<int> discs;
    for (const file_history_struct& file : info.files)
    {
        const file_version_struct& row = file.row();
        discs.insert(row.disc);
        const std::string payload =
            set + "disc" + std::to_string(row.disc + 1) + "/rel_1040/" + row.path + ".zip";
        EXPECT_TRUE(std::filesystem::exists(payload)) << payload;
    }
    EXPECT_EQ(discs, (std::set<int>{0, 1, 2}));

    std::string temp;
    get_OS_abs_path(os_dir_temp, temp);
    EXPECT_TRUE(std::filesystem::exists(temp + "directory.txt"));

    // Asked again without clearing, the reader reads nothing.
    info.files.clear();
    EXPECT_EQ(UTL_read_dvd_directory(info), INS_READ_KNOWN);
    EXPECT_TRUE(info.files.empty());
}
