#pragma once

// The command table lives with the command line, which lists it (core/files/UTL_commands.h).
#include "core/files/UTL_commands.h"
