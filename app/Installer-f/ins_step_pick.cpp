#include "app/Installer-f/ins_step_pick.h"

#include "app/Installer-f/ins_filter.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_texts.h"
#include "core/OGL/OGL_font.h"
#include "core/files/FILE_ops.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_globals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

static const int COL_REPORT = 54;

int any_pick_install::analyze_install_location(const std::string& name, const std::string& path)
{
    if (name.find_first_of("/\\:") != std::string::npos)
        return LOCATION_BAD_NAME;
    if (dir_exists(path))
        return LOCATION_EXISTS;
    const err_code_t made = make_folder(path);
    if (made == err_make(ERR_CAT_ERRNO, EACCES))
        return LOCATION_NO_PERMISSION;
    if (made == err_make(ERR_CAT_ERRNO, EROFS))
        return LOCATION_READ_ONLY;
    if (made != 0)
    {
        nimbrel_log_write(3, "INS", "Attempting to validate the install path %s returned error %s.\n",
                          path.c_str(), error_str(made).c_str());
        return LOCATION_FAILED;
    }
    const err_code_t removed = delete_file(path);
    if (removed != 0)
    {
        nimbrel_log_write(3, "INS", "Attempting to post-validate the install path %s returned error %s.\n",
                          path.c_str(), error_str(removed).c_str());
        return LOCATION_FAILED;
    }
    return LOCATION_OK;
}

static std::string size_text(double kb)
{
    char text[64];
    if (kb > 1000000.0)
        snprintf(text, sizeof(text), "%.1f GB", kb / 1000000.0);
    else
        snprintf(text, sizeof(text), "%.0f MB", kb / 1000.0);
    return text;
}

std::string disk_space_report(double total_kb, double free_kb, float need_kb, float download_kb,
                              float rate_bytes_sec, const std::string& enough_text,
                              const std::string& not_enough_text, int* enough)
{
    const bool suffices = !(static_cast<double>(need_kb) > free_kb);
    if (enough != nullptr)
        *enough = suffices ? 1 : 0;
    const std::string& status = suffices ? enough_text : not_enough_text;
    if (rate_bytes_sec > 0)
        return UTL_string_sub(
            UTL_translate_string(
                "Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\nDisk "
                "space needed to install: %3:required disk space%\nDownload size: %4:download "
                "size% (%5:download time%)\n\n%6:status message%"),
            size_text(total_kb), size_text(free_kb), size_text(need_kb), size_text(download_kb),
            get_time_str_one_unit(1000.0f * download_kb / rate_bytes_sec), status);
    return UTL_string_sub(
        UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk "
                             "space%\nDisk space needed to install: %3:required disk "
                             "space%\n\n%4:status message%"),
        size_text(total_kb), size_text(free_kb), size_text(need_kb), status);
}

static float stg_float(int slot)
{
    float value;
    memcpy(&value, &stg[slot], sizeof(value));
    return value;
}

int UTIL_disk_space(const std::string& enough_text, const std::string& not_enough_text)
{
    uint64_t total = 0, free_bytes = 0;
    if (get_free_space(dest_dir_path, &total, &free_bytes) != 0)
        return 1;
    int enough = 1;
    const std::string report =
        disk_space_report(static_cast<double>(total / 1000), static_cast<double>(free_bytes / 1000),
                          stg_float(STG_KB_TO_INSTALL), stg_float(STG_KB_TO_DOWNLOAD), s_cdn_rate_bytes_sec,
                          enough_text, not_enough_text, &enough);
    OGL_string(COL_REPORT, 220, 130, report, 560, 0, JUST_LEFT, 1);
    return enough;
}
