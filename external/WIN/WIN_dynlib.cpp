/*
 * Opens shared libraries at run time and fills a caller's table of entry points. Candidate names
 * are tried in order, and a library missing a required symbol is closed before the next name is
 * tried.
 */
#include "external/WIN/WIN_dynlib.h"

#include <dlfcn.h>

#include <cstdio>

static const char* loader_error()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

// True when every required row was found in `handle`.
static bool fill_symbols(void* handle, const WIN_dynlib_symbol* symbols, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Clearing the loader's error first makes the text printed for a failed lookup belong to
        // this dlsym call.
        dlerror();
        void* address = dlsym(handle, symbols[i].name);
        if (address == nullptr)
        {
            printf("Couldn't load symbol '%s': %s\n", symbols[i].name, loader_error());
            if (symbols[i].required)
                return false;
            // An optional symbol that is missing is reported but skipped, leaving its slot as it
            // was.
            continue;
        }
        *symbols[i].place = address;
    }
    return true;
}

void* WIN_load_library(const char* const* names, size_t name_count, const WIN_dynlib_symbol* symbols,
                       size_t symbol_count)
{
    for (size_t n = 0; n < name_count; ++n)
    {
        printf("Trying '%s'\n", names[n]);
        dlerror();
        void* handle = dlopen(names[n], RTLD_LAZY);
        if (handle == nullptr)
            continue;
        if (fill_symbols(handle, symbols, symbol_count))
            return handle;
        // The library lacked a required symbol, so it is closed, although slots filled from it
        // keep their addresses.
        dlclose(handle);
    }
    return nullptr;
}

void WIN_unload_library(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}
