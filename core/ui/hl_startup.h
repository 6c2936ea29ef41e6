#pragma once

#include <string>

// Brings the platform up before the first frame, in this order: installs the shell's hooks for the layers
// below it (MACIBM_install_shell_hooks), parses the command line into `cmdline` (the immediate-exit
// options print and end the process here, with status 0), starts the log and the memory reserve (skipped
// when running as crash reporter), opens the log file `xer` on "Nimbrel Installer Log.txt" in the home
// folder or on the path of "--log_path", writes its header and the option list, and starts the
// diagnostics hooks. A log file that cannot be opened is not reported; its text is lost. Main thread,
// once, before any other thread exists.
void MACIBM_init(int argc, const char* const* argv);

// The value part of one "/proc/cpuinfo" line of the form name, colon, value: the text after the first ":"
// with all white space (blanks, tabs, the line end) removed at both ends; empty without a ":".
std::string get_value_from_linux_cpuinfo(std::string line);

// Fills `mnw.cpu_text` with "<model> - Speed: <band> GHz - Cores: <n>": the model cut one character before
// its first "@" and without "(R)" and "(TM)", the 400 MHz band that `mhz` falls in ("3.2-3.6") and the
// processor count (UTL_count_processors). Main thread, at start-up.
void set_mnw_cpu(std::string model, int mhz);

// Copies the lines of the processor description `cpuinfo_path` that begin with "processor", "model name"
// or "cpu MHz" to the log file and describes the processor in `mnw` (set_mnw_cpu), then copies the
// "MemTotal" lines of `meminfo_path`. A file that cannot be opened gives "Unable to read CPU information."
// or "Unable to read mem information." in the log instead. Main thread, at start-up.
void MACIBM_read_machine_info(const char* cpuinfo_path, const char* meminfo_path);
