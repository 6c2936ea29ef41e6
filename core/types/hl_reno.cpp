/*
 * reno_init passes the object to a settable hook and does nothing while none is installed.
 */
#include "core/types/hl_reno.h"

reno_class reno;

static reno_init_hook s_init_hook = nullptr;

void reno_set_init_hook(reno_init_hook hook)
{
    s_init_hook = hook;
}

void reno_class::reno_init()
{
    if (s_init_hook != nullptr)
        s_init_hook(*this);
}
