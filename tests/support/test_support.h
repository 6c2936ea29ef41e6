#pragma once

#include <string>

// The private folder that stands in for the home folder during a test program's run; it ends in "/".
const std::string& test_home_dir();

// Makes a fresh, empty folder under the test home folder and returns its path ending in "/".
std::string test_make_temp_dir(const char* stem);

// Reads a whole file; empty when it cannot be read.
std::string test_read_file(const std::string& path);

// Writes a whole file, replacing it; false on failure.
bool test_write_file(const std::string& path, const std::string& bytes);
