#pragma once

#include <string>
#include <vector>

// The private folder that stands in for the home folder during a test program's run; it ends in "/".
const std::string& test_home_dir();

// Makes a fresh, empty folder under the test home folder and returns its path ending in "/".
std::string test_make_temp_dir(const char* stem);

// Reads a whole file; empty when it cannot be read.
std::string test_read_file(const std::string& path);

// Writes a whole file, replacing it; false on failure.
bool test_write_file(const std::string& path, const std::string& bytes);

// The names in folder `dir` that do not begin with "." (with `hidden`, every name but "." and ".."), sorted;
// false when the folder cannot be read.
bool test_folder_names(const std::string& dir, std::vector<std::string>& names, bool hidden = false);

// A parameterised case's label as a test name: every byte that is not a letter or digit becomes "_".
std::string test_param_name(const char* label);
