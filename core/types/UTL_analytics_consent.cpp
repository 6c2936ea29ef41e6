/*
 * Holds the usage-data choice in one atomic that starts at no choice; any nonzero value is stored
 * as 1, so only clearing restores -1.
 */
#include "core/types/UTL_analytics_consent.h"

#include <atomic>

static std::atomic<int> s_choice{UTL_ANALYTICS_NO_CHOICE};

int UTL_analytics_choice()
{
    return s_choice.load();
}

void UTL_set_analytics_choice(int allowed)
{
    s_choice.store(allowed != 0 ? 1 : 0);
}

void UTL_clear_analytics_choice()
{
    s_choice.store(UTL_ANALYTICS_NO_CHOICE);
}
