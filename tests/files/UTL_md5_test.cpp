// labels: unit
#include "core/files/UTL_md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One digest test vector: the input and its expected lowercase hex digest.
struct Md5Vector
{
    const char* text;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
static const Md5Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class Md5RfcVector : public testing::TestWithParam<Md5Vector>
{
};

// md5_it hashes the whole string in one call and returns the hex text.
TEST_P(Md5RfcVector, SignatureTextIsTheDigestInLowercaseHex)
{
    EXPECT_EQ(md5_it(GetParam().text), GetParam().digest);
}

// Feeds one byte per MD5Update, so every block is assembled from the buffered tail; the hex must
// match the one-call result.
TEST_P(Md5RfcVector, ByteByByteFeedingGivesTheSameDigest)
{
    const std::string text = GetParam().text;
    MD5Context ctx;
    MD5Init(&ctx);
    for (char c : text)
        MD5Update(&ctx, &c, 1);
    MD5Final(&ctx);
    EXPECT_EQ(md5_sig_text(&ctx), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5RfcVector, testing::ValuesIn(kRfcVectors));

// Deterministic bytes that differ from block to block, so that a lost or repeated block shows.
static std::string pattern_bytes(size_t size)
{
    // Fills the bytes with a linear congruential generator started at 12345, so each run gives the
    // same bytes.
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        // Keeps the top byte of the state, because the low bits of this generator repeat with
        // short periods.
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Feeds the bytes in pieces whose sizes cycle through the list, shortening the last piece to what
// is left. Empty input makes no update at all.
static std::string digest_in_pieces(const std::string& bytes, const std::vector<size_t>& pieces)
{
    MD5Context ctx;
    MD5Init(&ctx);
    size_t done = 0;
    for (size_t i = 0; done < bytes.size(); ++i)
    {
        const size_t piece = std::min(pieces[i % pieces.size()], bytes.size() - done);
        // MD5Update takes a 16-bit length, so no piece may exceed 65535; the {65535} scheme is the
        // largest that fits.
        MD5Update(&ctx, bytes.data() + done, static_cast<uint16_t>(piece));
        done += piece;
    }
    MD5Final(&ctx);
    return md5_sig_text(&ctx);
}

// Digests of well-known inputs of other sizes (one million "a" is the classic long vector).
TEST(Md5Large, KnownLongInputs)
{
    // Sizes of 65536 and more exceed one 16-bit MD5Update call, so md5_it must split them
    // correctly.
    EXPECT_EQ(md5_it(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(md5_it(std::string(65536, '\0')), "fcd6bcb56c1689fcef28b57c22475bad");
    EXPECT_EQ(md5_it(std::string(100000, 'x')), "d5816f35916d1d9482fb0f1ec201101d");
}

// Lengths around the padding limits: 55 fits the length into the last block, 56 to 63 need one more,
// 64 and 119/120 repeat that one block further on.
TEST(Md5Large, PaddingBoundariesAgreeWithPieceFeeding)
{
    const std::string bytes = pattern_bytes(200);
    // Each length is hashed whole, byte by byte, and in mixed pieces of 7, 64 and 3 that cross
    // block edges at shifting offsets.
    for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 200})
    {
        const std::string prefix = bytes.substr(0, length);
        EXPECT_EQ(md5_it(prefix), digest_in_pieces(prefix, {1})) << "length " << length;
        EXPECT_EQ(md5_it(prefix), digest_in_pieces(prefix, {7, 64, 3})) << "length " << length;
    }
}

TEST(Md5Incremental, PieceSizesAcrossBlockBoundariesGiveTheWholeDigest)
{
    // 300000 bytes is enough to cycle each scheme many times across block boundaries.
    const std::string bytes = pattern_bytes(300000);
    const std::string whole = md5_it(bytes);
    const std::vector<std::vector<size_t>> schemes = {
        {1}, {63}, {64}, {65}, {1, 127}, {13, 64, 200, 5}, {4096}, {65535}, {32768},
    };
    for (const auto& scheme : schemes)
        EXPECT_EQ(digest_in_pieces(bytes, scheme), whole) << "first piece " << scheme[0];
}

// MD5UpdateWide takes an int length, so it accepts 65536 bytes in one call; the result must match
// two 32768-byte calls.
TEST(Md5Incremental, WideUpdateMatchesTwoHalfUpdates)
{
    const std::string bytes = pattern_bytes(65536);
    MD5Context wide;
    MD5Init(&wide);
    MD5UpdateWide(&wide, bytes.data(), static_cast<int>(bytes.size()));
    MD5Final(&wide);

    MD5Context halves;
    MD5Init(&halves);
    MD5Update(&halves, bytes.data(), 32768);
    MD5Update(&halves, bytes.data() + 32768, 32768);
    MD5Final(&halves);

    EXPECT_EQ(md5_sig_text(&wide), md5_sig_text(&halves));
    // Compares the raw 16-byte digest field as well as its hex text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wide.digest), 16),
              std::string(reinterpret_cast<char*>(halves.digest), 16));
}

TEST(Md5Incremental, WideUpdateAfterAnUnalignedStartAndEmptyFeeds)
{
    const std::string bytes = pattern_bytes(1 << 20);
    MD5Context ctx;
    MD5Init(&ctx);
    // Three bytes first leave the buffer part-filled, so the later wide feed starts in the middle
    // of a block.
    MD5UpdateWide(&ctx, bytes.data(), 3);
    MD5UpdateWide(&ctx, bytes.data() + 3, 0);
    // Zero and negative lengths must add nothing to the hash.
    MD5UpdateWide(&ctx, bytes.data() + 3, -5);
    MD5Update(&ctx, bytes.data() + 3, 0);
    MD5UpdateWide(&ctx, bytes.data() + 3, static_cast<int>(bytes.size() - 3));
    MD5Final(&ctx);
    EXPECT_EQ(md5_sig_text(&ctx), md5_it(bytes));
}

TEST(Md5Context, BitCountCarriesIntoTheHighWord)
{
    // Start just below 2^32 bits so that the next 64 bytes carry into the high word.
    MD5Context ctx;
    MD5Init(&ctx);
    // The low word of the bit count: 0xFFFFFE00 + 64 * 8 = 0x100000000, which leaves the low word
    // at 0 and carries 1 into the high word.
    ctx.bits[0] = 0xFFFFFE00u;
    const std::string block(64, 'q');
    MD5Update(&ctx, block.data(), 64);
    EXPECT_EQ(ctx.bits[0], 0x00000000u);
    EXPECT_EQ(ctx.bits[1], 1u);
}
