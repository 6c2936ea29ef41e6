/*
 * Forwards a failed release assertion to the alert system in assertion mode, with the condition,
 * function, source and line.
 */
#include "core/algo/UTL_rel_assert.h"

#include "core/types/UTL_alert.h"

void rel_assert_failed(const char* condition, const char* function, const char* source, int line)
{
    __MACIBM_alert(
        0, "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
        condition, function, "Please report this to Corvane Research.", alert_mode_assert, source, line);
}
