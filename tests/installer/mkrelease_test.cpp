// labels: unit
// The release maker (tools/mkrelease) against the installer's own view of a release: manifest lines,
// MD5 signatures computed with the engine's digest, archive members read back with minizip and
// libarchive, modes, dates and links.
#include "core/files/FILE_compress.h"
#include "core/files/UTL_md5.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unzip.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// lstat, not stat, so a link counts as present even when its target is missing or lies outside the
// tree.
static bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ---- Reading what the tool wrote ------------------------------------------------------------------

struct ZipMember
{
    std::string name;
    unsigned mode = 0;
    tm_unz date = {};
    std::string data;
};

// Lists a zip's members in central-directory order with their bytes; an archive that cannot be
// opened yields an empty list, and reading stops at the first member whose header cannot be read.
static std::vector<ZipMember> read_zip(const std::string& path)
{
    std::vector<ZipMember> members;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return members;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip))
    {
        unz_file_info64 info;
        char name[512];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ZipMember member;
        member.name = name;
        // The high 16 bits of the external attributes hold the Unix mode, type and permission bits
        // together, so a regular 0644 file reads as 0100644.
        member.mode = static_cast<unsigned>(info.external_fa >> 16);
        member.date = info.tmu_date;
        // The buffer is sized from the header's uncompressed size and a single read must fill it,
        // so a short or failed read shows as a failure naming the archive; an empty member reads
        // zero bytes and passes.
        member.data.resize(info.uncompressed_size);
        if (unzOpenCurrentFile(zip) == UNZ_OK)
        {
            const int n =
                unzReadCurrentFile(zip, member.data.data(), static_cast<unsigned>(member.data.size()));
            EXPECT_EQ(n, static_cast<int>(member.data.size())) << path;
            EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << path;
        }
        members.push_back(member);
    }
    unzClose(zip);
    return members;
}

struct ArchiveEntry
{
    std::string name;
    unsigned mode = 0;
    time_t mtime = 0;
    std::string data;
};

// Reads every entry of a 7z archive through libarchive with only the 7-Zip format enabled; an
// archive that cannot be opened yields an empty list.
static std::vector<ArchiveEntry> read_7z(const std::string& path)
{
    std::vector<ArchiveEntry> entries;
    archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    if (archive_read_open_filename(a, path.c_str(), 16384) == ARCHIVE_OK)
    {
        archive_entry* entry;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
        {
            ArchiveEntry e{archive_entry_pathname(entry), archive_entry_mode(entry),
                           archive_entry_mtime(entry), ""};
            char buffer[8192];
            la_ssize_t n;
            while ((n = archive_read_data(a, buffer, sizeof(buffer))) > 0)
                e.data.append(buffer, static_cast<size_t>(n));
            // archive_read_data returns 0 at the end of an entry and a negative code on error, so
            // anything but 0 here means the entry's data was cut short.
            EXPECT_EQ(n, 0) << path;
            entries.push_back(e);
        }
    }
    archive_read_free(a);
    return entries;
}

// The manifest is directory.txt packed alone in directory.txt.zip in the release folder; any other
// content, or no archive at all, gives an empty string, so the parsers below see no lines.
static std::string unzip_manifest(const std::string& release_folder)
{
    const std::vector<ZipMember> members = read_zip(release_folder + "directory.txt.zip");
    return members.size() == 1 && members[0].name == "directory.txt" ? members[0].data : "";
}

// Splits at newlines; a final newline adds no empty line, and empty text gives no lines.
static std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One FILE record of the new form, with the DIR prefix and DISK number in force.
struct Row
{
    std::string path;
    int flags = 0, version = 0, tiles[4] = {};
    double download = 0, installed = 0;
    std::string sig;
    int disc = 0;
};

// Replays the manifest: DIR takes everything after "DIR " as the prefix for the FILE lines that
// follow, DISK sets the disc number they carry, and each FILE line reads flags, version, four tile
// numbers, download and installed sizes and the signature, then the rest of the line, blanks
// included, as the name. After "DIR Resources/" a name "a b.txt" gives path "Resources/a b.txt".
// All other lines, the header among them, are skipped.
static std::vector<Row> rows_of(const std::string& manifest)
{
    std::vector<Row> rows;
    std::string prefix;
    int disc = 0;
    for (const std::string& line : lines_of(manifest))
    {
        std::istringstream in(line);
        std::string keyword;
        in >> keyword;
        if (keyword == "DIR")
            prefix = line.substr(4);
        else if (keyword == "DISK")
            in >> disc;
        else if (keyword == "FILE")
        {
            Row row;
            in >> row.flags >> row.version >> row.tiles[0] >> row.tiles[1] >> row.tiles[2] >> row.tiles[3] >>
                row.download >> row.installed >> row.sig;
            std::string name;
            // std::ws drops the blank after the signature, so the name keeps only its own blanks.
            std::getline(in >> std::ws, name);
            row.path = prefix + name;
            row.disc = disc;
            rows.push_back(row);
        }
    }
    return rows;
}

// Returns every row of the path in manifest order; a changed or removed file has two, and the
// next-release test depends on the older one coming first.
static std::vector<const Row*> rows_for(const std::vector<Row>& rows, const std::string& path)
{
    std::vector<const Row*> found;
    for (const Row& row : rows)
        if (row.path == path)
            found.push_back(&row);
    return found;
}

// Zip dates are stored as local calendar fields, so the expected values come from localtime_r of
// the same instant; tm_unz counts the year in full but the month from 0 like struct tm, hence
// +1900 on the year only.
static void expect_local_date(const tm_unz& date, time_t when)
{
    tm local;
    localtime_r(&when, &local);
    EXPECT_EQ(date.tm_year, static_cast<uInt>(local.tm_year + 1900));
    EXPECT_EQ(date.tm_mon, static_cast<uInt>(local.tm_mon));
    EXPECT_EQ(date.tm_mday, static_cast<uInt>(local.tm_mday));
    EXPECT_EQ(date.tm_hour, static_cast<uInt>(local.tm_hour));
    EXPECT_EQ(date.tm_min, static_cast<uInt>(local.tm_min));
    EXPECT_EQ(date.tm_sec, static_cast<uInt>(local.tm_sec));
}

// ---- A first release and the next one --------------------------------------------------------------

// The tree of the first release: every payload kind, an executable, a link, an empty file, a name with
// a blank, a world-map tile and a file for Windows only.
static std::map<std::string, std::string> first_tree()
{
    // 300000 bytes from a fixed formula, so every run writes the same content and the same digest.
    std::string big;
    for (unsigned i = 0; i < 300000; ++i)
        big += static_cast<char>((i * 7919u) >> 5);
    return {
        {"readme.txt", "read me\n"},
        {"bin/run.sh", "#!/bin/sh\necho run\n"},
        {"bin/lib.so.1", big},
        {"Resources/a b.txt", "blank in the name\n"},
        {"Resources/empty.dat", ""},
        {"Resources/plugins/p1.dat", "plugin one\n"},
        {"Resources/plugins/p2.dat", "plugin two\n"},
        {"Global Scenery/Earth nav data/+30-120/+34-118.dsf", "tile data\n"},
        {"win/setup.exe", "MZ\n"},
    };
}

// Passed as --set GLOB KEY=VALUE triples: the plugins folder goes into one folder archive, scenery
// ships as plain files of class global, the library as 7z, and win/ is marked os=win. Both
// releases use this list, so only the files' contents differ between them.
static const std::vector<std::string> kFirstSettings = {
    "--set",
    "Resources/plugins/*",
    "kind=folder",
    "--set",
    "Global Scenery/*",
    "kind=file",
    "--set",
    "bin/lib.so.1",
    "kind=7z",
    "--set",
    "Global Scenery/*",
    "class=global",
    "--set",
    "win/*",
    "os=win",
};

class MkreleaseTest : public testing::Test
{
protected:
    // Builds the first release once for every test of the fixture: writes the tree with run.sh
    // executable, adds the link bin/lib.so to lib.so.1, runs the tool and keeps its exit status
    // and parsed rows in the statics below.
    static void SetUpTestSuite()
    {
        s_folder = new test_temp_dir("mkrelease");
        s_dir = *s_folder;
        s_tree = s_dir + "tree/";
        for (const auto& [rel, bytes] : first_tree())
            test_put_file(s_tree, rel, bytes, rel == "bin/run.sh" ? 0755 : 0644);
        test_put_link(s_tree, "bin/lib.so", "lib.so.1");
        // After --server come the address, the path "/nim/" and the label "Local"; with
        // "--release-dir demo 10" the release lands in web/nim/demo 10/, as s_release below spells
        // out.
        std::vector<std::string> args = {s_tree,      "--release-dir", "demo 10",  "--release",       "10",
                                         "--webroot", s_dir + "web",   "--server", "127.0.0.1:18080", "/nim/",
                                         "Local"};
        args.insert(args.end(), kFirstSettings.begin(), kFirstSettings.end());
        s_status = test_mkrelease(args);
        s_release = s_dir + "web/nim/demo 10/";
        s_rows = rows_of(unzip_manifest(s_release));
    }

    // Expects exactly one row for the path; with none it returns a default-built Row so the test
    // goes on to report the mismatches instead of reading through a missing pointer, and with
    // several it returns the last.
    static const Row& row(const std::string& path)
    {
        static const Row missing;
        const std::vector<const Row*> found = rows_for(s_rows, path);
        EXPECT_EQ(found.size(), 1u) << path;
        return found.empty() ? missing : *found.back();
    }

    // The temporary folder object made in SetUpTestSuite is deleted once, after the last test of
    // the fixture.
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static test_temp_dir* s_folder;
    static std::string s_dir, s_tree, s_release;
    static int s_status;
    static std::vector<Row> s_rows;
};

test_temp_dir* MkreleaseTest::s_folder = nullptr;
std::string MkreleaseTest::s_dir, MkreleaseTest::s_tree, MkreleaseTest::s_release;
int MkreleaseTest::s_status = -1;
std::vector<Row> MkreleaseTest::s_rows;

TEST_F(MkreleaseTest, ServerListNamesTheReleaseAndTheServer)
{
    // Each fixture test stops here when the tool failed in SetUpTestSuite, instead of reading
    // files that were never written.
    ASSERT_EQ(s_status, 0);
    const std::vector<std::string> expected = {
        "I",
        "1000 version",
        "SERVERS",
        "DEMO demo 10",
        "DEMO_VERSION 10",
        "FINAL demo 10",
        "FINAL_VERSION 10",
        "BETA demo 10",
        "BETA_VERSION 10",
        "SERVER 127.0.0.1:18080",
        "/nim/",
        "Local",
        "ENDOFLIST",
    };
    // The server list sits under _lookup_10_ in the web root and points all three channels at demo
    // 10, followed by the server address, path and label.
    EXPECT_EQ(lines_of(test_read_file(s_dir + "web/_lookup_10_/server_list_10.txt")), expected);
}

TEST_F(MkreleaseTest, ManifestHeaderAndDirRecords)
{
    ASSERT_EQ(s_status, 0);
    const std::vector<std::string> lines = lines_of(unzip_manifest(s_release));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "I");
    // The manifest header says 1004 while the server list says 1000; the old-form test below
    // expects 1000 in its manifest.
    EXPECT_EQ(lines[1], "1004 version");
    EXPECT_EQ(lines[2], "INSTALLER");
    // Files at the top come before any DIR line, so no prefix has to be reset to empty.
    EXPECT_EQ(lines[3].rfind("FILE ", 0), 0u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DIR Resources/plugins/"), lines.end());
    // One row per tree file plus one for the link bin/lib.so, which first_tree does not list.
    EXPECT_EQ(s_rows.size(), first_tree().size() + 1);
}

TEST_F(MkreleaseTest, EveryRowCarriesTheDigestOfItsFile)
{
    ASSERT_EQ(s_status, 0);
    for (const auto& [rel, bytes] : first_tree())
    {
        // Installed size is written in thousands of bytes: the 8 bytes of readme.txt give 0.008.
        EXPECT_EQ(row(rel).sig, md5_it(bytes)) << rel;
        EXPECT_EQ(row(rel).version, 10) << rel;
        EXPECT_NEAR(row(rel).installed, bytes.size() / 1000.0, 0.001) << rel;
    }
    // A link's signature is the digest of its target text, not of the file it points at.
    EXPECT_EQ(row("bin/lib.so").sig, md5_it("lib.so.1"));
}

struct FlagCase
{
    const char* path;
    int flags;
    int tiles[4];
    const char* payload;
};

TEST_F(MkreleaseTest, FlagsTilesAndPayloadNames)
{
    ASSERT_EQ(s_status, 0);
    // Only the scenery tile carries tile numbers, and its payload is the file itself with no
    // suffix; a folder member's payload is its folder's archive, the 7z file gets .7z and the rest
    // .zip.
    const FlagCase cases[] = {
        {"readme.txt", 0x40, {0, 0, 0, 0}, "readme.txt.zip"},
        {"bin/lib.so.1", 0x80, {0, 0, 0, 0}, "bin/lib.so.1.7z"},
        {"Resources/plugins/p1.dat", 0xC0, {0, 0, 0, 0}, "Resources/plugins.zip"},
        {"Global Scenery/Earth nav data/+30-120/+34-118.dsf",
         0x28,
         {6, 12, 6, 12},
         "Global Scenery/Earth nav data/+30-120/+34-118.dsf"},
        {"win/setup.exe", 0x42, {0, 0, 0, 0}, "win/setup.exe.zip"},
    };
    for (const FlagCase& c : cases)
    {
        const Row& r = row(c.path);
        EXPECT_EQ(r.flags, c.flags) << c.path;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.tiles[i], c.tiles[i]) << c.path;
        // Each payload must exist in the release and each row must claim a download size above
        // zero.
        EXPECT_TRUE(exists(s_release + c.payload)) << c.payload;
        EXPECT_GT(r.download, 0) << c.path;
    }
}

TEST_F(MkreleaseTest, ZipMembersCarryLeafNameModeDateAndBytes)
{
    ASSERT_EQ(s_status, 0);
    const struct
    {
        const char* payload;
        const char* leaf;
        unsigned mode;
        std::string bytes;
    } cases[] = {
        {"bin/run.sh.zip", "run.sh", 0100755, first_tree()["bin/run.sh"]},
        {"Resources/a b.txt.zip", "a b.txt", 0100644, first_tree()["Resources/a b.txt"]},
        {"Resources/empty.dat.zip", "empty.dat", 0100644, ""},
    };
    for (const auto& c : cases)
    {
        // Each single-file zip holds one member under its leaf name, with the tree's permission
        // bits over the regular-file type, its exact bytes (the empty file included) and
        // TEST_FILE_TIME as its local date.
        const std::vector<ZipMember> members = read_zip(s_release + c.payload);
        ASSERT_EQ(members.size(), 1u) << c.payload;
        EXPECT_EQ(members[0].name, c.leaf);
        EXPECT_EQ(members[0].mode, c.mode) << c.payload;
        EXPECT_EQ(members[0].data, c.bytes) << c.payload;
        expect_local_date(members[0].date, TEST_FILE_TIME);
    }
}

TEST_F(MkreleaseTest, LinkTravelsAsItsTargetText)
{
    ASSERT_EQ(s_status, 0);
    const std::vector<ZipMember> members = read_zip(s_release + "bin/lib.so.zip");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "lib.so");
    // A link member carries the symbolic-link type 0120000 in its type bits; 0xA000 is the same
    // value in hex, checked bit-wise as well.
    EXPECT_EQ(members[0].mode & 0170000, 0120000u);
    EXPECT_EQ(members[0].mode & 0xA000, 0xA000u);
    // The member's bytes are the link's target text, whose digest the row carries.
    EXPECT_EQ(members[0].data, "lib.so.1");
    EXPECT_EQ(md5_it(members[0].data), row("bin/lib.so").sig);
}

TEST_F(MkreleaseTest, FolderArchiveHoldsTheFolderFilesOnly)
{
    ASSERT_EQ(s_status, 0);
    const std::vector<ZipMember> members = read_zip(s_release + "Resources/plugins.zip");
    ASSERT_EQ(members.size(), 2u);
    // Only the folder's two files are members, in the order p1 then p2, under their leaf names.
    EXPECT_EQ(members[0].name, "p1.dat");
    EXPECT_EQ(members[1].name, "p2.dat");
    EXPECT_EQ(md5_it(members[0].data), row("Resources/plugins/p1.dat").sig);
    EXPECT_EQ(md5_it(members[1].data), row("Resources/plugins/p2.dat").sig);
    // The two rows share the one download between them.
    EXPECT_NEAR(row("Resources/plugins/p1.dat").download + row("Resources/plugins/p2.dat").download,
                test_read_file(s_release + "Resources/plugins.zip").size() / 1000.0, 0.002);
}

TEST_F(MkreleaseTest, PlainAndSevenZipPayloads)
{
    ASSERT_EQ(s_status, 0);
    const std::string tile = "Global Scenery/Earth nav data/+30-120/+34-118.dsf";
    // The kind=file scenery tile is copied into the release byte for byte.
    EXPECT_EQ(test_read_file(s_release + tile), first_tree()[tile]);

    const std::vector<ArchiveEntry> entries = read_7z(s_release + "bin/lib.so.1.7z");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "lib.so.1");
    // The 7z entry keeps the regular-file mode and TEST_FILE_TIME as a Unix time, while zip
    // members hold local dates.
    EXPECT_EQ(entries[0].mode, 0100644u);
    EXPECT_EQ(entries[0].mtime, TEST_FILE_TIME);
    EXPECT_EQ(md5_it(entries[0].data), row("bin/lib.so.1").sig);
}

TEST_F(MkreleaseTest, NextReleaseListsChangedAddedAndRemovedFiles)
{
    ASSERT_EQ(s_status, 0);
    // The next tree: readme.txt changed, "Resources/a b.txt" removed, Resources/new.txt added, the
    // rest unchanged, with the same link and settings.
    const std::string tree = s_dir + "tree2/";
    auto files = first_tree();
    files["readme.txt"] = "read me again\n";
    files.erase("Resources/a b.txt");
    files["Resources/new.txt"] = "new\n";
    for (const auto& [rel, bytes] : files)
        test_put_file(tree, rel, bytes, rel == "bin/run.sh" ? 0755 : 0644);
    test_put_link(tree, "bin/lib.so", "lib.so.1");
    std::vector<std::string> args = {tree,        "--release-dir", "demo 11",  "--release",       "11",
                                     "--webroot", s_dir + "web",   "--server", "127.0.0.1:18080", "/nim/",
                                     "Local",     "--previous",    s_release,  "--channel",       "final"};
    args.insert(args.end(), kFirstSettings.begin(), kFirstSettings.end());
    // --previous points at the first release and --channel final moves only the final channel to
    // demo 11.
    ASSERT_EQ(test_mkrelease(args), 0);
    const std::string release = s_dir + "web/nim/demo 11/";
    const std::vector<Row> rows = rows_of(unzip_manifest(release));

    // A changed file keeps its version-10 row with the old digest and gains a version-11 row with
    // the new one, in that order.
    const auto changed = rows_for(rows, "readme.txt");
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0]->version, 10);
    EXPECT_EQ(changed[0]->sig, md5_it("read me\n"));
    EXPECT_EQ(changed[1]->version, 11);
    EXPECT_EQ(changed[1]->sig, md5_it("read me again\n"));

    const auto removed = rows_for(rows, "Resources/a b.txt");
    ASSERT_EQ(removed.size(), 2u);
    // A removed file gets a second row at version 11 with the signature GONE, and no payload for
    // it is written into the new release.
    EXPECT_EQ(removed[1]->sig, "GONE");
    EXPECT_EQ(removed[1]->version, 11);
    EXPECT_FALSE(exists(release + "Resources/a b.txt.zip"));

    const auto added = rows_for(rows, "Resources/new.txt");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->version, 11);
    EXPECT_TRUE(exists(release + "Resources/new.txt.zip"));

    const auto unchanged = rows_for(rows, "bin/run.sh");
    ASSERT_EQ(unchanged.size(), 1u);
    // An unchanged file keeps its single version-10 row, yet its payload is present in the new
    // release folder too.
    EXPECT_EQ(unchanged[0]->version, 10);
    EXPECT_TRUE(exists(release + "bin/run.sh.zip"));

    // Only the final release moved on; the other channels still name the first release.
    const std::string list = test_read_file(s_dir + "web/_lookup_10_/server_list_10.txt");
    // The second run rewrote the same server_list_10.txt, changing the final channel's lines and
    // keeping the demo channel's.
    EXPECT_NE(list.find("FINAL demo 11\nFINAL_VERSION 11\n"), std::string::npos);
    EXPECT_NE(list.find("DEMO demo 10\nDEMO_VERSION 10\n"), std::string::npos);
    EXPECT_EQ(list.find("FINAL demo 10"), std::string::npos);
}

// ---- Old form and discs --------------------------------------------------------------------------

TEST(Mkrelease, OldFormLeavesKindsToThePath)
{
    const test_temp_dir dir("mkrelease-old");
    test_put_file(dir + "tree/", "Resources/x.txt", "x\n");
    test_put_file(dir + "tree/", "Global Scenery/Earth nav data/+30-120/+34-118.dsf", "tile\n");
    ASSERT_EQ(test_mkrelease({dir + "tree", "--release-dir", "r", "--release", "7", "--webroot", dir + "web",
                              "--old-form", "--set", "Resources/*", "os=lin"}),
              0);
    const std::string release = dir + "web/r/";
    const std::vector<std::string> expected = {
        "I",
        "1000 version",
        "INSTALLER",
        "DIR Global Scenery/Earth nav data/+30-120/",
        "FILE 0 0 7 0.005 0.005 " + md5_it("tile\n") + " +34-118.dsf",
        "DIR Resources/",
    };
    const std::vector<std::string> lines = lines_of(unzip_manifest(release));
    // The manifest holds the six expected lines plus one last FILE line for x.txt, checked by its
    // start and its tail only; the tile line shows installed and download size 0.005 for its five
    // bytes.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), expected);
    EXPECT_EQ(lines.back().rfind("FILE 0 3 7 ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(" 0.002 " + md5_it("x\n") + " x.txt"), std::string::npos) << lines.back();
    // No kind was set: the path alone keeps the scenery tile a plain file and puts x.txt into a
    // zip.
    EXPECT_EQ(test_read_file(release + "Global Scenery/Earth nav data/+30-120/+34-118.dsf"), "tile\n");
    EXPECT_EQ(read_zip(release + "Resources/x.txt.zip").size(), 1u);

    // The old form has no field for a kind: asking for one is refused.
    EXPECT_NE(test_mkrelease({dir + "tree", "--release-dir", "r2", "--release", "7", "--webroot", dir + "web",
                              "--old-form", "--set", "Resources/*", "kind=file"}),
              0);
}

// --zip64 puts the sizes and offset of every payload member into the zip64 extra field (minizip reads
// 0xFFFFFFFF for them), and the members still carry the files' bytes; the manifest archive stays as it is.
TEST(Mkrelease, Zip64GivesEveryPayloadMemberTheZip64Fields)
{
    const test_temp_dir dir("mkrelease-zip64");
    test_put_file(dir + "tree/", "a/one.bin", std::string(3000, 'a'));
    test_put_file(dir + "tree/", "a/two.bin", std::string(5000, 'b'));
    test_put_file(dir + "tree/", "b/three.bin", "three\n");
    ASSERT_EQ(test_mkrelease({dir + "tree", "--release-dir", "r", "--release", "1", "--webroot", dir + "web",
                              "--zip64", "--set", "a/*", "kind=folder"}),
              0);
    const std::string release = dir + "web/r/";
    // Payload -> the files it carries, in order.
    const std::map<std::string, std::vector<std::string>> archives = {{"a.zip", {"a/one.bin", "a/two.bin"}},
                                                                      {"b/three.bin.zip", {"b/three.bin"}}};
    for (const auto& [payload, files] : archives)
    {
        const std::string bytes = test_read_file(release + payload);
        zip_mem_file memory(bytes.data(), bytes.size());
        // The archive is read from the bytes in memory through zip_mem_file rather than from the
        // file.
        unzFile zip = unzOpen2_64("", &memory);
        ASSERT_NE(zip, nullptr) << payload;
        size_t index = 0;
        for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip), ++index)
        {
            unz_file_info64 raw;
            ASSERT_EQ(unzGetCurrentFileInfo64(zip, &raw, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
            // With the zip64 fields the 32-bit size field reads 0xFFFFFFFF, so the real name, size
            // and offset come from zip_current_member, which reports header_in_zip64.
            EXPECT_EQ(raw.uncompressed_size, 0xFFFFFFFFu) << payload;
            zip_member member;
            ASSERT_EQ(zip_current_member(zip, member), 0) << payload;
            ASSERT_LT(index, files.size()) << payload;
            // Member names drop the one-letter folder and its slash: "a/one.bin" becomes
            // "one.bin".
            EXPECT_EQ(member.name, files[index].substr(2));
            EXPECT_TRUE(member.header_in_zip64);
            std::vector<char> data;
            EXPECT_EQ(zip_read_current_member(zip, member, memory, data), 0) << member.name;
            EXPECT_EQ(std::string(data.begin(), data.end()), test_read_file(dir + "tree/" + files[index]));
        }
        EXPECT_EQ(index, files.size()) << payload;
        unzClose(zip);
    }
    // The manifest archive still reads through plain minizip.
    EXPECT_FALSE(unzip_manifest(release).empty()) << "the manifest archive reads as before";
}

TEST(Mkrelease, DiscSetSplitsPayloadsByCapacity)
{
    const test_temp_dir dir("mkrelease-disc");
    test_put_file(dir + "tree/", "a/one.bin", std::string(3000, 'a'));
    test_put_file(dir + "tree/", "a/two.bin", std::string(3000, 'b'));
    test_put_file(dir + "tree/", "b/three.bin", std::string(3000, 'c'));
    // Three 3000-byte files against a 4000-byte disc: no two fit together, so file i lands on disc
    // i + 1. Every disc gets the same dvd_version.txt with both languages and the full manifest,
    // whose DISK records give the rows disc numbers 0, 1 and 2, but only its own payload; no
    // fourth disc is made.
    ASSERT_EQ(
        test_mkrelease({dir + "tree", "--release-dir", "dvd 1", "--release", "3", "--disc", dir + "discs",
                        "--disc-size", "4000", "--default-kind", "file", "--lang", "en", "--lang", "fr"}),
        0);
    for (int disc = 1; disc <= 3; ++disc)
    {
        const std::string root = dir + "discs/disc" + std::to_string(disc) + "/";
        EXPECT_EQ(test_read_file(root + "dvd_version.txt"),
                  "I\n1000 version\nDVD\nVERSION dvd 1\nLANG en\nLANG fr\n");
        const std::vector<Row> rows = rows_of(unzip_manifest(root + "dvd 1/"));
        ASSERT_EQ(rows.size(), 3u);
        const char* const paths[] = {"a/one.bin", "a/two.bin", "b/three.bin"};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(rows[i].path, paths[i]);
            EXPECT_EQ(rows[i].disc, i);
            EXPECT_EQ(exists(root + "dvd 1/" + paths[i]), i == disc - 1) << root << paths[i];
        }
    }
    EXPECT_FALSE(exists(dir + "discs/disc4"));
}

// ---- Trees that make no valid release --------------------------------------------------------------

struct RefusalCase
{
    const char* what;
    const char* file;    // a file to add, or null
    const char* link;    // a link to add ...
    const char* target;  // ... pointing here
    const char* setting; // "GLOB=KEY=VALUE" split at the first "=", or null
};

class MkreleaseRefusal : public testing::TestWithParam<RefusalCase>
{
};

// Each case starts from a valid one-file tree and adds one bad file, link or setting; the tool
// must exit nonzero and leave no server list behind.
TEST_P(MkreleaseRefusal, FailsWithoutWritingAServerList)
{
    const RefusalCase& c = GetParam();
    const test_temp_dir dir("mkrelease-bad");
    test_put_file(dir + "tree/", "ok/fine.txt", "fine\n");
    if (c.file)
        test_put_file(dir + "tree/", c.file, "x");
    if (c.link)
        test_put_link(dir + "tree/", c.link, c.target);
    std::vector<std::string> args = {dir + "tree", "--release-dir", "r",        "--release",
                                     "1",          "--webroot",     dir + "web"};
    if (c.setting)
    {
        const std::string setting = c.setting;
        // Splitting at the first "=" turns "ok/l=kind=file" into the glob "ok/l" and the value
        // "kind=file".
        const size_t cut = setting.find('=');
        args.insert(args.end(), {"--set", setting.substr(0, cut), setting.substr(cut + 1)});
    }
    EXPECT_NE(test_mkrelease(args), 0) << c.what;
    EXPECT_FALSE(exists(dir + "web/_lookup_10_/server_list_10.txt")) << c.what;
}

// Each case breaks one rule: a name with a leading blank or a backslash, a link that is absolute
// or climbs out of the tree, a link set to kind=file, a folder archive for a top-level file, a
// payload name taken by another file's zip, a file named like the manifest, and a tile range past
// the map.
INSTANTIATE_TEST_SUITE_P(
    Trees, MkreleaseRefusal,
    testing::Values(
        RefusalCase{"name begins with a blank", "ok/ lead.txt", nullptr, nullptr, nullptr},
        RefusalCase{"backslash in a name", "ok/a\\b.txt", nullptr, nullptr, nullptr},
        RefusalCase{"absolute link", nullptr, "ok/abs", "/etc/passwd", nullptr},
        RefusalCase{"link leaving the tree", nullptr, "ok/up", "../../outside", nullptr},
        RefusalCase{"link as a plain file", nullptr, "ok/l", "fine.txt", "ok/l=kind=file"},
        RefusalCase{"folder archive at the top", "top.txt", nullptr, nullptr, "top.txt=kind=folder"},
        RefusalCase{"two payloads of one name", "ok/fine.txt.zip", nullptr, nullptr,
                    "ok/fine.txt.zip=kind=file"},
        RefusalCase{"payload over the manifest", "directory.txt", nullptr, nullptr, nullptr},
        RefusalCase{"tile range out of the map", nullptr, nullptr, nullptr, "ok/*=tiles=0,0,36,0"}));
