/*
 * Builds a small disc-shaped release and drives the installer over it. drv_release collects files.
 * publish writes their payloads and rebuilds the shared sim_info table with one single-version row
 * per file. drv_make_dest then makes an installation folder that lives as long as the release, and
 * drv_run polls install_files on that folder. publish must come before drv_run, since
 * install_files works from sim_info.
 */
#include "tests/engine/driver_fixture.h"

#include "core/engine/ins_driver.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "tests/support/test_wait.h"

#include <filesystem>

static const char* const RELEASE_DIR = "rel";

drv_release::drv_release(const char* stem) : m_root(stem) {}

std::string drv_release::disc_root(int disc) const
{
    // Discs are counted from 0 but their folders from 1: disc 0 gives the root followed by
    // "disc1/".
    return m_root + "disc" + std::to_string(disc + 1) + "/";
}

std::string drv_release::payload_path(size_t index) const
{
    return test_release_folder(m_root, RELEASE_DIR, m_files[index]) + test_payload_name(m_files[index]);
}

static file_history_struct row_for(const test_release_file& file)
{
    file_version_struct row;
    row.payload_kind = file.kind;
    row.version = 1;
    // Sizes are recorded in thousands of bytes: a 2500-byte file gives 2.5.
    row.download_size = static_cast<float>(file.contents.size()) / 1000.0f;
    row.installed_size = row.download_size;
    row.sig_want = md5_it(file.contents);
    row.path = file.path;
    row.disc = file.disc;
    row.fetch = 1;
    file_history_struct history;
    history.versions.push_back(row);
    return history;
}

bool drv_release::publish()
{
    if (!test_write_payloads(m_root, RELEASE_DIR, m_files))
        return false;
    sim_info.clear();
    sim_info.data_src = INS_SRC_DVD;
    sim_info.disc_path = disc_root(0);
    sim_info.release_dir = RELEASE_DIR;
    sim_info.version = 1004;
    for (const test_release_file& file : m_files)
        sim_info.files.push_back(row_for(file));
    return true;
}

std::string drv_make_dest(drv_release& release)
{
    release.m_dests.emplace_back("dest");
    const std::string dest = release.m_dests.back();
    for (const test_release_file& file : release.files())
        std::filesystem::create_directories(std::filesystem::path(dest + file.path).parent_path());
    return dest;
}

int drv_run(const std::string& dest, int& next_feed, int disc, int& next_done, bool stop_on_parked)
{
    int answer = -1;
    const bool ended = test_eventually(
        [&]
        {
            answer = install_files(dest, next_feed, disc, next_done);
            // An answer that every server parked ends the polling only when stop_on_parked is set;
            // otherwise polling goes on.
            return answer != INS_RUN_BUSY && (answer != INS_RUN_ALL_PARKED || stop_on_parked);
        },
        20000);
    // On timeout the last answer is dropped and -1 is returned.
    return ended ? answer : -1;
}
