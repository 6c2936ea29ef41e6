// labels: unit
#include "external/WIN/WIN_avi_compressor.h"
#include "external/WIN/WIN_avi_writer.h"

#include "tests/support/test_avi.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// A frame of `size` bytes that differs from every other frame of the test.
std::string frame_bytes(int size, int seed)
{
    // Example: seed 0 gives bytes 1, 8, 15, … and seed 1 starts at 32, so each frame index gets
    // its own pattern, and a frame read back out of order fails the comparison.
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
    return bytes;
}

struct round_trip_case
{
    const char* label;
    float fps;
    // Non-zero selects MJPG frames with chunk id "00dc". Zero selects DIB frames with "00db".
    int compressed;
    std::vector<int> sizes;
};

class avi_round_trip : public ::testing::TestWithParam<round_trip_case>
{
};

// An empty movie checks headers and index with no frames. Sizes 1000 to 1003 give every remainder
// mod 4, so any padding after odd sizes is checked against both the frame bytes and the index.
const round_trip_case kRoundTrips[] = {
    {"no_frames_20fps", 20.0f, 1, {}},
    {"one_odd_frame_30fps", 30.0f, 0, {1001}},
    {"every_remainder_mod_4", 20.0f, 1, {1000, 1001, 1002, 1003, 7, 4096}},
    {"uncompressed_small", 25.0f, 0, {1, 2, 3}},
};

TEST_P(avi_round_trip, walks_chunk_by_chunk_with_every_field)
{
    const round_trip_case& c = GetParam();
    test_temp_dir dir("avi");
    const std::string path = dir + "movie.avi";
    const int width = 64, height = 48;
    // Starts at -1 so the check for 0 shows create wrote it.
    int error = -1;
    WIN_avi_writer* writer = WIN_avi_writer_create(path.c_str(), width, height, c.compressed, &error, c.fps);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(error, 0);
    std::vector<std::string> frames;
    for (size_t i = 0; i < c.sizes.size(); ++i)
    {
        frames.push_back(frame_bytes(c.sizes[i], static_cast<int>(i)));
        EXPECT_EQ(WIN_avi_writer_add_frame(writer, frames.back().data(), c.sizes[i]), 0);
    }
    ASSERT_EQ(WIN_avi_writer_finish_and_destroy(writer), 0);

    test_avi avi;
    std::string problem;
    ASSERT_TRUE(test_avi_read(path, avi, problem)) << problem;
    // Microseconds per frame, rounded: 20 fps gives 50000, 25 gives 40000, and 30 gives 33333.3,
    // which becomes 33333.
    const uint32_t us = static_cast<uint32_t>(std::floor(1000000.0 / c.fps + 0.5));
    const uint32_t n = static_cast<uint32_t>(frames.size());
    const uint32_t largest =
        c.sizes.empty() ? 0u : static_cast<uint32_t>(*std::max_element(c.sizes.begin(), c.sizes.end()));
    const std::string id = c.compressed ? "00dc" : "00db";
    EXPECT_EQ(avi.us_per_frame, us);
    EXPECT_EQ(avi.avih_flags, 0x10u);
    EXPECT_EQ(avi.total_frames, n);
    EXPECT_EQ(avi.streams, 1u);
    EXPECT_EQ(avi.width, static_cast<uint32_t>(width));
    EXPECT_EQ(avi.height, static_cast<uint32_t>(height));
    EXPECT_EQ(avi.stream_type, "vids");
    EXPECT_EQ(avi.handler, c.compressed ? "mjpg" : "DIB ");
    EXPECT_EQ(avi.scale, us);
    EXPECT_EQ(avi.rate, 1000000u);
    EXPECT_EQ(avi.length, n);
    EXPECT_EQ(avi.suggested_size, largest);
    EXPECT_EQ(avi.quality, 0xFFFFFFFFu);
    EXPECT_EQ(avi.rect[2], width);
    EXPECT_EQ(avi.rect[3], height);
    EXPECT_EQ(avi.bitmap_header_size, 40u);
    EXPECT_EQ(avi.bitmap_width, static_cast<uint32_t>(width));
    EXPECT_EQ(avi.planes, 1);
    EXPECT_EQ(avi.bits, 24);
    EXPECT_EQ(avi.compression, c.compressed ? std::string("MJPG") : std::string(4, '\0'));
    // For MJPG this is 64 × 48 × 3 = 9216 bytes. Uncompressed headers carry 0.
    EXPECT_EQ(avi.image_size, c.compressed ? static_cast<uint32_t>(width * height * 3) : 0u);
    ASSERT_EQ(avi.frames.size(), frames.size());
    ASSERT_TRUE(avi.has_index);
    // Each index entry takes 16 bytes.
    EXPECT_EQ(avi.index_size, 16u * n);
    ASSERT_EQ(avi.index.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(avi.frame_ids[i], id);
        EXPECT_EQ(avi.frames[i], frames[i]) << "frame " << i;
        EXPECT_EQ(avi.index[i].id, id);
        EXPECT_EQ(avi.index[i].flags, 0x10u);
        EXPECT_EQ(avi.index[i].size, static_cast<uint32_t>(c.sizes[i]));
        // Each offset counts from 8 bytes past the movi position. The first being 4 puts the first
        // chunk 12 bytes after that position.
        EXPECT_EQ(avi.index[i].offset, avi.frame_positions[i] - avi.movi_position - 8);
    }
    if (!frames.empty())
    {
        EXPECT_EQ(avi.index[0].offset, 4u);
    }
}

// Names each instance after its label so a failure names the case.
INSTANTIATE_TEST_SUITE_P(avi, avi_round_trip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<round_trip_case>& param)
                         { return std::string(param.param.label); });

// The JFIF conversion, computed here in floating point, independently of the capture's integer one.
void rgb_to_ycbcr(int r, int g, int b, unsigned char out[3])
{
    // Example: pure red (255, 0, 0) gives y = 76.245, which becomes 76, and cb = 84.97, which
    // becomes 85. Cr = 255.5 is held at 255 before rounding.
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
    const double cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
    out[0] = static_cast<unsigned char>(std::lround(std::clamp(y, 0.0, 255.0)));
    out[1] = static_cast<unsigned char>(std::lround(std::clamp(cb, 0.0, 255.0)));
    out[2] = static_cast<unsigned char>(std::lround(std::clamp(cr, 0.0, 255.0)));
}

struct colour
{
    int r, g, b;
};

// One flat frame of `c` in the compressor's input form.
std::vector<unsigned char> flat_frame(int width, int height, colour c, int ycbcr)
{
    // With ycbcr set, the pixel is converted here, and the compressor is told its input is already
    // YCbCr.
    unsigned char pixel[3] = {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                              static_cast<unsigned char>(c.b)};
    if (ycbcr)
        rgb_to_ycbcr(c.r, c.g, c.b, pixel);
    // Three bytes per pixel, filled by cycling through the one pixel's three bytes.
    std::vector<unsigned char> rows(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = pixel[i % 3];
    return rows;
}

TEST(avi_jpeg, frames_of_known_colours_decode_to_those_colours)
{
    const colour colours[] = {{255, 0, 0}, {0, 200, 0}, {20, 40, 230}, {250, 250, 250}, {128, 64, 32}};
    const int width = 40, height = 30; // neither a multiple of the 16-pixel blocks
    for (int ycbcr = 0; ycbcr <= 1; ++ycbcr)
    {
        SCOPED_TRACE(ycbcr ? "YCbCr input" : "RGB input");
        test_temp_dir dir("avi_jpeg");
        const std::string path = dir + "colours.avi";
        int error = 0;
        WIN_avi_writer* writer = WIN_avi_writer_create(path.c_str(), width, height, 1, &error, 20.0f);
        ASSERT_NE(writer, nullptr);
        WIN_avi_compressor* compressor = WIN_avi_compressor_create(width, height, 90, ycbcr);
        // One raw frame's size, 40 × 30 × 3 = 3600 bytes, is the room each flat frame is
        // compressed into.
        std::vector<unsigned char> jpeg(static_cast<size_t>(width * height * 3));
        for (const colour& c : colours)
        {
            const std::vector<unsigned char> input = flat_frame(width, height, c, ycbcr);
            const int size = WIN_avi_compressor_compress(compressor, input.data(), jpeg.data());
            ASSERT_GT(size, 0);
            ASSERT_EQ(WIN_avi_writer_add_frame(writer, jpeg.data(), size), 0);
        }
        WIN_avi_compressor_destroy(compressor);
        ASSERT_EQ(WIN_avi_writer_finish_and_destroy(writer), 0);

        test_avi avi;
        std::string problem;
        ASSERT_TRUE(test_avi_read(path, avi, problem)) << problem;
        ASSERT_EQ(avi.frames.size(), std::size(colours));
        for (size_t f = 0; f < avi.frames.size(); ++f)
        {
            int w = 0, h = 0;
            std::vector<unsigned char> rgb;
            // Frames are compared in RGB after decoding, whichever input form was compressed.
            ASSERT_TRUE(test_jpeg_decode(avi.frames[f], w, h, rgb)) << "frame " << f;
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            const int expected[3] = {colours[f].r, colours[f].g, colours[f].b};
            // 97 is not a multiple of 3, so the sampled bytes cycle through red, green and blue:
            // byte 0 is red, 97 is green, 194 is blue. The tolerance of 6 allows for JPEG loss.
            for (size_t p = 0; p < rgb.size(); p += 97)
                EXPECT_NEAR(rgb[p], expected[p % 3], 6) << "frame " << f << " byte " << p;
        }
    }
}

TEST(avi_jpeg, a_frame_too_large_for_its_buffer_is_reported_and_nothing_written_past_it)
{
    const int width = 16, height = 16; // 768 bytes: less than the JPEG's own tables
    WIN_avi_compressor* compressor = WIN_avi_compressor_create(width, height, 100, 0);
    std::vector<unsigned char> input(static_cast<size_t>(width * height * 3));
    // Pseudo-random bytes compress poorly, so the result cannot fit in the 768-byte buffer.
    unsigned seed = 12345;
    for (unsigned char& byte : input)
        byte = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
    const size_t buffer = input.size(), guard = 4096;
    // The guard bytes after the buffer hold 0xA5. Any write beyond the buffer changes one of them.
    std::vector<unsigned char> output(buffer + guard, 0xA5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WIN_avi_compressor_compress(compressor, input.data(), output.data()), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Error: JPEG compressor ran out of buffer space"), std::string::npos);
    EXPECT_TRUE(std::all_of(output.begin() + static_cast<long>(buffer), output.end(),
                            [](unsigned char byte) { return byte == 0xA5; }));
    // The same compressor goes on working for a frame that fits.
    WIN_avi_compressor* larger = WIN_avi_compressor_create(64, 64, 50, 0);
    std::vector<unsigned char> flat = flat_frame(64, 64, {10, 20, 30}, 0), out(64 * 64 * 3);
    EXPECT_GT(WIN_avi_compressor_compress(larger, flat.data(), out.data()), 0);
    WIN_avi_compressor_destroy(larger);
    WIN_avi_compressor_destroy(compressor);
}

TEST(avi_jpeg, a_size_the_library_refuses_fails_the_frame_not_the_process)
{
    struct
    {
        int width, height;
    } cases[] = {{16, 0}, {0, 16}, {70000, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        WIN_avi_compressor* compressor = WIN_avi_compressor_create(c.width, c.height, 50, 1);
        const size_t bytes = static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 3;
        // One byte more than the frame keeps data() pointing at a real element even when the frame
        // size is 0.
        std::vector<unsigned char> input(bytes + 1, 128), output(bytes + 1, 0xA5);
        testing::internal::CaptureStderr();
        EXPECT_EQ(WIN_avi_compressor_compress(compressor, input.data(), output.data()), -1);
        // Only the prefix is fixed; the library's own message follows it.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: JPEG compressor failed: "),
                  std::string::npos);
        WIN_avi_compressor_destroy(compressor);
    }
    // Compression goes on working afterwards.
    WIN_avi_compressor* compressor = WIN_avi_compressor_create(64, 64, 50, 0);
    std::vector<unsigned char> flat = flat_frame(64, 64, {10, 20, 30}, 0), out(64 * 64 * 3);
    EXPECT_GT(WIN_avi_compressor_compress(compressor, flat.data(), out.data()), 0);
    WIN_avi_compressor_destroy(compressor);
}

// The nearly-full rule: the projected size is the frame's end, 8 bytes of "idx1" header and 16 per entry.
struct nearly_full_case
{
    const char* label;
    int64_t room_after_index; // 2 GiB minus the projected size
    // Index entries already written, each adding 16 bytes to the projected size.
    int64_t entries;
    int width, height;
    // Expected answer of WIN_avi_nearly_full.
    bool full;
};

const nearly_full_case kNearlyFull[] = {
    {"plenty_of_room", 1000000000, 10, 320, 240, false},
    {"exactly_8_frames_of_room", 8LL * 320 * 240, 1000, 320, 240, false},
    {"one_byte_short_at_320x240", 8LL * 320 * 240 - 1, 1000, 320, 240, true},
    {"no_room", 0, 5, 320, 240, true},
    {"over_the_limit", -1, 5, 2, 2, true},
    {"small_frames_close_to_limit", 32, 1, 2, 2, false},
};

class avi_nearly_full : public ::testing::TestWithParam<nearly_full_case>
{
};

TEST_P(avi_nearly_full, follows_the_room_below_2_GiB)
{
    const nearly_full_case& c = GetParam();
    const int64_t two_gib = 2LL * 1024 * 1024 * 1024;
    // Works back from the wanted room: frame_end + 8 + 16 × entries leaves exactly
    // room_after_index below 2 GiB. The cases pin the rule at room below 8 × width × height. At
    // 320 by 240 that is 614400 bytes, so a room of 614400 is not full and 614399 is. At 2 by 2 it
    // is 32, so a room of 32 is not full.
    const int64_t frame_end = two_gib - c.room_after_index - 8 - 16 * c.entries;
    EXPECT_EQ(WIN_avi_nearly_full(frame_end, c.entries, c.width, c.height), c.full);
}

INSTANTIATE_TEST_SUITE_P(avi, avi_nearly_full, ::testing::ValuesIn(kNearlyFull),
                         [](const ::testing::TestParamInfo<nearly_full_case>& param)
                         { return std::string(param.param.label); });

TEST(avi_errors, a_path_that_cannot_be_created_gives_its_errno)
{
    test_temp_dir dir("avi_errors");
    ASSERT_TRUE(test_write_file(dir + "plain", "not a folder"));
    struct
    {
        std::string path;
        int error;
    } cases[] = {
        {dir + "plain/movie.avi", ENOTDIR}, {dir + "missing/movie.avi", ENOENT}, {dir.path(), EISDIR}};
    for (const auto& c : cases)
    {
        int error = 0;
        // Create returns null and reports the errno through its error argument.
        EXPECT_EQ(WIN_avi_writer_create(c.path.c_str(), 32, 32, 1, &error, 20.0f), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

TEST(avi_errors, a_device_without_room_reports_the_write_error)
{
    // Every write to /dev/full fails with ENOSPC, so this needs a system that has it writable.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    int error = 0;
    // Create already fails here, which shows it writes to the file before returning.
    EXPECT_EQ(WIN_avi_writer_create("/dev/full", 32, 32, 1, &error, 20.0f), nullptr);
    EXPECT_EQ(error, ENOSPC);
}

} // namespace
