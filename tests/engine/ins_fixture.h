#pragma once

#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Shared set-up of the engine tests: a file table built from short descriptions, and the engine's
// globals (file table, settings array, filter, installation folder) put back to their start values.

// One file: its path, the wanted signature of each version (oldest first; version numbers 1, 2, ...)
// and the signature found on disk for the newest one.
file_history_struct ins_make_file(const std::string& path, const std::vector<std::string>& history,
                                  const std::string& sig_have);

// The same file carrying tile scenery over the given range.
file_history_struct ins_make_tile_file(const std::string& path, const std::string& sig_want,
                                       const std::string& sig_have, int lon_min, int lat_min, int lon_max,
                                       int lat_max);

// Selects (or clears) tile (lon, lat) of the world map.
void ins_select_tile(int lon, int lat, int value = 1);

// The row (newest version) of file `index` of `sim_info`.
file_version_struct& newest_row(size_t index);

// Resets the engine's globals and records every alert; restores the recorder afterwards.
class ins_engine_test : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<alert_record> m_alerts;
};
