/*
 * Defines the shared HTTP timing record and its reset.
 */
#include "core/sockets/UTL_http_timing.h"

http_timing g_http_timing;

void http_timing_reset()
{
    // Atomic fields cannot be assigned as a whole record, so each default is loaded and stored
    // separately.
    const http_timing defaults;
    g_http_timing.connect_timeout_ms = defaults.connect_timeout_ms.load();
    g_http_timing.http_stall_timeout_ms = defaults.http_stall_timeout_ms.load();
}
