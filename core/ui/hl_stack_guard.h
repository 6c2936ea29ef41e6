#pragma once

// The program's answer to a smashed stack. Every object is compiled with the compiler's stack protection
// (cmake/nim_helpers.cmake), which checks a guard value before a function returns and calls
// `__stack_chk_fail` when the value was overwritten. This layer defines that handler for every program
// that links the shell (its link options pull it in ahead of the C library's): it writes "Nimbrel has
// encountered internal memory corruption.  Bailing out...\n" on standard output and ends the process
// abnormally (abort, SIGABRT). It uses only async-signal-safe calls, since the memory it runs on is
// already damaged.
extern "C" [[noreturn]] void __stack_chk_fail(void);
