// labels: unit
#include "core/engine/ins_filter.h"

#include "app/Installer-f/ins_newer.h"
#include "core/types/UTL_settings.h"
#include "core/ui/hl_init.h"
#include "core/ui/win_url.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>

// Runs first, before any test sets the filter (tests of one program run in file order).
TEST(InstallFilter, AtStartSimulatorAndTileFilesPassButNoSceneryClass)
{
    // Starts from empty shared state, since want_this_f reads the files in sim_info.files by
    // index.
    sim_info.clear();
    file_history_struct file = ins_make_file("a.txt", {"s"}, "NONE");
    // The copied row becomes a second version. Version 0 gets a regional class and version 1 gets
    // tiles, and want_this_f's second argument judges each one alone.
    file.versions.push_back(file.row());
    file.versions[0].scenery_class = INS_SCENERY_REGIONAL;
    file.versions[1].has_tiles = 1;
    sim_info.files.push_back(file);
    EXPECT_EQ(want_this_f(0, 0), 0);
    EXPECT_EQ(want_this_f(0, 1), 1);
    // At start-up a scenery class rejects even a version that carries tiles.
    sim_info.files[0].versions[1].scenery_class = INS_SCENERY_GLOBAL;
    EXPECT_EQ(want_this_f(0, 1), 0);
    // Empties sim_info again so later tests in this program do not inherit the file.
    sim_info.clear();
}

// One row of the decision table: the version's fields, the target system, the three flags for
// set_install_filter, and 1 for pass or 0 for reject.
struct filter_case
{
    int os, scenery_class, has_tiles; // the file
    int target_os;                    // stg[0]
    int with_sim, with_scenery, with_classes;
    int expected;
};

TEST(InstallFilter, DecidesEachRowByClassTilesAndSystem)
{
    // Read off the rows: os 0 passes any target, and a nonzero os must equal it (os 2 against
    // target 3 fails). Tiles need the scenery flag, a class-free file without tiles needs the
    // simulator flag, and any class needs the classes flag. So {0, 0x30, 1, 0, 1, 0, 1, 0} fails
    // only because tiles are unwanted.
    const filter_case cases[] = {
        // the flags at program start
        {0, 0, 0, 0, 1, 1, 0, 1},
        {0, 0, 1, 0, 1, 1, 0, 1},
        {0, 0x10, 1, 0, 1, 1, 0, 0},
        {0, 0x20, 1, 0, 1, 1, 0, 0},
        {0, 0x30, 0, 0, 1, 1, 0, 0},
        // simulator only: no tiles and no scenery class
        {0, 0, 0, 0, 1, 0, 0, 1},
        {0, 0, 1, 0, 1, 0, 0, 0},
        {0, 0x10, 0, 0, 1, 0, 0, 0},
        // scenery only
        {0, 0, 0, 0, 0, 1, 0, 0},
        {0, 0, 1, 0, 0, 1, 0, 1},
        // both classes wanted
        {0, 0x10, 0, 0, 1, 1, 1, 1},
        {0, 0x30, 1, 0, 1, 1, 1, 1},
        {0, 0x30, 1, 0, 1, 0, 1, 0},
        // the target system
        {3, 0, 0, 3, 1, 1, 0, 1},
        {2, 0, 0, 3, 1, 1, 0, 0},
        {2, 0, 0, 0, 1, 1, 0, 0},
        {0, 0, 0, 2, 1, 1, 0, 1},
        {1, 0, 1, 1, 1, 1, 0, 1},
    };
    for (const filter_case& c : cases)
    {
        file_version_struct file;
        file.os = c.os;
        file.scenery_class = c.scenery_class;
        file.has_tiles = c.has_tiles;
        // Both the target and the flags are set for every case, so no case depends on the one
        // before it.
        stg[STG_TARGET_OS] = c.target_os;
        set_install_filter(c.with_sim, c.with_scenery, c.with_classes);
        EXPECT_EQ(ins_passes_filter(file) ? 1 : 0, c.expected)
            << "os " << c.os << " class " << c.scenery_class << " tiles " << c.has_tiles << " target "
            << c.target_os << " filter " << c.with_sim << c.with_scenery << c.with_classes;
    }
    // Restores the start-up state, since stg and the filter outlive this test.
    stg[STG_TARGET_OS] = 0;
    set_install_filter(1, 1, 0);
}

// Counts the cells of one tile table that hold value across the whole grid; stg_tile_cell maps a
// table and a tile to its stg index.
static int count_cells(int table, int value)
{
    int count = 0;
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
            count += stg[stg_tile_cell(table, lon, lat)] == value ? 1 : 0;
    return count;
}

class WorldMap : public ins_engine_test
{
};

TEST_F(WorldMap, OfferedTilesComeFromTheRowsThatCarryTiles)
{
    // The 99s show that init_directory zeroes every cell from the download size to the
    // files-to-remove count.
    for (int cell = STG_KB_TO_DOWNLOAD; cell <= STG_FILES_TO_REMOVE; ++cell)
        stg[cell] = 99;
    stg[stg_tile_cell(STG_TILE_OFFERED, 30, 2)] = 1; // stale, from an earlier manifest
    // Covers lon 1 to 2 by lat 3 to 4, both ends included, which is the four cells checked below.
    sim_info.files.push_back(ins_make_tile_file("a.dsf", "s", "NONE", 1, 3, 2, 4));
    // An older version with tiles does not count; only the row does.
    file_history_struct old = ins_make_tile_file("b.dsf", "s", "NONE", 20, 0, 20, 0);
    old.versions.push_back(ins_make_file("b.dsf", {"t"}, "NONE").row());
    sim_info.files.push_back(old);
    init_directory();

    for (int cell = STG_KB_TO_DOWNLOAD; cell <= STG_FILES_TO_REMOVE; ++cell)
        EXPECT_EQ(stg[cell], 0) << cell;
    // Exactly four: the stale 30,2 mark was cleared and b.dsf's older tile at 20,0 was ignored.
    EXPECT_EQ(count_cells(STG_TILE_OFFERED, 1), 4);
    for (int lon : {1, 2})
        for (int lat : {3, 4})
            EXPECT_EQ(stg[stg_tile_cell(STG_TILE_OFFERED, lon, lat)], 1);

    // 0,0 is not offered, yet taking all still gives four cells, so it replaces the selection with
    // the offered set instead of adding to it.
    ins_select_tile(0, 0);
    scenery_take_all();
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 1), 4);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 2, 4)], 1);
    scenery_take_none();
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 0), INS_TILE_LON_COUNT * INS_TILE_LAT_COUNT);
}

// With no tile-bearing rows nothing is offered, so taking all drops the earlier 7,7 choice.
TEST_F(WorldMap, WithoutTileFilesTakingAllClearsTheSelection)
{
    sim_info.files.push_back(ins_make_file("a.txt", {"s"}, "NONE"));
    ins_select_tile(7, 7);
    init_directory();
    EXPECT_EQ(count_cells(STG_TILE_OFFERED, 0), INS_TILE_LON_COUNT * INS_TILE_LAT_COUNT);
    scenery_take_all();
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 0), INS_TILE_LON_COUNT * INS_TILE_LAT_COUNT);
}

// Ranges are clipped to the grid. a.dsf's 34..40 by 16..25 keeps 34..35 by 16..17, four cells
// ending at 35,17. b.dsf's -5..0 keeps only 0,0, making five.
TEST_F(WorldMap, TileRangesOffTheMapTouchNoOtherSetting)
{
    stg[STG_KB_TO_DOWNLOAD - 2] = 7; // the beta wish, right after the offered table
    sim_info.files.push_back(ins_make_tile_file("a.dsf", "s", "NONE", 34, 16, 40, 25));
    sim_info.files.push_back(ins_make_tile_file("b.dsf", "s", "NONE", -5, -5, 0, 0));
    init_directory();
    EXPECT_EQ(stg[STG_KB_TO_DOWNLOAD - 2], 7);
    EXPECT_EQ(count_cells(STG_TILE_OFFERED, 1), 5);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_OFFERED, 35, 17)], 1);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_OFFERED, 0, 0)], 1);
}

// Tiles are 10 degrees, named latitude first. Lat index 12 gives -90 + 120 = +30 and lon index 5
// gives -180 + 50 = -130, so 5,12 is "+30-130".
TEST(TileName, IsTheSouthWestCorner)
{
    EXPECT_EQ(ins_tile_name(5, 12), "+30-130");
    EXPECT_EQ(ins_tile_name(0, 0), "-90-180");
    EXPECT_EQ(ins_tile_name(18, 9), "+00+000");
    EXPECT_EQ(ins_tile_name(35, 17), "+80+170");
}

TEST_F(WorldMap, DefaultSelectionIsThreeRegions)
{
    ins_select_tile(0, 0);
    // The 1 asks for the default selection, which replaces the earlier 0,0. The unselected pairs
    // include neighbours of selected tiles, such as 4,12 beside 5,12.
    scenery_from_install(std::string(), 1);
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 1), 40 + 9 + 20);
    const int selected[][2] = {{5, 12}, {12, 16}, {17, 13}, {19, 15}, {29, 5}, {33, 8}};
    for (const auto& tile : selected)
        EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, tile[0], tile[1])], 1) << tile[0] << "," << tile[1];
    const int not_selected[][2] = {{0, 0}, {4, 12}, {12, 17}, {16, 13}, {20, 15}, {34, 8}, {29, 4}};
    for (const auto& tile : not_selected)
        EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, tile[0], tile[1])], 0) << tile[0] << "," << tile[1];
}

// An ASSERT failure here returns only from this helper; the calling test goes on with the failure
// recorded.
static void make_file(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(test_write_file(path, "x"));
}

TEST_F(WorldMap, SelectionFromTheInstalledSceneryFolders)
{
    const test_temp_dir install("install");
    ins_select_tile(1, 1);
    scenery_from_install(install, 0); // no "Global Scenery/" yet
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 1), 0);

    const std::string global = install + "Global Scenery/";
    // By the naming above, +30-130 is tile 5,12 and +50+000 is 18,14 (lat -90 + 140, lon -180 +
    // 180), the two tiles expected below.
    make_file(global + "Pack A/Earth nav data/+30-130/+34-122.dsf");
    make_file(global + "Pack B/Earth nav data/+50+000/+51+000.dsf");
    std::filesystem::create_directories(global + "Pack B/Earth nav data/-40+110"); // empty: not installed
    make_file(global + "Earth nav data/+00+000/x.dsf"); // not inside a scenery folder
    make_file(global + "loose.txt");
    scenery_from_install(install, 0);
    EXPECT_EQ(count_cells(STG_TILE_SELECTED, 1), 2);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 5, 12)], 1);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 18, 14)], 1);
}

TEST_F(WorldMap, HighestKnownVersionOfTheInstalledCopy)
{
    // Versions 2 and 5 share the installed signature.
    sim_info.files.push_back(ins_make_file("a.txt", {"s1", "x", "s3", "s4", "x", "s6"}, "x"));
    sim_info.files.push_back(ins_make_file("gone.txt", {"x", "y"}, "NONE"));
    sim_info.files.push_back(ins_make_file("changed.txt", {"y", "z"}, "local"));
    // Versions count from 1 by position, and 5 is the highest whose signature equals the installed
    // "x". NONE, an unmatched signature, an unknown name and a name differing only in case each
    // give 0.
    EXPECT_EQ(highest_known_version("a.txt"), 5);
    EXPECT_EQ(highest_known_version("gone.txt"), 0);
    EXPECT_EQ(highest_known_version("changed.txt"), 0);
    EXPECT_EQ(highest_known_version("missing.txt"), 0);
    EXPECT_EQ(highest_known_version("A.TXT"), 0);
    // The answer follows this change to 6, so each call reads the current sig_have.
    newest_row(0).sig_have = "s6";
    EXPECT_EQ(highest_known_version("a.txt"), 6);
}

class NewerInstaller : public ins_engine_test
{
protected:
    // The fixed loopback host appears in the expected texts and URLs. The opener records URLs in
    // m_urls instead of opening them.
    void SetUp() override
    {
        ins_engine_test::SetUp();
        UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
        WIN_set_url_opener([this](const std::string& url) { m_urls.push_back(url); });
    }
    // Drops the opener, whose lambda holds this fixture, before settings reset, so later tests
    // neither call into a destroyed fixture nor see this host.
    void TearDown() override
    {
        WIN_set_url_opener(nullptr);
        UTL_settings_reset();
        ins_engine_test::TearDown();
    }

    std::vector<std::string> m_urls;
};

TEST_F(NewerInstaller, TooOldSendsTheUserToTheDownloadPageAndQuits)
{
    const struct
    {
        int demo;
        const char* first_line;
        const char* url;
    } cases[] = {
        {1, "This demo installer is too old; a newer one is available for download from 127.0.0.1:18080.",
         "http://127.0.0.1:18080/_lookup_10_/new_demo_installer_330.html"},
        {0, "This installer is too old; a newer one is available for download from 127.0.0.1:18080.",
         "http://127.0.0.1:18080/_lookup_10_/new_full_installer_330.html"},
    };
    // Records are cleared each round because every case expects exactly one alert and one URL. The
    // demo flag picks both the wording and the demo or full page.
    for (const auto& c : cases)
    {
        m_alerts.clear();
        m_urls.clear();
        new_format(c.demo);
        ASSERT_EQ(m_alerts.size(), 1u);
        const alert_record& alert = m_alerts[0];
        EXPECT_EQ(alert.line1, c.first_line);
        EXPECT_EQ(alert.line2, "");
        EXPECT_EQ(alert.line3, "Click the button below to get the newest installer.");
        EXPECT_EQ(alert.line4, "[ Download Now ]");
        EXPECT_EQ(alert.mode, alert_mode_warning);
        EXPECT_EQ(alert.source, "source_code/app/Installer-f/utils");
        EXPECT_EQ(alert.line, 161);
        EXPECT_EQ(m_urls, std::vector<std::string>{c.url});
        EXPECT_TRUE(WIN_quit_requested());
    }
}

TEST_F(NewerInstaller, NewerWebInstallerOpensTheGivenPage)
{
    new_installer("https://example.invalid/get it");
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(m_alerts[0].line1, "There is a newer version of the Nimbrel web demo installer available.");
    EXPECT_EQ(m_alerts[0].line2, "I will take you to the web page where you can downoad it.");
    EXPECT_EQ(m_alerts[0].line3, "");
    EXPECT_EQ(m_alerts[0].line4, "");
    EXPECT_EQ(m_alerts[0].line, 146);
    // The page is opened exactly as given, space included.
    EXPECT_EQ(m_urls, std::vector<std::string>{"https://example.invalid/get it"});
    EXPECT_TRUE(WIN_quit_requested());
}
