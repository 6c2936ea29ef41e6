#pragma once

#include "core/files/xmap.h"
#include "core/types/UTL_alert.h"

#include <string>
#include <vector>

// Pictures built in memory for the reader tests, and a reader over bytes in memory.

// One PNG chunk: length, kind, data, CRC.
std::string png_chunk(const char* kind, const std::string& data);

// A whole PNG file: signature, IHDR, `extra` chunks, one IDAT of the filtered `rows` (each without its
// filter byte), IEND.
std::string png_file(int width, int height, int depth, int colour_type, const std::vector<std::string>& rows,
                     const std::string& extra = std::string(), int interlace = 0);

// A 24-bit bitmap file: 54-byte header, then the given pixel bytes (rows as stored in the file).
std::string bmp_file(int width, int height, const std::string& pixels, int bits = 24, int compression = 0);

// A DDS file: the 128-byte header with the given fields, then `data`.
std::string dds_file(unsigned width, unsigned height, const char* fourcc, unsigned pf_flags, unsigned flags,
                     unsigned caps, const std::string& data);

// A reader over a copy of `bytes`, as if the file had been mapped; the cursor stands at the start.
class memory_map : public xmap_class
{
public:
    explicit memory_map(const std::string& bytes);

private:
    std::string m_bytes;
};

// Collects every alert raised while it lives.
class alert_log
{
public:
    alert_log();
    ~alert_log();
    std::vector<alert_record> records;
};

// The files of a fixture folder under tests/tex/fixtures/, with their names.
std::vector<std::pair<std::string, std::string>> tex_fixture_files(const std::string& kind);
