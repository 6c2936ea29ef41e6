#pragma once

// The frame clock lives in the thread layer, whose log stamps lines with it (core/thread/qtim.h).
#include "core/thread/qtim.h"
