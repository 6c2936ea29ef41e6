// libFuzzer harness: the property-map reader over any text, then every typed accessor on every key. A map
// that was read is written to a file, which reads back to the same entries (those with a value).
#include "core/reflection/io_pmap.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Reads "P" lines from `bytes` until the end keyword "END" into `map`.
static void read_map(const std::vector<char>& bytes, io_pmap_class& map, const std::string& end_keyword)
{
    xmap_class reader;
    reader.path = "fuzz/map.txt";
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
    map.read_from_disk(reader, end_keyword);
    if (reader.cursor < reader.start || reader.cursor > reader.end)
        abort();
    reader.start = reader.cursor = reader.end = nullptr;
}

static void convert_every_value(io_pmap_class& map)
{
    for (const auto& entry : map.map)
    {
        int number = 0;
        unsigned char byte = 0;
        float ratio = 0;
        char buffer[8];
        map.io_obj(number, entry.first);
        map.io_obj(byte, entry.first);
        map.io_obj(ratio, entry.first);
        const size_t kept = entry.second.size() < 7 ? entry.second.size() : 7;
        if (map.io_cst(buffer, sizeof buffer, "%s", entry.first.c_str()) != 1 || strlen(buffer) != kept)
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* s_quiet = freopen("/dev/null", "w", stdout);
    (void)s_quiet;
    // A leading "#" selects the empty end keyword (a blank line or the end of the data ends the map).
    const bool blank_ends = size > 0 && data[0] == '#';
    const std::vector<char> bytes(data + (blank_ends ? 1 : 0), data + size);
    io_pmap_class first(0);
    read_map(bytes, first, blank_ends ? std::string() : std::string("END"));
    convert_every_value(first);

    const std::string path = fuzz_scratch_folder() + "map.txt";
    {
        std::ofstream out(path, std::ios::binary);
        if (!first.write_to_disk(out))
            abort(); // keys and values that were read can always be written
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    io_pmap_class second(0);
    read_map(text, second, std::string());
    std::map<std::string, std::string> expected;
    for (const auto& entry : first.map)
        if (!entry.second.empty())
            expected.insert(entry);
    if (second.map != expected)
        abort();
    remove(path.c_str());
    return 0;
}
