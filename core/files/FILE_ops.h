#pragma once

#include "core/files/UTL_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// File and folder operations. Every path is first made full with set_path_to_full (relative paths lie
// below the application folder; letter case is corrected). Failures come back as err_code_t, 0 for
// success; operating-system failures are category-4 codes of errno. No operation raises an alert, except
// the listing's assertion when recursive_delete_folder is given a folder without its trailing "/".
// The operations keep no state and may run on any thread, except launch_app and launch_app_lowlevel,
// which shut the process down (through the shell's shutdown, hl_shell_finishup of core/types/hl_shell.h)
// and belong to the main thread. Whole-file reads and writes loop over short
// transfers and handle 64-bit sizes.

// True when something that is not a folder exists at the path (links followed; a dangling link is false).
bool file_exists(const std::string& path);

// True when the path (one trailing "/" removed) is a folder or a link to one.
bool dir_exists(const std::string& path);

// True when the path is a symbolic link; `target`, when not null, receives the link's stored text (at
// most 499 bytes).
bool is_sim_link(const std::string& path, std::string* target);

// Copies one file's bytes, then gives the destination the source's permission bits (mode & 0777). The
// copy is written to a temporary file beside the destination and renamed over it, so an existing
// destination is replaced whole or not at all; on failure nothing is left behind. A source or destination
// that cannot be opened gives 0x40000002 (ENOENT) whatever the reason; a failed read or write its errno
// code (EIO when the system gave none). Copying a file onto itself leaves it intact.
err_code_t copy_file(const std::string& source, const std::string& destination);

// Copies a file, or a folder with everything below it (hidden entries included), creating the destination
// folders as needed. Stops at the first failing entry and returns its code; what was copied stays.
err_code_t copy_file_recursive(const std::string& source, const std::string& destination);

// Writes the whole file: the bytes go to a temporary file beside the target (created with mode 0660 less
// the umask, or with the permission bits of the file it replaces), which is then renamed over the target.
// On failure the temporary file is removed and an existing target stays as it was. Blocks on the disk.
err_code_t FILE_buffer_to_disk_uncached(const std::string& path, const std::vector<char>& bytes);

// Empties `bytes` (keeping its capacity) and reads the whole file into it. On a failed read or close the
// vector is released (emptied and its memory freed); a file that ends before its length gives EIO.
// A file too large to hold gives ENOMEM.
err_code_t FILE_disk_to_buffer_uncached(const std::string& path, std::vector<char>& bytes);

// Where FILE_disk_to_memory_uncached puts what it reads: called once with the byte count, before anything
// is read, and returns memory for at least that many bytes (null for none: the read then gives ENOMEM).
// It may block, and it may throw; the file is closed either way.
using FILE_reserve_fn = std::function<char*(size_t length)>;

// Reads what is at `path` whole into memory that the caller provides through `reserve`, for a caller that
// reads many files and keeps its buffers: nothing is zero-filled first and the path is looked up once.
// A symbolic link at the path (the last component is not followed) gives its stored text, at most 499
// bytes, and sets `is_link`; anything else is read like FILE_disk_to_buffer_uncached reads it (a folder
// gives EISDIR, a file that ends before its length EIO). The path as given is tried first; the letter-case
// correction of full paths runs only when nothing is there.
err_code_t FILE_disk_to_memory_uncached(const std::string& path, const FILE_reserve_fn& reserve,
                                        bool& is_link);

// The stored text of the symbolic link at `path` (never followed; the path is made absolute but not
// corrected for letter case), at most 499 bytes as FILE_disk_to_memory_uncached gives it, into memory from
// `reserve`. Nothing is opened, so whatever is at the path, a pipe or a device included, cannot make it
// wait. 0, EINVAL (0x40000016) when the path is not a link, or the failing call's code.
err_code_t FILE_link_to_memory(const std::string& path, const FILE_reserve_fn& reserve);

// An empty path gives 0x40000002 without touching the disk. A path ending in "/" removes that empty
// folder; any other path removes the file or link.
err_code_t delete_file(const std::string& path);

// Removes the folder (which must end in "/") with everything in it, hidden entries included. A link inside
// the tree is removed itself, never followed. Stops at the first failure and returns its code.
err_code_t recursive_delete_folder(const std::string& folder);

// Creates one folder (one trailing "/" removed; its parent must exist) with mode 0755 less the umask.
// An existing folder gives 0x40000011 (EEXIST).
err_code_t make_folder(const std::string& path);

// Renames folder + old_name to folder + new_name.
err_code_t rename_file(const std::string& folder, const std::string& old_name, const std::string& new_name);

// Sets the permission bits to 0755.
err_code_t make_file_executable(const std::string& path);

// Sets the large-address-aware flag (0x0020) in the COFF header of a Windows executable. A file without
// the "MZ" header gives 0x70004E2D, one without the "PE" signature 0x70004E2E, a short read or write EIO;
// such files are left unchanged.
err_code_t make_file_large_address_aware(const std::string& path);

// Size and free space (free blocks of the whole file system) of the file system holding the folder part
// of `path` (a trailing "/" is passed over, so a folder path names its parent). Either output may be null.
// On failure neither output is written.
err_code_t get_free_space(const std::string& path, uint64_t* total, uint64_t* free_bytes);

// What a file system offers a program that writes to it, in bytes.
struct file_system_space
{
    uint64_t total = 0;     // the file system's size
    uint64_t available = 0; // free space that a writer without special rights may use
    uint64_t block = 0;     // the unit of allocation: a file takes its size rounded up to whole blocks
};

// The space of the file system holding the folder part of `path`, as get_free_space names it. On failure
// `*space` is not written.
err_code_t get_file_system_space(const std::string& path, file_system_space* space);

// Does nothing on this platform.
void eject_dvd(const std::string& path);

// Starts the program `app` (one trailing "/" removed) with no arguments when `argument` is empty,
// otherwise with "-path" and `argument`, after writing a "Launching: " line to the log file. Returns -1
// when no process could be created or it could not execute the program (WIN_launch_app); otherwise shuts the
// installer down (saving the preferences when save_prefs is non-zero) and exits with status 0. `extra` has no
// effect.
int launch_app(const std::string& app, const std::string& argument, int save_prefs, int extra);

// Starts `path` with exactly `argv` (argv[0] included; null-terminated), passing on only standard input,
// output and error (FILE_close_inherited_descriptors). Returns errno when no process
// could be created. Otherwise with save_prefs non-zero the installer shuts down and exits with status 0;
// with save_prefs zero the process ends at once with status 1, without any shutdown.
int launch_app_lowlevel(const char* path, char* const argv[], int save_prefs);
