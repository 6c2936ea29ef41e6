#pragma once

// Drop-down text lists, sliders, scroll bars and the heading dial of the legacy UI, for callers that use
// both kinds of control.
#include "core/legacy_widgets/butn_slider.h"
#include "core/legacy_widgets/butn_textlist.h"
