#include "core/types/hl_globals.h"

#include <cstdio>
#include <unistd.h>

static mnw_class make_start_mnw()
{
    mnw_class record;
    const int pointer_bits = static_cast<int>(sizeof(void*) * 8);
    snprintf(record.platform_tag, sizeof(record.platform_tag), "LIN_%dbit", pointer_bits);
    record.is_64bit = pointer_bits == 64 ? 1 : 0;
    record.page_size = static_cast<int>(sysconf(_SC_PAGESIZE));
    return record;
}

std::string app_path;
int case_sensitive = 1;
mnw_class mnw = make_start_mnw();
stg_class stg;
