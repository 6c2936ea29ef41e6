#pragma once

#include <list>
#include <string>

// Paths are UTF-8 byte strings with "/" as the only separator. A path not beginning with "/" is relative to
// the application folder `app_path` (core/types/hl_globals.h), and while `case_sensitive` is non-zero a path
// whose components exist on disk only in another letter case is corrected to the case found on disk. Every
// function here is re-entrant and may run on any thread: it keeps no state beyond the private temporary
// folder (made once, under a lock) and reads only its arguments, `app_path` and `case_sensitive`.

enum os_dir_type : int
{
    os_dir_this_app = 0,     // the application folder, ending in "/"
    os_dir_this_app_exe = 1, // the running executable's own path
    os_dir_desktop = 2,      // $HOME + "/"
    os_dir_default_apps = 3, // $HOME + "/"
    os_dir_temp = 4,         // this process's private temporary folder, ending in "/"
    os_dir_prefs = 5         // $HOME + "/.nim-brel/", created on every request
};

// Writes the folder's path into `out`. The application entries go through MACIBM_set_app_path
// (core/files/FILE_app_path.h, which also sets `case_sensitive` to 1). The HOME entries leave `out` exactly
// as it was when HOME is unset; os_dir_prefs also creates its folder (mode 0700: it holds the preferences), ignoring a
// failure. os_dir_temp is a folder made on first request with mkdtemp under $TMPDIR (else "/tmp"), mode 0700,
// and kept until remove_os_temp_dir(); `out` is left unchanged when it cannot be made. Other values leave
// `out` unchanged.
void get_OS_abs_path(os_dir_type which, std::string& out);

// The user's desktop folder as the desktop environment names it, with a trailing "/": XDG_DESKTOP_DIR of
// "user-dirs.dirs" in $XDG_CONFIG_HOME (when set to an absolute path) or else in $HOME/.config, written
// "$HOME/..." or as an absolute path; without such an entry $HOME/Desktop. Empty when HOME is unset or the
// folder does not exist (a folder of that name that the user never made is no desktop). Reads the file at
// each call.
std::string xdg_desktop_folder();

// Removes the private temporary folder and everything in it, if it was made; a later request for
// os_dir_temp makes a new one. Called at shutdown.
void remove_os_temp_dir();

// The same from a signal handler: async-signal-safe (no lock, no allocation; only open, getdents64,
// unlinkat and close), it removes the folder's entries, at most 16 levels deep, and the folder itself,
// following no link. Does nothing when no folder was made. The process is expected to end right after.
void remove_os_temp_dir_in_signal();

// Installs handlers for SIGTERM, SIGINT and SIGHUP that remove the temporaries of the files being replaced
// (FILE_remove_replacements_in_signal, core/files/FILE_fd.h) and the private temporary folder
// (remove_os_temp_dir_in_signal) and then end the process by the same signal. A signal that the process
// was started with ignored (as under nohup) stays ignored. For programs without the shell's fatal-signal
// handlers (core/ui/hl_init.h), which do the same; main thread, at start.
void FILE_remove_temp_dir_on_end_signals();

// Makes `path` absolute (an empty path becomes `app_path`) and, while `case_sensitive` is non-zero,
// corrects its letter case with findPath. A path of 500 characters or more is made absolute only.
void set_path_to_full(std::string& path);
std::string path_to_full_helper(std::string path);

// `root` + `relative` for a path inside a folder that is used exactly as given (an installation folder):
// `root` (ending in "/") is made absolute like set_path_to_full does but never corrected, and only the
// components of `relative` are corrected for letter case, as findPath would correct them. A whole path of
// 500 characters or more is joined only.
std::string path_to_full_beneath(const std::string& root, const std::string& relative);

// "Custom Data/" + name made full when that file exists, otherwise "Resources/" + name made full.
std::string data_path_to_full_helper(const std::string& name);

// Corrects the letter case of a zero-terminated path in place, component by component from the left: the
// first entry of each parent folder, in the system's listing order, that equals the component with ASCII
// case ignored replaces it. Stops at the first component without a match or whose folder cannot be read.
// A path that exists as spelled is left alone. The length never changes.
void findPath(char* path);

// The component walk of findPath without its first look at the path as spelled: corrects the components
// from the one at index `start` on (the text before it counts as already corrected) and returns the index
// of the first component that matched nothing, or the path's length when every one matched. A caller
// that corrects many paths of one folder walks the folder once and each leaf from there.
size_t findPath_walk(char* path, size_t start);

std::string compute_full_path(const std::string& a, const std::string& b); // a + b
bool is_path_full(const std::string& path);                                // non-empty, starts with "/"

// Appends the non-empty components of `path` to `out` (which is not cleared); the empty path gives one
// empty component.
void make_component_list(const std::string& path, std::list<std::string>& out);

// The parts joined with one "/" between each two; an empty list gives the empty string.
std::string join_component_list(const std::list<std::string>& parts);

// The path of `target` relative to the folder `origin` (every origin component counts as a folder),
// comparing components byte for byte; never begins or ends with "/". An empty origin gives `target`.
std::string compute_relative_path(const std::string& origin, const std::string& target);

// Replaces every ":" and "\\" by "/".
void set_path_to_right_dirchars(std::string& path);

// This platform has no shortcut files: returns false and leaves `path` unchanged.
bool ResolveShortcut(std::string& path);

// Writes into `folder` the folder part of `path`, with its trailing "/": /x/y.txt gives /x/, a/b/c/ gives
// a/b/, y.txt gives the empty string.
void get_path_with_path(std::string& folder, const std::string& path);
