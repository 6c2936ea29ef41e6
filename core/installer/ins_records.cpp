/*
 * Provides the block allocator for the install pipeline's byte buffers, the constructors that
 * carry rows and error state from one pipeline record to the next, and the logging of a bad
 * download's size and MD5 signature. Blocks under 2 MiB come from operator new; larger ones are
 * rounded up to whole 2 MiB pages and mapped aligned to 2 MiB with huge-page advice. The request
 * record hands its rows to the encoded record by swap, which leaves the request's list empty; the
 * later stages copy rows and error.
 */
#include "core/installer/ins_records.h"

#include "core/files/UTL_md5.h"
#include "core/thread/UTL_log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

// The size and alignment of a huge page of the system's memory (x86-64, arm64 with 4 KiB pages).
static const size_t s_huge_page = 2u << 20;

// The largest block handed out: its rounding and the alignment slack of its mapping stay far from
// overflow.
static const size_t s_block_max = SIZE_MAX / 4;

static size_t huge_pages_for(size_t bytes)
{
    // Rounds up to a whole number of huge pages: 3 MiB becomes 4 MiB, and exactly 2 MiB stays 2
    // MiB.
    return (bytes + s_huge_page - 1) / s_huge_page * s_huge_page;
}

size_t ins_bytes_block_size(size_t bytes)
{
    // Gives the size a block of `bytes` really takes, matching ins_bytes_allocate. The size is
    // unchanged below 2 MiB, and also above the cap, where no block is ever handed out.
    return bytes < s_huge_page || bytes > s_block_max ? bytes : huge_pages_for(bytes);
}

// Maps `length` bytes (a multiple of s_huge_page) aligned to s_huge_page: a larger mapping, trimmed.
static void* map_huge_aligned(size_t length)
{
    const size_t slack = s_huge_page;
    void* raw = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // Mapping one extra huge page guarantees an aligned start inside the mapping, and the unused
    // head and tail are then unmapped. Example: a start 1 MiB past a 2 MiB boundary gives aligned
    // = start + 1 MiB, with a 1 MiB head and a 1 MiB tail released.
    const uintptr_t aligned = (start + slack - 1) / slack * slack;
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + slack;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, length, MADV_HUGEPAGE); // only advice: without huge pages the block still works
#endif
    return block;
}

void* ins_bytes_allocate(size_t bytes)
{
    if (bytes < s_huge_page)
        return ::operator new(bytes);
    // Above the cap the rounding could overflow, so the request fails with bad_alloc like any
    // other failed allocation.
    if (bytes > s_block_max)
        throw std::bad_alloc();
    return map_huge_aligned(huge_pages_for(bytes));
}

void ins_bytes_free(void* block, size_t bytes)
{
    if (block == nullptr)
        return;
    // `bytes` must be the count that was given to ins_bytes_allocate, since that count alone
    // chooses between operator delete and munmap and sets the unmapped length.
    if (bytes < s_huge_page)
        ::operator delete(block);
    else
        munmap(block, huge_pages_for(bytes));
}

void ins_err::set(err_code_t new_code, const std::string& new_subject, int32_t new_kind, const char* file,
                  int32_t at_line)
{
    code = new_code;
    subject = new_subject;
    kind = new_kind;
    source_file = file;
    line = at_line;
}

ins_encoded_file::ins_encoded_file(ins_req_file& request) : err(request.err)
{
    rows.swap(request.rows);
}

ins_decoded_file::ins_decoded_file(const ins_encoded_file& encoded) : rows(encoded.rows), err(encoded.err) {}

ins_file_result::ins_file_result(const ins_decoded_file& decoded) : err(decoded.err), rows(decoded.rows) {}

ins_checksum_data::ins_checksum_data(const ins_checksum_req& request)
    : row(request.row), exists_only(request.exists_only)
{
}

ins_checksum_result::ins_checksum_result(const ins_checksum_data& data) : row(data.row), err(data.err) {}

static std::string payload_signature(const std::vector<char>& data)
{
    MD5Context ctx;
    MD5Init(&ctx);
    for (size_t done = 0; done < data.size();)
    {
        // MD5UpdateWide takes an int length, so data longer than INT_MAX bytes is fed in pieces.
        const size_t piece = std::min(data.size() - done, static_cast<size_t>(INT_MAX));
        MD5UpdateWide(&ctx, data.data() + done, static_cast<int>(piece));
        done += piece;
    }
    MD5Final(&ctx);
    return md5_sig_text(&ctx);
}

void log_raw_zip_err(const std::string& url, const std::vector<char>& data)
{
    nimbrel_log_write(3, "INS", "%s: Original DL blob size: %zd", url.c_str(),
                      static_cast<ssize_t>(data.size()));
    if (!data.empty())
        nimbrel_log_write(3, "INS", "Raw file checksum: %s\n", payload_signature(data).c_str());
}

// The signature of the payload's file, read piece by piece; "" when it cannot be read whole.
static std::string file_signature(int fd, uint64_t size)
{
    MD5Context ctx;
    MD5Init(&ctx);
    std::vector<char> piece(1u << 20);
    for (uint64_t done = 0; done < size;)
    {
        const ssize_t got =
            pread(fd, piece.data(), std::min<uint64_t>(piece.size(), size - done), static_cast<off_t>(done));
        // A read error, or an early end of file (got 0), abandons the signature rather than
        // hashing a short payload.
        if (got <= 0)
            return std::string();
        MD5UpdateWide(&ctx, piece.data(), static_cast<int>(got));
        done += static_cast<uint64_t>(got);
    }
    MD5Final(&ctx);
    return md5_sig_text(&ctx);
}

void log_raw_payload_err(const std::string& url, const ins_encoded_file& encoded)
{
    // A negative descriptor means the payload stayed in memory, so the in-memory logger reports it
    // instead.
    if (encoded.file.get() < 0)
    {
        log_raw_zip_err(url, encoded.data);
        return;
    }
    nimbrel_log_write(3, "INS", "%s: Original DL blob size: %zd", url.c_str(),
                      static_cast<ssize_t>(encoded.file_size));
    if (encoded.file_size != 0)
        nimbrel_log_write(3, "INS", "Raw file checksum: %s\n",
                          file_signature(encoded.file.get(), encoded.file_size).c_str());
}
