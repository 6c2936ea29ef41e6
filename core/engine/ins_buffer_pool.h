#pragma once

#include "core/installer/ins_records.h"
#include "core/types/UTL_mutex.h"

#include <cstdint>
#include <vector>

// The read buffers of one checksum pass that its calculators hand back, kept for its readers to fill
// again. Their memory is already mapped, so a file read into one costs no page faults and no zero-filling;
// a pass that reads hundreds of megabytes would otherwise spend much of its time faulting in fresh pages.
// Each run has its own (core/engine/ins_run.h), so two passes never trade buffers, and its buffers go with
// it.
//
// What it keeps between two files: at most INS_POOL_MAX_BUFFERS buffers and INS_POOL_MAX_BYTES of
// capacity (its smallest buffers are freed first), and no buffer larger than INS_POOL_MAX_BUFFER_BYTES, so
// one huge file does not hold memory for the rest of the pass.
//
// Threads: any; a mutex guards the kept buffers, and no buffer's memory is allocated or freed under it.
constexpr size_t INS_POOL_MAX_BUFFERS = 64;
constexpr uint64_t INS_POOL_MAX_BYTES = 32ull << 20;
constexpr uint64_t INS_POOL_MAX_BUFFER_BYTES = INS_POOL_MAX_BYTES / 2;

class ins_buffer_pool
{
public:
    ins_buffer_pool() = default;
    ins_buffer_pool(const ins_buffer_pool&) = delete;
    ins_buffer_pool& operator=(const ins_buffer_pool&) = delete;

    // A buffer of `length` bytes, not initialised: the smallest kept one that holds them, else a new one
    // (ins_bytes_block_size). May throw std::bad_alloc.
    ins_bytes take(size_t length);

    // Keeps `buffer` (left empty) for a later take, within the limits above.
    void give(ins_bytes&& buffer);

    // Frees every kept buffer.
    void clear();

    // How many buffers, and how many bytes of capacity, it keeps now.
    size_t kept_buffers() const;
    uint64_t kept_bytes() const;

private:
    mutable UTL_mutex m_lock;
    std::vector<ins_bytes> m_kept NIM_GUARDED_BY(m_lock);
    uint64_t m_kept_bytes NIM_GUARDED_BY(m_lock) = 0; // the capacities of m_kept
};
