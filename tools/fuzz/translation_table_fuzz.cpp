// libFuzzer harness: the translation table loader over any bytes, with the plural rule that runs
// every check.
#include "core/files/FILE_translation.h"
#include "core/files/UTL_translate.h"
#include "core/files/xmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> bytes(data, data + size);
    xmap_class reader;
    reader.path = "fuzz.txt";
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    UTL_translate_begin_load(2);
    FILE_translation_read_from(reader);
    UTL_translate_clear();
    reader.start = reader.cursor = reader.end = nullptr;
    return 0;
}
