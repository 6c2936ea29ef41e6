// libFuzzer harness: the common file header check and the text and binary scanners over any bytes.
#include "core/files/FILE_header.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static const int s_servers[] = {1000, 0};
static const int s_manifest[] = {1000, 1004, 0};
static const int s_prefs[] = {10, 0};

// Points a reader at the input; the buffer is exactly the input's size so that any read past the
// end is caught by the sanitizer.
static void point_at(xmap_class& reader, const std::vector<char>& bytes)
{
    reader.start = reader.cursor = bytes.data();
    reader.end = bytes.data() + bytes.size();
}

static void scan_everything(xmap_class& reader)
{
    std::string text;
    int step = 0;
    while (reader.cursor < reader.end)
    {
        const char* before = reader.cursor;
        switch (step++ % 5)
        {
        case 0:
            reader.TXT_int_scan();
            break;
        case 1:
            reader.TXT_flt_scan_no_inline();
            break;
        case 2:
            reader.TXT_str_scan_match("SERVER", 1, '=');
            break;
        case 3:
            // Reads past the end raise an alert by design; the harness stays inside the data.
            if (reader.remaining() >= 2)
                reader.BIN_shr_scan();
            break;
        default:
            reader.TXT_str_scan_eoln(&text);
        }
        if (reader.cursor == before)
            reader.TXT_str_scan_eoln(nullptr);
        reader.TXT_line_num();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> bytes(data, data + size);
    xmap_class reader;
    std::string rest;
    point_at(reader, bytes);
    FILE_check_header(reader, HEADER_TYPE_TEXT, s_servers, "SERVERS", &rest);
    point_at(reader, bytes);
    FILE_check_header(reader, HEADER_TYPE_TEXT, s_manifest, "INSTALLER", nullptr);
    point_at(reader, bytes);
    FILE_check_header(reader, HEADER_TYPE_TEXT, s_prefs, nullptr, &rest);
    point_at(reader, bytes);
    if (size >= 5 && FILE_check_header(reader, HEADER_TYPE_BINARY, s_servers, nullptr, nullptr).verdict ==
                         header_verdict::accepted)
    {
        unsigned char block[16];
        const uint64_t count = reader.remaining() < sizeof block ? reader.remaining() : sizeof block;
        reader.read_n_rev(block, count);
    }
    point_at(reader, bytes);
    scan_everything(reader);
    reader.start = reader.cursor = reader.end = nullptr;
    return 0;
}
