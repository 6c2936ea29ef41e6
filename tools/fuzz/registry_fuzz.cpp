// libFuzzer harness: the registry of installed copies over any file contents, in a private home folder.
// The input up to its first NUL is also registered, twice: a path with a control character never changes
// the file, and registering a path the file already holds adds nothing, however long the path is.
#include "core/installer/UTL_registry.h"
#include "tools/fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::string registry_file()
{
    static const std::string path = []
    {
        const std::string home = fuzz_scratch_folder() + "home";
        if (mkdir(home.c_str(), 0700) != 0 || setenv("HOME", home.c_str(), 1) != 0)
            abort();
        return home + "/.nim-brel/nim-brel_install_10.txt";
    }();
    return path;
}

static long file_size(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

static bool has_control_character(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string registry = registry_file();
    std::vector<std::string> paths;
    UTL_locate_all_nim_brels(paths); // makes the per-user folder
    fuzz_write_file(registry, data, size);
    UTL_locate_all_nim_brels(paths);
    for (const std::string& path : paths)
        if (path.empty() || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
            abort();

    const std::string path = fuzz_split_at_nul(data, size)[0];
    const long before = file_size(registry);
    UTL_register_nimbrel(path);
    const long once = file_size(registry);
    UTL_register_nimbrel(path);
    if (file_size(registry) != once || (has_control_character(path) && once != before))
        abort();
    remove(registry.c_str());
    return 0;
}
