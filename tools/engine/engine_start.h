#pragma once

// Start-up and shutdown of the headless driver from the layers below the shell: no display, window, GL,
// fonts or preference files are ever touched. Main thread.

// The command line, the program's path, the log (ring and file, with its header, as the installer opens
// them: FILE_start_log and FILE_write_log_header, core/files/FILE_log_open.h), the thread layer with its pool
// and run loop, the language (the default one, English when it is not offered; never asked) with its
// translations, and networking. The shell's hooks (core/types/hl_shell.h) are set so that an alert's box is
// printed as the installer prints it before it has a window: on standard output ("Nimbrel-System Error:", the
// four lines, "Sorry.") and on standard error (the four lines); and so that a shutdown from an alert runs
// engine_shutdown(0). SIGTERM, SIGINT and SIGHUP remove the temporaries of the files being written and the
// private temporary folder before they end the process (FILE_remove_temp_dir_on_end_signals). Once, before
// anything else of the engine runs.
void engine_start(int argc, const char* const* argv);

// Ends the run; the caller exits the process afterwards. With `stop_threads` non-zero it first stops the
// thread layer (THREAD_shutdown). Then networking stops, the log's remaining text is written and its file
// closed, and the private temporary folder is removed.
void engine_shutdown(int stop_threads);
