#pragma once

// Brings the platform up before the first frame, in this order: installs the shell's hooks for the layers
// below it (MACIBM_install_shell_hooks), parses the command line into `cmdline` (the immediate-exit
// options print and end the process here, with status 0), starts the log and the memory reserve (skipped
// when running as crash reporter), opens the log file `xer` on "Nimbrel Installer Log.txt" in the home
// folder or on the path of "--log_path", writes its header and the option list, and starts the
// diagnostics hooks. A log file that cannot be opened is not reported; its text is lost. Main thread,
// once, before any other thread exists.
void MACIBM_init(int argc, const char* const* argv);
