#pragma once

#include <string>
#include <vector>

// The registry of installed copies: the per-user text file "nim-brel_install_10.txt" in the per-user
// folder (os_dir_prefs), one installation folder per line ended by "\n", in the order of registration,
// no header. It only grows: nothing removes a line, and a hand-edited file may name a folder twice.
//
// On reading, a line of any length ends at its "\n"; its text ends at its first "\r" or NUL. The registry
// is read only when it is a regular file of at most 4 MiB, and is never written through a link: anything
// else counts as no registry, with a warning line in the log (core/files/FILE_guarded.h). Warnings go
// straight into the log file stream (`xer`), without the log's line prefix. Main thread; both calls
// block only on local file access.

// Adds `path` as a new last line unless a line already names the same folder: lines are compared byte for
// byte (no case folding) except that one closing "/" is ignored, so "a" and "a/" are one folder and
// registering the other form adds no line. A last line without its line break gets one first. A path holding
// a control character (below 0x20, or 0x7f) is never written: it only logs a warning. A registry that cannot
// be read is appended to without that test; one that cannot be written, or a missing home folder, only logs a
// warning.
void UTL_register_nimbrel(const std::string& path);

// The test that a folder named by a registry line must pass, beyond existing, to be listed: the program
// installs its "is an installed copy" test before it first reads the registry, so that a line naming a
// folder that is no copy is never offered as one. Null (the default) lists every existing folder. Main
// thread.
typedef bool (*UTL_registry_copy_test)(const std::string& folder);
void UTL_set_registry_copy_test(UTL_registry_copy_test test);

// Empties `paths`, then appends, in file order, every registry line that names an existing folder
// (one trailing "/" ignored) and passes the copy test, when one is installed; the test is given the
// folder with its closing "/". Lines for folders that no longer exist, or that fail the test, are
// skipped but stay in the file; empty lines name no folder and are skipped too. No home folder: a
// warning and no folders.
void UTL_locate_all_nim_brels(std::vector<std::string>& paths);
