#pragma once

// The family of described records that the reflection tests share: integers, floats, strings, arrays,
// an embedded and a pointed-to record, an array of records and a named type, with their descriptions.

#include "core/reflection/UTL_typeinfo.h"

#include <string>

struct point_rec
{
    xint a;
    xflt b;
};

struct sample_rec
{
    xint count;
    xflt scale;
    std::string title;
    xint ids[3];
    point_rec pos;
    point_rec* link;
    xint mode;
    point_rec pair[2];
};

extern const typeinfo_t g_point_info;
extern const typeinfo_t g_mode_info; // named type "mode_t": off 0, on 1, auto 7
extern const typeinfo_t g_sample_info;

// Index of each field of g_sample_info, in declaration order.
enum sample_field
{
    SAMPLE_COUNT,
    SAMPLE_SCALE,
    SAMPLE_TITLE,
    SAMPLE_IDS,
    SAMPLE_POS,
    SAMPLE_LINK,
    SAMPLE_MODE,
    SAMPLE_PAIR
};

// The decimal-comma locale for the round trips that must not depend on the process locale. `enter`
// makes it (once per program, with localedef into a private folder named by LOCPATH) and switches the
// whole process to it; false with `why` set when it cannot be made or entered. `leave` goes back to "C".
bool decimal_comma_enter(std::string& why);
void decimal_comma_leave();
