// libFuzzer harness: the conditional scanner driven the way a line-oriented format reader drives it.
#include "core/files/xmap_cond.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const conditional_t variables[] = {{"A", 0}, {"B", 1}, {"NOTE", 1}, {nullptr, 0}};
    // Copied to exactly the input's size, so that any read past the end is caught by the
    // sanitizer.
    const std::vector<char> bytes(data, data + size);
    xmap_class reader;
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    {
        // Scoped in its own block so the scanner is gone before the reader's pointers are cleared
        // below.
        conditional_scanner scanner(&reader, variables);
        std::string line;
        while (reader.cursor < reader.end)
        {
            // Each pass reads one line, then lets the scanner take what follows.
            reader.TXT_str_scan_eoln(&line);
            scanner.scan_more();
        }
    }
    // Cleared so the reader no longer points into the vector's buffer when both leave scope.
    reader.start = reader.cursor = reader.end = nullptr;
    return 0;
}
