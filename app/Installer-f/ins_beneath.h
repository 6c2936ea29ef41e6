#pragma once

#include "core/files/UTL_error.h"

#include <string>

// Folder creation and deletion below the installation folder that never follow a symbolic link in a
// component below it, so that a link planted inside an installation cannot make the installer create or
// delete anything outside it.
//
// `root` is the installation folder, ending in "/". It is made full (relative to the application folder)
// but used as given, never corrected for letter case; the path up to and including `root` may pass
// through links, since the user chose it. `relative` is a path below `root`: "/"-separated, not
// beginning with "/", every component non-empty and neither "." nor ".."; a final "/" names a folder.
// Its letter case is corrected as the file operations do, below `root` only (path_to_full_beneath).
//
// Results are category-4 codes, 0 for success: EINVAL for an empty `root` or a `relative` of any other form,
// ELOOP when a component below `root` that must be walked through is a symbolic link, ENOTDIR when it is
// neither a folder nor a link, otherwise the system's errno (ENOENT for a missing `root`). Stateless; any
// thread. Each call blocks on the file system for a few system calls per component.

// Creates every missing folder of `relative` (all its components are folders; a final "/" is optional)
// with mode 0755 less the umask. A folder that is already there counts as success; a link in its place
// gives ELOOP, never a folder at the link's target.
err_code_t beneath_make_folder(const std::string& root, const std::string& relative);

// Removes the file or link named by `relative` (a link itself, never its target), or, when `relative`
// ends in "/", that empty folder (a link there gives ENOTDIR). The folders on the way are walked without
// following links.
err_code_t beneath_delete(const std::string& root, const std::string& relative);
