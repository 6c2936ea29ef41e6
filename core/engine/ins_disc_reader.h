#pragma once

#include "core/engine/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"

#include <atomic>
#include <cstdint>
#include <string>

// The first stage of an install from a disc, in place of the network readers: one worker thread reads
// each request's payload file (the request's url is its full path on the mounted disc) into memory and
// passes an ins_encoded_file on to the decompressor. A read failure is recorded in the encoded file
// (kind 0, the path as subject) and the stage goes on; it never asks for a pause. The payload's bytes are
// counted against the run's payload budget (core/engine/ins_run.h). A payload file larger than the
// run's stream threshold is only opened, not read: the encoded file carries it (ins_encoded_file::file)
// and counts 0 in the budget.
//
// Threads: the worker runs process(); start(), cancel() and the destructor belong to the owner's (main)
// thread, the destructor after the owner has halted and drained the stage.
class ins_dvd_reader final : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*>
{
public:
    // `run` outlives the stage. The worker starts with start() (UTL_fifo_processor.h).
    ins_dvd_reader(ins_run& run, UTL_atomic_fifo<ins_req_file*>* in_fifo,
                   UTL_atomic_fifo<ins_encoded_file*>* out_fifo);
    // Halts and joins the worker (see UTL_fifo_processor); does not cancel.
    ~ins_dvd_reader();

    // Every request that reaches the stage afterwards, also one already queued, comes back with 0x4000007D
    // without touching the disc.
    void cancel();

protected:
    float process(ins_req_file* const& request, ins_encoded_file*& out) override;

private:
    void read_payload(const ins_req_file& request, ins_encoded_file& encoded);
    err_code_t read_or_open(const std::string& path, ins_encoded_file& encoded);

    ins_run& m_run;
    std::atomic<int32_t> cancelled{0};
};
