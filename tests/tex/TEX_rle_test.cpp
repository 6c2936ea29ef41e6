// Run-length packing of 32-bit images and the rectangle decoders.
#include "core/TEX/TEX_rle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Packed streams are sequences of 32-bit words, so both the pixel input and the stream output are
// held as int32_t.
typedef std::vector<int32_t> words;

TEX_image_desc image(int width, int height, int pad = 0)
{
    TEX_image_desc d;
    d.format = TEX_GL_RGBA;
    d.width = width;
    d.height = height;
    d.pad = pad;
    return d;
}

// TEX_pack_image_rle allocates the stream itself and returns its length in words. This helper
// copies count × 4 bytes out and releases the buffer with free.
words pack(const words& pixels, const TEX_image_desc& desc, int row_width, int rows, int chunk)
{
    unsigned char* out = nullptr;
    const int count = TEX_pack_image_rle(desc, reinterpret_cast<const unsigned char*>(pixels.data()),
                                         row_width, rows, chunk, out);
    words result(count);
    memcpy(result.data(), out, 4 * static_cast<size_t>(count));
    free(out);
    return result;
}

// Each constant repeats one byte in all four positions, so a word compares the same whatever the
// byte order. None of them is 0, which marks padding runs and the end word.
const int32_t A = 0x0A0A0A0A, B = 0x0B0B0B0B, C = 0x0C0C0C0C, D = 0x0D0D0D0D, P = 0x50505050, X = 0x58585858;

struct pack_case
{
    const char* name;
    words pixels;
    int width, height, pad, row_width, rows, chunk;
    words expected;
};

TEST(rle, packing)
{
    // Stream words: a positive N is followed by N literal pixels, a negative −N by one pixel
    // repeated N times, and a lone 0 ends the stream. Pixels past the image width, up to
    // row_width, come out as zero runs. With pad 5 on 8-byte rows, row two is expected at word 3,
    // so the padding advances in whole words.
    const pack_case cases[] = {
        {"literal, run, literal", {A, A, B, C, C, C, C, D}, 8, 1, 0, 8, 1, 8, {3, A, A, B, -4, C, 1, D}},
        {"chunk past the width", {A, B, C, D, P}, 5, 1, 0, 8, 1, 4, {4, A, B, C, D, 1, P, -3, 0}},
        {"chunk wholly past the width",
         {A, B, C, D, P},
         5,
         1,
         0,
         12,
         1,
         4,
         {4, A, B, C, D, 1, P, -3, 0, -4, 0}},
        {"two equal stay literal", {X, X}, 2, 1, 0, 2, 1, 2, {2, X, X}},
        {"three equal are a run", {X, X, X}, 3, 1, 0, 3, 1, 3, {-3, X}},
        {"fewer rows than asked end with 0", {A, B, C, D}, 2, 2, 0, 2, 3, 2, {2, A, B, 2, C, D, 0}},
        {"as many rows as asked: no end word", {A, B, C, D}, 2, 2, 0, 2, 2, 2, {2, A, B, 2, C, D}},
        {"row padding skipped in whole words", {A, B, X, C, D, X}, 2, 2, 5, 2, 2, 2, {2, A, B, 2, C, D}},
        {"runs never cross chunks", {A, A, A, A, A, A}, 6, 1, 0, 6, 1, 3, {-3, A, -3, A}},
    };
    for (const pack_case& c : cases)
        EXPECT_EQ(pack(c.pixels, image(c.width, c.height, c.pad), c.row_width, c.rows, c.chunk), c.expected)
            << c.name;
}

// Fills the output with 0x77777777 so any word the decoder leaves unwritten stands out. first_skip
// pixels are passed over before the first row, and row_skip pixels after each row of width pixels.
words unpack(const words& stream, int first_skip, int row_skip, int width, int height)
{
    words out(static_cast<size_t>(width) * height, 0x77777777);
    TEX_unpack_image_rle(reinterpret_cast<const unsigned char*>(stream.data()), first_skip, row_skip, width,
                         height, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

TEST(rle, decoding_rectangles)
{
    // Two rows of 8 pixels in chunks of 4: A A A A | B C D P, then C C C C | X X X X.
    const words pixels{A, A, A, A, B, C, D, P, C, C, C, C, X, X, X, X};
    // Packed in chunks of 4, this is −4 A, 4 B C D P, −4 C, −4 X.
    const words stream = pack(pixels, image(8, 2), 8, 2, 4);
    EXPECT_EQ(unpack(stream, 0, 0, 8, 2), pixels);
    // Skipping 4 before the first row and 4 after each row selects the right half of both rows,
    // starting exactly on a chunk boundary.
    EXPECT_EQ(unpack(stream, 4, 4, 4, 2), (words{B, C, D, P, X, X, X, X}));
    // A first skip of 8 passes the whole first row, so the single decoded row is the left half of
    // row two.
    EXPECT_EQ(unpack(stream, 8, 0, 4, 1), (words{C, C, C, C}));

    // The end word fills the rest of its row and every later row with zeros.
    const words ended = pack({A, B, C, D}, image(2, 2), 2, 4, 2);
    // Asking 4 rows of a 2-row image gives 2 A B 2 C D 0, so rows three and four decode as zeros.
    EXPECT_EQ(unpack(ended, 0, 0, 2, 4), (words{A, B, C, D, 0, 0, 0, 0}));
    // The end word arrives after one pixel of a 3-wide row, so the rest of that row and all of row
    // two are written as 0 over the 0x77777777 fill.
    EXPECT_EQ(unpack({1, A, 0}, 0, 0, 3, 2), (words{A, 0, 0, 0, 0, 0}));
}

TEST(rle, compositing)
{
    // Alpha byte 0xFF: expected to overwrite the destination word exactly.
    const int32_t opaque = static_cast<int32_t>(0xFF302010u);
    const int32_t half = static_cast<int32_t>(0x7F64C832u); // alpha 127: (0x32, 0xC8, 0x64)
    const int32_t clear = 0x00FFFFFF;
    // One literal block of three pixels, then the end word partway through the 3 × 2 rectangle.
    const words stream{3, opaque, half, clear, 0};
    // Every destination byte starts at 0x10, so blended and untouched pixels are easy to tell
    // apart.
    words dst(6, static_cast<int32_t>(0x10101010u));
    TEX_unpack_composite_rle(reinterpret_cast<const unsigned char*>(stream.data()), 0, 0, 3, 2,
                             reinterpret_cast<unsigned char*>(dst.data()), 256);
    EXPECT_EQ(static_cast<uint32_t>(dst[0]), 0xFF302010u); // source bytes exactly, alpha 255
    // The expected values pair the source word's low byte 0x32 with byte 0, as on a little-endian
    // host. At alpha 127, each colour byte is the truncated average of 0x10 and the source byte,
    // and alpha adds 127 to the destination's 0x10.
    const unsigned char* mixed = reinterpret_cast<const unsigned char*>(&dst[1]);
    EXPECT_EQ(mixed[0], (0x10 + 0x32) / 2);
    EXPECT_EQ(mixed[1], (0x10 + 0xC8) / 2);
    EXPECT_EQ(mixed[2], (0x10 + 0x64) / 2);
    EXPECT_EQ(mixed[3], 0x10 + 127);
    EXPECT_EQ(static_cast<uint32_t>(dst[2]), 0x10101010u); // alpha 0 leaves the destination
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(static_cast<uint32_t>(dst[i]), 0x10101010u); // after the end word: untouched

    words untouched(3, 5);
    // With 0 as the last argument, the same stream leaves every destination word at 5.
    TEX_unpack_composite_rle(reinterpret_cast<const unsigned char*>(stream.data()), 0, 0, 3, 1,
                             reinterpret_cast<unsigned char*>(untouched.data()), 0);
    EXPECT_EQ(untouched, words(3, 5));
}

TEST(rle, multi_mix)
{
    // Entries of 256 act as a factor of one, as the expected values below show.
    const int identity[4][4] = {{256, 0, 0, 0}, {0, 256, 0, 0}, {0, 0, 256, 0}, {0, 0, 0, 256}};
    const int zero[4] = {0, 0, 0, 0};
    const int full[4] = {256, 256, 256, 256};
    const int32_t a_px = static_cast<int32_t>(0xC8C8C8C8u);
    // A decodes to a_px four times (a run of 2, then 2 literals), followed by two zeros.
    const words a{-2, a_px, 2, a_px, a_px, -2, 0};
    // B decodes to 0x40804020, 0xFFFFFFFF, then four zeros. Its block boundaries differ from A's,
    // so the two streams are walked independently.
    const words b{2, static_cast<int32_t>(0x40804020u), static_cast<int32_t>(0xFFFFFFFFu), -4, 0x00000000};
    auto run = [&](const words& sa, const words& sb, const int* m0, const int* m1, const int* m2,
                   const int* m3, const int* bias)
    {
        words out(6, 0x77777777);
        TEX_unpack_multi_mix_rle(reinterpret_cast<const unsigned char*>(sa.data()),
                                 reinterpret_cast<const unsigned char*>(sb.data()), 0, 0, 6, 1,
                                 reinterpret_cast<unsigned char*>(out.data()), m0, m1, m2, m3, bias);
        return out;
    };
    // Identity matrices: each channel of A scaled by B's matching byte.
    const words scaled = run(a, b, identity[0], identity[1], identity[2], identity[3], zero);
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&scaled[0]);
    // In memory order, B's first pixel holds 0x20, 0x40, 0x80, 0x40. Each scales 0xC8 and is
    // shifted right by 8, e.g. 0x20 × 0xC8 = 6400 → 25.
    EXPECT_EQ(first[0], (0x20 * 0xC8) >> 8);
    EXPECT_EQ(first[1], (0x40 * 0xC8) >> 8);
    EXPECT_EQ(first[2], (0x80 * 0xC8) >> 8);
    EXPECT_EQ(first[3], (0x40 * 0xC8) >> 8);
    // 0xC8 × 255 = 51000, and shifted right by 8 gives 199 = 0xC7, so a full byte still loses one
    // step.
    EXPECT_EQ(static_cast<uint32_t>(scaled[1]), 0xC7C7C7C7u); // B = 255: factor 255
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(scaled[i], 0) << i; // B's zero pixels
    EXPECT_EQ(scaled[4], 0);          // A's zero run
    EXPECT_EQ(scaled[5], 0);

    // All matrices zero and a bias of 256 copy A unchanged.
    const words copied = run(a, b, zero, zero, zero, zero, full);
    EXPECT_EQ(copied, (words{a_px, a_px, a_px, a_px, 0, 0}));

    // B ending early: A is copied from there on.
    const words short_b{1, static_cast<int32_t>(0xFFFFFFFFu), 0};
    // Matrices and bias are all zero, so any nonzero output can only be A passed through after B's
    // end word.
    const words after_end = run(a, short_b, zero, zero, zero, zero, zero);
    EXPECT_EQ(after_end[0], 0); // factors 0 while B lasts
    EXPECT_EQ(after_end[1], a_px);
    EXPECT_EQ(after_end[3], a_px);
}

TEST(rle, pack_rgba_interleaves)
{
    const unsigned char r[2] = {1, 2}, a[2] = {9, 8};
    unsigned char out[8];
    memset(out, 0xEE, sizeof out);
    // Null green and blue pointers are expected to yield 0 in those bytes, with pixels interleaved
    // as R, G, B, A.
    TEX_pack_rgba(r, nullptr, nullptr, a, 2, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), (std::vector<unsigned char>{1, 0, 0, 9, 2, 0, 0, 8}));
    // A count of 0 writes nothing, so out[0] still holds the 1 from the first call.
    TEX_pack_rgba(r, r, r, r, 0, out);
    EXPECT_EQ(out[0], 1);
}

} // namespace
