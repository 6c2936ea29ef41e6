#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An independent reader of the AVI files that the movie capture writes, for tests: it walks the RIFF tree
// chunk by chunk, checks every size and pad against its enclosing list, and pulls out the header fields,
// the frames and the index. And a JPEG decoder (libjpeg) for the frames.

struct test_riff_chunk
{
    std::string id;        // "RIFF", "LIST", "avih", "00dc", ...
    std::string list_type; // for "RIFF" and "LIST": the 4-byte type; empty otherwise
    uint32_t size = 0;     // the size field as written
    size_t position = 0;   // file offset of the identifier
    std::vector<test_riff_chunk> children;
};

// Parses `bytes` as one RIFF chunk covering the whole file. Every chunk must lie inside its list; a chunk of
// odd size must be followed by one zero byte counted by its list but not by its own size; a list's
// children must fill it exactly. False with the first fault in `problem`.
bool test_riff_parse(const std::string& bytes, test_riff_chunk& root, std::string& problem);

struct test_avi_index_entry
{
    std::string id;
    uint32_t flags = 0, offset = 0, size = 0;
};

struct test_avi
{
    // "avih"
    uint32_t us_per_frame = 0, avih_flags = 0, total_frames = 0, streams = 0, width = 0, height = 0;
    // "strh"
    std::string stream_type, handler;
    uint32_t scale = 0, rate = 0, length = 0, suggested_size = 0, quality = 0;
    uint16_t rect[4] = {};
    // "strf"
    uint32_t bitmap_header_size = 0, bitmap_width = 0, bitmap_height = 0, image_size = 0;
    uint16_t planes = 0, bits = 0;
    std::string compression; // 4 bytes
    // "movi"
    size_t movi_position = 0; // file offset of the "movi" list's "LIST"
    std::vector<std::string> frame_ids;
    std::vector<std::string> frames;
    std::vector<size_t> frame_positions; // file offsets of the frame chunks' identifiers
    // "idx1"
    bool has_index = false;
    uint32_t index_size = 0;
    std::vector<test_avi_index_entry> index;
};

// Reads the AVI file at `path` through test_riff_parse. False with the fault in `problem`.
bool test_avi_read(const std::string& path, test_avi& avi, std::string& problem);

// Decodes a JPEG into packed RGB rows, top row first. False when libjpeg refuses it.
bool test_jpeg_decode(const std::string& jpeg, int& width, int& height, std::vector<unsigned char>& rgb);
