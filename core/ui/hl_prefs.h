#pragma once

#include "core/files/FILE_fd.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

// Preference files: small text files of one key and value a line behind the common file header (text kind
// 10001, version 10). The global `pref` reads or writes one whole file per `pref_class::IO_set` call and
// moves the values of that file's keys between the file and the program's state. A command-line option
// "--pref:" followed by a key wins over the stored value when a file is read; since a normal quit writes the
// values back, an override given once ends up stored.
//
// Writing replaces the file atomically: the text goes to a temporary file in the same folder (mode 0600,
// created exclusively and never through a link, core/files/FILE_fd.h), which is renamed over the file once
// it is complete, so an interrupted or failed write leaves the old file
// whole. A value holding a control character is never written (so no value can add a line), and is logged
// by its key only. Main thread only.

enum pref_type_t
{
    pref_screen_res = 10,  // "Nimbrel Screen Res.prf" in "Output/preferences/"
    pref_installer = 11,   // "Nimbrel Installer.prf" in the per-user folder ("~/.nim-brel/")
    pref_folder = 12,      // the folder "Output/preferences/" itself: reads nothing
    pref_calibration = 13, // "Nimbrel Calibration.prf" in "Output/preferences/": no keys
};

// A further kind of settings that this program never handles.
enum sta_type_t
{
    sta_none = 0
};

// One preference file for one call: in read mode (0) every key and value of the file, read in the
// constructor; in write mode (1) the file being written, replaced when the object is destroyed.
class scan_class
{
public:
    // Read mode: reads the whole file into the key map; a missing, empty or unreadable file, or a header
    // that is not the text kind with version 10, leaves the map empty without a message. Write mode: opens
    // the temporary file and writes the header and, when `mark_unsafe` is not 0, the line "UNSAFE"; when it
    // cannot be created, the file writer's warning alert (ouf_open) is the only report and every later
    // write is dropped. Any other mode leaves the object empty.
    scan_class(const std::string& path, int mode, int mark_unsafe);
    // Write mode: closes the temporary file and renames it over the file; when writing failed, the
    // temporary file is removed and the old file stays.
    ~scan_class();
    scan_class(const scan_class&) = delete;
    scan_class& operator=(const scan_class&) = delete;

    // Write mode: appends the line of `key` and `value` (refused when the value holds a control character)
    // and returns 0. Read mode: returns 1 and sets `result` to the command line's "--pref:<key>" value
    // (empty when given without one) or else to the file's value; returns 0 and leaves `result` when
    // neither has the key. Callers pass the same string as `value` and `result`.
    int fetch_or_get(const std::string& value, std::string& result, const std::string& key);

    // Write mode: writes `*value` in decimal under `key`; returns false. Read mode: when the key is found,
    // stores its text converted like strtol in base 10 (no digits give 0) and returns true; else leaves
    // `*value` and returns false.
    bool int_io(int* value, const std::string& key);

    // The key map of read mode.
    const std::map<std::string, std::string>& keys() const { return m_keys; }

private:
    void read_file(const std::string& path);
    void parse_line(const char*& at, const char* end);

    std::ostringstream m_out; // write mode: the file's text, written whole when the object is destroyed
    int m_mode = -1;
    std::map<std::string, std::string> m_keys;
    std::unique_ptr<FILE_replacement> m_file; // write mode: the temporary, renamed over the file at the end
    std::string m_path;                       // write mode: the file to replace, as a full path
    bool m_open = false;
};

class pref_class
{
public:
    // Reads (mode 0) or writes (mode 1) the file of `type`. `mark_unsafe` matters only when writing type
    // 10 (then, or when reading type 10, the line "UNSAFE" is written unless alerts are off); the fourth
    // argument has no effect. Type 11 creates the per-user folder (mode 0700) when missing; without HOME it
    // uses "Output/preferences/" under the application folder.
    void IO_set(pref_type_t type, int mode, bool mark_unsafe, bool unused);

    // IO_set(pref_installer, 1, true, false).
    void save_prefs();

    // The path of the installer's file (type 11), with the same fall-back when HOME is not set.
    void get_path_for_main_settings(std::string& path);

    // Does nothing; returns 0.
    int IO_sta(sta_type_t type, int mode, std::string name);
};

extern pref_class pref;

// The text of a command-line option for the log's option list: the value unchanged, except that a proxy
// given with "--pref:_proxy_host" shows its user name and password as "***".
std::string pref_option_for_log(const std::string& key, const std::string& value);
