// labels: unit
// The pick-install step's location test on real folders and its disk-space report.
#include "app/Installer-f/ins_step_pick.h"

#include "app/Installer-f/ins_selection_sizes.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_filter.h"
#include "core/engine/ins_folders.h"
#include "core/engine/ins_run.h"
#include "core/engine/ins_stage_common.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/ins_timing.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/engine/driver_fixture.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace
{

// Each name and path goes through analyze_install_location; the test then checks that no probe
// changed or left anything in the parent folder.
TEST(PickLocation, EachStatusAndNothingLeftBehind)
{
    // The temporary folder's path ends in "/", so names are appended straight to it and each
    // case's path ends in "/" too.
    test_temp_dir parent("pick");
    const std::string base = parent.path();
    ASSERT_TRUE(std::filesystem::create_directory(base + "Taken"));
    test_put_file(base, "Taken/keep.txt", "kept");
    // The name is passed on its own beside the full path: ":", "/" and "\" in the name give
    // LOCATION_BAD_NAME, a folder that already exists gives LOCATION_EXISTS, and a path under a
    // missing folder gives LOCATION_FAILED.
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
        // SCOPED_TRACE above names the case, so a failed expectation shows which name it came
        // from.
        EXPECT_EQ(any_pick_install::analyze_install_location(c.name, c.path), c.expected);
    }
    // The LOCATION_EXISTS probe of "Taken" must leave the file already inside it as it was.
    EXPECT_EQ(test_read_file(base + "Taken/keep.txt"), "kept") << "an existing folder is left untouched";
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(base, names, true));
    // Only "Taken" may remain, so the LOCATION_OK probe of "Nimbrel 10 Demo" removed whatever it
    // made and the LOCATION_FAILED case made no "missing".
    EXPECT_EQ(names, std::vector<std::string>{"Taken"}) << "the probe leaves nothing behind";
}

TEST(PickLocation, AFolderWithoutWritePermission)
{
    // Root ignores the mode bits, so there the locked folder would still accept a new folder and
    // the case could not give LOCATION_NO_PERMISSION.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    test_temp_dir parent("locked");
    // Mode 0555 keeps reading and entering the folder but takes away writing, so a folder "X"
    // cannot be made inside it.
    ASSERT_EQ(chmod(parent.path().c_str(), 0555), 0);
    EXPECT_EQ(any_pick_install::analyze_install_location("X", parent.path() + "X/"), LOCATION_NO_PERMISSION);
    // The write bit is put back before the temporary folder is cleaned up at the end of the scope.
    chmod(parent.path().c_str(), 0755);
}

// disk_space_report takes sizes in kB and returns the report text, with the status string as its
// last paragraph after a blank line.
TEST(PickDiskReport, SizesStatusAndTheLongFormWithARate)
{
    const struct
    {
        // In these cases 1,999,999 kB shows as "2.0 GB", 800,000 kB as "800 MB" and 1,000,000 kB
        // as "1000 MB" rather than in GB, while 1,001 kB and 1048.576 kB both show "1.0 MB".
        double total_kb, free_kb, need_kb;
        // A "Download size" line appears only in the last case, the one with a nonzero rate: there
        // 120,000 kB shows as "120 MB (2 minutes)". The first case's 900,000 kB download at rate 0
        // adds no line.
        float download_kb, rate;
        const char* status;
        const char* report;
    } cases[] = {
        {500000000, 2000000, 1999999, 900000, 0, "ok",
         "Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 2.0 GB\n\nok"},
        {800000, 1000, 1001, 0, 0, "short",
         "Disk size: 800 MB\nFree disk space: 1.0 MB\nDisk space needed to install: 1.0 MB\n\nshort"},
        {1048.576, 1036.288, 1277.952, 75, 0, "short",
         "Disk size: 1.0 MB\nFree disk space: 1.0 MB\nDisk space needed to install: 1.3 MB\n\nshort"},
        {1000000, 1000000, 5000, 120000, 1000000, "ok",
         "Disk size: 1000 MB\nFree disk space: 1000 MB\nDisk space needed to install: 5.0 MB\nDownload size: "
         "120 MB "
         "(2 minutes)\n\nok"},
    };
    // The status strings are passed in and come back verbatim after the "\n\n", so the report adds
    // nothing after them.
    for (const auto& c : cases)
        EXPECT_EQ(disk_space_report(c.total_kb, c.free_kb, c.need_kb, c.download_kb, c.rate, c.status),
                  c.report);
}

// What an install takes where it lands: each file in whole blocks of the file system, a block for each
// folder made and each file of the program's own; and whether the space available holds it, with room to
// spare for what is not counted (1 % of the need and 32 blocks), only just ("tight"), or not.
TEST(PickDiskDecision, CountsWholeBlocksFoldersAndOwnFilesAndLeavesRoom)
{
    // KB4 is the common block size, and MB is the available space for the cases that are not about
    // the margin.
    constexpr uint64_t KB4 = 4096, MB = 1048576;
    // The demo release of the report: 300 files of about half a kilobyte, 149 KB in all, 12 folders.
    const std::vector<uint64_t> demo(300, 497);
    // need is the byte count decide_disk_space must report: file sizes rounded up to whole blocks,
    // plus one block per folder and per own file. The verdict compares available with need and
    // with need plus the room.
    const struct
    {
        const char* what;
        std::vector<uint64_t> files;
        uint64_t folders, own, block, available;
        uint64_t need;
        disk_space_verdict verdict;
    } cases[] = {
        {"sizes round up to whole blocks, an empty file takes none",
         {1, 4096, 4097, 0},
         0,
         0,
         KB4,
         MB,
         4 * KB4,
         DISK_SPACE_ENOUGH},
        {"folders and own files take a block each", {}, 5, 3, KB4, MB, 8 * KB4, DISK_SPACE_ENOUGH},
        {"the demo on a 1 MB file system of 4 KB blocks", demo, 12, 3, KB4, MB, 315 * KB4, DISK_SPACE_SHORT},
        {"the demo on 1 MB of 512-byte blocks", demo, 12, 3, 512, MB, 315 * 512, DISK_SPACE_ENOUGH},
        {"an unknown block counts as 4 KB", {1}, 0, 0, 0, MB, KB4, DISK_SPACE_ENOUGH},
        {"no room left over: tight", {100 * KB4}, 0, 0, KB4, 100 * KB4, 100 * KB4, DISK_SPACE_TIGHT},
        {"one byte short", {100 * KB4}, 0, 0, KB4, 100 * KB4 - 1, 100 * KB4, DISK_SPACE_SHORT},
        // 1 % of 400 KB is 4096 bytes: the room is 33 blocks.
        {"just within the room: tight", {100 * KB4}, 0, 0, KB4, 133 * KB4 - 1, 100 * KB4, DISK_SPACE_TIGHT},
        {"the room kept: enough", {100 * KB4}, 0, 0, KB4, 133 * KB4, 100 * KB4, DISK_SPACE_ENOUGH},
    };
    // Worked cases: {1, 4096, 4097, 0} at 4 KB is 1+1+2+0 = 4 blocks. The demo is 300+12+3 = 315
    // blocks, which is 1,290,240 bytes at 4 KB (more than 1 MB, so short) but only 161,280 bytes
    // at 512 (enough). A block of 0 is counted as 4096.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the three counts of the plan are set, so the need comes from them and the block
        // size alone.
        disk_space_plan plan;
        plan.file_bytes = c.files;
        plan.folders = c.folders;
        plan.own_files = c.own;
        file_system_space space;
        // total is fixed at 10 MB for every case; the verdict is expected to follow from available
        // alone.
        space.total = 10 * MB;
        // With 400 KB needed: exactly 400 KB available is tight, one byte less is short, 133
        // blocks (400 KB plus 4096 bytes plus 32 blocks) is enough, and one byte under that is
        // still tight.
        space.available = c.available;
        space.block = c.block;
        const disk_space_answer answer = decide_disk_space(plan, space);
        EXPECT_EQ(answer.need_bytes, c.need);
        EXPECT_EQ(answer.verdict, c.verdict);
    }
}

// The plan of the selection: the rows to fetch that pass the filter, in whole bytes; the folders the run
// would make in the installation folder (the folder itself, its row folders and the simulator's seven
// user folders), fewer as they come to exist; and the program's three own files. A new selection makes a
// new plan.
TEST(PickDiskPlan, TheSelectionsFilesTheFoldersToMakeAndTheOwnFiles)
{
    // sim_info, stg and the install filter are globals shared by every test, so the plan starts
    // from an empty manifest and default settings.
    sim_info.clear();
    stg = stg_class();
    // The filter set here is what drops the row of scenery_class 0x20 from the plan below.
    set_install_filter(1, 0, 0);
    const struct
    {
        const char* path;
        float kb;
        int scenery_class;
    } rows[] = {{"Nimbrel", 12.345f, 0},
                {"Resources/a/b.txt", 0.5f, 0},
                {"Resources/c.txt", 0, 0},
                {"Custom Scenery/x.dsf", 1000, 0x20}};
    for (const auto& r : rows)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = r.path;
        // sig_have "NONE" differs from sig_want, which marks each row as one to fetch.
        row.sig_want = "0123456789abcdef0123456789abcdef";
        row.sig_have = "NONE";
        row.installed_size = r.kb;
        row.scenery_class = r.scenery_class;
        file.versions.push_back(row);
        sim_info.files.push_back(file);
    }
    // The sizes are recomputed from sim_info before the plan is asked for; the plan reflects the
    // rows only after this call.
    wizard_recalc_disk_sizes();
    test_temp_dir parent("plan");
    const std::string dest = parent.path() + "Copy/";
    // The plan is a reference returned by the wizard, read for this destination, which does not
    // exist yet.
    const disk_space_plan& plan = wizard_disk_space_plan(dest);
    EXPECT_EQ(plan.file_bytes, (std::vector<uint64_t>{12345, 500, 0})) << "the scenery row is filtered out";
    // Copy, Resources/a and the user folders (Output, its five and Resources).
    EXPECT_EQ(plan.folders, 1u + 1 + 7);
    // three is the count of the program's own files, whatever the rows are.
    EXPECT_EQ(plan.own_files, 3u);

    // create_directories makes Copy, Resources and Resources/a at once, so those three no longer
    // need a block each.
    std::filesystem::create_directories(dest + "Resources/a");
    // The first row changes to 20 kB, and the recomputed plan must show 20,000 bytes, so a new
    // selection is never read from the old plan.
    sim_info.files[0].row().installed_size = 20;
    wizard_recalc_disk_sizes();
    const disk_space_plan& again = wizard_disk_space_plan(dest);
    EXPECT_EQ(again.file_bytes, (std::vector<uint64_t>{20000, 500, 0}));
    // Of the nine folders, Copy, Resources (one of the user folders) and Resources/a now exist,
    // leaving Output and its five.
    EXPECT_EQ(again.folders, 6u) << "Output and its five";
    // The globals are cleared at the end so later tests do not see these rows.
    sim_info.clear();
    stg = stg_class();
}

// A download too large for memory is received into a file in the installation folder and unpacked beside its
// target, so the plan counts that file too, at the most its body may bring (the manifest's download size of
// the whole payload, an eighth more and 64 KiB: 900 KB may bring 1,078,036 bytes), for every payload whose
// limit passes the stream threshold; a folder archive's payload is its whole folder, one for the rows it
// brings. What those files take is the need with the threshold less the need with nothing streamed.
TEST(PickDiskPlan, DownloadsAboveTheStreamThresholdCountTheirPayloadFiles)
{
    // Sizes are counted in 4 KB blocks, and 1 MiB is the threshold for most cases.
    constexpr uint64_t MIB = 1048576, BLOCK = 4096;
    struct manifest_row
    {
        const char* path;
        float kb;
        int kind;
        // An installed row has sig_have equal to sig_want below, so it is not fetched and brings
        // no payload file.
        bool installed; // already there: not fetched
    };
    const struct
    {
        const char* what;
        ins_data_src src;
        uint64_t threshold;
        std::vector<manifest_row> rows;
        // Each limit is the download size in bytes times 9/8 plus 65,536: 2000 kB gives 2,250,000
        // + 65,536 = 2,315,536 and 800 kB gives 965,536, which stays under 1 MiB. Folder M's
        // payload is 1,200 kB and N's is 1,400 kB, each counted once, even though M/b.bin is
        // installed.
        std::vector<uint64_t> payload_files;
    } cases[] = {
        {"a limit just above the threshold, and one just below",
         INS_SRC_NET,
         MIB,
         {{"a.bin", 900, TEST_PAYLOAD_PLAIN, false}, {"b.bin", 800, TEST_PAYLOAD_ZIP, false}},
         {1078036}},
        {"every large download of the selection",
         INS_SRC_CDN,
         MIB,
         {{"a.bin", 2000, TEST_PAYLOAD_ZIP, false},
          {"b.bin", 3000, TEST_PAYLOAD_PLAIN, false},
          {"c.bin", 900, 0x80, false},
          {"d.txt", 5, TEST_PAYLOAD_ZIP, false},
          {"e.bin", 4000, TEST_PAYLOAD_ZIP, true}},
         {2315536, 3440536, 1078036}},
        {"a folder archive brings its whole folder, once",
         INS_SRC_NET,
         MIB,
         {{"M/a.bin", 600, TEST_PAYLOAD_FOLDER_ZIP, false},
          {"M/b.bin", 600, TEST_PAYLOAD_FOLDER_ZIP, true},
          {"N/x.bin", 700, TEST_PAYLOAD_FOLDER_ZIP, false},
          {"N/y.bin", 700, TEST_PAYLOAD_FOLDER_ZIP, false}},
         {1415536, 1640536}},
        {"files held in memory at the default threshold",
         INS_SRC_NET,
         INS_STREAM_THRESHOLD_DEFAULT,
         {{"a.bin", 50000, TEST_PAYLOAD_ZIP, false}, {"b.bin", 2000, TEST_PAYLOAD_PLAIN, false}},
         {}},
        {"a disc run reads the disc's own file",
         INS_SRC_DVD,
         MIB,
         {{"a.bin", 2000, TEST_PAYLOAD_ZIP, false}},
         {}},
    };
    // One destination serves every case, and it is never created.
    test_temp_dir parent("payloads");
    const std::string dest = parent.path() + "Copy/";
    file_system_space space;
    // 1 TiB of space with 4 KB blocks keeps the verdict out of the way; only need_bytes is
    // compared.
    space.total = space.available = 1ull << 40;
    space.block = BLOCK;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim_info.clear();
        stg = stg_class();
        set_install_filter(1, 0, 0);
        // The data source decides whether downloads are made at all: the disc case expects no
        // payload files although its 2000 kB row passes 1 MiB.
        sim_info.data_src = c.src;
        for (const manifest_row& r : c.rows)
        {
            file_history_struct file;
            file_version_struct row;
            row.path = r.path;
            row.payload_kind = r.kind;
            row.sig_want = "0123456789abcdef0123456789abcdef";
            row.sig_have = r.installed ? row.sig_want : "NONE";
            // The download and installed sizes are equal, so a row's limit comes straight from its
            // kB figure.
            row.download_size = row.installed_size = r.kb;
            file.versions.push_back(row);
            sim_info.files.push_back(file);
        }
        // The sizes are recomputed once per case. The threshold is changed afterwards between two
        // plan requests, so the plan must read the current threshold each time it is asked for.
        wizard_recalc_disk_sizes();
        g_ins_timing.stream_threshold_bytes = c.threshold;
        const uint64_t need = decide_disk_space(wizard_disk_space_plan(dest), space).need_bytes;
        // No limit can pass UINT64_MAX, so this need counts no payload files, and the difference
        // from the first need is the payload files alone.
        g_ins_timing.stream_threshold_bytes = UINT64_MAX;
        const uint64_t unstreamed = decide_disk_space(wizard_disk_space_plan(dest), space).need_bytes;
        uint64_t payload_blocks = 0;
        for (const uint64_t bytes : c.payload_files)
            payload_blocks += (bytes + BLOCK - 1) / BLOCK * BLOCK;
        EXPECT_EQ(need - unstreamed, payload_blocks);
    }
    // The threshold was left at UINT64_MAX, so the timing globals are reset for later tests along
    // with the manifest.
    ins_timing_reset();
    sim_info.clear();
    stg = stg_class();
}

// Only as many payload files are counted as a run can hold at once: the largest ones.
TEST(PickDiskPlan, NoMorePayloadFilesThanARunHoldsAtOnce)
{
    sim_info.clear();
    stg = stg_class();
    set_install_filter(1, 0, 0);
    sim_info.data_src = INS_SRC_CDN;
    g_ins_timing.stream_threshold_bytes = 1 << 20;
    // With one transfer per server the run holds the fewest payload files at once;
    // ins_payload_files_at_most is read with these globals in place.
    g_ins_timing.transfers_per_server = 1;
    test_temp_dir parent("payloads");
    const std::string dest = parent.path() + "Copy/";
    // The settings are built from the globals just set, so most is the count for a single transfer
    // per server from the CDN.
    const size_t most = ins_payload_files_at_most(ins_run_settings_from_globals(dest), INS_SRC_CDN);
    ASSERT_GT(most, 0u);
    const size_t extra = 3;
    // Row i has 2000 + i kB, so every limit passes 1 MiB and no two are equal; the largest is 2000
    // + most + extra - 1.
    for (size_t i = 0; i < most + extra; ++i)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = "big/" + std::to_string(i) + ".bin";
        row.sig_want = "0123456789abcdef0123456789abcdef";
        row.sig_have = "NONE";
        row.download_size = row.installed_size = static_cast<float>(2000 + i);
        file.versions.push_back(row);
        sim_info.files.push_back(file);
    }
    wizard_recalc_disk_sizes();
    const disk_space_plan& plan = wizard_disk_space_plan(dest);
    // Every row is still a file to install; only the payload files are capped.
    EXPECT_EQ(plan.file_bytes.size(), most + extra);
    ASSERT_EQ(plan.payload_file_bytes.size(), most);
    // The payload files run from largest to smallest: the first is the largest row's limit and the
    // last is row extra's. The extra smallest rows, 0 to extra-1, are left out.
    EXPECT_EQ(plan.payload_file_bytes.front(), ins_size_limit(static_cast<double>(2000 + most + extra - 1)));
    EXPECT_EQ(plan.payload_file_bytes.back(), ins_size_limit(static_cast<double>(2000 + extra)))
        << "the largest";

    // The plan is asked for again without recomputing the sizes, so the new transfer count is read
    // when the plan is made.
    g_ins_timing.transfers_per_server = 4;
    EXPECT_EQ(wizard_disk_space_plan(dest).payload_file_bytes.size(), most + extra)
        << "three more transfers in flight hold three more";
    ins_timing_reset();
    sim_info.clear();
    stg = stg_class();
}

// A fixture that collects every draw call in drawn, so the disk report's text and placement can be
// checked without a screen.
class PickDiskSpace : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder holds this, so it is removed in TearDown before the fixture goes away.
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        // dest_dir_path, sim_info and stg are globals the tests set, and they are cleared here so
        // later tests start empty.
        dest_dir_path.clear();
        sim_info.clear();
        stg = stg_class();
    }
    // A file of `kb` kilobytes to fetch, with the sizes recomputed.
    static void add_fetched_row(float kb)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = "big.dat";
        row.sig_want = "0123456789abcdef0123456789abcdef";
        row.sig_have = "NONE";
        row.installed_size = kb;
        file.versions.push_back(row);
        sim_info.files.push_back(file);
        wizard_recalc_disk_sizes();
    }
    std::vector<draw_record> drawn;
};

TEST_F(PickDiskSpace, DrawsTheReportAndAnswersWhetherTheSpaceSuffices)
{
    test_temp_dir home("dest");
    dest_dir_path = home.path() + "Copy/";
    // With an empty manifest the need is just the folders and own files, and the destination
    // "Copy/" does not exist yet; its space is still measured.
    wizard_recalc_disk_sizes();
    // UTIL_disk_space returns 1 when the space suffices and draws the report as one string.
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, DRAW_STRING);
    // Colour 54 at y 130 is how the report is told apart from the step's text; PickStep::frame
    // below uses the same test.
    EXPECT_EQ(drawn[0].colour, 54);
    EXPECT_EQ(drawn[0].x, WIZARD_TEXT_LEFT) << "where the step's text begins";
    EXPECT_EQ(drawn[0].y, 130);
    EXPECT_EQ(drawn[0].width, WIZARD_TEXT_WIDTH);
    EXPECT_NE(drawn[0].text.find("\n\nok"), std::string::npos);

    drawn.clear();
    // 1e15 kB is far beyond any file system, so the answer must be 0 with the short status.
    add_fetched_row(1e15f);
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].text.find("\n\nshort"), std::string::npos);

    // Where the space cannot be measured, the report says so instead of promising room.
    drawn.clear();
    dest_dir_path = home.path() + "no/such/folder/Copy/";
    // A path below folders that do not exist cannot be measured; the answer is then 1, so Next is
    // not held back.
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1) << "an unmeasurable space does not hold the user back";
    ASSERT_EQ(drawn.size(), 1u);
    // The whole text is this sentence alone, with no sizes and no status paragraph.
    EXPECT_EQ(drawn[0].text,
              "I cannot measure the free disk space at this location, so I cannot tell whether "
              "there is enough room for the installation.");
}

// The report over a real file system of 1 MB: the demo of the report, 149 KB in 300 small files, does not
// fit its 4 KB blocks, and its install there does fail; a release the report says fits installs there whole;
// one that fits only within the room kept for what is not counted is called tight, and Next stays open.
class PickDiskSpaceOnASmallDisk : public ins_engine_test
{
protected:
    // The engine fixture is the base, because these cases run real installs into the small disk as
    // well as drawing the report.
    void SetUp() override
    {
        ins_engine_test::SetUp();
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        dest_dir_path.clear();
        sim_info.clear();
        stg = stg_class();
        ins_engine_test::TearDown();
    }
    std::vector<draw_record> drawn;
};

TEST_F(PickDiskSpaceOnASmallDisk, TheReportTellsWhatTheInstallFinds)
{
    // One 1 MiB tmpfs serves every case in turn; it is skipped where no tmpfs can be mounted.
    test_small_disk disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(disk.error());
    file_system_space space;
    ASSERT_EQ(get_file_system_space(disk.path() + "Copy/", &space), 0);
    EXPECT_EQ(space.total, 1048576u);
    ASSERT_EQ(space.block, 4096u);
    // These blocks are free on the empty disk; the third case is sized from them.
    const size_t blocks = static_cast<size_t>(space.available / space.block);
    // The copy, its folder "Data" and the simulator's seven user folders; and the program's three own files.
    const size_t made = 1 + 1 + 7 + 3;
    // The tight status replaces "ok" in the report's last paragraph, and the answer stays 1.
    const std::string tight = "The installation needs nearly all of the free disk space at this location, so "
                              "it may run out of space before it finishes.";
    const struct
    {
        const char* what;
        size_t files, bytes;
        std::string status;
        int answer;
        int installs; // 1 the install succeeds there, 0 it fails, -1 not tried
    } cases[] = {
        {"the demo of the report", 300, 497, "short", 0, 0},
        {"a release with room to spare", 40, 1000, "ok", 1, 1},
        {"a release that only just fits", blocks - made - 8, 1000, tight, 1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case publishes its own release and recomputes the sizes from it before drawing.
        drv_release release("small");
        for (size_t i = 0; i < c.files; ++i)
            release.add(
                {"Data/file" + std::to_string(i) + ".txt", std::string(c.bytes, 'n'), TEST_PAYLOAD_PLAIN, 0});
        ASSERT_TRUE(release.publish());
        wizard_recalc_disk_sizes();
        dest_dir_path = disk.path() + "Copy/";
        drawn.clear();
        EXPECT_EQ(UTIL_disk_space("ok", "short"), c.answer);
        ASSERT_EQ(drawn.size(), 1u);
        const std::string& report = drawn[0].text;
        // The status is the text after the last blank line, which is the report's final paragraph.
        EXPECT_EQ(report.substr(report.rfind("\n\n") + 2), c.status) << report;
        // The tight case only checks the report and never installs.
        if (c.installs < 0)
            continue;
        // The destination and its folders are made before the run, as the report's folder count
        // assumes.
        ASSERT_EQ(make_folder(dest_dir_path), 0);
        ASSERT_EQ(make_dirs(dest_dir_path), 0);
        int next_feed = 0, next_done = 0;
        const int result = drv_run(dest_dir_path, next_feed, 0, next_done);
        EXPECT_EQ(result, c.installs != 0 ? INS_RUN_DONE : INS_RUN_FAILED);
        // A failed run is stopped with install_files_kill before the next case starts.
        if (result != INS_RUN_DONE)
            install_files_kill();
        else
            EXPECT_EQ(test_read_file(dest_dir_path + "Data/file0.txt"), std::string(c.bytes, 'n'));
        // The copy is deleted so the next case finds the whole 1 MiB free again.
        EXPECT_EQ(recursive_delete_folder(dest_dir_path), 0);
    }
}

// The step driven through the wizard driver frame by frame, with a scripted folder chooser.
class PickStep : public testing::Test
{
protected:
    // The fixture sets up a wizard of three steps (a test step "before", the pick step, a test
    // step "after"), a scripted chooser and a recorded screen.
    void SetUp() override
    {
        // m_home ends in "/", matching how the step's parent_folder is compared below.
        m_home = std::string(getenv("HOME")) + "/";
        // Both setters return what was installed before; TearDown puts those back in the reverse
        // order.
        m_before_shell = wizard_set_shell(&m_shell);
        m_before_picker = wizard_set_folder_picker(
            [this](const std::string& title, const std::string& prompt, const std::string& button,
                   const std::string& start, std::string* chosen)
            {
                // Each call is logged as title|prompt|button|start. An empty m_answer returns
                // false and leaves *chosen as it was, which is how a cancelled dialog looks.
                m_picks.push_back(title + "|" + prompt + "|" + button + "|" + start);
                if (m_answer.empty())
                    return false;
                *chosen = m_answer;
                return true;
            });
        OGL_set_draw_recorder([this](const draw_record& r) { m_drawn.push_back(r); });
        stg = stg_class();
        sim_info.clear();
        // 100 kB and 50 kB installed, with half of each to download, give the totals of 150 and 75
        // checked below.
        add_row("Nimbrel", 100);
        add_row("Resources/a.txt", 50);
        clear_input();
        m_steps = add_test_steps(m_wizard, {"before"}, &m_log);
        // The step is made with 1 as its first number, which keeps Next closed when space is
        // short; the lenient step below uses 0.
        m_step = new any_pick_install(&m_wizard, 1, 1, k_msgs);
        m_wizard.steps.push_back(m_step);
        m_steps.push_back(add_test_steps(m_wizard, {"after"}, &m_log)[0]);
        // The pick step starts as the current step, so APP_update drives it in each frame.
        g_wizard = m_step;
    }
    void TearDown() override
    {
        g_wizard = nullptr;
        OGL_set_draw_recorder(nullptr);
        wizard_set_folder_picker(m_before_picker);
        wizard_set_shell(m_before_shell);
        // Some tests create this folder in the real home directory, so it is removed whatever they
        // left.
        std::filesystem::remove_all(m_home + "Nimbrel 10 Demo");
        sim_info.clear();
        dest_dir_path.clear();
        all_nimbrelsystems.clear();
        launch_app_name.clear();
        stg = stg_class();
        clear_input();
    }

    static void add_row(const std::string& path, float installed_kb)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = path;
        row.sig_want = "0123456789abcdef0123456789abcdef";
        // download_size is half the installed size, and disc -1 marks the row as not on a disc.
        row.download_size = installed_kb / 2;
        row.installed_size = installed_kb;
        row.disc = -1;
        file.versions.push_back(row);
        sim_info.files.push_back(file);
    }
    static void clear_input()
    {
        mnw = mnw_class();
        // The mouse is parked far off screen, so nothing is under it in a frame without a click.
        mnw.mouse_x = mnw.mouse_y = -1000;
        return_hit = 0;
    }
    // A folder as the step's sentences name it: the test folders hold no blanks.
    static std::string without_slash(std::string folder)
    {
        // Only trailing slashes go, and "/" alone is kept: "/home/a/" becomes "/home/a".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    static float stg_float(int slot)
    {
        float value;
        // The slot's bytes are copied out as a float, because stg keeps these sizes in its slots.
        memcpy(&value, &stg[slot], sizeof(value));
        return value;
    }

    // One frame; with `click` a whole click at the point, with `enter` Return. The screen text is kept.
    void frame(const float* click = nullptr, bool enter = false)
    {
        clear_input();
        m_drawn.clear();
        if (click != nullptr)
        {
            // Press position, current position, clicked and released all in one frame make a whole
            // click at that point.
            mnw.mouse_x = mnw.press_x[0] = click[0];
            mnw.mouse_y = mnw.press_y[0] = click[1];
            mnw.clicked[0] = mnw.released[0] = 1;
        }
        return_hit = enter ? 1 : 0;
        APP_update();
        // Return is cleared at once, so the next frame does not press Next again.
        return_hit = 0;
        m_text.clear();
        m_report.clear();
        for (const draw_record& r : m_drawn)
        {
            // The last string drawn at y 440 is the step's text; the report is the string at y 130
            // in colour 54.
            if (r.kind == DRAW_STRING && r.y == 440)
            {
                m_text = r.text;
                m_text_x = r.x;
            }
            if (r.kind == DRAW_STRING && r.y == 130 && r.colour == 54)
            {
                m_report = r.text;
                m_report_x = r.x;
            }
        }
    }
    // Opens the step again and runs one frame with Return: true when Next moved on.
    bool next_works()
    {
        // open() returns the step to make current, so g_wizard takes it before the frame.
        g_wizard = m_step->open();
        frame(nullptr, true);
        // m_steps[1] is the "after" step, so moving there means Next moved on; the pick step is
        // made current again afterwards.
        const bool moved = g_wizard == m_steps[1];
        g_wizard = m_step;
        return moved;
    }

    // In order: the default install name, the text for an empty name, the chooser's prompt, and
    // the report's lines for enough and too little space.
    const any_pick_install_msgs k_msgs{"Nimbrel 10 Demo", "Name it.", "Pick a folder.", "Enough.",
                                       "Too little."};
    std::string m_home;
    wizard_scripted_shell m_shell;
    wizard_shell_class* m_before_shell = nullptr;
    wizard_folder_picker m_before_picker;
    std::vector<std::string> m_picks;
    std::string m_answer; // empty: the chooser is cancelled
    std::vector<draw_record> m_drawn;
    std::string m_text, m_report;
    float m_text_x = 0, m_report_x = 0;
    // m_wizard owns the step list: before, the pick step, after.
    wizard_collection m_wizard{nullptr};
    std::vector<std::string> m_log;
    std::vector<test_step*> m_steps; // before, after
    any_pick_install* m_step = nullptr;
};

TEST_F(PickStep, AUsableLocationOnTheDesktopResetsTheSelectionAndEnablesNext)
{
    // Without any input, the parent is the home folder and the name is the first of the messages.
    EXPECT_EQ(m_step->parent_folder, m_home);
    EXPECT_EQ(m_step->install_name, "Nimbrel 10 Demo");
    frame();
    // The first frame sets the destination to parent + name + "/".
    EXPECT_EQ(dest_dir_path, m_home + "Nimbrel 10 Demo/");
    EXPECT_EQ(m_text,
              "I will create the folder 'Nimbrel 10 Demo' inside the folder '" + without_slash(m_home) + "'.")
        << "the home folder is not the desktop";
    EXPECT_NE(m_report.find("Enough."), std::string::npos);
    for (const file_history_struct& file : sim_info.files)
        EXPECT_EQ(file.row().sig_have, "NONE") << "every file of the manifest is absent";
    // 100 + 50 kB to install and 50 + 25 kB to download.
    EXPECT_FLOAT_EQ(stg_float(STG_KB_TO_INSTALL), 150);
    EXPECT_FLOAT_EQ(stg_float(STG_KB_TO_DOWNLOAD), 75);
    EXPECT_FALSE(std::filesystem::exists(m_home + "Nimbrel 10 Demo")) << "the probe leaves nothing behind";
    EXPECT_TRUE(next_works());
}

// The title names the product, never the release folder's id.
TEST_F(PickStep, TitleNamesTheProduct)
{
    // A release folder id is set so the title can be checked not to use it.
    sim_info.release_dir = "demo_10_local";
    wizard_screen screen;
    m_step->go(screen);
    EXPECT_EQ(screen.title, "Pick Install Destination for Nimbrel 10 Demo.");
}

TEST_F(PickStep, NamesAndPlacesThatDisableNext)
{
    // An existing folder of the install name gives the "already exists" text and closes Next.
    ASSERT_TRUE(std::filesystem::create_directory(m_home + "Nimbrel 10 Demo"));
    EXPECT_FALSE(next_works());
    EXPECT_EQ(m_text, "The folder 'Nimbrel 10 Demo' already exists inside the folder '" +
                          without_slash(m_home) + "'.\n\nPlease change the install name or destination.");
    // The probe leaves the existing folder in place.
    EXPECT_TRUE(std::filesystem::exists(m_home + "Nimbrel 10 Demo"));

    m_step->install_name = "a:b";
    EXPECT_FALSE(next_works());
    EXPECT_EQ(
        m_text,
        "Please pick a name for your Nimbrel folder that does not contain the slashes or the : character.");

    // With an empty name the text is the message for it, and the destination falls back to the
    // parent folder alone.
    m_step->install_name.clear();
    EXPECT_FALSE(next_works());
    EXPECT_EQ(m_text, "Name it.");
    EXPECT_EQ(dest_dir_path, m_home) << "an empty name leaves the parent folder itself";
}

// The desktop sentence follows the folder the desktop shows (the user-dirs file's, else "Desktop" in the home
// folder, when it exists): only a copy made right inside it appears there, in every language.
TEST_F(PickStep, TheDesktopSentenceOnlyForTheDesktopsOwnFolder)
{
    test_temp_dir config("config");
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string saved_config = saved != nullptr ? saved : "";
    // The user-dirs file is read from the folder XDG_CONFIG_HOME names, so each case writes its
    // own file there.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::string desktop = m_home + "Desktop/", bureau = m_home + "Bureau/";
    const struct
    {
        const char* what;
        const char* user_dirs; // nullptr: no file
        std::vector<std::string> folders;
        std::string parent;
        bool sentence;
    } cases[] = {
        {"the home folder, no desktop folder", nullptr, {}, m_home, false},
        {"the home folder beside a desktop folder", nullptr, {desktop}, m_home, false},
        {"the desktop folder", nullptr, {desktop}, desktop, true},
        {"the desktop the user-dirs file names",
         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         {desktop, bureau},
         bureau,
         true},
        {"\"Desktop\" when the file names another",
         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         {desktop, bureau},
         desktop,
         false},
        {"a folder inside the desktop", nullptr, {desktop + "Games/"}, desktop + "Games/", false},
    };
    mnw.lang = LANG_ENGLISH;
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kLangInfo[lang].folder) + ": " + c.what);
            // Each language is loaded before its cases, so the sentence is compared in that
            // language's words.
            UTL_translate_load(lang);
            // The file from the previous case is removed, so a case with no file really has none.
            std::filesystem::remove(config + "user-dirs.dirs");
            if (c.user_dirs != nullptr)
            {
                ASSERT_TRUE(test_write_file(config + "user-dirs.dirs", c.user_dirs));
            }
            for (const std::string& folder : c.folders)
                ASSERT_TRUE(std::filesystem::create_directories(folder));
            m_step->parent_folder = c.parent;
            g_wizard = m_step->open();
            frame();
            // The expected sentence is the translation with the install name put in; the assertion
            // below checks the name made it into the text.
            const std::string sentence = UTL_string_sub(
                UTL_translate_string("\n\n(The folder %1:install name% will appear on your desktop.)"),
                "Nimbrel 10 Demo");
            ASSERT_NE(sentence.find("Nimbrel 10 Demo"), std::string::npos);
            EXPECT_EQ(dest_dir_path, c.parent + "Nimbrel 10 Demo/");
            // The sentence counts as shown only when it ends a longer text, after the step's own
            // sentence.
            const bool shown =
                m_text.size() > sentence.size() &&
                m_text.compare(m_text.size() - sentence.size(), sentence.size(), sentence) == 0;
            EXPECT_EQ(shown, c.sentence) << m_text;
            // The desktop folders are removed after each case, so the next case makes only its
            // own.
            std::filesystem::remove_all(desktop);
            std::filesystem::remove_all(bureau);
        }
    UTL_translate_clear();
    // The environment is put back as it was, unset if it had no value.
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PickStep, ChangeDestinationPicksTheParentAndDropsTheDesktopNote)
{
    test_temp_dir other("other");
    frame();
    // The button is clicked at its recorded x and y, the same point the layout test treats as its
    // centre.
    const draw_record* button = nullptr;
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Change Destination")
            button = &r;
    ASSERT_NE(button, nullptr);
    const float change[2] = {button->x, button->y};
    frame(change);
    // m_answer is still empty, so this first click cancels the chooser: one call, starting at the
    // home folder.
    ASSERT_EQ(m_picks.size(), 1u);
    EXPECT_EQ(m_picks[0], "Select Destination|Pick a folder.|Select|" + m_home);
    EXPECT_EQ(m_step->parent_folder, m_home) << "cancelling changes nothing";

    // The chosen folder is given without its trailing "/", and the step keeps it with one, as
    // other.path() has.
    m_answer = other.path().substr(0, other.path().size() - 1);
    frame(change);
    EXPECT_EQ(m_step->parent_folder, other.path());
    EXPECT_EQ(dest_dir_path, other.path() + "Nimbrel 10 Demo/");
    // The text no longer carries the desktop note, since the new parent is not the desktop.
    EXPECT_EQ(m_text, "I will create the folder 'Nimbrel 10 Demo' inside the folder '" +
                          without_slash(other.path()) + "'.");
}

// Change Destination stands one margin in from the screen panel's left edge whatever its label's width in the
// language, with the real tables and fonts; the install name's label follows it, clear of it.
TEST_F(PickStep, ChangeDestinationKeepsItsPlaceInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    // The fonts are measured once first, so every language is laid out at full width.
    OGL_measure_string("x"); // the fonts are made at their full width, as after a switch in Preferences
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        UTL_translate_load(lang);
        frame();
        const std::string change = UTL_translate_string("Change Destination");
        const std::string name_label = UTL_translate_string("Install Name:");
        const draw_record* button = nullptr;
        const draw_record* label = nullptr;
        for (const draw_record& r : m_drawn)
        {
            if (r.kind == DRAW_BUTTON && r.text == change)
                button = &r;
            if (r.kind == DRAW_STRING && r.text == name_label)
                label = &r;
        }
        ASSERT_NE(button, nullptr);
        ASSERT_NE(label, nullptr);
        // The button's x is its centre, so its edges are half its width on each side.
        const float left = button->x - button->width / 2, right = button->x + button->width / 2;
        EXPECT_FLOAT_EQ(left, WIZARD_SCREEN_PANEL_LEFT + 20) << "\"" << change << "\"";
        // The width is the label's measured width plus 21, rounded down.
        EXPECT_FLOAT_EQ(button->width, std::floor(OGL_measure_string(change) + 21));
        // The label is right-justified, so its x is its right edge and its left edge is x minus
        // its width.
        ASSERT_EQ(label->just, JUST_RIGHT);
        EXPECT_LT(right, label->x - OGL_measure_string(name_label)) << "the name's label stays clear";
    }
    UTL_translate_clear();
}

// The disk report's lines begin where the step's own text begins, and wrap as wide, in every language.
TEST_F(PickStep, TheDiskReportLinesUpWithTheStepsTextInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    OGL_measure_string("x");
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        UTL_translate_load(lang);
        // The step is reopened in each language, so its text is rebuilt in that language.
        g_wizard = m_step->open();
        frame();
        ASSERT_FALSE(m_text.empty());
        ASSERT_FALSE(m_report.empty());
        EXPECT_EQ(m_report_x, m_text_x);
        for (const draw_record& r : m_drawn)
            if (r.kind == DRAW_STRING && (r.text == m_text || r.text == m_report))
            {
                // Both the step's text and the report wrap at the same width.
                EXPECT_EQ(r.width, WIZARD_TEXT_WIDTH) << r.text;
            }
    }
    UTL_translate_clear();
}

// The step hands its folder to the wizard when the user changes it (and when the step opens), never in a
// frame without input: whatever else the wizard put into `dest_dir_path` meanwhile stays.
TEST_F(PickStep, TheFolderIsSetOnlyWhenTheUserActs)
{
    test_temp_dir other("other");
    const struct
    {
        // The acts run in order on one step, so the parent chosen by the second stays for the
        // third.
        const char* act;
        std::function<void()> run;
    } acts[] = {
        {"open again", [this] { g_wizard = m_step->open(); }},
        {"pick a parent",
         [this, &other]
         {
             frame();
             const draw_record* button = nullptr;
             for (const draw_record& r : m_drawn)
                 if (r.kind == DRAW_BUTTON && r.text == "Change Destination")
                     button = &r;
             ASSERT_NE(button, nullptr);
             const float change[2] = {button->x, button->y};
             // m_answer is set only after the first frame, so the button is found before the
             // chooser can answer.
             m_answer = other.path().substr(0, other.path().size() - 1);
             frame(change);
             EXPECT_EQ(m_step->parent_folder, other.path());
         }},
        {"edit the name",
         [this]
         {
             const std::string before = m_step->install_name;
             // The name field is found in the strings the previous frame drew, by the text it
             // shows.
             const draw_record* field = nullptr;
             for (const draw_record& r : m_drawn)
                 if (r.kind == DRAW_STRING && r.text == before)
                     field = &r;
             ASSERT_NE(field, nullptr) << "the name field's text";
             // A click just inside the field's text gives it focus.
             const float at[2] = {field->x + 2, field->y + 1};
             BTN_begin_focus_ring();
             frame(at);
             // One key press of shifted 'X' is sent to whatever has focus, which changes the name.
             BTN_dispatch_to_focus('X', 'X', KEY_FLAG_DOWN | nbpm_ShiftFlag);
             BTN_begin_focus_ring();
             frame();
             EXPECT_NE(m_step->install_name, before);
         }},
    };
    frame();
    for (const auto& a : acts)
    {
        SCOPED_TRACE(a.act);
        // A value the step never writes, so any change shows the step wrote the folder.
        dest_dir_path = "untouched/";
        for (int i = 0; i < 3; ++i)
        {
            BTN_begin_focus_ring();
            frame();
        }
        // Three frames without input must not touch the destination.
        EXPECT_EQ(dest_dir_path, "untouched/") << "frames without input";
        a.run();
        BTN_begin_focus_ring();
        frame();
        // After the act and one more frame, the destination is parent + name + "/".
        EXPECT_EQ(dest_dir_path, m_step->parent_folder + m_step->install_name + "/");
    }
    // The name field is unfocused, so no later test starts with focus on it.
    BTN_unfocus_any();
}

TEST_F(PickStep, AShortageOfSpaceDisablesNextOnlyWhenSpaceIsRequired)
{
    // 1e15 kB in the first row makes the space short for any disk.
    sim_info.files[0].row().installed_size = 1e15f;
    EXPECT_FALSE(next_works());
    EXPECT_NE(m_report.find("Too little."), std::string::npos);

    // The lenient step is made with 0 as its first number and inserted before the strict one, so
    // its Next leads to m_step.
    any_pick_install* lenient = new any_pick_install(&m_wizard, 0, 1, k_msgs);
    m_wizard.steps.insert(m_wizard.steps.begin() + 1, lenient);
    g_wizard = lenient;
    frame(nullptr, true);
    EXPECT_NE(m_report.find("Too little."), std::string::npos);
    // The report still says too little, yet Return moves on to the next step.
    EXPECT_EQ(g_wizard, m_step) << "Next leads on although the space is short";
}

TEST_F(PickStep, TheChooserOfCopiesSelectsFindsAndRefuses)
{
    test_temp_dir copies("copies");
    // A copy is recognised by its folders Airfoils, Instructions, Output and Resources and by an
    // executable named launch_app_name.
    launch_app_name = "Nimbrel-x86_64";
    const std::string copy = copies.path() + "Copy/";
    for (const char* folder : {"Airfoils", "Instructions", "Output", "Resources/deep/er"})
        std::filesystem::create_directories(copy + folder);
    test_put_file(copy, "Nimbrel-x86_64", "#!/bin/sh\n", 0755);

    // No copy: only the prompt at y 400 and Find It at y 403.
    m_drawn.clear();
    // all_nimbrelsystems is empty here, so only the prompt and Find It are drawn.
    UTIL_pick_install();
    bool prompt_at_400 = false, find_at_403 = false;
    for (const draw_record& r : m_drawn)
    {
        prompt_at_400 |=
            r.kind == DRAW_STRING && r.y == 400 && r.text.find("missing from this list") != std::string::npos;
        find_at_403 |= r.kind == DRAW_BUTTON && r.y == 403 && r.text == "Find It";
    }
    EXPECT_TRUE(prompt_at_400);
    EXPECT_TRUE(find_at_403);

    // One copy and no destination: the chooser takes it by itself. The list names it as a sentence would,
    // without its trailing "/".
    all_nimbrelsystems = {copy};
    m_drawn.clear();
    UTIL_pick_install();
    EXPECT_EQ(dest_dir_path, copy);
    bool listed = false;
    for (const draw_record& r : m_drawn)
    {
        // No drawn text may contain the copy's path with its "/".
        EXPECT_EQ(r.text.find(copy), std::string::npos) << "shown with its \"/\": " << r.text;
        listed |= r.kind == DRAW_STRING && r.text == without_slash(copy);
    }
    EXPECT_TRUE(listed) << "the copy's radio button names it";

    // Find It on a folder deep inside another copy walks up to it and registers it.
    const std::string other = copies.path() + "Other/";
    for (const char* folder : {"Airfoils", "Instructions", "Output", "Resources/deep/er"})
        std::filesystem::create_directories(other + folder);
    test_put_file(other, "Nimbrel-x86_64", "#!/bin/sh\n", 0755);
    // The chooser answers with a folder three levels inside the second copy.
    m_answer = other + "Resources/deep/er";
    m_drawn.clear();
    UTIL_pick_install();
    float find_x = 0, find_y = 0;
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Find It")
        {
            find_x = r.x;
            find_y = r.y;
        }
    // With one copy listed, Find It moves up from y 403 to y 353.
    EXPECT_EQ(find_y, 353) << "one copy: 403 - 25 - 25";
    mnw.mouse_x = mnw.press_x[0] = find_x;
    mnw.mouse_y = mnw.press_y[0] = find_y;
    mnw.clicked[0] = mnw.released[0] = 1;
    // The click is given to the second call, made at the position the first call drew.
    UTIL_pick_install();
    clear_input();
    // The chooser walks up from Resources/deep/er to the copy's own folder, selects it and adds it
    // to the list.
    EXPECT_EQ(dest_dir_path, other);
    EXPECT_NE(std::find(all_nimbrelsystems.begin(), all_nimbrelsystems.end(), other),
              all_nimbrelsystems.end());

    // A folder in no copy: the warning, and the destination comes back.
    std::vector<alert_record> alerts;
    // Alerts are recorded instead of shown; the recorder holds a reference to the local vector.
    MACIBM_alert_set_recorder([&alerts](const alert_record& r) { alerts.push_back(r); });
    // The folder holding both copies is in neither of them.
    m_answer = copies.path().substr(0, copies.path().size() - 1);
    dest_dir_path = copy;
    m_drawn.clear();
    UTIL_pick_install();
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Find It")
        {
            mnw.mouse_x = mnw.press_x[0] = r.x;
            mnw.mouse_y = mnw.press_y[0] = r.y;
        }
    // The click lands on the last Find It drawn in the frame before.
    mnw.clicked[0] = mnw.released[0] = 1;
    UTIL_pick_install();
    // The recorder is removed before the assertions, so none of them can leave it holding the
    // local vector.
    MACIBM_alert_set_recorder(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].line1, "You selected the folder path:");
    EXPECT_EQ(alerts[0].line2, m_answer);
    // After the warning, the destination is back to the copy it was before Find It.
    EXPECT_EQ(dest_dir_path, copy);
}

} // namespace
