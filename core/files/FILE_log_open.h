#pragma once

#include <string>

// Where the program's log file goes and how it is opened, for the shell's start-up and for the headless
// engine, which starts without the shell. Main thread, at start-up, before any other thread exists.

// "$HOME/Nimbrel Installer Log.txt" (the name alone, so the current folder, without HOME), or the value of
// the "--log_path" option of the command line (core/files/UTL_cmdline.h), which is then also announced on
// standard output ("Log path changed to: <path>").
std::string FILE_log_path();

// Opens `xer` (core/types/UTL_log_file.h) on `path`, emptying the file, with fixed-point numbers. A link (or
// a second hard link) at `path` is removed and a file of its own made in its place, with a warning line in
// the log; its target is never written. A file that cannot be opened there, or something other than a
// regular file (a FIFO, a device, a folder), which is neither waited on nor written, is replaced by a new
// file of its own in the temporary folder ($TMPDIR, else "/tmp"), which outlives the run, and a warning on
// standard error names where the log goes ("nowhere" when that fails too).
void FILE_open_log(const std::string& path);

// The start of a run up to its log's header, the same for the shell's start-up and the headless engine:
// parses the command line into `cmdline` (the immediate-exit options print and end the process here, with
// status 0); reads the program's own path (MACIBM_set_app_path), sets `case_sensitive` to 1 and leaves
// `app_path` empty; unless the command line asks for the crash reporter (IsSimACrashReporter,
// core/memory/UTL_stat.h) starts the log (nimbrel_log_start), the allocator and the memory reserve; stores
// the page size in `mnw.page_size` and hands it to the file reader; takes the log path (FILE_log_path) and,
// unless running as crash reporter, opens the log file there (FILE_open_log). The header is the caller's
// next step (FILE_write_log_header). True when running as crash reporter, whose log file stays closed.
bool FILE_start_log(int argc, const char* const* argv);

// Writes the log's header (the program's title, the build date and the start time, and what the log is
// for) straight into `xer`.
void FILE_write_log_header();
