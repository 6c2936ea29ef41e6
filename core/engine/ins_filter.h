#pragma once

#include "core/installer/UTL_installer_data.h"

#include <string>

// The release filter and the world-map tables of the settings array.
//
// The filter decides which classes of files a run considers: simulator files (no tiles), tile scenery,
// and the regional (0x10) and global (0x20) scenery classes; a file is also for every system (os 0) or
// for the run's target system in `stg[0]`. File choice, folder preparation and the checksum pass apply
// the same test to every row. At program start simulator and tile scenery files are considered, the
// two scenery classes are not.
//
// The world map is 36 x 18 tiles; in `stg`, cell 2 + lon * 18 + lat is 1 when the user selected tile
// (lon, lat) and cell 650 + lon * 18 + lat is 1 when the manifest offers scenery for it.
//
// Threads: main thread only, like `sim_info` and `stg` themselves. Nothing here blocks, except the
// listing of the installation folder in scenery_from_install.

// First cells of the two tile tables and of the size totals in `stg`.
static const int STG_TARGET_OS = 0;
static const int STG_TILE_SELECTED = 2;
static const int STG_TILE_OFFERED = 650;
static const int STG_KB_TO_DOWNLOAD = 1300; // float bits
static const int STG_KB_TO_INSTALL = 1301;  // float bits
static const int STG_FILES_TO_FETCH = 1302;
static const int STG_FILES_TO_REMOVE = 1303;

// Cell of tile (lon, lat) in the table that starts at `table`.
inline int stg_tile_cell(int table, int lon, int lat)
{
    return table + lon * INS_TILE_LAT_COUNT + lat;
}

// Simulator files and tile scenery are considered as given; both scenery classes when `with_classes`
// is non-zero, neither otherwise. The flags keep their values until the next call.
void set_install_filter(int with_sim, int with_scenery, int with_classes);

// 1 when version `version` of file `row` of `sim_info` passes the filter, else 0. Both indices must
// exist.
int want_this_f(int row, int version);

// The same test on one version record.
bool ins_passes_filter(const file_version_struct& file);

// True when (lon, lat) lies in the tile range of `file` (ends inclusive). Ranges reaching outside the
// map count only their tiles on the map.
bool ins_tile_in_range(const file_version_struct& file, int lon, int lat);

// After a manifest read: zeroes the size totals (cells 1300-1303) and rebuilds the offered table from
// the tile ranges of the rows of `sim_info` that carry tiles.
void init_directory();

// The selection becomes the offered table; or no tile at all.
void scenery_take_all();
void scenery_take_none();

// Rebuilds the selection: with `use_defaults` non-zero, the built-in default regions (North America,
// Europe, Australia); else every tile for which some scenery folder of `dest_dir_path` +
// "Global Scenery/" holds something in "Earth nav data/<tile name>/". A missing folder selects nothing.
void scenery_from_install(int use_defaults);

// The name of tile (lon, lat): latitude and longitude of its south-west corner, "%+03d%+04d".
std::string ins_tile_name(int lon, int lat);

// The release number of the installed copy of `path`: over the files of `sim_info` whose row has that
// exact path and an installed signature (not "NONE"), the largest `version` of the versions whose
// `sig_want` equals that signature; 0 when there is none.
int highest_known_version(const std::string& path);
