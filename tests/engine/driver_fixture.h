#pragma once

#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <string>
#include <vector>

// A small release laid out as install-disc folders, for the tests of the install and checksum drivers:
// payloads are written the way the download servers and discs hold them (see test_write_payloads), and
// `sim_info` describes them with every row marked to fetch.

class drv_release
{
public:
    // Makes a fresh folder under the test home for the discs; it goes with the object.
    explicit drv_release(const char* stem);

    void add(const test_release_file& file) { m_files.push_back(file); }

    // Writes every payload and replaces `sim_info` with one row per file (data source disc, disc path of
    // disc 0, release folder "rel", every row marked to fetch, installed nothing yet). False when a
    // payload could not be written.
    bool publish();

    // Root of disc `disc` (0 first), ending in "/".
    std::string disc_root(int disc) const;
    // Where the payload of file `index` lies.
    std::string payload_path(size_t index) const;

    const std::vector<test_release_file>& files() const { return m_files; }

private:
    friend std::string drv_make_dest(drv_release& release);

    test_temp_dir m_root;
    std::vector<test_temp_dir> m_dests;
    std::vector<test_release_file> m_files;
};

// A fresh installation folder (ending in "/"), holding the parent folders of every file of `release`.
// The folder goes with the release.
std::string drv_make_dest(drv_release& release);

// Calls install_files for the installation folder `dest` until it answers something other than busy (0)
// or every server parked (4) when `stop_on_parked` is false, or until about 20 s have passed (then it
// answers -1).
int drv_run(const std::string& dest, int& next_feed, int disc, int& next_done, bool stop_on_parked = false);
