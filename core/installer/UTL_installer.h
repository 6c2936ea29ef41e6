#pragma once

#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"

#include <string>
#include <vector>

class xmap_class;

// The readers of the install engine's outside input: the server list ("server_list_10.txt"), the install
// manifest ("directory.txt") and the install disc's version file ("dvd_version.txt"), and the locator
// that finds a mounted install disc.
//
// Everything here runs on the main thread: the readers fill `server_list` and `sim_info` (or the records
// passed in), which only the main thread resizes, and they read the global command line. Nothing blocks
// beyond reading local files (and, for the disc, unpacking its manifest into the temporary folder).
//
// What comes from the network or a disc is untrusted. Readers walk the bytes read by the text file
// reader's bounded scanners; malformed lines are skipped or read as 0 or empty, never past the data.

// Results of the readers. The installer application shows its "this installer is too old" pages for 5
// and reports a failed read as a category-8 error code (`err_make(ERR_CAT_READER, result)`).
enum
{
    INS_READ_OK = 0,
    INS_READ_KNOWN = 1, // disc: the release folder is already known, or the version file names none
    INS_READ_CANT_OPEN = ERR_READER_CANT_OPEN, // the file cannot be opened
    INS_READ_TOO_NEW = 5,                      // a well-formed header of the right kind with a newer version
    INS_READ_NO_DISC = ERR_READER_NO_DISC,     // disc: no mounted disc carries the version file
    INS_READ_NO_DISC_FILE = ERR_READER_NO_DISC_FILE, // disc: the version file cannot be opened
    INS_READ_NOT_VALID = ERR_READER_NOT_VALID_FILE   // any other header, or a manifest row refused
};

// ---- Server list -------------------------------------------------------------------------------------

// Where the server-list download lands: the private temporary folder + "server_list_10.txt". The HTTP
// download of the lookup endpoint's list writes there and then hands the path to UTL_read_server_list.
std::string UTL_server_list_file_path();

// The most copies of the first server that "--server_clone" may add; a larger count is ignored.
constexpr long UTL_SERVER_CLONE_MAX = 64;

// Reads the server list at `path` into `list` and applies the command-line overrides "--install_name",
// "--server", "--add_server" and "--server_clone", in that order. Before anything else `version` becomes
// 0 and the servers are removed; the folder, release-number and installer fields keep their values until
// a line of the new file overwrites them. Returns 0 (read to ENDOFLIST or to the end, overrides applied),
// 3 (cannot be opened), 5 (a "SERVERS" header newer than 1000) or 8 (any other header); on 3, 5 and 8 no
// override is applied and `version` stays 0.
int UTL_read_server_list(const std::string& path, UTL_server_info_list& list);

// The same over a reader that is already open (from the header check on); used for data in memory.
// The reader's cursor is moved; the reader stays open.
int UTL_read_server_list_from(xmap_class& reader, UTL_server_info_list& list);

// Results of UTL_download_server_list besides the reader's.
enum
{
    INS_DOWNLOAD_RUNNING = 2, // the download has not ended yet
    INS_DOWNLOAD_FAILED = 4   // the download ended without the list (no connection, an HTTP error, ...)
};

// Fetches the lookup endpoint's server list ("/_lookup_10_/server_list_10.txt" on the host of the setting
// `_lookup_host`) into UTL_server_list_file_path() and reads it into `list`, one poll per call. The first
// call starts the download; while it runs every call returns 2 (INS_DOWNLOAD_RUNNING) and leaves `list`
// alone. Once it has ended, the call that sees it returns 4 (INS_DOWNLOAD_FAILED) when it failed, else the
// result of UTL_read_server_list on the downloaded file (0, 3, 5 or 8, with `list` as that reader leaves it).
// A body larger than the list size limit (UTL_list_size_limit) fails the download.
//
// Every result but 2 ends that download: the next call starts a new one, so a caller that polls once a
// frame stops at the first other result, and calling again afterwards (a retry after a failure, say)
// fetches the list afresh rather than repeating a stale answer.
//
// Main thread only (the download in progress is kept in one static of the function). Never blocks: the
// transfer runs on a thread of its own.
int UTL_download_server_list(UTL_server_info_list& list);

// ---- Install manifest --------------------------------------------------------------------------------

// Reads the manifest at `path` into the file table of `info` for payloads from `src`. First `version`
// becomes 0, the table is emptied and `data_src` is set to `src`; `disc_path`, `release_dir` and
// `product` are left alone. Returns 0 (read to the end; `version` is 1000 or 1004), 3 (cannot be
// opened), 5 (an "INSTALLER" header newer than 1004) or 8 (any other header, or a row whose path is not
// a safe relative file path or whose tile range lies outside the world map). On every failure the table
// is empty and `version` 0: a manifest is taken whole or not at all.
int UTL_read_directory(const std::string& path, sim_info_struct& info, ins_data_src src);

// The same over a reader that is already open (from the header check on).
int UTL_read_directory_from(xmap_class& reader, sim_info_struct& info, ins_data_src src);

// Whether `path` may name a file of an installation: relative, not empty, no empty, "." or ".."
// component (so no leading or trailing "/"), no backslash and no control character.
bool UTL_manifest_path_is_safe(const std::string& path);

// The world-map tile named by the last component of `path` (the text after the last "/" that is not the
// path's final character), which begins with the latitude (a sign and two digits) and the longitude (a
// sign and three digits), as in "+34-118.dsf". Returns 1 and writes the tile indices (lon 0-35, lat 0-17)
// when the component names a tile; else 0, leaving `lon` and `lat` untouched.
int find_sector(int* lon, int* lat, std::string path);

// The value of a text made of an optional leading "+" or "-" and 1 to 9 decimal digits; -1 for anything
// else (empty, a lone sign, a sign after the first character, another character, more than 9 digits).
int str_to_int(const std::string& s);

// ---- Install disc ------------------------------------------------------------------------------------

// Where UTL_locate_dvd looks: the mount table (read with the C library's mount-table reader), then the
// fixed mount points in order. Each mount point ends in "/".
struct dvd_search_places
{
    std::string mount_table;
    std::vector<std::string> mount_points;
};

// "/etc/mtab" and "/mnt/cdrom/", "/cdrom/", "/media/cdrom/", "/mnt/dvd/", "/dvd/", "/media/dvd/",
// "/mnt/nim-brel/", "/mnt/nimbrel/".
dvd_search_places UTL_default_dvd_search_places();

// Replaces the places that UTL_locate_dvd searches (tests point it at a fake mount table and folders).
void UTL_set_dvd_search_places(const dvd_search_places& places);

// The first candidate root (ending in "/") for which `test` returns non-zero, or "". Candidates are
// every mounted file system in mount-table order, then the fixed mount points. `test` is called on the
// calling thread, once per candidate, and may be given roots that do not exist. A mount table that
// cannot be opened prints the system error for "fopen" to standard error and raises a warning alert
// (the search goes on with the fixed mount points).
std::string UTL_locate_dvd(int (*test)(const std::string& root));

// The search over given places; UTL_locate_dvd is this over the places set above.
std::string UTL_locate_dvd_in(int (*test)(const std::string& root), const dvd_search_places& places);

// 1 when `root` + the marker file name can be opened and read by the text file reader, else 0.
// The marker name is empty until UTL_read_dvd_directory sets it to "dvd_version.txt".
int dvd_has_file(const std::string& root);

// Sets the marker file name that dvd_has_file looks for.
void UTL_set_dvd_marker(const std::string& name);

// Locates the disc when `disc_path` of `info` is empty, reads the disc's version file into `release_dir`,
// narrows the offered languages to the disc's (UTL_limit_lang) and changes to the default language among
// them when it is another (UTL_lang_change), unpacks the disc's "<release_dir>/directory.txt.zip" into
// the private temporary folder and reads it as the manifest for the disc source, with `product` 1. Returns 0
// (manifest read), 6 (no disc; `disc_path` stays empty), 1 (`release_dir` already set, nothing read; or the
// version file names no release), 7 (the version file cannot be opened), 5 (a "DVD" header newer than 1000),
// 8 (any other header), or the manifest reader's result. A manifest archive that cannot be unpacked raises
// the fatal alert (the program shuts down).
int UTL_read_dvd_directory(sim_info_struct& info);

// The disc's version file over a reader that is already open (from the header check on): each VERSION
// line sets `release_dir` to the rest of its line. Returns 0, 5 or 8 as UTL_read_dvd_directory does; the
// reader's cursor is moved. Used for data in memory.
int UTL_read_dvd_version_from(xmap_class& reader, sim_info_struct& info);
