// libFuzzer harness: the server-list reader over any bytes (header check, records, server lines).
#include "core/files/xmap.h"
#include "core/installer/UTL_installer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The buffer is exactly the input's size so that any read past the end is caught by the sanitizer.
    const std::vector<char> bytes(data, data + size);
    xmap_class reader;
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    UTL_server_info_list list;
    UTL_read_server_list_from(reader, list);
    reader.start = reader.cursor = reader.end = nullptr;
    return 0;
}
