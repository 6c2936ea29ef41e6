// labels: unit
// The byte buffers of the checksum pipeline: blocks of every size hold their bytes, large ones use whole
// huge pages, and a size that memory cannot hold fails as an allocation failure.
#include "core/installer/ins_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace
{

const size_t k_huge_page = 2u << 20;

TEST(ins_bytes, LargeBlocksAreWholeHugePages)
{
    struct size_case
    {
        size_t bytes;
        size_t block;
    };
    const size_case cases[] = {
        {1, 1},
        {k_huge_page - 1, k_huge_page - 1},
        {k_huge_page, k_huge_page},
        {k_huge_page + 1, 2 * k_huge_page},
        {5000000, 3 * k_huge_page},
    };
    for (const size_case& c : cases)
        EXPECT_EQ(ins_bytes_block_size(c.bytes), c.block) << c.bytes;
}

TEST(ins_bytes, BuffersOfEverySizeHoldTheirBytes)
{
    const size_t sizes[] = {1, 4095, k_huge_page - 1, k_huge_page, k_huge_page + 1, 5000000};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        ins_bytes buffer;
        buffer.reserve(ins_bytes_block_size(size));
        ASSERT_GE(buffer.capacity(), size);
        buffer.resize(size);
        for (size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<char>(i * 31 + i / 4096);
        ins_bytes moved(std::move(buffer));
        bool same = true;
        for (size_t i = 0; i < size; ++i)
            same = same && moved[i] == static_cast<char>(i * 31 + i / 4096);
        EXPECT_TRUE(same);
    }
}

TEST(ins_bytes, AnImpossibleSizeIsAnAllocationFailure)
{
    ins_uninit_allocator<char> allocator;
    EXPECT_THROW(allocator.allocate(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_THROW(allocator.allocate(SIZE_MAX), std::bad_alloc);
}

} // namespace
