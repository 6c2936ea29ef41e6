#pragma once

// The settings table lives at the bottom (the memory reserve's alerts name the lookup host).
#include "core/types/UTL_settings.h"
