#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The install engine's data: the release in memory (`sim_info`), the download servers (`server_list`),
// the installation folder (`dest_dir_path`), the statistics record of a run, and the addresses of the
// lookup endpoint and of the download servers.
//
// Threads: the globals are created, filled and resized on the main thread only. While an install or
// checksum pipeline runs the file table keeps its shape, and the pipeline's worker threads write only
// `sig_have` and `installed` of the rows they handle, one thread per row at a time; the drivers read
// those fields of a row only after that row's result has arrived. No lock guards these records.

// Where the payloads of a run come from.
enum ins_data_src : int32_t
{
    INS_SRC_NONE = 0,
    INS_SRC_NET = 1, // fetched over HTTP from the servers of `server_list`
    INS_SRC_DVD = 2, // read from the mounted install disc (`disc_path`)
    INS_SRC_CDN = 3  // fetched over HTTP from a list of download addresses
};

// The kind of install run the installer application performs and reports.
enum ins_install_type : int32_t
{
    INS_INSTALL_NEW = 0,
    INS_INSTALL_UPDATE = 1,
    INS_INSTALL_SCENERY = 2 // adding or removing scenery of an installed copy
};

// The edition that a manifest installs (`sim_info_struct::product`), as usage analytics reports it.
enum ins_product_type : int32_t
{
    INS_PRODUCT_DEMO = 0,
    INS_PRODUCT_GLOBAL = 1,
    INS_PRODUCT_GLOBAL_UPGRADED = 2,
    INS_PRODUCT_NORTH_AMERICA = 3,
    INS_PRODUCT_SOUTH_AMERICA = 4,
    INS_PRODUCT_ASIA = 5,
    INS_PRODUCT_AUSTRALIA = 6,
    INS_PRODUCT_EUROPE = 7
};

// Target systems of `file_version_struct::os`.
enum
{
    INS_OS_ALL = 0,
    INS_OS_MAC = 1,
    INS_OS_WIN = 2,
    INS_OS_LIN = 3
};

// Bits of `file_version_struct::scenery_class`.
enum
{
    INS_SCENERY_REGIONAL = 0x10,
    INS_SCENERY_GLOBAL = 0x20
};

// Values of `file_version_struct::payload_kind`: how a file travels.
enum
{
    INS_PAYLOAD_FILE = 0x00,      // the file itself
    INS_PAYLOAD_ZIP = 0x40,       // one zip archive per file: path + ".zip"
    INS_PAYLOAD_7Z = 0x80,        // one 7z archive per file: path + ".7z"
    INS_PAYLOAD_FOLDER_ZIP = 0xC0 // one zip archive per folder: the folder without its "/" + ".zip"
};

// The world map: 36 longitude by 18 latitude tiles of 10 by 10 degrees.
static const int INS_TILE_LON_COUNT = 36;
static const int INS_TILE_LAT_COUNT = 18;

// One version of one file, as one FILE record of the manifest gives it, plus the per-run state that
// the engine keeps on the newest version. A value: copies are deep, nothing is shared.
struct file_version_struct
{
    int32_t os = 0;            // INS_OS_*; 0 every system
    int32_t scenery_class = 0; // INS_SCENERY_* bits; 0x30 for scenery of the old manifest form
    int32_t payload_kind = 0;  // INS_PAYLOAD_*
    int32_t version = 0;       // release number in which this version appeared
    float download_size = 0;   // payload size, kilobytes
    float installed_size = 0;  // size on disk, kilobytes
    std::string sig_want;      // MD5 signature text of this version, or "GONE"
    std::string path;          // relative to the installation folder, "/" separated, never ends in "/"
    int32_t disc = 0;          // install disc holding the payload; -1 for sources other than the disc
    int32_t has_tiles = 0;     // 1 for world-map scenery covering the tile range below
    int32_t tile_lon_min = 0;  // 0-35, (longitude + 180) / 10
    int32_t tile_lat_min = 0;  // 0-17, (latitude + 90) / 10
    int32_t tile_lon_max = 0;  // inclusive
    int32_t tile_lat_max = 0;  // inclusive
    std::string sig_have;      // on disk: empty until checked, "NONE" when absent, else its signature
    int32_t installed = 0;     // 1 when sig_have equals sig_want
    int32_t fetch = 0;         // 1 when this run writes the file
    int32_t remove = 0;        // 1 when this run deletes the file
    float progress_start = 0;  // fraction of the run's work done when this file starts
};

// One file (one path) of the release: its versions in manifest order, oldest first. Only the last
// entry is the file's current state (the row); earlier entries let an unchanged copy of an earlier
// release be recognised. Never empty once the manifest reader has finished.
struct file_history_struct
{
    std::vector<file_version_struct> versions;

    file_version_struct& row() { return versions.back(); }
    const file_version_struct& row() const { return versions.back(); }
};

// The release in memory: the manifest's file table and where its payloads come from.
struct sim_info_struct
{
    int32_t version = 0;                    // 1000 or 1004; 0 none or failed; -1 while fetching
    ins_data_src data_src = INS_SRC_NONE;   // source of the payloads
    std::string disc_path;                  // root of the mounted install disc, ending in "/"
    std::string release_dir;                // release folder below the base of the source
    std::vector<file_history_struct> files; // the file table, in manifest order
    int32_t product = 0;                    // product code: 1 when read from an install disc

    // Empties the table and both strings; version, data_src and product become 0.
    void clear();
};

// One download server. Its base address is "http://" + host + path.
struct UTL_server_info
{
    std::string host; // host (or host:port) without scheme
    std::string path; // text between the host and the release folder in every address
    std::string name; // display name
};

// The server list.
struct UTL_server_info_list
{
    int32_t version = 0; // 1000 after a read; 0 when none was read or the last read failed
    std::string beta_dir;
    std::string final_dir;
    std::string demo_dir;
    int32_t beta_version = 0;
    int32_t final_version = 0;
    int32_t demo_version = 0;
    std::string beta_installer_word;
    std::string beta_installer_text;
    std::string final_installer_word;
    std::string final_installer_text;
    std::vector<UTL_server_info> servers; // in file order, command-line overrides applied
};

// Statistics of one install run; a plain record of seven 32-bit fields.
struct dl_stats
{
    int32_t file_count = 0;                 // rows written so far
    int32_t file_chunk_count = 0;           // results received, retries included
    float total_download_size_kb = 0;       // download_size of the rows written
    float download_time_secs = 0;           // frame-clock seconds since the pipeline was built
    float download_rate_kbps = 0;           // mean rate pooled over the network readers
    float download_rate_deviation_kbps = 0; // pooled standard deviation of their rate samples
    int32_t retry_count = 0;                // bad-network results plus retried bad downloads
};
static_assert(sizeof(dl_stats) == 7 * 4, "dl_stats is a plain record of seven 32-bit fields");

extern sim_info_struct sim_info;
extern UTL_server_info_list server_list;
// The wizard's installation folder, ending in "/"; empty until the wizard sets it. The engine never reads
// it: the wizard hands it to each engine call and run that needs a folder.
extern std::string dest_dir_path;

// ---- Addresses ----------------------------------------------------------------------------------------
//
// Paths that go into an address are percent-encoded byte by byte: everything outside the RFC 3986
// unreserved set (letters, digits, "-", ".", "_", "~") and "/" becomes "%" and two upper-case hex digits,
// so a blank becomes "%20" and "%", "#", "?" and bytes above 127 can never change an address's meaning.
// These functions keep no state (the lookup host is read through the settings' own lock): any thread
// may call them; they neither block nor fail.

// Paths of the lookup endpoint.
static const char* const LOOKUP_SERVER_LIST_PATH = "/_lookup_10_/server_list_10.txt";
static const char* const LOOKUP_NEW_DEMO_INSTALLER_PATH = "/_lookup_10_/new_demo_installer_330.html";
static const char* const LOOKUP_NEW_FULL_INSTALLER_PATH = "/_lookup_10_/new_full_installer_330.html";
static const char* const LOOKUP_NO_MEM_PATH = "/_lookup_10_/no_mem.html";
static const char* const LOOKUP_LO_MEM_PATH = "/_lookup_10_/lo_mem.html";

// The manifest's name inside a release folder.
static const char* const RELEASE_MANIFEST_NAME = "directory.txt.zip";

// `path` with every byte outside the unreserved set and "/" percent-encoded.
std::string UTL_url_encode_path(const std::string& path);

// True when `url` begins with "http://" or "https://" (scheme letters in any case): a whole address.
// Any other text is a path below a server's base address.
bool UTL_url_is_absolute(const std::string& url);

// "http://" + the lookup endpoint's host (the setting `_lookup_host`) + the encoded `path`.
std::string UTL_lookup_url(const std::string& path);

// "http://" + host + the encoded path of `server`.
std::string UTL_server_base_url(const UTL_server_info& server);

// The manifest of a release: base address + encoded release folder + "/directory.txt.zip".
std::string UTL_manifest_url(const UTL_server_info& server, const std::string& release_dir);

// The address of one request. A whole address keeps its scheme and host and has the rest encoded; any
// other `url` is encoded and appended to `base_url` (already an address, taken as it is).
std::string UTL_request_url(const std::string& base_url, const std::string& url);
