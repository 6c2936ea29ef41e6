#pragma once

// The render settings' start-up step and their named statistics. The record `reno` and
// `reno_class::reno_init` are in core/types/hl_reno.h; what `reno_init` does is installed from here because
// it reads the GL capability record (`glExt`, core/OGL/OGL_context.h).
//
// The settings `aniso_filter` to `use_detail_textures` are named statistics of kind STAT_SETTING
// ("reno/draw_for_05", "reno/LOD_bias_rat", ...; core/memory/UTL_stat.h) that point at their fields; they
// are published by UTL_stat::init_stats at start-up. Nothing in this program reads the registry.
#include "core/types/hl_reno.h"

// The largest anisotropy level the settings use.
constexpr int RENO_MAX_ANISO = 4;
