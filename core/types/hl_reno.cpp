#include "core/types/hl_reno.h"

reno_class reno;
