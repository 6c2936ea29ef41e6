/*
 * Builds a small release as disc folders for the install-driver tests, and drives install_files
 * against it. Files are first collected with add; publish then writes each payload under the disc
 * root's "rel" folder and rebuilds the shared sim_info with one row per file, in the order the
 * files were added. A kind 0 file is written as it is, a kind 0x40 file as its own "<path>.zip",
 * and every kind 0xC0 file of one folder goes into a single "<folder>.zip". drv_make_dest sets the
 * shared dest_dir_path, and drv_run polls install_files with the caller's progress counters until
 * it settles.
 */
#include "tests/app/driver_fixture.h"

#include "app/Installer-f/ins_driver.h"
#include "core/files/FILE_compress.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

static const char* const RELEASE_DIR = "rel";

static void make_parents(const std::string& path)
{
    // Makes every prefix ending before a '/': "/tmp/d/Airfoils/a.dat" gives "/tmp", "/tmp/d" and
    // "/tmp/d/Airfoils", never the leaf. The search starts at index 1 so a leading '/' yields no
    // empty name, and mkdir failures such as an existing folder are ignored.
    for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1))
        mkdir(path.substr(0, cut).c_str(), 0755);
}

static std::string folder_of(const std::string& path)
{
    // "Airfoils/a.dat" gives "Airfoils"; a name without '/' gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

static std::string leaf_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

drv_release::drv_release(const char* stem)
{
    m_root = test_make_temp_dir(stem);
    m_staging = test_make_temp_dir("staging");
}

std::string drv_release::disc_root(int disc) const
{
    // Disc 0 is folder "disc1/", disc 1 "disc2/".
    return m_root + "disc" + std::to_string(disc + 1) + "/";
}

std::string drv_release::payload_path(size_t index) const
{
    const drv_file& file = m_files[index];
    std::string name = file.path;
    // For "Airfoils/a.dat": kind 0x40 gives "Airfoils/a.dat.zip", kind 0xC0 gives "Airfoils.zip"
    // (shared with its folder's other 0xC0 files), and kind 0 keeps the path itself.
    if (file.kind == 0x40)
        name += ".zip";
    else if (file.kind == 0xC0)
        name = folder_of(file.path) + ".zip";
    return disc_root(file.disc) + RELEASE_DIR + "/" + name;
}

// Writes `file` under its leaf name, with its mode, into a staging folder of its own.
static std::string stage(const std::string& staging, size_t index, const drv_file& file)
{
    // A folder per index lets each member keep its leaf name in the archive without clashing with
    // other staged files.
    const std::string folder = staging + std::to_string(index) + "/";
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + leaf_of(file.path);
    test_write_file(path, file.contents);
    chmod(path.c_str(), file.mode);
    return path;
}

bool drv_release::write_payload(size_t index, std::vector<size_t>& written)
{
    const drv_file& file = m_files[index];
    const std::string target = payload_path(index);
    make_parents(target);
    // Recorded before writing, so publish skips the index; a failed write ends publish anyway.
    written.push_back(index);
    if (file.kind == 0)
        return test_write_file(target, file.contents);
    std::vector<std::string> members{stage(m_staging, index, file)};
    // The lowest index of a folder opens its zip, so every later 0xC0 file of that folder joins it
    // and is marked written.
    for (size_t other = index + 1; file.kind == 0xC0 && other < m_files.size(); ++other)
    {
        if (m_files[other].kind == 0xC0 && folder_of(m_files[other].path) == folder_of(file.path))
        {
            members.push_back(stage(m_staging, other, m_files[other]));
            written.push_back(other);
        }
    }
    return file_to_zip(members, target) == 0;
}

static file_history_struct row_for(const drv_file& file)
{
    file_version_struct row;
    row.payload_kind = file.kind;
    row.version = 1;
    // Kept in thousands of bytes: 2500 bytes of contents gives 2.5.
    row.download_size = static_cast<float>(file.contents.size()) / 1000.0f;
    row.installed_size = row.download_size;
    // The checksum is of the unpacked contents, not of the zip.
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
    std::vector<size_t> written;
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        // Skips files already packed into an earlier folder zip.
        const bool done = std::find(written.begin(), written.end(), i) != written.end();
        if (!done && !write_payload(i, written))
            return false;
    }
    sim_info.clear();
    sim_info.data_src = INS_SRC_DVD;
    sim_info.disc_path = disc_root(0);
    sim_info.release_dir = RELEASE_DIR;
    sim_info.version = 1004;
    for (const drv_file& file : m_files)
        sim_info.files.push_back(row_for(file));
    return true;
}

std::string drv_make_dest(const drv_release& release)
{
    // Only the parent folders are made; the files themselves are left for the install.
    dest_dir_path = test_make_temp_dir("dest");
    for (const drv_file& file : release.files())
        make_parents(dest_dir_path + file.path);
    return dest_dir_path;
}

int drv_run(int& next_feed, int disc, int& next_done, bool stop_on_parked)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up)
    {
        const int answer = install_files(next_feed, disc, next_done);
        // Busy keeps polling; "every server parked" keeps polling unless stop_on_parked is set;
        // any other answer returns at once. The counters are passed by reference, so progress
        // carries across calls and back to the caller.
        if (answer != INS_RUN_BUSY && (answer != INS_RUN_ALL_PARKED || stop_on_parked))
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}
