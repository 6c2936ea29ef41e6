/*
 * Builds engine file tables from short descriptions, and resets the engine's global state before
 * each test so that no test sees another's table, settings, filter, folder or screens. Alerts
 * raised during a test are captured in the fixture's list and checked there.
 */
#include "tests/engine/ins_fixture.h"

#include "core/engine/ins_filter.h"
#include "core/engine/ins_screens.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_init.h"

file_history_struct ins_make_file(const std::string& path, const std::vector<std::string>& history,
                                  const std::string& sig_have)
{
    file_history_struct file;
    for (size_t i = 0; i < history.size(); ++i)
    {
        file_version_struct version;
        version.path = path;
        version.sig_want = history[i];
        // Position in `history` sets the version number, so the oldest entry is 1. An empty
        // history gives a file with no versions.
        version.version = static_cast<int32_t>(i + 1);
        file.versions.push_back(version);
    }
    file.row().sig_have = sig_have;
    return file;
}

file_history_struct ins_make_tile_file(const std::string& path, const std::string& sig_want,
                                       const std::string& sig_have, int lon_min, int lat_min, int lon_max,
                                       int lat_max)
{
    // A tile file has exactly one version.
    file_history_struct file = ins_make_file(path, {sig_want}, sig_have);
    file_version_struct& row = file.row();
    row.has_tiles = 1;
    row.tile_lon_min = lon_min;
    row.tile_lat_min = lat_min;
    row.tile_lon_max = lon_max;
    row.tile_lat_max = lat_max;
    return file;
}

void ins_select_tile(int lon, int lat, int value)
{
    stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)] = value;
}

file_version_struct& newest_row(size_t index)
{
    return sim_info.files.at(index).row();
}

void ins_engine_test::SetUp()
{
    sim_info.clear();
    stg = stg_class();
    set_install_filter(1, 1, 0);
    dest_dir_path.clear();
    ins_set_screens(nullptr);
    // The recorder lambda captures `this`, so each alert lands in this test's `m_alerts`.
    MACIBM_alert_set_recorder([this](const alert_record& record) { m_alerts.push_back(record); });
}

void ins_engine_test::TearDown()
{
    // The recorder is removed before the fixture goes, so the captured `this` is never used after
    // the test ends.
    MACIBM_alert_set_recorder(nullptr);
    ins_set_screens(nullptr);
}
