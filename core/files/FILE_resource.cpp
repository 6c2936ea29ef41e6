/*
 * Recognizes "RESOURCE:" paths and finds a built-in file's bytes by looking up its start and end
 * symbols among the running program's exported symbols, after turning the file name into a symbol
 * stem. Nothing is cached: each lookup opens the program handle again.
 */
#include "core/files/FILE_resource.h"

#include <dlfcn.h>

#include <climits>

static const char s_resource_prefix[] = "RESOURCE:";
static const size_t s_resource_prefix_len = sizeof(s_resource_prefix) - 1;

bool UTL_path_is_resource(std::string& path)
{
    if (path.compare(0, s_resource_prefix_len, s_resource_prefix) != 0)
        return false;
    path.erase(0, s_resource_prefix_len);
    return true;
}

static std::string resource_symbol_stem(const std::string& name)
{
    std::string stem = "_binary_" + name;
    // Starts at 8, the length of "_binary_", so only the name is changed: "ui-font.ttf" gives
    // "_binary_ui_font_ttf".
    for (size_t i = 8; i < stem.size(); ++i)
        if (stem[i] == '.' || stem[i] == '-')
            stem[i] = '_';
    return stem;
}

const char* UTL_resource_get_memory(const std::string& name, int& size)
{
    const std::string stem = resource_symbol_stem(name);
    // The main program's handle sees exactly the symbols the executable exports.
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr)
        return nullptr;
    const char* start = static_cast<const char*>(dlsym(program, (stem + "_start").c_str()));
    const char* end = static_cast<const char*>(dlsym(program, (stem + "_end").c_str()));
    dlclose(program);
    // A block whose length does not fit the int `size` counts as no file.
    if (start == nullptr || end == nullptr || end < start || end - start > INT_MAX)
        return nullptr;
    size = static_cast<int>(end - start);
    return start;
}
