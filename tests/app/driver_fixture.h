#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A small release laid out as install-disc folders, for the tests of the install and checksum drivers:
// payloads are written the way the download servers and discs hold them (the file itself, one zip per
// file, or one zip per folder), and `sim_info` describes them with every row marked to fetch.

struct drv_file
{
    std::string path; // relative to the installation folder
    std::string contents;
    int kind = 0x40; // payload kind
    int disc = 0;
    mode_t mode = 0644;
};

class drv_release
{
public:
    // Makes a fresh folder under the test home for the discs.
    explicit drv_release(const char* stem);

    void add(const drv_file& file) { m_files.push_back(file); }

    // Writes every payload and replaces `sim_info` with one row per file (data source disc, disc path of
    // disc 0, release folder "rel", every row marked to fetch, installed nothing yet). False when a
    // payload could not be written.
    bool publish();

    // Root of disc `disc` (0 first), ending in "/".
    std::string disc_root(int disc) const;
    // Where the payload of file `index` lies.
    std::string payload_path(size_t index) const;

    const std::vector<drv_file>& files() const { return m_files; }

private:
    bool write_payload(size_t index, std::vector<size_t>& written);

    std::string m_root;
    std::string m_staging;
    std::vector<drv_file> m_files;
};

// A fresh installation folder (ending in "/") made the current `dest_dir_path`, holding the parent
// folders of every file of `release`.
std::string drv_make_dest(const drv_release& release);

// Calls install_files, a millisecond apart, until it answers something other than busy (0) or every
// server parked (4) when `stop_on_parked` is false, or until about 20 s have passed (then it answers -1).
int drv_run(int& next_feed, int disc, int& next_done, bool stop_on_parked = false);
