/*
 * Reads the installer's three text inputs (the server list, the install manifest and the install
 * disc's version file) and finds the install disc. Each reader has its header checked by
 * FILE_check_header against a list of accepted versions, then walks the text line by line,
 * matching a keyword at the cursor and moving past the line. The path forms open the file and hand
 * the reader to the _from forms. The server list is downloaded into the temporary folder and then
 * adjusted by command-line options. The disc is found through the mount table or fixed mount
 * points; its version file names a release folder, whose zipped manifest is unpacked and read as a
 * disc manifest.
 */
#include "core/installer/UTL_installer.h"

#include "core/files/FILE_compress.h"
#include "core/files/FILE_header.h"
#include "core/files/FILE_paths.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_lang.h"
#include "core/types/UTL_settings.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/files/xmap.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mntent.h>

// File names: the downloaded server list is saved under the first in the temporary folder, the
// manifest is read under the second after unpacking, and the third is both the disc's version file
// and the marker that identifies a disc root.
static const char* const s_server_list_name = "server_list_10.txt";
static const char* const s_manifest_name = "directory.txt";
static const char* const s_dvd_version_name = "dvd_version.txt";

// Header versions accepted for each kind of file; each list ends with 0.
static const int s_server_list_versions[] = {1000, 0};
static const int s_manifest_versions[] = {1000, 1004, 0};
static const int s_dvd_versions[] = {1000, 0};

// The two manifest layouts, one for each nonzero manifest version accepted above; any accepted
// version other than the old one is read in the new layout.
enum
{
    MANIFEST_OLD_FORM = 1000,
    MANIFEST_NEW_FORM = 1004
};

// ---- Scanning shared by the readers ------------------------------------------------------------------

// The next word: after blanks, up to the next blank, tab or line end; empty at a line end.
static std::string scan_word(xmap_class& reader)
{
    // Leading blanks are passed over first, so "  abc def" yields "abc" and leaves the cursor on
    // the blank before "def".
    while (reader.cursor < reader.end && xmap_is_blank(*reader.cursor))
        ++reader.cursor;
    const char* const first = reader.cursor;
    while (reader.cursor < reader.end && !xmap_is_word_end(*reader.cursor))
        ++reader.cursor;
    return reader.cursor > first ? std::string(first, reader.cursor) : std::string();
}

static void skip_line(xmap_class& reader)
{
    // Moves the cursor past the rest of the current line, keeping none of it.
    reader.TXT_str_scan_eoln(nullptr);
}

// Only a newer file of the right kind means "this installer is too old"; anything else (an HTML error
// page, garbage, another kind of file, an older version) is simply not a valid file.
static int refused_header_result(header_verdict verdict)
{
    return verdict == header_verdict::header_newer ? INS_READ_TOO_NEW : INS_READ_NOT_VALID;
}

// File names are appended straight onto this folder, with no separator added.
static std::string temp_folder()
{
    std::string folder;
    get_OS_abs_path(os_dir_temp, folder);
    return folder;
}

// ---- Server list -------------------------------------------------------------------------------------

struct server_text_field
{
    const char* keyword;
    // A pointer to member, so one loop can fill whichever field the matched keyword names.
    std::string UTL_server_info_list::*field;
};

struct server_installer_field
{
    const char* keyword;
    std::string UTL_server_info_list::*word;
    std::string UTL_server_info_list::*text;
};

struct server_number_field
{
    const char* keyword;
    int32_t UTL_server_info_list::*field;
};

// The folder keywords need a blank or tab after them; the others also end at the line end.
static const server_text_field s_folder_fields[] = {
    {"BETA", &UTL_server_info_list::beta_dir},
    {"FINAL", &UTL_server_info_list::final_dir},
    {"DEMO", &UTL_server_info_list::demo_dir},
};

// Installer lines carry one word followed by free text, and each part goes to its own field.
static const server_installer_field s_installer_fields[] = {
    {"BETA_INSTALLER_LIN64", &UTL_server_info_list::beta_installer_word,
     &UTL_server_info_list::beta_installer_text},
    {"FINAL_INSTALLER_LIN64", &UTL_server_info_list::final_installer_word,
     &UTL_server_info_list::final_installer_text},
};

// Number lines keep only the first integer; the rest of the line is skipped.
static const server_number_field s_number_fields[] = {
    {"BETA_VERSION", &UTL_server_info_list::beta_version},
    {"FINAL_VERSION", &UTL_server_info_list::final_version},
    {"DEMO_VERSION", &UTL_server_info_list::demo_version},
};

std::string UTL_server_list_file_path()
{
    return temp_folder() + s_server_list_name;
}

// A server record: the rest of the keyword's line, then the next two non-blank lines (the rest-of-line
// scan already passes over empty lines and leading blanks).
static UTL_server_info scan_server(xmap_class& reader)
{
    UTL_server_info server;
    // The host is the rest of the SERVER keyword's own line, so a SERVER record spans three lines
    // in all.
    reader.TXT_str_scan_eoln(&server.host);
    reader.TXT_str_scan_eoln(&server.path);
    reader.TXT_str_scan_eoln(&server.name);
    return server;
}

// Reads the line at the cursor (its leading blanks are skipped by the keyword match) and moves past it;
// false at ENDOFLIST.
static bool read_server_line(xmap_class& reader, UTL_server_info_list& list)
{
    // Folder keywords are tried first. Because they need a blank after them, "BETA" cannot take a
    // BETA_VERSION or BETA_INSTALLER_LIN64 line. A line that matches no keyword is skipped.
    for (const server_text_field& entry : s_folder_fields)
        if (reader.TXT_str_scan_match(entry.keyword, 0, 0))
        {
            reader.TXT_str_scan_eoln(&(list.*entry.field));
            return true;
        }
    for (const server_installer_field& entry : s_installer_fields)
        if (reader.TXT_str_scan_match(entry.keyword, 1, 0))
        {
            list.*entry.word = scan_word(reader);
            reader.TXT_str_scan_eoln(&(list.*entry.text));
            return true;
        }
    for (const server_number_field& entry : s_number_fields)
        if (reader.TXT_str_scan_match(entry.keyword, 1, 0))
        {
            list.*entry.field = reader.TXT_int_scan();
            skip_line(reader);
            return true;
        }
    if (reader.TXT_str_scan_match("SERVER", 1, 0))
        list.servers.push_back(scan_server(reader));
    else if (reader.TXT_str_scan_match("ENDOFLIST", 1, 0))
        return false;
    else
        skip_line(reader);
    return true;
}

// A server named on the command line: host before the first "/", path from it. A value without "/" is a
// bare host, served from its root.
static UTL_server_info server_from_option(const std::string& value)
{
    UTL_server_info server;
    const size_t slash = value.find('/');
    server.host = value.substr(0, slash);
    // For example, "h/a/b" gives host "h" and path "/a/b", while "h" gives host "h" and path "/".
    // The name is always the whole value.
    server.path = slash == std::string::npos ? "/" : value.substr(slash);
    server.name = value;
    return server;
}

// The clone count: a whole decimal integer up to UTL_SERVER_CLONE_MAX, else 0.
static long clone_count(const std::string& value)
{
    if (value.empty())
        return 0;
    errno = 0;
    char* stop = nullptr;
    const long count = strtol(value.c_str(), &stop, 10);
    // "12x" stops at 'x' and an out-of-range value sets errno, so both give 0. A negative count
    // passes through here, but only a count above zero is acted on.
    if (errno != 0 || *stop != '\0' || count > UTL_SERVER_CLONE_MAX)
        return 0;
    return count;
}

static void apply_server_overrides(UTL_server_info_list& list)
{
    const std::string install_name = cmdline.get_option("--install_name");
    // Any of the three options below also applies when the server list itself had no such lines.
    if (!install_name.empty())
        list.final_dir = list.beta_dir = list.demo_dir = install_name;
    const std::string only_server = cmdline.get_option("--server");
    // --server replaces the whole list with one server. --add_server is applied after it, so using
    // both leaves exactly two servers.
    if (!only_server.empty())
        list.servers.assign(1, server_from_option(only_server));
    const std::string added_server = cmdline.get_option("--add_server");
    if (!added_server.empty())
        list.servers.push_back(server_from_option(added_server));
    const long clones = clone_count(cmdline.get_option("--server_clone"));
    if (clones > 0 && !list.servers.empty())
    {
        // The first server is copied before the insert because inserting may reallocate the
        // vector, which would leave a reference to front() dangling. With servers A and B and a
        // clone count of 2, the list becomes A, B, A, A.
        const UTL_server_info first = list.servers.front();
        list.servers.insert(list.servers.end(), static_cast<size_t>(clones), first);
    }
}

int UTL_read_server_list_from(xmap_class& reader, UTL_server_info_list& list)
{
    // Cleared first, so a refused header leaves version 0 and no servers.
    list.version = 0;
    list.servers.clear();
    const header_check_t header =
        FILE_check_header(reader, HEADER_TYPE_TEXT, s_server_list_versions, "SERVERS", nullptr);
    if (header.verdict != header_verdict::accepted)
        return refused_header_result(header.verdict);
    list.version = header.version;
    // Reading stops at the end of the text or at ENDOFLIST; nothing after ENDOFLIST is read.
    while (reader.cursor < reader.end && read_server_line(reader, list))
    {
    }
    // Overrides apply only to an accepted file, so a refused list is returned without them.
    apply_server_overrides(list);
    return INS_READ_OK;
}

int UTL_read_server_list(const std::string& path, UTL_server_info_list& list)
{
    list.version = 0;
    list.servers.clear();
    xmap_class reader(path);
    if (reader.start == nullptr)
        return INS_READ_CANT_OPEN;
    return UTL_read_server_list_from(reader, list);
}

int UTL_download_server_list(UTL_server_info_list& list)
{
    // One request is kept across calls. The first call starts it, later calls poll it, and once it
    // is done it is deleted, so the next call after that starts a fresh download.
    static UTL_http_get_file* s_request = nullptr;
    if (s_request == nullptr)
    {
        // Clamped so that the cast to size_t cannot wrap where size_t is narrower than 64 bits.
        const size_t body_limit = static_cast<size_t>(std::min<uint64_t>(UTL_list_size_limit(), SIZE_MAX));
        s_request =
            new UTL_http_get_file(UTL_lookup_url(LOOKUP_SERVER_LIST_PATH), UTL_server_list_file_path(), false,
                                  std::string(), nullptr, body_limit);
    }
    if (!s_request->is_done())
        return INS_DOWNLOAD_RUNNING;
    const bool ok = s_request->is_ok();
    delete s_request;
    s_request = nullptr;
    if (!ok)
        return INS_DOWNLOAD_FAILED;
    // The list is parsed from the same path the request saved the body to.
    return UTL_read_server_list(UTL_server_list_file_path(), list);
}

// ---- Install manifest --------------------------------------------------------------------------------

// Paths in the old form that mark world scenery, which travels as the file itself.
static const char* const s_old_form_scenery_marks[] = {"Global Scenery/", "/-global overlays-/",
                                                       "/-global terrain-/", "/default scenery/DSF 820"};

// One pass over a manifest.
struct manifest_walk
{
    xmap_class& reader;
    sim_info_struct& info;
    // The header version, which picks the field layout of every FILE record.
    int form;
    int disc;             // disc number given to the next FILE record; -1 for sources other than the disc
    std::string prefix;   // the last DIR line's text
    // Consecutive FILE records with this same path are grouped as versions of one file.
    std::string previous; // full path of the last FILE record
};

static int clamp_os(int os)
{
    // Clamps os into the range INS_OS_ALL to INS_OS_LIN; the new form masks the value instead.
    return os < INS_OS_ALL ? INS_OS_ALL : (os > INS_OS_LIN ? INS_OS_LIN : os);
}

static void read_old_form_fields(xmap_class& reader, file_version_struct& row)
{
    reader.TXT_int_scan(); // a field this reader has no use for
    row.os = clamp_os(reader.TXT_int_scan());
    row.version = reader.TXT_int_scan();
    row.download_size = reader.TXT_flt_scan_no_inline();
    row.installed_size = reader.TXT_flt_scan_no_inline();
    row.sig_want = scan_word(reader);
    reader.TXT_str_scan_eoln(&row.path);
}

static void read_new_form_fields(xmap_class& reader, file_version_struct& row)
{
    const int flags = reader.TXT_int_scan();
    // One flags word holds several fields: its low two bits give the OS and bit value 8 marks
    // tiles, while scenery class and payload kind are masked out with their own constants. For
    // example, flags 9 gives os 1 and has_tiles 1.
    row.os = flags & 3;
    row.has_tiles = (flags & 8) != 0 ? 1 : 0;
    row.scenery_class = flags & (INS_SCENERY_REGIONAL | INS_SCENERY_GLOBAL);
    row.payload_kind = flags & INS_PAYLOAD_FOLDER_ZIP;
    row.version = reader.TXT_int_scan();
    row.tile_lon_min = reader.TXT_int_scan();
    row.tile_lat_min = reader.TXT_int_scan();
    row.tile_lon_max = reader.TXT_int_scan();
    row.tile_lat_max = reader.TXT_int_scan();
    row.download_size = reader.TXT_flt_scan_no_inline();
    row.installed_size = reader.TXT_flt_scan_no_inline();
    row.sig_want = scan_word(reader);
    reader.TXT_str_scan_eoln(&row.path);
}

// The old form carries no class, kind or tiles: scenery is recognised by its folder, and its tile by its
// file name.
static void derive_old_form_fields(file_version_struct& row)
{
    bool scenery = false;
    for (const char* mark : s_old_form_scenery_marks)
        scenery = scenery || row.path.find(mark) != std::string::npos;
    if (!scenery)
    {
        row.payload_kind = INS_PAYLOAD_ZIP;
        return;
    }
    // Old-form scenery is given both scenery classes.
    row.scenery_class = INS_SCENERY_REGIONAL | INS_SCENERY_GLOBAL;
    row.payload_kind = INS_PAYLOAD_FILE;
    int lon = 0;
    int lat = 0;
    // A file name with no readable tile leaves has_tiles and the tile fields unchanged.
    if (find_sector(&lon, &lat, row.path))
    {
        row.has_tiles = 1;
        row.tile_lon_min = row.tile_lon_max = lon;
        row.tile_lat_min = row.tile_lat_max = lat;
    }
}

// The engine indexes its 36 x 18 tile table with these, so a manifest may not name any other tile.
static bool tile_range_is_valid(const file_version_struct& row)
{
    // For example, lon 5 to 7 with lat 13 to 13 passes, but a minimum above its maximum is
    // refused.
    return row.tile_lon_min >= 0 && row.tile_lon_min <= row.tile_lon_max &&
           row.tile_lon_max < INS_TILE_LON_COUNT && row.tile_lat_min >= 0 &&
           row.tile_lat_min <= row.tile_lat_max && row.tile_lat_max < INS_TILE_LAT_COUNT;
}

bool UTL_manifest_path_is_safe(const std::string& path)
{
    if (path.empty())
        return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    size_t first = 0;
    for (;;)
    {
        const size_t slash = path.find('/', first);
        const size_t length = (slash == std::string::npos ? path.size() : slash) - first;
        // Every component must be non-empty and neither "." nor "..". So "a/b" passes, while "/a",
        // "a//b", "a/" and "a/../b" all fail.
        if (length == 0 || path.compare(first, length, ".") == 0 || path.compare(first, length, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        first = slash + 1;
    }
}

// Logs why a manifest is refused, with the line of the offending record.
static void log_refusal(manifest_walk& walk, const char* line_start, const char* why, const std::string& path)
{
    // The cursor is rewound to the record's start so that TXT_line_num reports the record's own
    // line. It is left there, because a refusal ends the walk.
    walk.reader.cursor = line_start;
    nimbrel_log_write(2, "INS", "Refusing the manifest %s: line %d %s: \"%s\"", walk.reader.path.c_str(),
                      walk.reader.TXT_line_num(), why, path.c_str());
}

// Reads one FILE record into the file table; false when the record refuses the whole manifest.
static bool read_file_record(manifest_walk& walk)
{
    const char* const line_start = walk.reader.cursor;
    file_version_struct row;
    if (walk.form == MANIFEST_OLD_FORM)
        read_old_form_fields(walk.reader, row);
    else
        read_new_form_fields(walk.reader, row);
    // The prefix is joined on before the safety check, so the check covers the full path. DIR "a/"
    // with FILE "b" gives "a/b", while DIR "a" with FILE "b" gives "ab".
    row.path = walk.prefix + row.path;
    row.disc = walk.disc;
    // One unsafe path refuses the whole manifest, not just this record.
    if (!UTL_manifest_path_is_safe(row.path))
    {
        log_refusal(walk, line_start, "names no safe relative file path", row.path);
        return false;
    }
    // Old-form tiles come from find_sector, which returns only indices inside the table, so only
    // the new form needs the range check.
    if (walk.form == MANIFEST_OLD_FORM)
        derive_old_form_fields(row);
    else if (!tile_range_is_valid(row))
    {
        log_refusal(walk, line_start, "names tiles outside the world map", row.path);
        return false;
    }
    // A record whose path matches the previous record's path adds a version to the same file. If
    // the same path returns after a different one, it starts a new file entry.
    if (walk.info.files.empty() || row.path != walk.previous)
        walk.info.files.emplace_back();
    walk.previous = row.path;
    walk.info.files.back().versions.push_back(std::move(row));
    return true;
}

// Reads the line at the cursor and moves past it; false when the manifest is refused.
static bool read_manifest_line(manifest_walk& walk)
{
    xmap_class& reader = walk.reader;
    if (reader.TXT_str_scan_match("DIR", 0, 0))
        reader.TXT_str_scan_eoln(&walk.prefix);
    else if (reader.TXT_str_scan_match("FILE", 0, 0))
        return read_file_record(walk);
    else if (walk.info.data_src == INS_SRC_DVD && reader.TXT_str_scan_match("DISK", 0, 0))
    {
        walk.disc = reader.TXT_int_scan();
        skip_line(reader);
    }
    else
        skip_line(reader);
    return true;
}

int UTL_read_directory_from(xmap_class& reader, sim_info_struct& info, ins_data_src src)
{
    info.version = 0;
    info.files.clear();
    info.data_src = src;
    const header_check_t header =
        FILE_check_header(reader, HEADER_TYPE_TEXT, s_manifest_versions, "INSTALLER", nullptr);
    if (header.verdict != header_verdict::accepted)
        return refused_header_result(header.verdict);

    // Disc records start at disc 0 until a DISK line sets another number.
    manifest_walk walk{reader,        info,         header.version, src == INS_SRC_DVD ? 0 : -1,
                       std::string(), std::string()};
    while (reader.cursor < reader.end)
        if (!read_manifest_line(walk))
        {
            // A refused manifest leaves no files and version 0, because the version is stored only
            // on success.
            info.files.clear();
            return INS_READ_NOT_VALID;
        }
    info.version = header.version;
    return INS_READ_OK;
}

int UTL_read_directory(const std::string& path, sim_info_struct& info, ins_data_src src)
{
    info.version = 0;
    info.files.clear();
    info.data_src = src;
    xmap_class reader(path);
    if (reader.start == nullptr)
        return INS_READ_CANT_OPEN;
    return UTL_read_directory_from(reader, info, src);
}

// The component after the last "/" that is not the path's final character (a trailing "/" stays).
static std::string last_component(const std::string& path)
{
    if (path.size() < 2)
        return path;
    // The search starts before the last character, so "a/b/c" gives "c", "a/b/" gives "b/", and
    // "abc" is returned whole.
    const size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A "+" or "-" at `at` followed by `digits` decimal digits.
static bool is_signed_number(const std::string& text, size_t at, size_t digits)
{
    if (text[at] != '+' && text[at] != '-')
        return false;
    // Reads text[at+1] to text[at+digits]; the caller's check of at least 7 characters keeps these
    // reads inside the string.
    for (size_t i = at + 1; i <= at + digits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int find_sector(int* lon, int* lat, std::string path)
{
    const std::string leaf = last_component(path);
    if (leaf.size() < 7 || !is_signed_number(leaf, 0, 2) || !is_signed_number(leaf, 3, 3))
        return 0;
    // For a leaf of "+45-122.dsf", the latitude text "+45" gives (45+90)/10 = 13 and the longitude
    // text "-122" gives (-122+180)/10 = 5.
    const int lat_index = (str_to_int(leaf.substr(0, 3)) + 90) / 10;
    const int lon_index = (str_to_int(leaf.substr(3, 4)) + 180) / 10;
    // Indices outside the tile table mean the name is not a tile, and the outputs are left
    // untouched.
    if (lat_index < 0 || lat_index >= INS_TILE_LAT_COUNT || lon_index < 0 || lon_index >= INS_TILE_LON_COUNT)
        return 0;
    *lon = lon_index;
    *lat = lat_index;
    return 1;
}

int str_to_int(const std::string& s)
{
    const bool signed_text = !s.empty() && (s[0] == '+' || s[0] == '-');
    const size_t first = signed_text ? 1 : 0;
    const size_t digits = s.size() - first;
    // At most nine digits are allowed, so value*10 cannot overflow an int. A bare sign has no
    // digits and gives -1, as does any non-digit.
    if (digits < 1 || digits > 9)
        return -1;
    int value = 0;
    for (size_t i = first; i < s.size(); ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        value = value * 10 + (s[i] - '0');
    }
    return signed_text && s[0] == '-' ? -value : value;
}

// ---- Install disc ------------------------------------------------------------------------------------

static dvd_search_places& search_places()
{
    // Built from the defaults on first use; UTL_set_dvd_search_places replaces it before a search.
    static dvd_search_places places = UTL_default_dvd_search_places();
    return places;
}

static std::string& dvd_marker()
{
    // The file name that dvd_has_file looks for under each candidate root.
    static std::string name;
    return name;
}

dvd_search_places UTL_default_dvd_search_places()
{
    return dvd_search_places{"/etc/mtab",
                             {"/mnt/cdrom/", "/cdrom/", "/media/cdrom/", "/mnt/dvd/", "/dvd/", "/media/dvd/",
                              "/mnt/nim-brel/", "/mnt/nimbrel/"}};
}

void UTL_set_dvd_search_places(const dvd_search_places& places)
{
    search_places() = places;
}

void UTL_set_dvd_marker(const std::string& name)
{
    dvd_marker() = name;
}

static void warn_mount_table_unreadable()
{
    perror("fopen");
    MACIBM_alert(
        "I could not open /etc/mtab!",
        "I cannot scan for CDs without knowing about /etc/mtab! I will try some predefined places, but "
        "I will not guarantee that I can find your DVD!",
        "Make sure I can read /etc/mtab next time!",
        "If you have further questions, please contact " + UTL_setting_text("_support_email") + ".",
        alert_mode_warning);
}

// Asks `test` about every mounted file system in table order; "" when none is accepted or the table
// cannot be read.
static std::string search_mount_table(int (*test)(const std::string& root), const std::string& table_path)
{
    // When this fails, its errno is what perror reports in the warning.
    FILE* table = setmntent(table_path.c_str(), "r");
    if (table == nullptr)
    {
        warn_mount_table_unreadable();
        return std::string();
    }
    std::string found;
    mntent entry;
    char strings[4096];
    // Stops at the first accepted root. getmntent_r keeps the entry's text in `strings`, so
    // mnt_dir is copied out before the next call reuses the buffer.
    while (found.empty() && getmntent_r(table, &entry, strings, sizeof strings) != nullptr)
    {
        // The "/" is added so that a file name can be appended to the root directly, as with the
        // fixed mount points.
        const std::string root = std::string(entry.mnt_dir) + "/";
        if (test(root))
            found = root;
    }
    endmntent(table);
    return found;
}

std::string UTL_locate_dvd_in(int (*test)(const std::string& root), const dvd_search_places& places)
{
    // The fixed mount points are tried only when no mounted file system is accepted or the table
    // cannot be read.
    const std::string mounted = search_mount_table(test, places.mount_table);
    if (!mounted.empty())
        return mounted;
    for (const std::string& root : places.mount_points)
        if (test(root))
            return root;
    return std::string();
}

std::string UTL_locate_dvd(int (*test)(const std::string& root))
{
    return UTL_locate_dvd_in(test, search_places());
}

int dvd_has_file(const std::string& root)
{
    // A root is accepted when root plus the marker name can be opened and mapped.
    xmap_class reader(root + dvd_marker());
    return reader.start != nullptr ? 1 : 0;
}

int UTL_read_dvd_version_from(xmap_class& reader, sim_info_struct& info)
{
    const header_check_t header = FILE_check_header(reader, HEADER_TYPE_TEXT, s_dvd_versions, "DVD", nullptr);
    if (header.verdict != header_verdict::accepted)
        return refused_header_result(header.verdict);
    // Each VERSION line overwrites release_dir, so the last one wins. If there are none,
    // release_dir keeps whatever it held before.
    while (reader.cursor < reader.end)
    {
        if (reader.TXT_str_scan_match("VERSION", 1, 0))
            reader.TXT_str_scan_eoln(&info.release_dir);
        else
            skip_line(reader);
    }
    return INS_READ_OK;
}

// The disc's version file: VERSION lines set the release folder. 0, or the refusal result.
static int read_dvd_version_file(const std::string& path, sim_info_struct& info)
{
    xmap_class reader(path);
    if (reader.start == nullptr)
        return INS_READ_NO_DISC_FILE;
    return UTL_read_dvd_version_from(reader, info);
}

static void unpack_failed_alert(err_code_t error, const std::string& archive, const std::string& folder)
{
    MACIBM_alert(UTL_translate_string("DVD scan: The installer cannot extract a file."),
                 UTL_string_sub(UTL_translate_string("Error: %1:message%."), error_str(error)),
                 UTL_string_sub(UTL_translate_string("Compressed File: %1:file%."), archive),
                 UTL_string_sub(UTL_translate_string("Destination Path: %1:file%."), folder),
                 alert_mode_fatal);
}

int UTL_read_dvd_directory(sim_info_struct& info)
{
    if (info.disc_path.empty())
    {
        // The marker is set before the search so that dvd_has_file looks for the version file. A
        // disc path that is already set is never searched for again.
        UTL_set_dvd_marker(s_dvd_version_name);
        info.disc_path = UTL_locate_dvd(dvd_has_file);
        if (info.disc_path.empty())
            return INS_READ_NO_DISC;
    }
    // A release folder that is already known means an earlier call got past the version file, so
    // nothing is read again.
    if (!info.release_dir.empty())
        return INS_READ_KNOWN;
    const std::string version_file = info.disc_path + s_dvd_version_name;
    const int result = read_dvd_version_file(version_file, info);
    if (result != INS_READ_OK)
        return result;
    // When UTL_limit_lang yields a language, it is passed to UTL_lang_change.
    const int disc_language = UTL_limit_lang(version_file, mnw.lang);
    if (disc_language != LANG_NONE)
        UTL_lang_change(disc_language);
    // A version file with no VERSION line leaves nothing to unpack.
    if (info.release_dir.empty())
        return INS_READ_KNOWN;

    // The manifest goes into this process's private temporary folder, never a shared one.
    const std::string folder = temp_folder();
    const std::string archive = info.disc_path + info.release_dir + "/" + RELEASE_MANIFEST_NAME;
    // A missing temporary folder is reported as ENOENT through the same alert as an extraction
    // error.
    const err_code_t error =
        folder.empty() ? err_make(ERR_CAT_ERRNO, ENOENT) : zip_to_file(archive, folder, nullptr, 0);
    if (error != 0)
        unpack_failed_alert(error, archive, folder);
    info.product = 1;
    // The manifest is read from the folder it was unpacked into, as disc-sourced data, so its DISK
    // lines take effect.
    return UTL_read_directory(folder + s_manifest_name, info, INS_SRC_DVD);
}
