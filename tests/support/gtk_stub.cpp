/*
 * Defines the library's single exported symbol, which nothing calls.
 */
#include "tests/support/gtk_stub.h"

extern "C" int nim_gtk_stub_marker()
{
    return 0;
}
