// labels: unit
// The install manifest reader: both record forms over a table of files, header results, hostile
// manifests refused whole, the tile helpers, and manifests made by the release maker.
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer.h"
#include "tests/installer/installer_test_support.h"
#include "tests/support/server_process.h"
#include "tests/support/test_release.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Thirty-two lower-case hex characters, the shape of an MD5 signature, which the reader copies
// into sig_want as it stands.
static const char* const kSig = "0123456789abcdef0123456789abcdef";

static std::string hex(int value)
{
    char text[16];
    // Lower-case hex with a 0x prefix, so the expected strings read cls=0x30 and kind=0xc0.
    snprintf(text, sizeof text, "0x%x", value);
    return text;
}

static std::string number(float value)
{
    char text[32];
    // %g drops trailing zeros, so 3000 prints as "3000" and 1200.5 as "1200.5", matching the
    // literal expectations.
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Every field that the reader sets, in one line.
static std::string describe(const file_version_struct& row)
{
    // Tile bounds are printed even when has_tiles is 0, which lets a case show that the reader
    // still stored them.
    return "[" + row.path + "] os=" + std::to_string(row.os) + " cls=" + hex(row.scenery_class) +
           " kind=" + hex(row.payload_kind) + " v=" + std::to_string(row.version) +
           " dl=" + number(row.download_size) + " in=" + number(row.installed_size) + " sig=" + row.sig_want +
           " disc=" + std::to_string(row.disc) + " tiles=" + std::to_string(row.has_tiles) + "(" +
           std::to_string(row.tile_lon_min) + "," + std::to_string(row.tile_lat_min) + ".." +
           std::to_string(row.tile_lon_max) + "," + std::to_string(row.tile_lat_max) + ")";
}

// One entry per file; the versions of a file joined by " ; ".
static std::vector<std::string> describe(const sim_info_struct& info)
{
    std::vector<std::string> out;
    for (const file_history_struct& file : info.files)
    {
        std::string text;
        for (const file_version_struct& row : file.versions)
            text += (text.empty() ? "" : " ; ") + describe(row);
        out.push_back(text);
    }
    return out;
}

// The per-run fields start cleared on every version.
static void expect_run_state_cleared(const sim_info_struct& info)
{
    for (const file_history_struct& file : info.files)
        for (const file_version_struct& row : file.versions)
        {
            // A fresh read must not carry over sig_have, the installed, fetch and remove marks, or
            // progress_start. The three marks are checked through their sum.
            EXPECT_EQ(row.sig_have, "");
            EXPECT_EQ(row.installed + row.fetch + row.remove, 0);
            EXPECT_EQ(row.progress_start, 0.0f);
        }
}

// Writes the bytes as directory.txt inside a test_temp_dir and reads the file back with the given
// source. The reader's result code is returned as it is.
static int read_manifest_text(const std::string& bytes, sim_info_struct& info, ins_data_src src = INS_SRC_NET)
{
    const test_temp_dir folder("manifest");
    const std::string path = folder + "directory.txt";
    EXPECT_TRUE(test_write_file(path, bytes)) << path;
    return UTL_read_directory(path, info, src);
}

struct ManifestCase
{
    const char* name;
    int form;
    ins_data_src src;
    std::string body; // after the header
    // One describe() text per entry of the file table, in manifest order.
    std::vector<std::string> files;
};

// gtest calls this overload to print a parameter, so failure output shows only the case name, not
// the long body and expected strings.
static void PrintTo(const ManifestCase& c, std::ostream* out)
{
    *out << c.name;
}

class manifest_lines : public testing::TestWithParam<ManifestCase>
{
};

TEST_P(manifest_lines, ReadsTheFileTable)
{
    const ManifestCase& c = GetParam();
    // The header has three lines: "I", the form number followed by " version", and "INSTALLER".
    // 1000 selects the old record form and 1004 the new one.
    const std::string header = "I\n" + std::to_string(c.form) + " version\nINSTALLER\n";
    sim_info_struct info;
    ASSERT_EQ(read_manifest_text(header + c.body, info, c.src), INS_READ_OK);
    // The form number becomes info.version, and the source handed to the reader becomes data_src.
    EXPECT_EQ(info.version, c.form);
    EXPECT_EQ(info.data_src, c.src);
    // Old-form scenery rows get class 0x30 and kind 0. They also get a one-tile range from
    // find_sector when the last component names a tile. The marking part of the path may arrive
    // through DIR, as +45+015.dsf under its DIR line gives 19,13.
    EXPECT_EQ(describe(info), c.files);
    expect_run_state_cleared(info);
}

// A std::string copy of kSig, so case bodies can join it with string literals using +.
static const std::string S = kSig;

// Old form after FILE: a field for which 7 and 0 read the same here, then the target system
// clamped into 0..3 (9 gives 3, -2 gives 0), version, download size, installed size, signature and
// path. New form: a flag word, version, lon_min, lat_min, lon_max, lat_max, both sizes, signature
// and path. For example, 249 is 0xF9: low bits 01 give os 1, 0x30 the class and 0xC0 the kind,
// with 0x08 going with has_tiles 1. 262 is 0x106 and gives os 2 with no tiles, dropping 0x04 and
// 0x100.
static const ManifestCase kManifestCases[] = {
    {"old_form_plain_file",
     1000,
     INS_SRC_NET,
     "FILE 7 3 1040 1200.5 3000 " + S + " Resources/x.txt\n",
     {"[Resources/x.txt] os=3 cls=0x0 kind=0x40 v=1040 dl=1200.5 in=3000 sig=" + S +
      " disc=-1 tiles=0(0,0..0,0)"}},
    {"old_form_clamps_the_target_system",
     1000,
     INS_SRC_NET,
     "FILE 0 9 1 1 1 GONE a\nFILE 0 -2 1 1 1 GONE b\n",
     {"[a] os=3 cls=0x0 kind=0x40 v=1 dl=1 in=1 sig=GONE disc=-1 tiles=0(0,0..0,0)",
      "[b] os=0 cls=0x0 kind=0x40 v=1 dl=1 in=1 sig=GONE disc=-1 tiles=0(0,0..0,0)"}},
    {"old_form_scenery_takes_its_tile_from_the_name",
     1000,
     INS_SRC_NET,
     "FILE 0 0 1040 10 20 " + S + " Global Scenery/Earth nav data/+30-120/+34-118.dsf\n",
     {"[Global Scenery/Earth nav data/+30-120/+34-118.dsf] os=0 cls=0x30 kind=0x0 v=1040 dl=10 in=20 sig=" +
      S + " disc=-1 tiles=1(6,12..6,12)"}},
    {"old_form_scenery_without_a_tile_name",
     1000,
     INS_SRC_NET,
     "FILE 0 0 1 1 1 " + S + " Custom/-global terrain-/readme.txt\n",
     {"[Custom/-global terrain-/readme.txt] os=0 cls=0x30 kind=0x0 v=1 dl=1 in=1 sig=" + S +
      " disc=-1 tiles=0(0,0..0,0)"}},
    {"old_form_scenery_mark_may_come_from_the_prefix",
     1000,
     INS_SRC_NET,
     "DIR Custom/default scenery/DSF 820/+40+010/\nFILE 0 0 1 1 1 " + S + " +45+015.dsf\n",
     {"[Custom/default scenery/DSF 820/+40+010/+45+015.dsf] os=0 cls=0x30 kind=0x0 v=1 dl=1 in=1 sig=" + S +
      " disc=-1 tiles=1(19,13..19,13)"}},
    {"new_form_flags_and_tiles",
     1004,
     INS_SRC_NET,
     "FILE 249 1050 3 4 5 6 7.25 8.5 " + S + " Global Scenery/x.zip\n",
     {"[Global Scenery/x.zip] os=1 cls=0x30 kind=0xc0 v=1050 dl=7.25 in=8.5 sig=" + S +
      " disc=-1 tiles=1(3,4..5,6)"}},
    {"new_form_ignores_bit_two_and_high_bits",
     1004,
     INS_SRC_NET,
     "FILE 262 1 0 0 35 17 1 1 " + S + " a\n",
     {"[a] os=2 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..35,17)"}},
    {"dir_prefix_is_replaced_not_added",
     1004,
     INS_SRC_NET,
     "DIR Resources/\nFILE 64 1 0 0 0 0 1 1 " + S + " plugins/a.so\nDIR Other/\nFILE 64 1 0 0 0 0 1 1 " + S +
         " b.txt\n",
     {"[Resources/plugins/a.so] os=0 cls=0x0 kind=0x40 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)",
      "[Other/b.txt] os=0 cls=0x0 kind=0x40 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)"}},
    {"consecutive_versions_group_into_one_file",
     1004,
     INS_SRC_NET,
     "FILE 0 1000 0 0 0 0 1 1 " + S + " a\nDIR \nFILE 0 1010 0 0 0 0 2 2 GONE a\nFILE 0 1020 0 0 0 0 3 3 " +
         S + " a\nFILE 0 1 0 0 0 0 1 1 " + S + " b\nFILE 0 2 0 0 0 0 1 1 " + S + " a\n",
     {"[a] os=0 cls=0x0 kind=0x0 v=1000 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0) ; " +
          "[a] os=0 cls=0x0 kind=0x0 v=1010 dl=2 in=2 sig=GONE disc=-1 tiles=0(0,0..0,0) ; " +
          "[a] os=0 cls=0x0 kind=0x0 v=1020 dl=3 in=3 sig=" + S + " disc=-1 tiles=0(0,0..0,0)",
      "[b] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)",
      "[a] os=0 cls=0x0 kind=0x0 v=2 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)"}},
    {"disk_lines_ignored_for_the_network",
     1004,
     INS_SRC_NET,
     "DISK 3\nFILE 0 1 0 0 0 0 1 1 " + S + " a\n",
     {"[a] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)"}},
    {"disk_lines_number_the_discs",
     1004,
     INS_SRC_DVD,
     "FILE 0 1 0 0 0 0 1 1 " + S + " a\nDISK 2 rest\nFILE 0 1 0 0 0 0 1 1 " + S + " b\nDISK\nDISKS 5\n" +
         "FILE 0 1 0 0 0 0 1 1 " + S + " c\n",
     {"[a] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=0 tiles=0(0,0..0,0)",
      "[b] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=2 tiles=0(0,0..0,0)",
      "[c] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=2 tiles=0(0,0..0,0)"}},
    {"missing_fields_read_as_zero_and_empty",
     1004,
     INS_SRC_NET,
     "DIR docs/readme.txt\nFILE 3 1040\n",
     {"[docs/readme.txt] os=3 cls=0x0 kind=0x0 v=1040 dl=0 in=0 sig= disc=-1 tiles=0(0,0..0,0)"}},
    {"blanks_inside_and_after_paths_are_kept",
     1000,
     INS_SRC_NET,
     "DIR Custom Scenery/My Field/\nFILE 0 0 1 1 1 " + S + "   a b.txt  \n",
     {"[Custom Scenery/My Field/a b.txt  ] os=0 cls=0x0 kind=0x40 v=1 dl=1 in=1 sig=" + S +
      " disc=-1 tiles=0(0,0..0,0)"}},
    {"cr_lf_line_ends",
     1004,
     INS_SRC_DVD,
     "DISK 1\r\nDIR d/\r\n\r\nFILE 0 1 0 0 0 0 1 1 " + S + " a\r\nFILE 0 2 0 0 0 0 1 1 " + S + " a\r\n",
     {"[d/a] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S +
      " disc=1 tiles=0(0,0..0,0) ; [d/a] os=0 cls=0x0 " + "kind=0x0 v=2 dl=1 in=1 sig=" + S +
      " disc=1 tiles=0(0,0..0,0)"}},
    {"blanks_and_tabs_around_keywords_and_fields",
     1004,
     INS_SRC_NET,
     " \tDIR\td/\n\t FILE\t0  1\t0 0 0 0\t1 1 " + S + "\ta\n",
     {"[d/a] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)"}},
    {"keywords_without_a_blank_and_other_lines_are_skipped",
     1004,
     INS_SRC_NET,
     "DIR d/\nDIR\nFILE\nFILES 0 1 0 0 0 0 1 1 " + S + " x\n# FILE 0 1 0 0 0 0 1 1 " + S + " y\nfile z\n" +
         "FILE 0 1 0 0 0 0 1 1 " + S + " a",
     {"[d/a] os=0 cls=0x0 kind=0x0 v=1 dl=1 in=1 sig=" + S + " disc=-1 tiles=0(0,0..0,0)"}},
    {"empty_manifest", 1004, INS_SRC_NET, "", {}},
};

// DIR replaces the path prefix, and DIR with nothing after it leaves none. Only adjacent FILE
// lines with one path group as versions of one file. Under INS_SRC_DVD a file gets the number of
// the last "DISK n" (0 before any), and bare DISK or DISKS change nothing; the network keeps -1.
// Missing fields read as 0 or empty. Blanks before the path are skipped, those after it kept. CR
// LF and blank lines are accepted. A keyword needs a blank or tab after it.
INSTANTIATE_TEST_SUITE_P(UTL_manifest, manifest_lines, testing::ValuesIn(kManifestCases),
                         [](const testing::TestParamInfo<ManifestCase>& param) { return param.param.name; });

struct HeaderCase
{
    const char* name;
    const char* bytes;
    int result;
};

static void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class manifest_headers : public testing::TestWithParam<HeaderCase>
{
};

// Only a newer manifest means "this installer is too old"; every refusal leaves an empty table and
// version 0 but keeps the disc and release fields.
TEST_P(manifest_headers, RefusesOtherFiles)
{
    // A good read first fills the table and sets version 1004, so the refusal below must actively
    // clear them rather than merely leave them unset.
    sim_info_struct info;
    ASSERT_EQ(
        read_manifest_text(std::string("I\n1004 version\nINSTALLER\nFILE 0 1 0 0 0 0 1 1 GONE a\n"), info),
        INS_READ_OK);
    info.disc_path = "/media/cdrom/";
    info.release_dir = "demo_1040";
    info.product = 1;
    // The refusal still records the new source, INS_SRC_CDN, while disc_path, release_dir and
    // product survive untouched.
    EXPECT_EQ(read_manifest_text(GetParam().bytes, info, INS_SRC_CDN), GetParam().result);
    EXPECT_EQ(info.version, 0);
    EXPECT_TRUE(info.files.empty());
    EXPECT_EQ(info.data_src, INS_SRC_CDN);
    EXPECT_EQ(info.disc_path, "/media/cdrom/");
    EXPECT_EQ(info.release_dir, "demo_1040");
    EXPECT_EQ(info.product, 1);
}

// Only a form above 1004 is TOO_NEW. 1002 lies between the two known forms and is just NOT_VALID,
// as are older forms, a third line other than INSTALLER, an HTML page and an empty file.
static const HeaderCase kHeaderCases[] = {
    {"newer_version", "I\n1005 version\nINSTALLER\nFILE 0 1 0 0 0 0 1 1 GONE a\n", INS_READ_TOO_NEW},
    {"unlisted_version_between", "I\n1002 version\nINSTALLER\nFILE 0 1 0 0 0 0 1 1 GONE a\n",
     INS_READ_NOT_VALID},
    {"older_version", "I\n999 version\nINSTALLER\n", INS_READ_NOT_VALID},
    {"server_list_instead", "I\n1000 version\nSERVERS\nDEMO d\n", INS_READ_NOT_VALID},
    {"html_error_page", "<html><body>404</body></html>\n", INS_READ_NOT_VALID},
    {"empty_file", "", INS_READ_NOT_VALID},
};

INSTANTIATE_TEST_SUITE_P(UTL_manifest, manifest_headers, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& param) { return param.param.name; });

TEST(UTL_manifest, MissingFileIsResultThree)
{
    sim_info_struct info;
    // A missing file gives INS_READ_CANT_OPEN, yet data_src is still set to the source asked for
    // and version stays 0.
    EXPECT_EQ(UTL_read_directory(test_home_dir() + "none/directory.txt", info, INS_SRC_NET),
              INS_READ_CANT_OPEN);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.data_src, INS_SRC_NET);
}

// Every manifest in the hostile fixture folder names a path or tile the engine must not act on, after
// rows that are fine: the whole manifest is refused, quietly (no alert), and nothing of it is kept.
TEST(UTL_manifest, HostileManifestsAreRefusedWhole)
{
    const std::string dir = installer_fixture_dir("manifest");
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(dir, names)) << dir;
    // The floor on the count keeps the test from passing with nothing checked when the fixture
    // folder is empty or misread.
    ASSERT_GE(names.size(), 10u);

    // Whatever alert the reader raises while this lives is recorded, so every refusal below must
    // happen without one.
    alert_capture alerts;
    for (const std::string& name : names)
        for (ins_data_src src : {INS_SRC_NET, INS_SRC_DVD})
        {
            sim_info_struct info;
            EXPECT_EQ(UTL_read_directory(dir + name, info, src), INS_READ_NOT_VALID) << name;
            EXPECT_TRUE(info.files.empty()) << name;
            EXPECT_EQ(info.version, 0) << name;
        }
    EXPECT_TRUE(alerts.alerts().empty());
}

TEST(UTL_manifest, SafePaths)
{
    // Components may start with dots or carry blanks, as long as none is exactly "." or "..".
    // Multibyte UTF-8 passes.
    const char* const safe[] = {"a", "Resources/plugins/a.so", "Custom Scenery/x y/ z ", "a/.b/..c/...",
                                "\xc3\xa9t\xc3\xa9"};
    // Refused: empty, absolute, "." or ".." components, empty components from "//" or a trailing
    // "/", backslashes, and control bytes such as tab, escape and DEL.
    const char* const unsafe[] = {"",     "/etc/passwd", "../a", "a/../b", "a/..",     "./a",  "a/./b",
                                  "a//b", "a/",          "a\\b", "a\tb",   "a\x1b[0m", "a\x7f"};
    for (const char* path : safe)
        EXPECT_TRUE(UTL_manifest_path_is_safe(path)) << path;
    for (const char* path : unsafe)
        EXPECT_FALSE(UTL_manifest_path_is_safe(path)) << path;
}

TEST(UTL_manifest, StrToInt)
{
    // Accepted: one optional sign followed only by digits, with leading zeros allowed. Nine digits
    // pass, while the ten-digit 1234567890 fails even though it fits an int. Every failure returns
    // -1.
    const std::pair<const char*, int> cases[] = {{"0", 0},
                                                 {"42", 42},
                                                 {"+34", 34},
                                                 {"-118", -118},
                                                 {"007", 7},
                                                 {"999999999", 999999999},
                                                 {"-999999999", -999999999},
                                                 {"1234567890", -1},
                                                 {"", -1},
                                                 {"+", -1},
                                                 {"-", -1},
                                                 {"12a", -1},
                                                 {" 1", -1},
                                                 {"1-2", -1},
                                                 {"+-1", -1},
                                                 {"1+", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(str_to_int(c.first), c.second) << "[" << c.first << "]";
}

TEST(UTL_manifest, FindSector)
{
    struct SectorCase
    {
        const char* path;
        int found;
        int lon;
        int lat;
    };
    // The last path component must hold a sign, two latitude digits, a sign and three longitude
    // digits. Tiles are ten degrees: lat index is (lat + 90) / 10 and lon index is (lon + 180) /
    // 10, so +34-118 gives lat 12, lon 6 and +89+179 gives 17, 35. Indices outside 0..17 or 0..35
    // return 0.
    const SectorCase cases[] = {
        {"+34-118.dsf", 1, 6, 12},
        {"Global Scenery/Earth nav data/+30-120/+34-118.dsf", 1, 6, 12},
        {"-90-180", 1, 0, 0},
        {"+89+179", 1, 35, 17},
        {"x/+10+020/", 1, 20, 10}, // a trailing "/" stays part of the last component
        {"+90+000", 0, -1, -1},    // lat 18
        {"+00+180", 0, -1, -1},    // lon 36
        {"+34-11", 0, -1, -1},     // too short
        {"34+-118", 0, -1, -1},    // no sign first
        {"+34-1a8.dsf", 0, -1, -1},
        {"+3a-118.dsf", 0, -1, -1},
        {"+34-118/readme.txt", 0, -1, -1},
        {"", 0, -1, -1},
    };
    for (const SectorCase& c : cases)
    {
        // Starting both at -1 shows that a failed search leaves the outputs untouched.
        int lon = -1;
        int lat = -1;
        EXPECT_EQ(find_sector(&lon, &lat, c.path), c.found) << c.path;
        EXPECT_EQ(lon, c.lon) << c.path;
        EXPECT_EQ(lat, c.lat) << c.path;
    }
}

// ---- Manifests made by the release maker -------------------------------------------------------------

// Unpacks the release folder's zipped manifest into `out` and returns the path of "directory.txt".
static std::string unpack_manifest(const std::string& release_folder, const std::string& out)
{
    std::string output;
    // The manifest ships zipped as directory.txt.zip. Python's zipfile unpacks it into `out` so
    // the reader gets the plain text.
    EXPECT_EQ(test_run_program({test_python(), "-c",
                                "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                                release_folder + "directory.txt.zip", out},
                               &output),
              0)
        << output;
    return out + "directory.txt";
}

static void make_tree(const std::string& tree, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& file : files)
        test_put_file(tree, file.first, file.second);
}

static void make_release(const std::vector<std::string>& args)
{
    std::string output;
    // ASSERT here ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test.
    ASSERT_EQ(test_mkrelease(args, &output), 0) << output;
}

// A release and its successor: the reader sees every file with its signature, the changed file with
// both versions (the current last), the removed file as "GONE", and the settings the maker applied.
TEST(UTL_manifest, ReadsReleasesOfTheReleaseMaker)
{
    const test_temp_dir tree1("tree");
    const test_temp_dir tree2("tree");
    make_tree(tree1, {{"Resources/a b.txt", "one"}, {"bin/tool", "tool"}, {"old.txt", "old"}});
    // The second tree changes "a b.txt", keeps bin/tool byte for byte and drops old.txt, giving
    // one file of each kind.
    make_tree(tree2, {{"Resources/a b.txt", "two"}, {"bin/tool", "tool"}});
    const test_temp_dir web1("web1");
    const test_temp_dir web2("web2");
    ASSERT_NO_FATAL_FAILURE(
        make_release({tree1, "--release-dir", "r1", "--release", "1000", "--webroot", web1}));
    ASSERT_NO_FATAL_FAILURE(
        make_release({tree2, "--release-dir", "r2", "--release", "1010", "--webroot", web2, "--previous",
                      web1 + "r1", "--set", "bin/*", "os=lin", "--set", "bin/*", "kind=folder"}));

    const test_temp_dir unpacked("unpacked");
    sim_info_struct info;
    ASSERT_EQ(UTL_read_directory(unpack_manifest(web2 + "r2/", unpacked), info, INS_SRC_NET), INS_READ_OK);
    // The manifest is in the new form, 1004. The values 1000 and 1010 appear only as file
    // versions.
    EXPECT_EQ(info.version, 1004);
    std::vector<std::string> paths;
    for (const file_history_struct& file : info.files)
    {
        paths.push_back(file.row().path);
        if (file.row().path == "Resources/a b.txt")
        {
            // The changed file lists its old version first and the current one last, which is
            // where row() reads.
            ASSERT_EQ(file.versions.size(), 2u);
            EXPECT_EQ(file.versions[0].sig_want, md5_it("one"));
            EXPECT_EQ(file.versions[0].version, 1000);
            EXPECT_EQ(file.row().sig_want, md5_it("two"));
            EXPECT_EQ(file.row().version, 1010);
        }
        else if (file.row().path == "bin/tool")
        {
            EXPECT_EQ(file.row().sig_want, md5_it("tool"));
            EXPECT_EQ(file.row().os, INS_OS_LIN);
            EXPECT_EQ(file.row().payload_kind, INS_PAYLOAD_FOLDER_ZIP);
            // bin/tool kept its content, so it keeps version 1000 from the first release while the
            // --set options still apply to it.
            EXPECT_EQ(file.row().version, 1000);
        }
        else if (file.row().path == "old.txt")
        {
            // A file missing from the new tree stays listed, with "GONE" as its signature.
            EXPECT_EQ(file.row().sig_want, "GONE");
        }
    }
    // Sorting leaves the order of files out of the check, so only the set of paths matters.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Resources/a b.txt", "bin/tool", "old.txt"}));
}

TEST(UTL_manifest, ReadsTheReleaseMakersOldForm)
{
    const test_temp_dir tree("tree");
    make_tree(tree, {{"Global Scenery/+30-120/+34-118.dsf", "dsf"}, {"a.txt", "a"}});
    const test_temp_dir web("web");
    // --old-form yields a form-1000 manifest, while the file versions carry the --release value
    // 900.
    ASSERT_NO_FATAL_FAILURE(
        make_release({tree, "--release-dir", "r", "--release", "900", "--old-form", "--webroot", web}));
    const test_temp_dir unpacked("unpacked");
    sim_info_struct info;
    ASSERT_EQ(UTL_read_directory(unpack_manifest(web + "r/", unpacked), info, INS_SRC_NET), INS_READ_OK);
    EXPECT_EQ(info.version, 1000);
    ASSERT_EQ(info.files.size(), 2u);
    for (const file_history_struct& file : info.files)
    {
        const file_version_struct& row = file.row();
        if (row.path == "a.txt")
        {
            // The sizes are taken from the row itself, so only the other fields are pinned. A
            // plain file gets kind 0x40, as in the hand-written old-form cases.
            EXPECT_EQ(describe(row), "[a.txt] os=0 cls=0x0 kind=0x40 v=900 dl=" + number(row.download_size) +
                                         " in=" + number(row.installed_size) + " sig=" + md5_it("a") +
                                         " disc=-1 tiles=0(0,0..0,0)");
            continue;
        }
        // The only other file is the tile: its name gives tile 6,12, with scenery class 0x30 and
        // kind 0.
        EXPECT_EQ(describe(row), "[Global Scenery/+30-120/+34-118.dsf] os=0 cls=0x30 kind=0x0 v=900 dl=" +
                                     number(row.download_size) + " in=" + number(row.installed_size) +
                                     " sig=" + md5_it("dsf") + " disc=-1 tiles=1(6,12..6,12)");
    }
}
