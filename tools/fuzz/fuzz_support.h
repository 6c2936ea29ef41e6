#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pieces shared by the harnesses of this folder. Every harness runs on one thread.

// This harness's private scratch folder, ending in "/": made under $TMPDIR (else "/tmp") on the first call
// and removed with everything in it when the process exits normally. Ends the process when it cannot be
// made.
const std::string& fuzz_scratch_folder();

// Removes everything inside `folder` (ending in "/") without following links, and the folder itself
// unless `keep` is true. Names the file operations would not list (a ":" in a name) are removed too.
void fuzz_remove_all(const std::string& folder, bool keep);

// Writes `size` bytes at `data` to `path`, replacing it. Ends the process when that fails.
void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);

// The input cut at each NUL byte: "a\0b" gives {"a", "b"}; the empty input gives one empty part.
std::vector<std::string> fuzz_split_at_nul(const uint8_t* data, size_t size);

// Shows warning alerts nowhere, so that a reader's reports of bad input do not flood the output, and
// aborts on any other alert: a fatal or assertion alert on outside input is a fault of the harnessed
// reader. Call once before the first input.
void fuzz_quiet_warnings();
