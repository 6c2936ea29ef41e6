#include "core/thread/UTL_log.h"

#include "core/memory/UTL_memory.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::list<log_chunk*> gDebugLog;
const char* const nimbrel_log_priority_text[5] = {"D/", "I/", "W/", "E/", nullptr};

// Shared by all threads.
static char s_line[log_line_size] NIM_GUARDED_BY(gDebugLogLock);

// The blocks are left to the end of the process while the list that orders them is destroyed at exit;
// this table keeps them reachable after that, so leak checkers do not report them.
static log_chunk* s_blocks[log_chunk_count] NIM_GUARDED_BY(gDebugLogLock);

static void write_ring_line(int level, const char* tag, const char* text)
{
    nimbrel_log_write(level, tag, "%s", text);
}

static const UTL_log_ring s_ring{write_ring_line, nimbrel_log_flush};

void nimbrel_log_start()
{
    // Allocated before the lock is taken: a failed allocation raises the out-of-memory alert, which logs.
    log_chunk* chunks[log_chunk_count];
    for (log_chunk*& chunk : chunks)
    {
        chunk = static_cast<log_chunk*>(malloc_retry(sizeof(log_chunk)));
        chunk->used = 0;
        chunk->flushed = 0;
    }
    {
        UTL_log_lock lock;
        for (int i = 0; i < log_chunk_count; ++i)
        {
            gDebugLog.push_back(chunks[i]);
            s_blocks[i] = chunks[i];
        }
    }
    UTL_log_set_ring(&s_ring);
}

void nimbrel_log_stop()
{
    UTL_log_set_ring(nullptr);
    UTL_log_lock lock;
    for (log_chunk*& block : s_blocks)
    {
        free(block);
        block = nullptr;
    }
    gDebugLog.clear();
}

static void write_unflushed(log_chunk* chunk) NIM_REQUIRES(gDebugLogLock)
{
    if (chunk->flushed < chunk->used)
        xer.write(chunk->text + chunk->flushed, chunk->used - chunk->flushed);
    chunk->flushed = chunk->used;
}

static size_t fill_chunk(log_chunk* chunk, const char* begin, size_t length) NIM_REQUIRES(gDebugLogLock)
{
    const size_t room = static_cast<size_t>(log_chunk_size - chunk->used);
    const size_t take = std::min(room, length);
    memcpy(chunk->text + chunk->used, begin, take);
    chunk->used += static_cast<int32_t>(take);
    return take;
}

// A block reaches the file only as the oldest block, so the file always receives text in order.
static void recycle_and_fill(const char* begin, const char* end) NIM_REQUIRES(gDebugLogLock)
{
    while (begin < end)
    {
        log_chunk* oldest = gDebugLog.front();
        write_unflushed(oldest);
        oldest->used = 0;
        oldest->flushed = 0;
        gDebugLog.splice(gDebugLog.end(), gDebugLog, gDebugLog.begin());
        begin += fill_chunk(oldest, begin, static_cast<size_t>(end - begin));
    }
    xer.flush();
}

// The append step shared by the write functions.
static void nimbrel_log_write_raw_internal(const char* begin, const char* end) NIM_REQUIRES(gDebugLogLock)
{
    if (begin >= end || gDebugLog.empty())
        return;
    for (log_chunk* chunk : gDebugLog)
    {
        begin += fill_chunk(chunk, begin, static_cast<size_t>(end - begin));
        if (begin == end)
            return;
    }
    recycle_and_fill(begin, end);
}

void nimbrel_log_write_raw(const char* begin, const char* end)
{
    UTL_log_lock lock;
    nimbrel_log_write_raw_internal(begin, end);
}

// Formats the prefix and message into s_line; returns the line's length including its line end.
static size_t format_line(int level, const char* tag, const char* format, va_list args)
    NIM_REQUIRES(gDebugLogLock)
{
    float hours = 0, minutes = 0, seconds = 0;
    xtim_class::xtim_hrs_min_sec(xtim.elapsed.load(), &hours, &minutes, &seconds);
    const int last = log_line_size - 1;
    int length = snprintf(s_line, log_line_size, "%d:%02d:%06.3f %s%s: ", static_cast<int>(hours),
                          static_cast<int>(minutes), seconds, nimbrel_log_priority_text[level], tag);
    length = std::clamp(length, 0, last);
    const int message = vsnprintf(s_line + length, static_cast<size_t>(log_line_size - length), format, args);
    length = std::min(length + std::max(message, 0), last);
    if (length == 0 || s_line[length - 1] != '\n')
        s_line[length++] = '\n';
    return static_cast<size_t>(length);
}

void nimbrel_log_write_va(int level, const char* tag, const char* format, va_list args)
{
    UTL_log_lock lock;
    const size_t length = format_line(level, tag, format, args);
    nimbrel_log_write_raw_internal(s_line, s_line + length);
}

void nimbrel_log_write(int level, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    nimbrel_log_write_va(level, tag, format, args);
    va_end(args);
}

void nimbrel_log_flush()
{
    UTL_log_lock lock;
    for (log_chunk* chunk : gDebugLog)
        write_unflushed(chunk);
    xer.flush();
}

bool nimbrel_log_flush_if_free() NIM_NO_THREAD_SAFETY_ANALYSIS
{
    UTL_log_try_lock lock;
    if (!lock.owns())
        return false;
    for (log_chunk* chunk : gDebugLog)
        write_unflushed(chunk);
    xer.flush();
    return true;
}

void nimbrel_dump_log_to_disk()
{
    nimbrel_log_flush();
}

// Walks the ring's text as display lines. `on_break` runs when a line ends (CR, LF or wrap) and
// receives the number of the line that starts; `on_byte` receives every byte that is not CR or LF.
template <typename Break, typename Byte>
static void scan_display_lines(int wrap_width, Break on_break, Byte on_byte) NIM_REQUIRES(gDebugLogLock)
{
    int line = 0;
    int column = 0;
    for (const log_chunk* chunk : gDebugLog)
    {
        for (int i = 0; i < chunk->used; ++i)
        {
            const char c = chunk->text[i];
            ++column;
            if (c == '\r' || c == '\n')
            {
                column = 0;
                on_break(++line);
            }
            else
                on_byte(line, c);
            if (column >= wrap_width)
            {
                column = 0;
                on_break(++line);
            }
        }
    }
}

int nimbrel_log_get_line_count(int wrap_width)
{
    UTL_log_lock lock;
    int lines = 0;
    scan_display_lines(
        wrap_width, [&](int) { ++lines; }, [](int, char) {});
    return lines;
}

void nimbrel_log_get_line_range(int first, int count, int wrap_width, std::vector<std::string>& out)
{
    out.clear();
    UTL_log_lock lock;
    auto wanted = [&](int line) { return first <= line && line < first + count; };
    if (first <= 0 && wanted(0))
        out.emplace_back();
    scan_display_lines(
        wrap_width,
        [&](int line)
        {
            if (wanted(line))
                out.emplace_back();
        },
        [&](int line, char c)
        {
            if (wanted(line))
                out.back().push_back(c);
        });
}
