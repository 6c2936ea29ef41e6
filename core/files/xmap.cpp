/*
 * Implements the file reader. retry checks a relative disk path, closes any earlier span and
 * passes control either to open_builtin for resource paths or to open_disk. open_disk rounds the
 * offset down by the shared granularity, copies the span into a malloc'd buffer and sets start,
 * cursor and end. The text and binary scanners then move cursor toward end. close frees the buffer
 * only when m_copy_len shows the reader owns a copy, so resource data and the empty span are never
 * freed. Warnings and parse-error positions go to the log stream through xmap_xer_write.
 */
#include "core/files/xmap.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/files/FILE_resource.h"
#include "core/memory/UTL_memory.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Alert locations keep the names the rest of the program's messages use for this reader.
static const char* const s_src = "source_code/core/files/xmap";
static const char* const s_src_dot = "./source_code/core/files/xmap";

// What `start` points at for an open reader over an empty span: never read, never freed.
static const char s_empty_span[1] = {0};

// Loaded and stored with relaxed ordering: it is a lone value with no other data published
// alongside it.
std::atomic<int> xmap_class::granularity{0};

xmap_class::xmap_class(const std::string& in_path, int64_t offset, int64_t length)
{
    // An empty path leaves every field at its default, so start stays null, as it does after a
    // failed open.
    if (!in_path.empty())
        start = retry(in_path, offset, length);
}

xmap_class::~xmap_class()
{
    close();
}

void xmap_class::set_granularity(int bytes)
{
    granularity.store(bytes, std::memory_order_relaxed);
}

void xmap_class::clear_fields()
{
    start = cursor = end = nullptr;
    fd = -1;
    is_builtin = 0;
    swap_bytes = 0;
    m_copy_len = 0;
}

void xmap_class::close()
{
    // Only a disk copy sets m_copy_len above 0. Resource data and s_empty_span both leave it at 0,
    // so neither is ever passed to free.
    if (!is_builtin && m_copy_len > 0)
        std::free(const_cast<char*>(start));
    if (fd >= 0)
        ::close(fd);
    // Resetting every field lets retry reuse the same reader for the next file.
    clear_fields();
}

void xmap_class::check_relative_path(const std::string& in_path) const
{
    // The size test skips the search when the path is too short to contain app_path.
    if (!app_path.empty() && app_path.size() <= in_path.size() && in_path.find(app_path) != std::string::npos)
        __MACIBM_alert(0, "retry: We are getting a file string that is not Nimbrel-System relative!",
                       "This is illegal! All paths must be Nimbrel-System relative!",
                       "The path in question is:", in_path, alert_mode_assert, s_src, 165);
    for (char c : in_path)
        if (c == ':' || c == '\\')
            __MACIBM_alert(0, "OOPS!", "I got a bad dirchar! I only want '/'!",
                           "The path in question is:", in_path, alert_mode_assert, s_src, 171);
}

const char* xmap_class::retry(const std::string& in_path, int64_t offset, int64_t length)
{
    const int unit = granularity.load(std::memory_order_relaxed);
    // rem is the number of bytes between the rounded-down offset and the offset asked for. E.g. a
    // unit of 4096 and an offset of 10000 give rem 1808, so the read starts at 8192.
    const int64_t rem = unit > 0 ? offset % unit : 0;
    std::string name = in_path;
    // The resource check gets its own copy, name, and that copy is what open_builtin looks up;
    // path keeps the caller's spelling.
    const bool builtin = UTL_path_is_resource(name);
    // Absolute paths and resource paths skip the relative-path checks.
    if (!builtin && (in_path.empty() || in_path[0] != '/'))
        check_relative_path(in_path);

    // Closing before anything is opened means an earlier copy or descriptor is released even when
    // this open fails.
    close();
    path = in_path;
    if (builtin)
        return open_builtin(name);
    return open_disk(offset, rem, length);
}

const char* xmap_class::open_builtin(const std::string& name)
{
    int size = 0;
    const char* data = UTL_resource_get_memory(name, size);
    // A missing resource leaves the reader closed, because retry has already run close.
    if (data == nullptr)
        return nullptr;
    start = cursor = data;
    end = data + size;
    // m_copy_len stays 0, so close will not free resource memory.
    is_builtin = 1;
    return start;
}

static void log_read_failure(int err, const std::string& file)
{
    xmap_xer_write("Mem file error.  Err=" + std::to_string(err) + ", file=" + file + "\n", true);
}

// Only regular files are read: a folder or a device has no meaningful size, and opening a pipe would
// block, so both count as unreadable.
static int open_regular_file(const std::string& full, int64_t& size)
{
    // O_CLOEXEC keeps the descriptor from being inherited by programs started through exec.
    FILE_fd file(::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return -1;
    struct stat info;
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    size = info.st_size;
    return file.release();
}

// Reads up to `count` bytes from `offset` on; the bytes read (fewer once the file ends there), or -1 with
// errno set.
static int64_t read_span(int fd, char* out, int64_t offset, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        // pread leaves the descriptor's file position alone, so the reader never seeks.
        const ssize_t got =
            pread(fd, out + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried rather than reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // A zero return is the end of the file. A file that is now shorter than its fstat size
        // stops the loop early.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The span is copied with ordinary reads rather than mapped: another process may cut the file short while
// it is read (a recording being rewritten, a table replaced by an update), and bytes of a mapping beyond
// the file's new end fault when touched, which would end the program. A copy holds the file as it was.
const char* xmap_class::open_disk(int64_t offset, int64_t rem, int64_t length)
{
    // A negative offset names no byte of the file (and would put the cursor before the data).
    if (offset < 0)
        return nullptr;
    std::string full = path;
    set_path_to_full(full);
    int64_t size = 0;
    // The descriptor stays open in fd until close, although the data is copied here.
    fd = open_regular_file(full, size);
    if (fd < 0)
        return nullptr;

    // E.g. offset 10000 with rem 1808 starts reading at 8192.
    const int64_t read_offset = offset - rem;
    // A span that runs past the end of the file is cut there.
    int64_t len = size - read_offset;
    // length counts from the asked offset, so rem is added back. E.g. length 100 with rem 1808
    // reads 1908 bytes unless the file ends sooner.
    if (length != 0 && length + rem < len)
        len = length + rem;
    // len is 0 or below for an empty file or for a rounded offset at or past the end.
    if (len <= 0)
    {
        // An empty file read from offset 0 opens silently; only an offset at or past the data is
        // logged.
        if (read_offset > 0)
            xmap_xer_write("Warning: remaining file space is " + std::to_string(len) + " and offset is " +
                               std::to_string(read_offset) + " for file " + path + "\n",
                           true);
        // start is not null, so callers see a successful open, and m_copy_len stays 0, so close
        // never frees s_empty_span.
        start = cursor = end = s_empty_span;
        return start;
    }

    // Where size_t is narrower than 64 bits, a span too large for it cannot be allocated and is
    // handled as out of memory.
    char* data = static_cast<uint64_t>(len) <= SIZE_MAX
                     ? static_cast<char*>(std::malloc(static_cast<size_t>(len)))
                     : nullptr;
    if (data == nullptr)
    {
        log_read_failure(ENOMEM, path);
        UTL_total_mem_fail_msg();
        return nullptr;
    }
    // Fewer bytes than len come back when the file shrank after fstat; end is then set from what
    // was actually read.
    const int64_t got = read_span(fd, data, read_offset, len);
    if (got < 0)
    {
        log_read_failure(errno, path);
        std::free(data);
        return nullptr;
    }
    if (got == 0)
    {
        // The file was emptied between its size and its read: it is read as it is now.
        std::free(data);
        start = cursor = end = s_empty_span;
        return start;
    }
    m_copy_len = static_cast<size_t>(got);
    start = data;
    end = start + got;
    // min keeps the cursor inside the copy when the file shrank below the asked offset. E.g. rem
    // 1808 with 1000 bytes read puts the cursor at end.
    cursor = start + std::min(rem, got);
    return start;
}

uint64_t xmap_class::remaining() const
{
    // A null cursor (nothing open) gives 0 without any pointer arithmetic.
    return (cursor != nullptr && cursor < end) ? static_cast<uint64_t>(end - cursor) : 0;
}

static const char* skip_blanks(const char* at, const char* end)
{
    while (at < end && xmap_is_blank(*at))
        ++at;
    return at;
}

static const char* skip_line_ends_and_blanks(const char* at, const char* end)
{
    while (at < end && xmap_is_word_end(*at))
        ++at;
    return at;
}

int xmap_class::TXT_int_scan()
{
    cursor = skip_blanks(cursor, end);
    int sign = 1;
    if (cursor < end && *cursor == '-')
    {
        sign = -1;
        ++cursor;
    }
    // A '+' after a '-' resets the sign, so "-+5" reads as 5.
    if (cursor < end && *cursor == '+')
    {
        sign = 1;
        ++cursor;
    }
    // Unsigned arithmetic gives the 32-bit wrap-around of an overlong number without undefined behaviour.
    uint32_t value = 0;
    while (cursor < end && !xmap_is_word_end(*cursor))
    {
        // E.g. "42" builds 4, then 4 * 10 + 2 = 42.
        value = value * 10u + static_cast<uint32_t>(static_cast<unsigned char>(*cursor) - 48u);
        ++cursor;
    }
    // The negation is done in unsigned and then cast back, e.g. "-42" gives 0u - 42 = 4294967254,
    // which converts to -42.
    return static_cast<int>(sign < 0 ? 0u - value : value);
}

float xmap_class::TXT_flt_scan_no_inline()
{
    cursor = skip_blanks(cursor, end);
    double sum = 0.0;
    double divisor = 1.0;
    double sign = 1.0;
    bool decimals = false;
    // E.g. "-3.25": the '-' sets the sign, the digits build a sum of 325, and the two digits after
    // '.' raise the divisor to 100, giving -3.25.
    while (cursor < end && !xmap_is_word_end(*cursor))
    {
        const char c = *cursor++;
        if (c == '-')
            sign = -1.0;
        else if (c == '+')
            sign = 1.0;
        else if (c == '.')
            decimals = true;
        else
        {
            sum = sum * 10.0 + (static_cast<unsigned char>(c) - 48);
            if (decimals)
                divisor *= 10.0;
        }
    }
    // The value is accumulated in double and narrowed to float only once.
    return static_cast<float>(sum / divisor * sign);
}

int xmap_class::TXT_str_scan_match(const char* text, int eoln_ends, char extra)
{
    cursor = skip_blanks(cursor, end);
    const char* const word_start = cursor;
    const char* at = cursor;
    // The comparison stops when either the text or the data runs out. Any unmatched rest leaves
    // text non-empty, and the match fails.
    while (*text != '\0' && at < end && *at == *text)
    {
        ++at;
        ++text;
    }
    if (*text == '\0')
    {
        // E.g. matching "end" against "ending" empties text, but 'i' follows, so there is no
        // match. At the very end of the data only eoln_ends decides.
        const bool matched = at >= end ? eoln_ends != 0
                                       : (xmap_is_blank(*at) || (eoln_ends && xmap_is_eoln(*at)) ||
                                          (extra != '\0' && *at == extra));
        if (matched)
        {
            cursor = at;
            return 1;
        }
    }
    // On failure the cursor stays after the skipped blanks, so a caller can try another word from
    // the same spot.
    cursor = word_start;
    return 0;
}

int xmap_class::TXT_str_scan_match_no_inline(const char* text, int eoln_ends, char extra)
{
    return TXT_str_scan_match(text, eoln_ends, extra);
}

void xmap_class::TXT_str_scan_eoln(std::string* out)
{
    cursor = skip_blanks(cursor, end);
    const char* line_start = cursor;
    while (cursor < end && !xmap_is_eoln(*cursor))
        ++cursor;
    if (out != nullptr)
        out->assign(line_start, cursor > line_start ? static_cast<size_t>(cursor - line_start) : 0);
    cursor = skip_line_ends_and_blanks(cursor, end);
}

int xmap_class::TXT_line_num() const
{
    if (start == nullptr || cursor == nullptr)
        return 1;
    const char* stop = cursor < end ? cursor : end;
    int lf = 0;
    int cr = 0;
    for (const char* at = start; at < stop; ++at)
    {
        lf += *at == '\n';
        cr += *at == '\r';
    }
    return 1 + (lf > cr ? lf : cr);
}

void xmap_class::TXT_xer_line() const
{
    std::string line;
    if (start != nullptr)
    {
        const char* at = cursor < end ? cursor : end;
        const char* first = at;
        // Walks back to just after the previous line end and forward to the next one, so the
        // logged line excludes its line-end bytes.
        while (first > start && first[-1] != '\n' && first[-1] != '\r')
            --first;
        const char* last = at;
        while (last < end && *last != '\n' && *last != '\r')
            ++last;
        line.assign(first, static_cast<size_t>(last - first));
    }
    // The line number and the extracted line come from the same cursor position.
    xmap_xer_write(path + ":" + std::to_string(TXT_line_num()) + "\n" + line + "\n", true);
}

static void reverse_bytes(unsigned char* bytes, int count)
{
    // count / 2 swaps, e.g. 01 02 03 04 becomes 04 03 02 01.
    for (int i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

// Reads `count` (2 or 4) bytes into `out` in the reader's byte order; false (after the warning alert)
// when fewer bytes are left.
static bool read_binary(xmap_class& reader, unsigned char* out, int count, int alert_line)
{
    // remaining() is 0 at or past end, so a cursor beyond the data is refused too.
    if (reader.remaining() < static_cast<uint64_t>(count))
    {
        __MACIBM_alert(0, "Trying to scan beyond the end of the file!", reader.path, "", "",
                       alert_mode_warning, s_src_dot, alert_line);
        return false;
    }
    // Copying through memcpy needs no alignment from cursor, which can stand on any byte.
    memcpy(out, reader.cursor, static_cast<size_t>(count));
    if (reader.swap_bytes)
        reverse_bytes(out, count);
    reader.cursor += count;
    return true;
}

uint16_t xmap_class::BIN_shr_scan()
{
    unsigned char bytes[2];
    if (!read_binary(*this, bytes, 2, 111))
        return 0;
    uint16_t value;
    // memcpy rebuilds the integer from its bytes without any alignment or aliasing requirement.
    memcpy(&value, bytes, sizeof value);
    return value;
}

int32_t xmap_class::BIN_int_scan()
{
    unsigned char bytes[4];
    if (!read_binary(*this, bytes, 4, 112))
        return 0;
    int32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

void xmap_class::read_n_rev(void* dst, uint64_t count)
{
    // The return keeps the copy from running in case the alert returns.
    if (remaining() < count)
    {
        __MACIBM_alert(0, "Invalid read_n_rev read!", "", "", "", alert_mode_assert, s_src, 84);
        return;
    }
    if (count == 0)
        return;
    unsigned char* out = static_cast<unsigned char*>(dst);
    memcpy(out, cursor, static_cast<size_t>(count));
    cursor += count;
    // Only whole 32-bit words are swapped, e.g. a 6-byte copy swaps its first 4 bytes and leaves
    // the last 2 in file order.
    if (swap_bytes)
        for (uint64_t word = 0; word < count / 4; ++word)
            reverse_bytes(out + word * 4, 4);
}

std::string slow_str(const std::string& format, float value)
{
    char buffer[500];
    // The float is promoted to double by hand, which is what a variadic %f or %g reads.
    const int written = snprintf(buffer, sizeof buffer, format.c_str(), static_cast<double>(value));
    if (written < 0)
        return std::string();
    // snprintf returns the untruncated length, so the copy is limited to the 499 bytes actually
    // stored.
    return std::string(buffer, written < static_cast<int>(sizeof buffer) ? written : sizeof buffer - 1);
}

uint32_t jenkins_one_at_a_time_hash(const void* bytes, uint64_t length)
{
    // Bytes are read as signed char, so 0x80-0xFF are added sign-extended, e.g. 0xFF adds
    // 0xFFFFFFFF.
    const signed char* at = static_cast<const signed char*>(bytes);
    uint32_t h = 0;
    for (uint64_t i = 0; i < length; ++i)
    {
        h += static_cast<uint32_t>(static_cast<int32_t>(at[i]));
        h += h << 10;
        h ^= h >> 6;
    }
    // The final shifts spread the last bytes' bits across the whole hash.
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

void xmap_xer_write(const std::string& text, bool flush)
{
    // Holding the log lock across both the write and the flush keeps this text whole relative to
    // other writers that take the same lock.
    UTL_log_lock lock;
    xer.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (flush)
        xer.flush();
}
