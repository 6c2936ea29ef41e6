#pragma once

// The release assertion of the geometry utilities: a failed condition is a programming error. It raises
// the assertion alert (mode 3, core/types/UTL_alert.h) with the lines "rel_assert Error! Possibly an out
// of range vector! Attach the debugger and see who called this!", the condition's text, the function's
// name and "Please report this to Corvane Research.", at `source` and `line`; the program ends (a worker
// thread ends instead, its alert travelling to the main thread).
void rel_assert_failed(const char* condition, const char* function, const char* source, int line);

// Checks `ok`; on failure raises the alert above with `condition` as its text. The text is passed
// explicitly so that it reads as written however the code around it is formatted. Returns `ok`.
inline bool rel_assert_check(bool ok, const char* condition, const char* function, const char* source,
                             int line)
{
    if (!ok)
        rel_assert_failed(condition, function, source, line);
    return ok;
}
