/*
 * Reads AVI files for tests. The bytes are first parsed into a tree of test_riff_chunk, checking
 * sizes, pads and nesting; header chunks are then found by id and list type, and fields are
 * decoded at fixed offsets into test_avi. Frames are copied from the children of the movi list,
 * and the idx1 index is decoded when present. test_jpeg_decode stands apart: libjpeg turns a JPEG
 * into RGB, and its fatal errors are routed through longjmp so that they return false.
 */
#include "tests/support/test_avi.h"

#include "tests/support/test_support.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

// Built from the highest byte down: bytes 38 00 00 00 give 56. The caller must keep at + 4 within
// the string.
static uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

static uint16_t le16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

static bool is_list(const std::string& id)
{
    return id == "RIFF" || id == "LIST";
}

// Parses the chunk at `at`, which must end by `limit`; `next` receives the offset after its pad.
static bool parse_chunk(const std::string& bytes, size_t at, size_t limit, test_riff_chunk& chunk,
                        size_t& next, std::string& problem);

// Each child is bounded by `end`, and its parsed subtree is copied into list.children.
static bool parse_children(const std::string& bytes, size_t at, size_t end, test_riff_chunk& list,
                           std::string& problem)
{
    while (at < end)
    {
        test_riff_chunk child;
        size_t next = 0;
        if (!parse_chunk(bytes, at, end, child, next, problem))
            return false;
        list.children.push_back(child);
        at = next;
    }
    if (at != end)
    {
        problem = "children of " + list.list_type + " overrun it";
        return false;
    }
    return true;
}

static bool parse_chunk(const std::string& bytes, size_t at, size_t limit, test_riff_chunk& chunk,
                        size_t& next, std::string& problem)
{
    // The id and the size field need 8 bytes inside the limit.
    if (at + 8 > limit)
    {
        problem = "chunk header past its list at " + std::to_string(at);
        return false;
    }
    chunk.id = bytes.substr(at, 4);
    chunk.size = le32(bytes, at + 4);
    chunk.position = at;
    const size_t data = at + 8;
    // For size 5 at offset 12: data starts at 20, ends at 25, and the pad puts padded at 26. The
    // pad is counted against the enclosing limit, not the chunk's size.
    const size_t end = data + chunk.size;
    const size_t padded = end + (chunk.size & 1);
    if (padded > limit)
    {
        problem = "chunk " + chunk.id + " at " + std::to_string(at) + " runs past its list";
        return false;
    }
    // bytes[end] exists because padded is at most limit, which is at most the string size.
    if ((chunk.size & 1) && bytes[end] != '\0')
    {
        problem = "pad byte of " + chunk.id + " at " + std::to_string(at) + " is not zero";
        return false;
    }
    next = padded;
    if (!is_list(chunk.id))
        return true;
    // A list's 4-byte type is part of its size; the children fill the range from data + 4 to end.
    if (chunk.size < 4)
    {
        problem = "list without a type at " + std::to_string(at);
        return false;
    }
    chunk.list_type = bytes.substr(data, 4);
    return parse_children(bytes, data + 4, end, chunk, problem);
}

// The root chunk must cover the input exactly, so trailing bytes are rejected.
bool test_riff_parse(const std::string& bytes, test_riff_chunk& root, std::string& problem)
{
    size_t next = 0;
    if (!parse_chunk(bytes, 0, bytes.size(), root, next, problem))
        return false;
    if (next != bytes.size())
    {
        problem = "bytes after the RIFF chunk";
        return false;
    }
    return true;
}

// Returns the first match; a null type accepts any list type.
static const test_riff_chunk* child(const test_riff_chunk& list, const char* id, const char* type = nullptr)
{
    for (const test_riff_chunk& chunk : list.children)
        if (chunk.id == id && (!type || chunk.list_type == type))
            return &chunk;
    return nullptr;
}

// Offsets within the 56-byte avih data; the fields at 4, 8, 20 and 28 are skipped.
static void read_main_header(const std::string& b, size_t d, test_avi& avi)
{
    avi.us_per_frame = le32(b, d);
    avi.avih_flags = le32(b, d + 12);
    avi.total_frames = le32(b, d + 16);
    avi.streams = le32(b, d + 24);
    avi.width = le32(b, d + 32);
    avi.height = le32(b, d + 36);
}

// The stream type and handler are 4-character codes; the rectangle is four 16-bit values starting
// at 48.
static void read_stream_header(const std::string& b, size_t d, test_avi& avi)
{
    avi.stream_type = b.substr(d, 4);
    avi.handler = b.substr(d + 4, 4);
    avi.scale = le32(b, d + 20);
    avi.rate = le32(b, d + 24);
    avi.length = le32(b, d + 32);
    avi.suggested_size = le32(b, d + 36);
    avi.quality = le32(b, d + 40);
    for (int i = 0; i < 4; ++i)
        avi.rect[i] = le16(b, d + 48 + 2 * static_cast<size_t>(i));
}

static void read_bitmap_header(const std::string& b, size_t d, test_avi& avi)
{
    avi.bitmap_header_size = le32(b, d);
    avi.bitmap_width = le32(b, d + 4);
    avi.bitmap_height = le32(b, d + 8);
    avi.planes = le16(b, d + 12);
    avi.bits = le16(b, d + 14);
    avi.compression = b.substr(d + 16, 4);
    avi.image_size = le32(b, d + 20);
}

// Only the first strl list is read, so only the first stream's headers are used. The exact sizes
// 56, 56 and 40 keep every fixed offset inside its chunk.
static bool read_headers(const std::string& b, const test_riff_chunk& root, test_avi& avi,
                         std::string& problem)
{
    const test_riff_chunk* hdrl = child(root, "LIST", "hdrl");
    const test_riff_chunk* avih = hdrl ? child(*hdrl, "avih") : nullptr;
    const test_riff_chunk* strl = hdrl ? child(*hdrl, "LIST", "strl") : nullptr;
    const test_riff_chunk* strh = strl ? child(*strl, "strh") : nullptr;
    const test_riff_chunk* strf = strl ? child(*strl, "strf") : nullptr;
    if (!avih || !strh || !strf || avih->size != 56 || strh->size != 56 || strf->size != 40)
    {
        problem = "header chunks missing or of the wrong size";
        return false;
    }
    read_main_header(b, avih->position + 8, avi);
    read_stream_header(b, strh->position + 8, avi);
    read_bitmap_header(b, strf->position + 8, avi);
    return true;
}

static void read_index(const std::string& b, const test_riff_chunk& idx1, test_avi& avi)
{
    avi.has_index = true;
    avi.index_size = idx1.size;
    // Entries are 16 bytes (id, flags, offset, size); a remainder shorter than 16 is ignored.
    for (size_t at = idx1.position + 8; at + 16 <= idx1.position + 8 + idx1.size; at += 16)
        avi.index.push_back({b.substr(at, 4), le32(b, at + 4), le32(b, at + 8), le32(b, at + 12)});
}

bool test_avi_read(const std::string& path, test_avi& avi, std::string& problem)
{
    const std::string bytes = test_read_file(path);
    test_riff_chunk root;
    if (!test_riff_parse(bytes, root, problem))
        return false;
    if (root.id != "RIFF" || root.list_type != "AVI ")
    {
        problem = "not a RIFF AVI file";
        return false;
    }
    if (!read_headers(bytes, root, avi, problem))
        return false;
    const test_riff_chunk* movi = child(root, "LIST", "movi");
    if (!movi)
    {
        problem = "no movi list";
        return false;
    }
    avi.movi_position = movi->position;
    // Every child of movi is taken as a frame whatever its id, a nested list included; position +
    // 8 skips the id and the size.
    for (const test_riff_chunk& frame : movi->children)
    {
        avi.frame_ids.push_back(frame.id);
        avi.frames.push_back(bytes.substr(frame.position + 8, frame.size));
        avi.frame_positions.push_back(frame.position);
    }
    if (const test_riff_chunk* idx1 = child(root, "idx1"))
        read_index(bytes, *idx1, avi);
    return true;
}

namespace
{
// manager comes first, so the pointer libjpeg keeps in info.err can be cast back to the whole
// struct to reach jump.
struct decode_errors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
} // namespace

// Replaces libjpeg's default error_exit, which would end the program, with a jump back to the
// setjmp in test_jpeg_decode.
static void decode_failed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<decode_errors*>(info->err)->jump, 1);
}

bool test_jpeg_decode(const std::string& jpeg, int& width, int& height, std::vector<unsigned char>& rgb)
{
    jpeg_decompress_struct info;
    decode_errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = decode_failed;
    // Set before the decompressor is created, so any later libjpeg error lands here and releases
    // the decompressor.
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Must be set between jpeg_read_header and jpeg_start_decompress. Rows are then read one at a
    // time, each into its own place: scanline × width × 3.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row =
            rgb.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
