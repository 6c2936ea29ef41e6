#pragma once

#include "core/files/UTL_error.h"

#include <cstddef>
#include <string>
#include <vector>

// The install information's size bound, shared by the window's install-information step and the headless
// engine: a server list or a manifest past the list size limit (the setting "_list_size_limit",
// UTL_list_size_limit) is a bad download (own-category 20016), refused before it is held whole. Any
// thread; each call reads the setting afresh and blocks only on the disk.

// The most bytes the server list's or the manifest archive's body may hold, as the HTTP client's
// `max_body` counts them: the limit, clipped to what size_t holds.
size_t info_list_body_limit();

// The failure of a server list or manifest request as the user is told it: a body past the limit
// (libcurl's "maximum file size exceeded", curl-category 63) is a bad download; any other code is
// returned as it is.
err_code_t info_list_request_error(err_code_t code);

// Unpacks only the member "directory.txt" of the zip archive in `archive` into `path`, replacing it
// whole. A member whose announced or actual size passes the list size limit (UTL_list_size_limit) is
// refused before it is held or written, and so is one that cannot be read whole (a bad CRC, corrupt
// data, fewer or more bytes than announced). Returns 0; a zip-category code when the archive cannot be
// opened or its member not described; category 8 value 3 (cannot be opened) when the archive holds no
// such member; own-category 20016 (a bad download) for a refused member; errno ENOMEM when the bytes find
// no memory; or the code of the failed write.
err_code_t info_unpack_manifest(const std::vector<char>& archive, const std::string& path);

// The same for the zip archive in the file at `zip_path`, read by position and never held whole; an
// errno-category code when that file cannot be opened or described.
err_code_t info_unpack_manifest_file(const std::string& zip_path, const std::string& path);
