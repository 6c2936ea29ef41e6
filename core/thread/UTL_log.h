#pragma once

#include "core/types/UTL_log_file.h"

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The program's log. Lines go into an in-memory ring of four blocks; the log file stream `xer`
// (core/types/UTL_log_file.h) receives a block's text only when the block is recycled for new text or when
// the log is flushed, so the latest 48 to 64 KiB always stay in memory and the file is written in
// large pieces, always in chronological order.
//
// Threads: every function may be called from any thread after nimbrel_log_start. Each takes
// gDebugLogLock, which is not recursive: none may be called while holding it. Before
// nimbrel_log_start (and after nimbrel_log_stop) text handed to the log is lost.
//
// Other code that writes straight into `xer` holds gDebugLogLock, through a UTL_log_lock, around that
// write and its flush only; such text reaches the file ahead of older ring text that is not yet written.

constexpr int log_chunk_size = 16384;
constexpr int log_chunk_count = 4;
constexpr int log_line_size = 4096;

// One block of the ring. Text is not terminated and lines may continue into the next block.
struct log_chunk
{
    char text[log_chunk_size];
    int32_t used;    // bytes of text, 0 to log_chunk_size
    int32_t flushed; // leading bytes already written to the file, 0 to used
};

// The ring, oldest block first; four blocks while the log runs. The lock is core/types/UTL_log_file.h's.
extern std::list<log_chunk*> gDebugLog NIM_GUARDED_BY(gDebugLogLock);

// The level texts "D/", "I/", "W/", "E/" indexed by level 0 to 3, then a null entry.
extern const char* const nimbrel_log_priority_text[5];

// Allocates the four blocks and installs the ring for the code below it (UTL_log_set_ring), which
// writes the alert's box lines through it. Called once, early in start-up, before any other thread
// exists; a failed allocation is the fatal out-of-memory path.
void nimbrel_log_start() NIM_EXCLUDES(gDebugLogLock);

// Frees the blocks; the lock stays usable. Text handed to the log afterwards is lost until
// nimbrel_log_start runs again.
void nimbrel_log_stop() NIM_EXCLUDES(gDebugLogLock);

// Appends one line "h:mm:ss.sss L/TAG: message\n" stamped with the frame clock's running time.
// `level` is 0 to 3. A line is cut at 4,095 bytes before its line end; a message that already ends
// in "\n" gets no second one.
void nimbrel_log_write(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4))) NIM_EXCLUDES(gDebugLogLock);
void nimbrel_log_write_va(int level, const char* tag, const char* format, va_list args)
    NIM_EXCLUDES(gDebugLogLock);

// Appends the bytes [begin, end) unchanged: no prefix, no line end.
void nimbrel_log_write_raw(const char* begin, const char* end) NIM_EXCLUDES(gDebugLogLock);

// Writes every block's unwritten text to `xer` and flushes it. The blocks keep their text.
void nimbrel_log_flush() NIM_EXCLUDES(gDebugLogLock);
void nimbrel_dump_log_to_disk() NIM_EXCLUDES(gDebugLogLock);

// nimbrel_log_flush for a handler of a fatal signal: does nothing when the log's lock is held (the
// signal may have interrupted its holder), so it never waits. False when it did nothing.
bool nimbrel_log_flush_if_free();

// Display lines of the ring's text when wrapped at `wrap_width` (positive) columns: a line ends at
// every CR and every LF and when its length reaches the width. A last line without a line end is
// not counted.
int nimbrel_log_get_line_count(int wrap_width) NIM_EXCLUDES(gDebugLogLock);

// Replaces `out` with display lines [first, first + count) of the ring's text, split as above; line
// ends are not copied.
void nimbrel_log_get_line_range(int first, int count, int wrap_width, std::vector<std::string>& out)
    NIM_EXCLUDES(gDebugLogLock);
