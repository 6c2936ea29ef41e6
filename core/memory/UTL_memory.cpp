/*
 * Keeps the program running through its first out-of-memory failure. A reserve block taken at
 * start-up is given back by a compare-and-swap in release_reserve the first time an allocation
 * fails, so the failing request can be retried. A failure after the reserve is gone raises the
 * fatal alert. The C++ new-handler and malloc_retry both go through that path. Releasing the
 * reserve, a failed malloc_can_fail and the fatal alert each set the shared panicked flag. Atomics
 * hold the test malloc and the translator. The file also tunes glibc's allocator, sizes byte
 * counts for display, opens the memory log, and implements a zero-filled bump pool and a one-block
 * holder.
 */
#include "core/memory/UTL_memory.h"

#include "core/memory/UTL_stat.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Null once the reserve has been released; only compare-and-swap or exchange ever clears it, so
// only one caller gets the block.
static std::atomic<void*> s_reserve_block{nullptr};
// Set to 1 and never cleared; it is read through UTL_are_we_mem_panicked.
static std::atomic<int> s_are_we_panicked{0};
// Null means plain malloc; the test seam stores a replacement here.
static std::atomic<UTL_malloc_fn> s_malloc_fn{nullptr};
static std::atomic<UTL_translate_fn> s_translate_fn{nullptr};
// Nonzero until the first dump, which empties the log file; later dumps append.
static int s_first_dump = 1;

// Built during static initialisation, so the command is on the remote-command list before start-up
// runs.
static UTL_remote_cmd dump_mem_now("Dump Memory Info", DumpMemCmd);

static const char* const k_alert_source = "source_code/core/memory/UTL_memory";
// A longer application path makes dump_mem_stats skip opening the file.
static const size_t k_max_dump_path = 499;

// Every allocation that the reserve logic retries goes through here, so a test malloc can make
// those allocations fail.
static void* call_malloc(size_t size)
{
    const UTL_malloc_fn fn = s_malloc_fn.load();
    return fn != nullptr ? fn(size) : malloc(size);
}

// The one step that gives the reserve back. Only the thread whose swap succeeds frees it, so two
// threads failing at once free it once.
static bool release_reserve()
{
    // Loading first lets the common case, with the reserve already gone, return without attempting
    // the swap.
    void* block = s_reserve_block.load();
    if (block == nullptr || !s_reserve_block.compare_exchange_strong(block, nullptr))
        return false;
    free(block);
    // The flag is set only by the thread that won the swap, after the block is back with the
    // allocator.
    s_are_we_panicked.store(1);
    return true;
}

// Returns the English text unchanged until a translator has been installed.
static std::string translated(const std::string& english)
{
    const UTL_translate_fn fn = s_translate_fn.load();
    return fn != nullptr ? fn(english) : english;
}

static std::string help_address(const char* page)
{
    return "http://" + UTL_lookup_host() + "/_lookup_10_/" + page;
}

// Text written straight into the log file bypasses the ring; it holds the log's lock for the write only.
static void write_log_file(const std::string& text)
{
    // The guard takes the log lock for the write only, and releases it when the function returns.
    UTL_log_lock guard;
    xer << text;
}

// The largest block that the allocator keeps when it is freed (glibc's own ceiling for that), and the free
// memory it keeps before it gives any back.
static const int s_kept_block_max = 32 * 1024 * 1024;
static const int s_kept_free_max = 256 * 1024 * 1024;
// The allocator's pools (arenas) that the threads share.
static const int s_memory_pools = 4;

void UTL_init_allocator()
{
    // Setting the mmap threshold explicitly also stops glibc from moving it on its own.
    mallopt(M_MMAP_THRESHOLD, s_kept_block_max);
    mallopt(M_TRIM_THRESHOLD, s_kept_free_max);
    mallopt(M_ARENA_MAX, s_memory_pools);
}

void UTL_init_reserve_fund()
{
    // The check skips a second allocation on repeat calls; the swap below still decides the winner
    // if two threads get here together.
    if (s_reserve_block.load() == nullptr)
    {
        void* expected = nullptr;
        void* block = malloc(UTL_reserve_fund_bytes);
        // If another thread installed a block first, this one is returned. If malloc fails, there
        // is simply no reserve.
        if (block != nullptr && !s_reserve_block.compare_exchange_strong(expected, block))
            free(block);
    }
    // The handler is installed even when the reserve could not be allocated; it then throws on the
    // first failure.
    std::set_new_handler(mem_retry_cpp);
}

void mem_retry_cpp()
{
    // Returning lets operator new try the allocation again. Throwing ends its retry loop.
    if (!release_reserve())
        throw std::bad_alloc();
}

void UTL_mem_retry()
{
    if (!release_reserve())
        UTL_total_mem_fail_msg();
}

void* malloc_retry(size_t size)
{
    if (void* block = call_malloc(size))
        return block;
    // Either releases the reserve or raises the fatal alert, so the second attempt runs only with
    // the reserve freed.
    UTL_mem_retry();
    if (void* block = call_malloc(size))
        return block;
    UTL_total_mem_fail_msg();
    // The fatal alert ends the process or the calling thread; a null block must never reach a caller.
    abort();
}

void* malloc_can_fail(size_t size)
{
    void* block = call_malloc(size);
    if (block == nullptr)
        s_are_we_panicked.store(1);
    return block;
}

int UTL_are_we_mem_panicked()
{
    return s_are_we_panicked.load();
}

void UTL_total_mem_fail_msg()
{
    // Exchange takes whatever block is still held, so the reserve is freed at most once; free of
    // null does nothing when it is already gone.
    free(s_reserve_block.exchange(nullptr));
    s_are_we_panicked.store(1);
    __MACIBM_alert(
        0, translated("Nimbrel is totally out of memory."),
        translated("Next time, turn down your rendering settings or remove add-ons to avoid this problem."),
        translated(
            "If you cannot restart Nimbrel you may have to delete your preferences, in the Output folder."),
        help_address("no_mem.html"), alert_mode_fatal, k_alert_source, __LINE__);
}

void UTL_partial_mem_fail_msg()
{
    __MACIBM_alert(0, translated("Nimbrel is running very low on memory."),
                   translated("Scenery loading is now disabled."),
                   translated("Please turn down your settings and restart the sim as soon as possible."),
                   help_address("lo_mem.html"), alert_mode_warning, k_alert_source, __LINE__);
}

// The thresholds sit at 1.4 units so that a count shows at least one whole unit; gigabytes start only
// above 14 GiB so that everyday sizes keep megabyte precision.
unsigned long long mem_to_number(unsigned long long bytes)
{
    // For example, 2,000,000 bytes is above 1,468,006.4, so it is 'M' and 2,000,000 >> 20 gives 1.
    // A count of 1,500 bytes is 'K' and 1,500 >> 10 gives 1.
    switch (mem_to_suffix(bytes))
    {
    case 'G':
        return bytes >> 30;
    case 'M':
        return bytes >> 20;
    case 'K':
        return bytes >> 10;
    default:
        return bytes;
    }
}

char mem_to_suffix(unsigned long long bytes)
{
    // This constant is 14 × 2^30 bytes. The two doubles below are 1.4 × 2^20 and 1.4 × 2^10.
    if (bytes > 15032385536ULL)
        return 'G';
    const double n = static_cast<double>(bytes);
    if (n > 1468006.4)
        return 'M';
    if (n > 1433.6)
        return 'K';
    return 'B';
}

void dump_mem_stats(const char* who)
{
    // The request is logged even when the file is later skipped or cannot be opened.
    write_log_file(
        std::string("I am dumping information about memory to MemoryLog.txt.  This memory dump was "
                    "generated by: ") +
        (who != nullptr ? who : "") + ".\n");
    const std::string path = app_path + "MemoryLog.txt";
    if (path.size() > k_max_dump_path)
        return;
    // "w" empties the file and "a" appends to it. The glibc "e" flag opens it close-on-exec.
    FILE* file = fopen(path.c_str(), s_first_dump ? "we" : "ae");
    s_first_dump = 0;
    // The handle may be null if fopen failed; the overload leaves null alone.
    dump_mem_stats(file, nullptr);
}

void dump_mem_stats(FILE* file, memory_stat_struct*)
{
    if (file != nullptr && file != stdout)
        fclose(file);
}

void DumpMemCmd()
{
    dump_mem_stats("Remote command (from plugin)");
}

void UTL_memory_set_translator(UTL_translate_fn fn)
{
    s_translate_fn.store(fn);
}

void UTL_memory_set_malloc_for_test(UTL_malloc_fn fn)
{
    s_malloc_fn.store(fn);
}

bool UTL_reserve_fund_held()
{
    return s_reserve_block.load() != nullptr;
}

UTL_lazy_mempool::~UTL_lazy_mempool()
{
    // Each block's first 8 bytes hold the previous block, so the walk frees the newest block first
    // and stops at the null that the first block was given.
    while (m_blocks != nullptr)
    {
        char* previous;
        memcpy(&previous, m_blocks, sizeof(previous));
        free(m_blocks);
        m_blocks = previous;
    }
}

// Example: with a block size of 4096 and rounded = 24, the piece starts at block + 8, the cursor
// at block + 32, and ready becomes 4096 − 8 − 24 = 4064.
void* UTL_lazy_mempool::start_block(int rounded)
{
    // Whatever was left in the old block is too small for this piece and is never used, so it is
    // counted as wasted.
    m_wasted += m_ready;
    char* block = static_cast<char*>(malloc_retry(static_cast<size_t>(m_block_size)));
    memset(block, 0, static_cast<size_t>(m_block_size));
    m_allocated += m_block_size;
    // Stores the current head in the new block's header before the new block becomes the head,
    // which builds the chain the destructor walks.
    memcpy(block, &m_blocks, sizeof(m_blocks));
    m_blocks = block;
    char* piece = block + k_header_bytes;
    m_cursor = piece + rounded;
    m_ready = m_block_size - k_header_bytes - rounded;
    return piece;
}

void UTL_lazy_mempool::dump() const
{
    write_log_file("Total memory allocated: " + std::to_string(m_allocated) + "\n" +
                   "Total used allocated: " + std::to_string(m_used) + "\n" + "Total wasted memory: " +
                   std::to_string(m_wasted) + "\n" + "Total ready memory: " + std::to_string(m_ready) + "\n");
}

UTL_block_alloc::~UTL_block_alloc()
{
    free(m_block);
}

void* UTL_block_alloc::detach()
{
    // After this the destructor frees nothing; the caller owns the returned block, which may be
    // null.
    void* block = m_block;
    m_block = nullptr;
    m_block_bytes = 0;
    return block;
}
