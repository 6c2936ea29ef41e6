#pragma once

#include "core/files/FILE_fd.h"
#include "core/files/UTL_error.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Folder creation and deletion below the installation folder that never follow a symbolic link in a
// component below it, so that a link planted inside an installation cannot make the installer create,
// write or delete anything outside it. Every such operation goes through the one walk here
// (beneath_walk): the calls here and the disk writer (ins_writer.h).
//
// `root` is the installation folder, ending in "/". It is made full (relative to the application folder)
// but used as given, never corrected for letter case; the path up to and including `root` may pass
// through links, since the user chose it. `relative` is a path below `root`: "/"-separated, not
// beginning with "/", every component non-empty and neither "." nor ".."; a final "/" names a folder.
// Its letter case is corrected as the file operations do, below `root` only (path_to_full_beneath).
//
// Results are 0 for success, else category-4 codes: EINVAL for an empty `root` or a `relative` of any other
// form, ENOTDIR when a component below `root` that must be walked through is neither a folder nor a link,
// otherwise the system's errno (ENOENT for a missing `root`); but the own code ERR_OWN_LINKED_FOLDER
// (category 7, 20019) when that component is a symbolic link: its text tells the user that the installer
// does not follow it. Stateless; any thread. Each call blocks on the file system for a few system calls
// per component.

// Creates every missing folder of `relative` (all its components are folders; a final "/" is optional)
// with mode 0755 less the umask. A folder that is already there counts as success; a link in its place
// gives ERR_OWN_LINKED_FOLDER, never a folder at the link's target.
err_code_t beneath_make_folder(const std::string& root, const std::string& relative);

// Removes the file or link named by `relative` (a link itself, never its target), or, when `relative`
// ends in "/", that empty folder (a link there gives ENOTDIR). The folders on the way are walked without
// following links.
err_code_t beneath_delete(const std::string& root, const std::string& relative);

// Writes `bytes` as the whole new contents of the file named by `relative` (not ending in "/"), with
// permission bits exactly `mode` (set on the open file, so the umask takes nothing off): a new temporary
// file in the file's folder, made exclusively and never through a link, renamed over the path once it
// is complete. Missing folders on the way are made as beneath_make_folder makes them. Whatever was at
// the path, a link included, is replaced, never written through; on failure it stays as it was and no
// temporary is left.
err_code_t beneath_replace_file(const std::string& root, const std::string& relative,
                                const std::string& bytes, mode_t mode);

// `relative` cut into its components.
struct beneath_path
{
    std::vector<std::string> parts; // each non-empty, neither "." nor ".."
    bool names_folder = false;      // the path ended in "/"
};

// Cuts `relative` into `out` (which must be empty). False for an empty path, one beginning with "/" and
// one with an empty, "." or ".." component: such a path could name something outside the root.
bool beneath_split(const std::string& relative, beneath_path& out);

// The walk: opens the folder `root_full` (a full path; the path up to and including it may pass through
// links, since the user chose it) and walks down the first `count` components of `path` (at most all of
// them), opening each inside the folder before it and never following a symbolic link, so the folder
// reached lies below the root whatever links exist below it. With `create`, a missing folder on the way is
// made first (mode 0755 less the umask; one that another process makes meanwhile serves as well).
//
// On success returns 0 and `folder` owns a descriptor of the last folder reached (the root itself for a
// `count` of 0). On failure `folder` holds none and the result is ERR_OWN_LINKED_FOLDER when a component
// to walk through is a symbolic link, ENOTDIR when it is neither a folder nor a link, otherwise the failing
// call's errno (ENOENT for a missing root, and without `create` for a missing component). Any thread;
// blocks for a few system calls per component.
err_code_t beneath_walk(const std::string& root_full, const beneath_path& path, size_t count, bool create,
                        FILE_fd& folder);

// The installation folder `root` as the walk and the disk writer use it: made full but never corrected for
// letter case, ending in "/"; empty when `root` is. Stateless; any thread.
std::string beneath_root_full(const std::string& root);

// How one step of the walk treats a missing folder: `no` fails with ENOENT, `yes` makes it (mode 0755 less
// the umask), `missing` makes it as well but tries that first, for a caller that knows the folder is not
// there yet (one system call fewer); the results are the same either way.
enum class beneath_create
{
    no,
    yes,
    missing
};

// One step of the walk: opens folder `name` (one component of a beneath_split path) of the open folder
// `parent` without following a symbolic link, making it first as `create` says. On success returns 0 and
// `out` owns the folder's descriptor; the results are beneath_walk's (ERR_OWN_LINKED_FOLDER for a link,
// ENOTDIR for anything else that is no folder, EINVAL for a name that did not come from beneath_split). Any
// thread.
err_code_t beneath_step(int parent, const std::string& name, beneath_create create, FILE_fd& out);

// The folder that makes a walk to `relative` (below the installation folder `root`, both as
// beneath_make_folder takes them) fail with ERR_OWN_LINKED_FOLDER: the path below `root`, letter case
// corrected, of the first component on the way that is a symbolic link, without a final "/"; empty when
// the walk meets none (or fails otherwise first). The link is never followed. For a failure's message: it
// names the link, which may lie above the folder that failed. Any thread; blocks as beneath_walk does.
std::string beneath_linked_folder(const std::string& root, const std::string& relative);

// The form in which two names match for the letter-case correction (as findPath compares): ASCII letters in
// lower case, every other byte as it is. Any thread.
std::string beneath_folded(const std::string& name);
