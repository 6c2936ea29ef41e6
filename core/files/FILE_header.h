#pragma once

#include "core/files/FILE_fd.h"
#include "core/files/xmap.h"

#include <sys/types.h>

#include <fstream>
#include <string>

// The common file header that most files of the program begin with, and the small read-or-write
// file record built on it.
//
// Binary header (type 10000): "i" (little-endian data) or "a" (big-endian data), then the version as a
// signed 32-bit integer in that byte order; the data follows at offset 5.
// Text header (type 10001): an optional UTF-8 byte order mark, a line whose first character is "I" or
// "A", a line beginning with the version number (the writer adds " version" and an optional copyright
// text), and for typed files a line beginning with the type keyword ("TRANSLATION", "SERVERS", ...).
// Blank lines and leading blanks between header lines are skipped.

enum : int
{
    HEADER_TYPE_BINARY = 10000,
    HEADER_TYPE_TEXT = 10001
};

// The copyright text that stands for "none"; every caller of this program passes it.
extern const char* const OUF_NO_COPYRIGHT;

// How a header compares with what a reader accepts. Readers of files that come from outside tell the
// user "this installer is too old" only for `header_newer`; every other failure is "not a valid file".
enum class header_verdict
{
    accepted,      // well formed, version listed, keyword (if any) matches
    header_newer,  // well formed, keyword (if any) matches, version above every listed version
    header_other,  // well formed and keyword matches, but the version is not listed and not newer
    header_invalid // not open, empty, malformed, or a wrong or missing keyword
};

struct header_check_t
{
    header_verdict verdict = header_verdict::header_invalid;
    int version = 0; // the version read from the header; 0 when none could be read
};

// Checks the header of an open reader; the full answer behind `xmap_class::check_file`, which returns
// `version` for `accepted` and 0 otherwise. On `accepted` the cursor stands on the first byte of the
// data and `rest` (text files, when not null) holds the text after the version number. A type other
// than 10000 or 10001 is a programming error (fatal assertion alert). A binary header shorter than 5
// bytes raises the warning alert "Trying to scan beyond the end of the file!" and is invalid. Binary
// headers set the reader's `swap_bytes` from their first byte.
header_check_t FILE_check_header(xmap_class& reader, int type, const int* versions, const char* keyword,
                                 std::string* rest);

// Opens `*out` on `path` (made full; its last three characters lower-cased) for writing, truncating
// it, and writes the header. Text files: "I\n", the version, " version", the copyright text unless it
// is OUF_NO_COPYRIGHT, "\n"; the stream is left in fixed-point notation. Binary files: "i" and the
// version as 4 little-endian bytes. When the first attempt fails the file's folder (one level) is
// created and the open tried once more; when that fails too, a translated warning alert is shown and
// false returned with the stream failed. The caller owns the stream, writes the data and closes it.
// A type other than 10000 or 10001 is a programming error (fatal assertion alert). Main thread.
bool ouf_open(std::ofstream* out, const std::string& path, int type, int version,
              const std::string& copyright);

// The file that ouf_open writes for `path`: made full, its last three characters lower-cased.
std::string ouf_full_path(const std::string& path);

// The translated warning alert of a file that could not be saved, naming the full path `full`; the
// one report of ouf_open and of every other writer of the program's own files. Main thread.
void ouf_save_failed_alert(const std::string& full);

// The text header that ouf_open writes for a text file: "I\n", the version, " version", the copyright text
// unless it is OUF_NO_COPYRIGHT, "\n".
std::string ouf_text_header(int version, const std::string& copyright);

// For a file replaced whole (core/files/FILE_fd.h): makes `out`'s temporary with `mode` (created exclusively,
// never through a link) for the full path `full` of its target. Like ouf_open, when the first attempt fails
// the target's folder (one level) is created and the attempt made once more, and when that fails too the
// same translated warning alert is shown and false returned. Main thread.
bool ouf_create_replacement(FILE_replacement& out, const std::string& full, mode_t mode);

// Formats like `stl_printf` and writes the whole text to the stream.
void ouf_printf(std::ofstream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A file opened either for reading (through `reader`) or for writing (through `writer`).
struct io_file
{
    xmap_class reader;
    std::ofstream writer;
    int mode = -1; // 0 reading, 1 writing, as passed to xmap_io_open

    // Mode 1: `ouf_open` with the first listed version and no copyright; returns its result. Mode 0:
    // maps the whole file and returns 1 when its header (no keyword) has a listed version, else 0 (also
    // for a missing file). Other modes return 0. The mode is stored in every case.
    int xmap_io_open(int open_mode, const std::string& path, int type, const int* versions);

    // Closes the writer (a failing close sets the stream's fail state) or the reader, by mode. Closing
    // twice is harmless.
    void xmap_io_close();
};
