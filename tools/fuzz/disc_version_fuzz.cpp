// libFuzzer harness: the install disc's version file over any bytes, read for its release folder and,
// from a file, for the languages it offers. Whatever release folder it accepts is one line of text, and the
// language it asks for is one of the table's or none.
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/xmap.h"
#include "core/installer/UTL_installer.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The buffer is exactly the input's size so that any read past the end is caught by the sanitizer.
    const std::vector<char> bytes(data, data + size);
    xmap_class reader;
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    sim_info_struct info;
    const int result = UTL_read_dvd_version_from(reader, info);
    reader.start = reader.cursor = reader.end = nullptr;
    if (result != INS_READ_OK && result != INS_READ_TOO_NEW && result != INS_READ_NOT_VALID)
        abort();
    if (info.release_dir.find_first_of(std::string("\n\r", 2)) != std::string::npos)
        abort();

    const std::string path = fuzz_scratch_folder() + "dvd_version.txt";
    fuzz_write_file(path, data, size);
    const int lang = UTL_limit_lang(path, LANG_ENGLISH);
    if (lang != LANG_NONE && (lang < LANG_ENGLISH || lang >= LANG_COUNT))
        abort();
    return 0;
}
