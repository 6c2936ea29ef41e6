#include "core/ui/hl_stack_guard.h"

#include <unistd.h>

#include <cstdlib>

extern "C" void __stack_chk_fail(void)
{
    static const char message[] = "Nimbrel has encountered internal memory corruption.  Bailing out...\n";
    // Nothing to do when standard output is gone: the abort below still ends the process.
    ssize_t ignored = write(STDOUT_FILENO, message, sizeof(message) - 1);
    (void)ignored;
    abort();
}
