/*
 * Builds picture files byte by byte for the texture reader tests and gives the tests a few
 * supports: a reader over bytes in memory, a collector of alerts, and a loader for fixture
 * folders. The PNG writer uses zlib for real compression and CRCs, while the BMP and DDS writers
 * lay their headers out field by field. All three return raw bytes in a std::string, so embedded
 * zeros are kept. alert_log installs a process-wide recorder when it is built and clears it when
 * it ends; it sets the recorder to null and does not restore an earlier one.
 */
#include "tests/tex/tex_fixture.h"

#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <zlib.h>

namespace
{

// Writes the most significant byte first, the order PNG uses for lengths, sizes and CRCs; for
// example, 13 gives 00 00 00 0D.
std::string be32(uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    return std::string(bytes, 4);
}

// Writes the least significant byte first, the order of BMP and DDS fields; for example, 54 gives
// 36 00 00 00.
std::string le32(uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    return std::string(bytes, 4);
}

std::string le16(uint16_t v)
{
    return std::string(1, static_cast<char>(v)) + static_cast<char>(v >> 8);
}

} // namespace

std::string png_chunk(const char* kind, const std::string& data)
{
    // The CRC covers the four kind bytes and the data but not the length field, so the length must
    // be added outside `body`.
    const std::string body = std::string(kind, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    // The length counts only the data, so an empty chunk such as IEND comes to 12 bytes in all.
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

std::string png_file(int width, int height, int depth, int colour_type, const std::vector<std::string>& rows,
                     const std::string& extra, int interlace)
{
    std::string raw;
    for (const std::string& row : rows)
        raw += std::string(1, '\0') + row;
    // compressBound gives the worst-case size; compress then lowers packed_size to the bytes it
    // actually wrote, and the resize trims the buffer to that length.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packed_size);
    // IHDR holds 13 bytes: width, height, bit depth, colour type, then two zero bytes for the
    // compression and filter methods, then the interlace flag.
    const std::string header = be32(width) + be32(height) + static_cast<char>(depth) +
                               static_cast<char>(colour_type) + std::string(2, '\0') +
                               static_cast<char>(interlace);
    // The caller's `extra` chunks sit between IHDR and the single IDAT, which is where chunks such
    // as a palette must go.
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + extra +
           png_chunk("IDAT", packed) + png_chunk("IEND", "");
}

std::string bmp_file(int width, int height, const std::string& pixels, int bits, int compression)
{
    // Lays out the BMP header: the file size is 54 plus the pixel bytes, followed by two reserved
    // words, a pixel offset of 54, an info header size of 40, one plane, the bit count, the
    // compression, the image size, the two resolution fields, and zero colour counts.
    return "BM" + le32(54 + static_cast<uint32_t>(pixels.size())) + le16(0) + le16(0) + le32(54) + le32(40) +
           le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) +
           le16(static_cast<uint16_t>(bits)) + le32(static_cast<uint32_t>(compression)) +
           le32(static_cast<uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) + le32(0) + pixels;
}

std::string dds_file(unsigned width, unsigned height, const char* fourcc, unsigned pf_flags, unsigned flags,
                     unsigned caps, const std::string& data)
{
    // Starts from 128 zero bytes, so every DDS field the caller does not set stays zero.
    std::string header(128, '\0');
    // Replacing a span with bytes of the same length overwrites in place, so the header stays
    // exactly 128 bytes long.
    auto put = [&](size_t at, const std::string& bytes) { header.replace(at, bytes.size(), bytes); };
    put(0, "DDS ");
    put(4, le32(124));
    put(8, le32(flags));
    put(12, le32(height));
    put(16, le32(width));
    put(76, le32(32));
    put(80, le32(pf_flags));
    put(84, std::string(fourcc, 4));
    put(108, le32(caps));
    return header + data;
}

// The map reads its own copy of the bytes, so the caller's string may be a temporary; start,
// cursor and end all point into m_bytes.
memory_map::memory_map(const std::string& bytes) : m_bytes(bytes)
{
    is_builtin = 1;
    start = m_bytes.data();
    cursor = start;
    end = start + m_bytes.size();
}

alert_log::alert_log()
{
    // The recorder captures `this` and appends every record in the order the alerts were raised.
    MACIBM_alert_set_recorder([this](const alert_record& record) { records.push_back(record); });
}

alert_log::~alert_log()
{
    MACIBM_alert_set_recorder(nullptr);
}

std::vector<std::pair<std::string, std::string>> tex_fixture_files(const std::string& kind)
{
    const std::string folder = test_source_dir() + "/tests/tex/fixtures/" + kind + "/";
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> files;
    // A folder that cannot be listed yields an empty list, not a failure.
    if (!test_folder_names(folder, names))
        return files;
    for (const std::string& name : names)
        files.emplace_back(name, test_read_file(folder + name));
    return files;
}
