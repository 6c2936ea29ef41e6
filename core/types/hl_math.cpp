/*
 * Draws bounded random integers from rand() and formats two floats into a fixed buffer.
 */
#include "core/types/hl_math.h"

#include "core/types/UTL_alert.h"

#include <cstdio>
#include <cstdlib>

int int_rand(int lo, int hi)
{
    if (lo == hi)
        return lo;
    if (hi < lo)
        __MACIBM_alert(0, "int rand range negative!", slow_str("lo=%1.0f hi=%1.0f", lo, hi), "", "",
                       alert_mode_assert, "core/types/hl_math", __LINE__);
    // The span is formed in 64 bits: hi - lo + 1 overflows an int for the widest ranges.
    const long long span = static_cast<long long>(hi) - lo + 1;
    // lo 3, hi 5 gives span 3, so the result is 3 plus 0, 1 or 2.
    return static_cast<int>(lo + rand() % span);
}

std::string slow_str(const std::string& format, float a, float b)
{
    char buffer[500];
    const int written =
        snprintf(buffer, sizeof buffer, format.c_str(), static_cast<double>(a), static_cast<double>(b));
    if (written < 0)
        return std::string();
    // snprintf returns the untruncated length, so a longer text is cut to the 499 characters held
    // in the buffer.
    return std::string(buffer, written < static_cast<int>(sizeof buffer) ? written : sizeof buffer - 1);
}
