// libFuzzer harness: the install manifest reader over any bytes, for each payload source (the disc
// source also honours DISK lines). Whatever it accepts must hold only safe paths and valid tile ranges.
#include "core/files/xmap.h"
#include "core/installer/UTL_installer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

static void check_table(const sim_info_struct& info)
{
    for (const file_history_struct& file : info.files)
    {
        if (file.versions.empty())
            abort();
        for (const file_version_struct& row : file.versions)
            if (!UTL_manifest_path_is_safe(row.path) || row.tile_lon_min < 0 || row.tile_lat_min < 0 ||
                row.tile_lon_max >= INS_TILE_LON_COUNT || row.tile_lat_max >= INS_TILE_LAT_COUNT ||
                row.tile_lon_min > row.tile_lon_max || row.tile_lat_min > row.tile_lat_max)
                abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The buffer is exactly the input's size so that any read past the end is caught by the sanitizer.
    const std::vector<char> bytes(data, data + size);
    for (ins_data_src src : {INS_SRC_NET, INS_SRC_DVD})
    {
        xmap_class reader;
        reader.start = reader.cursor = bytes.data();
        reader.end = bytes.data() + bytes.size();
        sim_info_struct info;
        if (UTL_read_directory_from(reader, info, src) == INS_READ_OK)
            check_table(info);
        else if (!info.files.empty() || info.version != 0)
            abort();
        reader.start = reader.cursor = reader.end = nullptr;
    }
    return 0;
}
