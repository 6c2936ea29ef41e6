#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The one read-only file reader. It reads a file (or a stretch of it) into memory of its own, or points
// into a built-in file ("RESOURCE:" path), and offers a read cursor with scanners for whitespace-separated
// text and a few binary reads. A disk file is copied once, when it is opened, with ordinary reads (never
// mapped: another process may cut the file short while it is read, and touching mapped bytes past its new
// end would end the program); the reader then holds the file as it was, whatever happens to it, and takes
// memory of the span's size until it is closed. Scanners walk those bytes, and the fields are public so
// that format readers can walk [cursor, end) themselves with the same character rules.
//
// Character classes of every scanner: a blank is a space or a tab; a line end is LF, CR or a zero
// byte; a word ends at a blank, a line end or the end of the data. Scanners never read at or past
// `end`; at the end of the data they give 0, 0.0 or "no match".
//
// Threads: a reader belongs to one thread at a time; readers on different threads are independent.
// Nothing blocks beyond the open and the read. Writes into the log file stream hold the log lock.
class xmap_class
{
public:
    int swap_bytes = 0;           // 1: binary reads reverse byte order (big-endian binary files)
    std::string path;             // the path passed to the last open, "RESOURCE:" prefix included
    const char* start = nullptr;  // first byte of the data; null when nothing is open
    const char* cursor = nullptr; // read position; scanners start here and move it forward
    const char* end = nullptr;    // one past the last readable byte
    int fd = -1;                  // open descriptor of a disk file, -1 when none
    int is_builtin = 0;           // 1: `start` points into a built-in file (nothing to release)

    // The unit to which read offsets are rounded down (the bytes from the rounded offset on are held, the
    // cursor stands on the offset asked for); 0 means no rounding. Set once at start-up (to the page size)
    // before any file is read.
    static std::atomic<int> granularity;

    // Opens `in_path` when it is not empty (see `retry`). Offset and length are in bytes; a length of 0
    // means "to the end of the file". Test `start` afterwards: null means missing or unreadable.
    explicit xmap_class(const std::string& in_path = std::string(), int64_t offset = 0, int64_t length = 0);
    ~xmap_class();
    xmap_class(const xmap_class&) = delete;
    xmap_class& operator=(const xmap_class&) = delete;

    // Closes whatever is open and opens `in_path`; returns `start`, or null when the file is missing,
    // not a regular file, or cannot be opened or read. A built-in file is always read whole. A relative
    // path that holds the application folder, a ":" or a "\" is a programming error: fatal assertion
    // alert. An empty span (empty file, offset at or past the end) opens an empty reader: `start` is not
    // null and nothing is readable. A file cut short between its size and its read is read as far as it
    // goes now. Out of memory for the copy is the fatal out-of-memory alert.
    const char* retry(const std::string& in_path, int64_t offset, int64_t length);

    // Releases the copy and closes; the reader becomes empty. A built-in file is only forgotten.
    void close();

    static void set_granularity(int bytes);

    // Next integer word: blanks skipped, an optional "-" then an optional "+", then every byte up to the
    // end of the word taken as a decimal digit without checking (32-bit, wrapping). 0 when no word.
    int TXT_int_scan();

    // Next decimal-number word: signs anywhere in the word (the last wins), one "." marks the decimals,
    // every other byte is a digit; no exponent. 0.0 at a line end or the end of the data.
    float TXT_flt_scan_no_inline();

    // Consumes the word `text` (after blanks) when it is followed by a blank, by `extra` (when not 0),
    // or, with `eoln_ends` set, by a line end or the end of the data. Returns 1 on a match; otherwise
    // 0 with the cursor just after the skipped blanks. The terminator is never consumed.
    int TXT_str_scan_match(const char* text, int eoln_ends, char extra);
    int TXT_str_scan_match_no_inline(const char* text, int eoln_ends, char extra);

    // Skips blanks, stores the rest of the line (trailing blanks kept) into `out` when not null, then
    // moves past every following line end and blank, so that empty lines are skipped too.
    void TXT_str_scan_eoln(std::string* out);

    // 1 + the number of line ends before the cursor (LF, CR and CR LF files count alike).
    int TXT_line_num() const;

    // Writes the path, ":", the line number, and the cursor's whole line into the log file (used before
    // parse-error messages), then flushes it.
    void TXT_xer_line() const;

    // Next 2 (4) bytes in machine order, reversed when `swap_bytes` is set. Fewer bytes left: warning
    // alert "Trying to scan beyond the end of the file!", result 0, cursor unchanged.
    uint16_t BIN_shr_scan();
    int32_t BIN_int_scan();

    // Copies `count` bytes to `dst` and advances; with `swap_bytes`, each whole 32-bit word of the copy
    // is byte-reversed. Fewer bytes left is a programming error: fatal assertion alert.
    void read_n_rev(void* dst, uint64_t count);

    // The common file header check (defined with the header code, core/files/FILE_header.cpp). Returns
    // the file's version when the header is well formed, the version is in the 0-terminated list
    // `versions` and `keyword` (when not null) matches; otherwise 0. On success the cursor stands on the
    // first byte of the data; `rest`, when not null, receives the text after the version number.
    int check_file(int type, const int* versions, const char* keyword, std::string* rest);

    // Bytes left between the cursor and the end; 0 when the cursor stands at or past the end.
    uint64_t remaining() const;

private:
    size_t m_copy_len = 0; // bytes of the reader's own copy of a disk file; 0 when `start` is not one

    void clear_fields();
    const char* open_builtin(const std::string& name);
    const char* open_disk(int64_t offset, int64_t rem, int64_t length);
    void check_relative_path(const std::string& in_path) const;
};

// Character classes shared by the scanners and by format readers that walk the bytes themselves.
inline bool xmap_is_blank(char c)
{
    return c == ' ' || c == '\t';
}
inline bool xmap_is_eoln(char c)
{
    return c == '\n' || c == '\r' || c == '\0';
}
inline bool xmap_is_word_end(char c)
{
    return xmap_is_blank(c) || xmap_is_eoln(c);
}

// Formats one float (passed as a double) with a printf format; the text must stay below 500 bytes
// and is cut there.
std::string slow_str(const std::string& format, float value);

// Jenkins' one-at-a-time hash over `length` bytes, each taken as a signed 8-bit value.
uint32_t jenkins_one_at_a_time_hash(const void* bytes, uint64_t length);

// Writes `text` straight into the log file stream (bypassing the log ring) while holding the log lock,
// and flushes the stream when `flush` is set. Used for parse-error positions and loader messages.
void xmap_xer_write(const std::string& text, bool flush);
