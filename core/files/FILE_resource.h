#pragma once

#include <string>

// Built-in files: read-only byte blocks carried inside the executable and named "RESOURCE:<file name>"
// (the shared constant `cert_path` holds the prefix). Each block is marked by the exported symbols
// "_binary_<mangled>_start" and "_binary_<mangled>_end", where <mangled> is the file name with every "."
// and "-" turned into "_"; cmake's nim_embed_resources() puts files into a program that way.
// Both functions keep no state and may be called from any thread.

// When `path` begins with exactly "RESOURCE:" (byte for byte, upper case), removes those nine characters
// and returns true; otherwise leaves `path` unchanged and returns false.
bool UTL_path_is_resource(std::string& path);

// Finds the built-in file `name` (the part after "RESOURCE:"). Returns its first byte and writes its length
// to `size`, or returns null and leaves `size` untouched when there is no such file. The name is matched
// case-sensitively. The bytes live for the whole run and must not be written or freed.
const char* UTL_resource_get_memory(const std::string& name, int& size);
