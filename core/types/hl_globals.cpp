/*
 * Defines the shell's global records, fills `mnw`'s platform fields during static initialisation,
 * and backs `scratch_array` with a static aligned block.
 */
#include "core/types/hl_globals.h"

#include <cstdio>
#include <unistd.h>

static mnw_class make_start_mnw()
{
    mnw_class record;
    // On a 64-bit build this is 64, giving the tag "LIN_64bit" and is_64bit 1.
    const int pointer_bits = static_cast<int>(sizeof(void*) * 8);
    snprintf(record.platform_tag, sizeof(record.platform_tag), "LIN_%dbit", pointer_bits);
    record.is_64bit = pointer_bits == 64 ? 1 : 0;
    record.page_size = static_cast<int>(sysconf(_SC_PAGESIZE));
    return record;
}

alignas(16) static unsigned char s_scratch_block[SCRATCH_ARRAY_BYTES];

std::string app_path;
int case_sensitive = 1;
mnw_class mnw = make_start_mnw();
stg_class stg;

// Points at a static block, so it is usable before main and is never freed.
unsigned char* scratch_array = s_scratch_block;
int scratch_dx = 0, scratch_dy = 0;

float lookup_sin[361];
float lookup_cos[361];
float randrat[100000];

int return_hit = 0, escape_hit = 0, delete_hit = 0;

int plot_init_lights = 0;
int ogl_inited = 0;
float wx = 0, wy = 0;
