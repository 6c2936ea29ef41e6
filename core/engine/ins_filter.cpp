/*
 * Keeps the install selection: four flags that decide which rows pass, and tables in `stg` of the
 * tiles offered and selected. init_directory marks as offered each tile that some row's clamped
 * range covers. The scenery_* functions then fill the selection from the offered tiles, from
 * nothing, from built-in regions, or from the installed Global Scenery packs.
 */
#include "core/engine/ins_filter.h"

#include "core/files/FILE_list.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cassert>
#include <vector>

// Until set_install_filter runs, sim and scenery rows are wanted and rows of either scenery class
// are not.
static int32_t s_want_sim = 1;
static int32_t s_want_scenery = 1;
static int32_t s_want_regional = 0;
static int32_t s_want_global = 0;

namespace
{
// A rectangle of tiles, ends inclusive.
struct tile_rect
{
    int lon_min, lon_max, lat_min, lat_max;
};
} // namespace

// The built-in default selection.
static const tile_rect s_default_regions[] = {
    {5, 12, 12, 16},  // longitudes -130 to -60, latitudes 30 to 70
    {17, 19, 13, 15}, // longitudes -10 to 10, latitudes 40 to 60
    {29, 33, 5, 8},   // longitudes 110 to 150, latitudes -40 to -10
};

void set_install_filter(int with_sim, int with_scenery, int with_classes)
{
    s_want_sim = with_sim;
    s_want_scenery = with_scenery;
    // One argument sets both class flags; any non-zero value, e.g. 2, stores 1 in each.
    s_want_regional = with_classes != 0 ? 1 : 0;
    s_want_global = with_classes != 0 ? 1 : 0;
}

bool ins_passes_filter(const file_version_struct& file)
{
    // A row flagged with both classes needs both flags. Tiled rows then follow the scenery flag
    // and the rest the sim flag; os 0 passes on every target.
    if ((file.scenery_class & INS_SCENERY_REGIONAL) != 0 && s_want_regional == 0)
        return false;
    if ((file.scenery_class & INS_SCENERY_GLOBAL) != 0 && s_want_global == 0)
        return false;
    if ((file.has_tiles == 1 ? s_want_scenery : s_want_sim) == 0)
        return false;
    return file.os == 0 || file.os == stg[STG_TARGET_OS];
}

int want_this_f(int row, int version)
{
    assert(row >= 0 && static_cast<size_t>(row) < sim_info.files.size());
    const std::vector<file_version_struct>& versions = sim_info.files[static_cast<size_t>(row)].versions;
    assert(version >= 0 && static_cast<size_t>(version) < versions.size());
    return ins_passes_filter(versions[static_cast<size_t>(version)]) ? 1 : 0;
}

// The part of the file's tile range that lies on the map; empty (min above max) when none does.
static tile_rect clamped_range(const file_version_struct& file)
{
    // Clamping keeps fill_tiles inside the tables; a range wholly off the map ends with min above
    // max, so the loops run zero times.
    return {std::max(file.tile_lon_min, 0), std::min(file.tile_lon_max, INS_TILE_LON_COUNT - 1),
            std::max(file.tile_lat_min, 0), std::min(file.tile_lat_max, INS_TILE_LAT_COUNT - 1)};
}

bool ins_tile_in_range(const file_version_struct& file, int lon, int lat)
{
    const tile_rect range = clamped_range(file);
    return lon >= range.lon_min && lon <= range.lon_max && lat >= range.lat_min && lat <= range.lat_max;
}

static void fill_tiles(int table, const tile_rect& range, int value)
{
    for (int lon = range.lon_min; lon <= range.lon_max; ++lon)
        for (int lat = range.lat_min; lat <= range.lat_max; ++lat)
            stg[stg_tile_cell(table, lon, lat)] = value;
}

static const tile_rect s_whole_map = {0, INS_TILE_LON_COUNT - 1, 0, INS_TILE_LAT_COUNT - 1};

void init_directory()
{
    for (int cell = STG_KB_TO_DOWNLOAD; cell <= STG_FILES_TO_REMOVE; ++cell)
        stg[cell] = 0;
    // Offered is rebuilt from scratch, so overlapping rows only set a tile again.
    fill_tiles(STG_TILE_OFFERED, s_whole_map, 0);
    for (const file_history_struct& file : sim_info.files)
    {
        const file_version_struct& row = file.row();
        if (row.has_tiles == 1)
            fill_tiles(STG_TILE_OFFERED, clamped_range(row), 1);
    }
}

void scenery_take_all()
{
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
            stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)] = stg[stg_tile_cell(STG_TILE_OFFERED, lon, lat)];
}

void scenery_take_none()
{
    fill_tiles(STG_TILE_SELECTED, s_whole_map, 0);
}

std::string ins_tile_name(int lon, int lat)
{
    // For lon 19, lat 13 this gives "+40+010": the sign is always shown, padded to 3 and 4
    // characters.
    return stl_printf("%+03d%+04d", -90 + 10 * lat, -180 + 10 * lon);
}

static bool folder_holds_something(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    return opensave_getitems(folder, file_type_any, names, kinds, std::string()) > 0;
}

// Selects every tile for which the scenery folder `pack` (ending in "/") has navigation data.
static void select_tiles_of_pack(const std::string& pack)
{
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
            if (folder_holds_something(pack + "Earth nav data/" + ins_tile_name(lon, lat) + "/"))
                stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)] = 1;
}

void scenery_from_install(int use_defaults)
{
    scenery_take_none();
    // The defaults replace the scan; installed packs are not looked at.
    if (use_defaults != 0)
    {
        for (const tile_rect& region : s_default_regions)
            fill_tiles(STG_TILE_SELECTED, region, 1);
        return;
    }
    const std::string global = dest_dir_path + "Global Scenery/";
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(global, file_type_any, names, kinds, std::string());
    // Only folder entries count as packs, and the selection is the union of their tiles.
    for (size_t i = 0; i < names.size(); ++i)
        if (kinds[i] == file_type_folder)
            select_tiles_of_pack(global + names[i] + "/");
}

// The largest version of `file` whose wanted signature is `signature`; 0 when none.
static int highest_version_with_signature(const file_history_struct& file, const std::string& signature)
{
    int highest = 0;
    for (const file_version_struct& version : file.versions)
        if (version.sig_want == signature)
            highest = std::max(highest, static_cast<int>(version.version));
    return highest;
}

int highest_known_version(const std::string& path)
{
    int highest = 0;
    for (const file_history_struct& file : sim_info.files)
    {
        const file_version_struct& row = file.row();
        // Rows whose sig_have is "NONE" are skipped. If versions 2 and 5 both want the signature a
        // row has, that row counts as 5, and the highest over rows with this path is returned.
        if (row.path == path && row.sig_have != "NONE")
            highest = std::max(highest, highest_version_with_signature(file, row.sig_have));
    }
    return highest;
}
