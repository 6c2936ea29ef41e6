#pragma once

#include "core/engine/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"

#include <atomic>
#include <cstdint>
#include <string>

// The URL stage of a run whose payloads come from the content delivery network (data source 3): it
// takes each ticket from the run's input queue and passes it on to the one network reader with its
// `url` made a whole address on the CDN endpoint, "http://" + the run's `cdn_host` (what ins_cdn_host()
// gave when the run started, core/engine/ins_run.h) + "/" + the path. A `url` that is already a
// whole address passes unchanged, and so does a ticket that carries an error.
//
// One worker thread; it never asks for a pause, so its penalty box stays empty. Ownership follows the
// queues: the ticket read is the ticket written on. Threads as for every stage (UTL_fifo_processor.h):
// start(), cancel() and the destructor belong to the owner's thread.
class ins_cdn_url_stage final : public UTL_fifo_processor<ins_req_file*, ins_req_file*>
{
public:
    // `run` outlives the stage. The worker starts with start() (UTL_fifo_processor.h).
    ins_cdn_url_stage(ins_run& run, UTL_atomic_fifo<ins_req_file*>* input,
                      UTL_atomic_fifo<ins_req_file*>* output);
    ~ins_cdn_url_stage();

    // Every ticket that reaches the stage afterwards goes on marked cancelled (INS_ERR_CANCELLED), so the
    // reader answers it without a transfer. Any number of calls.
    void cancel();

protected:
    float process(ins_req_file* const& request, ins_req_file*& out) override;

private:
    ins_run& m_run;
    std::atomic<int32_t> m_cancelled{0};
};

// The CDN endpoint's host (or host:port): the setting "_cdn_host", "cdn.nimbrel.example" when unset.
std::string ins_cdn_host();
