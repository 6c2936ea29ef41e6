#pragma once

#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"

#include <atomic>
#include <cstdint>

// The first stage of an install from a disc, in place of the network readers: one worker thread reads
// each request's payload file (the request's url is its full path on the mounted disc) into memory and
// passes an ins_encoded_file on to the decompressor. A read failure is recorded in the encoded file
// (kind 0, the path as subject) and the stage goes on; it never asks for a pause. The payload's bytes are
// counted against g_ins_payload_budget (app/Installer-f/ins_budget.h).
//
// Threads: the worker runs process(); cancel() belongs to the main thread; the destructor to the owner,
// after it has halted and drained the stage.
class ins_dvd_reader final : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*>
{
public:
    ins_dvd_reader(UTL_atomic_fifo<ins_req_file*>* in_fifo, UTL_atomic_fifo<ins_encoded_file*>* out_fifo);
    // Halts and joins the worker (see UTL_fifo_processor); does not cancel.
    ~ins_dvd_reader();

    // Every request that reaches the stage afterwards, also one already queued, comes back with 0x4000007D
    // without touching the disc.
    void cancel();

protected:
    float process(ins_req_file* const& request, ins_encoded_file*& out) override;

private:
    void read_payload(const ins_req_file& request, ins_encoded_file& encoded);

    std::atomic<int32_t> cancelled{0};
};
