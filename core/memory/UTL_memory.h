#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The memory reserve: a 75 MiB block held from start-up and given back the first time an allocation
// fails, so that the failing allocation can be retried and the program can warn the user instead of
// dying. A failure after that is fatal. Every function here may be called from any thread; the reserve
// is only ever taken by compare-and-swap, so exactly one thread frees it.

// Bytes of the reserve.
constexpr size_t UTL_reserve_fund_bytes = 78643200;

// Start-up, once, before the worker threads: a freed block of up to 32 MiB stays with the allocator for
// the next allocation instead of going back to the system, and free memory is given back only beyond
// 256 MiB, so that the install pipeline's buffers (a few kilobytes to a few megabytes, one set for each
// file) are not mapped, faulted in and unmapped afresh for every file. The threads share four pools of
// memory rather than one each, so that what one stage frees serves the others instead of every pool
// growing to its own peak. Memory in use is as before.
void UTL_init_allocator();

// Start-up, once, right after the log starts: allocates the reserve (never written to) and installs
// `mem_retry_cpp` as the global new-handler. A reserve that is still held is kept, not replaced.
void UTL_init_reserve_fund();

// The new-handler: releases the reserve and returns, so that operator new tries again; throws
// std::bad_alloc when the reserve is already gone (or another thread took it).
void mem_retry_cpp();

// Releases the reserve if still held; otherwise raises the fatal out-of-memory alert (no return).
void UTL_mem_retry();

// malloc that survives the first failure of the run: on failure the reserve is released and the
// allocation retried; a second failure raises the fatal out-of-memory alert. Never returns null. The
// caller frees the block with free().
void* malloc_retry(size_t size);

// Plain malloc; null when it fails, which also sets the memory-trouble flag. Never alerts.
void* malloc_can_fail(size_t size);

// 1 once the reserve was released or an allocation that may fail has failed; never cleared.
int UTL_are_we_mem_panicked();

// Frees the reserve if still held, sets the memory-trouble flag and raises the fatal out-of-memory
// alert (mode 2: the program shuts down; a worker thread ends). Does not return.
void UTL_total_mem_fail_msg();

// Raises the low-memory warning alert (mode 1); the caller continues.
void UTL_partial_mem_fail_msg();

// Translates the texts of the two alerts above. The translation code lies above this layer and installs
// UTL_translate_string here when it is part of the program (core/files/UTL_translate.cpp); without it,
// or with null, the texts stay in English, as they do while no translation table is loaded. Any thread.
typedef std::string (*UTL_translate_fn)(const std::string& english);
void UTL_memory_set_translator(UTL_translate_fn fn);

// Byte counts for people: `mem_to_number` in the unit that `mem_to_suffix` names ('G', 'M', 'K', 'B').
unsigned long long mem_to_number(unsigned long long bytes);
char mem_to_suffix(unsigned long long bytes);

// Only passed through to `dump_mem_stats`; no statistics are collected on this platform.
struct memory_stat_struct
{
    unsigned long long bytes_in_use = 0;
    unsigned long long bytes_reserved = 0;
};

// Logs who asked for a memory dump and opens "MemoryLog.txt" in the application folder (emptied by the
// first dump of the run, appended to afterwards); no statistics are written into it. A file that cannot
// be opened, or an application folder too long for the name, is ignored.
void dump_mem_stats(const char* who);

// Closes `file` unless it is null or stdout; writes nothing.
void dump_mem_stats(FILE* file, memory_stat_struct* stats);

// The debug command "Dump Memory Info".
void DumpMemCmd();

// Test seam: replaces the malloc that `malloc_retry` and `malloc_can_fail` call (null restores malloc),
// so that tests can make allocations fail. Not for program code.
typedef void* (*UTL_malloc_fn)(size_t size);
void UTL_memory_set_malloc_for_test(UTL_malloc_fn fn);

// Whether the reserve is currently held; for tests.
bool UTL_reserve_fund_held();

// A pool that hands out pieces of large zero-filled blocks and frees them only all together, at
// destruction. One owner thread; no lock. Pieces are 8-byte aligned.
class UTL_lazy_mempool
{
public:
    explicit UTL_lazy_mempool(int block_size) : m_block_size(block_size) {}
    ~UTL_lazy_mempool();
    UTL_lazy_mempool(const UTL_lazy_mempool&) = delete;
    UTL_lazy_mempool& operator=(const UTL_lazy_mempool&) = delete;

    // A piece of n bytes (rounded up to a multiple of 8). n must not exceed block size - 8.
    void* allocate(size_t n)
    {
        const int rounded = static_cast<int>((n + 7) & ~static_cast<size_t>(7));
        assert(n <= static_cast<size_t>(m_block_size - k_header_bytes));
        m_used += rounded;
        if (m_ready < rounded)
            return start_block(rounded);
        char* piece = m_cursor;
        m_cursor += rounded;
        m_ready -= rounded;
        return piece;
    }

    // Writes the four statistics straight into the log file.
    void dump() const;

    int block_size() const { return m_block_size; }
    int used() const { return m_used; }
    int wasted() const { return m_wasted; }
    int allocated() const { return m_allocated; }
    int ready() const { return m_ready; }

private:
    static constexpr int k_header_bytes = 8; // each block begins with a pointer to the previous one

    void* start_block(int rounded);

    int m_block_size;
    int m_used = 0;
    int m_wasted = 0;
    int m_allocated = 0;
    int m_ready = 0;
    char* m_blocks = nullptr;
    char* m_cursor = nullptr;
};

// Holds one block obtained with malloc and frees it at destruction unless it was detached.
class UTL_block_alloc
{
public:
    UTL_block_alloc() = default;
    // Takes ownership of a block of `bytes` bytes obtained with malloc (null for none).
    UTL_block_alloc(void* block, uint64_t bytes) : m_block(block), m_block_bytes(bytes) {}
    ~UTL_block_alloc();
    UTL_block_alloc(const UTL_block_alloc&) = delete;
    UTL_block_alloc& operator=(const UTL_block_alloc&) = delete;

    // Hands the block to the caller, who frees it with free(); the holder forgets it.
    void* detach();

private:
    void* m_block = nullptr;
    uint64_t m_block_bytes = 0; // belongs to the block, cleared with it
};
