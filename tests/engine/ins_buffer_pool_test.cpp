// labels: unit tsan
// A checksum pass's pool of read buffers: the smallest kept buffer that fits is handed out again, what it
// keeps stays within its limits, and each run has a pool of its own.

#include "core/engine/ins_buffer_pool.h"
#include "core/engine/ins_run.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

// A buffer of `length` bytes from `pool`, given straight back; returns where its memory lay.
const char* round_trip(ins_buffer_pool& pool, size_t length)
{
    ins_bytes buffer = pool.take(length);
    const char* memory = buffer.data();
    pool.give(std::move(buffer));
    return memory;
}

TEST(BufferPool, TheSmallestKeptBufferThatFitsIsHandedOutAgain)
{
    ins_buffer_pool pool;
    ins_bytes small = pool.take(1000), large = pool.take(200000);
    ASSERT_EQ(small.size(), 1000u);
    ASSERT_EQ(large.size(), 200000u);
    const char* small_memory = small.data();
    const char* large_memory = large.data();
    pool.give(std::move(large));
    pool.give(std::move(small));
    EXPECT_TRUE(small.empty());
    EXPECT_EQ(pool.kept_buffers(), 2u);

    ins_bytes fits_small = pool.take(900);
    EXPECT_EQ(fits_small.data(), small_memory) << "the small buffer holds 900 bytes";
    EXPECT_EQ(fits_small.size(), 900u);
    ins_bytes fits_large = pool.take(150000);
    EXPECT_EQ(fits_large.data(), large_memory);
    EXPECT_EQ(pool.kept_buffers(), 0u);
    EXPECT_EQ(pool.kept_bytes(), 0u);
    EXPECT_TRUE(pool.take(0).empty());
}

TEST(BufferPool, WhatItKeepsStaysWithinItsLimits)
{
    ins_buffer_pool pool;
    // A buffer larger than the limit of one is freed at once.
    pool.give(pool.take(INS_POOL_MAX_BUFFER_BYTES + 1));
    EXPECT_EQ(pool.kept_buffers(), 0u);

    // More buffers than it may keep: the smallest go first.
    std::vector<ins_bytes> many;
    for (size_t i = 0; i < INS_POOL_MAX_BUFFERS + 8; ++i)
        many.push_back(pool.take(1024 * (i + 1)));
    for (ins_bytes& buffer : many)
        pool.give(std::move(buffer));
    EXPECT_EQ(pool.kept_buffers(), INS_POOL_MAX_BUFFERS);
    EXPECT_LE(pool.kept_bytes(), INS_POOL_MAX_BYTES);
    ins_bytes smallest_left = pool.take(1);
    EXPECT_GE(smallest_left.capacity(), 1024u * 9) << "the eight smallest were freed";

    // More bytes than it may keep.
    ins_buffer_pool big;
    std::vector<ins_bytes> halves;
    for (int i = 0; i < 3; ++i)
        halves.push_back(big.take(INS_POOL_MAX_BUFFER_BYTES - 4096));
    for (ins_bytes& buffer : halves)
        big.give(std::move(buffer));
    EXPECT_LE(big.kept_bytes(), INS_POOL_MAX_BYTES);
    EXPECT_LT(big.kept_buffers(), 3u);

    pool.clear();
    EXPECT_EQ(pool.kept_buffers(), 0u);
    EXPECT_EQ(pool.kept_bytes(), 0u);
}

TEST(BufferPool, EachRunKeepsItsOwnBuffers)
{
    ins_run first(ins_run_settings{}), second(ins_run_settings{});
    const char* kept = round_trip(first.checksum_buffers, 50000);
    EXPECT_EQ(first.checksum_buffers.kept_buffers(), 1u);
    EXPECT_EQ(second.checksum_buffers.kept_buffers(), 0u);
    ins_bytes from_second = second.checksum_buffers.take(50000);
    EXPECT_NE(from_second.data(), kept) << "the other run's buffer stays with it";
    EXPECT_EQ(first.checksum_buffers.kept_buffers(), 1u);
}

TEST(BufferPool, ThreadsTakeAndGiveAtOnce)
{
    ins_buffer_pool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&pool, t]
            {
                for (int i = 0; i < 500; ++i)
                {
                    ins_bytes buffer = pool.take(static_cast<size_t>(1000 + 37 * ((i + t) % 50)));
                    buffer[0] = static_cast<char>(i);
                    pool.give(std::move(buffer));
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(pool.kept_buffers(), INS_POOL_MAX_BUFFERS);
    EXPECT_LE(pool.kept_bytes(), INS_POOL_MAX_BYTES);
}

} // namespace
