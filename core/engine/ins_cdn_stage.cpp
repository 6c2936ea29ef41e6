/*
 * Gives the CDN host and the URL stage's work on each ticket: process() hands every ticket on as
 * it is, marking it cancelled once cancel() has been called, or else putting the run's cdn_host
 * before a relative url.
 */
#include "core/engine/ins_cdn_stage.h"

#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_settings.h"

static const char* const DEFAULT_CDN_HOST = "cdn.nimbrel.example";

std::string ins_cdn_host()
{
    const std::string host = UTL_setting_text("_cdn_host");
    return host.empty() ? DEFAULT_CDN_HOST : host;
}

ins_cdn_url_stage::ins_cdn_url_stage(ins_run& run, UTL_atomic_fifo<ins_req_file*>* input,
                                     UTL_atomic_fifo<ins_req_file*>* output)
    : UTL_fifo_processor(1, input, output, nullptr, "CDN URL", run.settings.penalty_box_ms_per_second),
      m_run(run)
{
}

ins_cdn_url_stage::~ins_cdn_url_stage()
{
    join_workers();
}

void ins_cdn_url_stage::cancel()
{
    m_cancelled.store(1);
}

float ins_cdn_url_stage::process(ins_req_file* const& request, ins_req_file*& out)
{
    out = request;
    // A ticket that already carries an error passes untouched, so a cancellation never overwrites
    // its first error.
    if (request->err.code != 0)
        return 0;
    if (m_cancelled.load() != 0)
        INS_ERR_SET(request->err, INS_ERR_CANCELLED, request->url, INS_ERR_NET_READER);
    else if (!UTL_url_is_absolute(request->url))
        request->url = "http://" + m_run.settings.cdn_host + "/" + request->url;
    return 0;
}
