#pragma once

#include <cstddef>

// The run-time library loader of the desktop services the program uses without linking them (the file
// choosers' toolkit, the session bus): it tries a list of library names in order and fills a table of
// entry points from the first library that has every required one. Main thread only (it clears and reads
// the dynamic loader's error text, which is per thread). Its lines go to standard output.

// One entry point: `name` is looked up and its address stored in `*place` (left untouched when missing).
struct WIN_dynlib_symbol
{
    const char* name;
    void** place;
    bool required;
};

// For each of the `name_count` names in order: prints "Trying '<name>'\n", opens it with lazy binding and
// looks up every row of `symbols` in order; a missing symbol prints "Couldn't load symbol '<name>':
// <loader error>\n", and a missing required one closes the library and goes on with the next name.
// Returns the handle of the first library that has every required symbol, with the table filled from
// it; the caller owns the handle (WIN_unload_library). Null when no name works; the table may then hold
// addresses from a library that has been closed again, so it must not be called.
void* WIN_load_library(const char* const* names, size_t name_count, const WIN_dynlib_symbol* symbols,
                       size_t symbol_count);

// Closes a handle of WIN_load_library; null does nothing.
void WIN_unload_library(void* handle);
