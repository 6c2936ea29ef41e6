/*
 * Supplies the start-up values of the render settings record `reno` and registers each of its
 * fields under a "reno/..." name as a setting statistic. Each UTL_stat object is built during
 * static initialisation and holds a pointer to its field and its name. init_from_gl is not called
 * here; the initialiser of hl_reno_init_installed hands it to reno_set_init_hook. Start-up calls
 * reno.reno_init only after the first window's GL capability detection, so glExt is already filled
 * when these values are chosen.
 */
#include "core/ui/hl_reno.h"

#include "core/OGL/OGL_context.h"
#include "core/memory/UTL_stat.h"

#include <algorithm>

// The named statistics, registered at program load in this order.
UTL_stat _draw_for_05(&reno.draw_for_05, "reno/draw_for_05", STAT_SETTING);
UTL_stat _LOD_bias_rat(&reno.LOD_bias_rat, "reno/LOD_bias_rat", STAT_SETTING);
UTL_stat _draw_objs_06(&reno.draw_objs_06, "reno/draw_objs_06", STAT_SETTING);
UTL_stat _draw_vecs_03(&reno.draw_vecs_03, "reno/draw_vecs_03", STAT_SETTING);
UTL_stat _draw_detail_apt_03(&reno.draw_detail_apt_03, "reno/draw_detail_apt_03", STAT_SETTING);
UTL_stat _draw_cars_05(&reno.draw_cars_05, "reno/draw_cars_05", STAT_SETTING);
UTL_stat _draw_planet(&reno.draw_planet, "reno/draw_planet", STAT_SETTING);
UTL_stat _draw_view_ind(&reno.draw_view_ind, "reno/draw_view_ind", STAT_SETTING);
UTL_stat _draw_gload(&reno.draw_gload, "reno/draw_gload", STAT_SETTING);
UTL_stat _aniso_filter(&reno.aniso_filter, "reno/aniso_filter", STAT_SETTING);
UTL_stat _comp_texes(&reno.comp_texes, "reno/comp_texes", STAT_SETTING);
UTL_stat _sloped_runways(&reno.sloped_runways, "reno/sloped_runways", STAT_SETTING);
UTL_stat _diff_FOV(&reno.diff_FOV, "reno/diff_FOV", STAT_SETTING);
UTL_stat _view_control(&reno.view_control, "reno/view_control", STAT_SETTING);
UTL_stat _default_view(&reno.default_view, "reno/default_view", STAT_SETTING);
UTL_stat _draw_reflect_water05(&reno.draw_reflect_water05, "reno/draw_reflect_water05", STAT_SETTING);
UTL_stat _draw_volume_fog01(&reno.draw_volume_fog01, "reno/draw_volume_fog01", STAT_SETTING);
UTL_stat _draw_per_pix_liting(&reno.draw_per_pix_liting, "reno/draw_per_pix_liting", STAT_SETTING);
UTL_stat _draw_HDR(&reno.draw_HDR, "reno/draw_HDR", STAT_SETTING);
UTL_stat _draw_scattering(&reno.draw_scattering, "reno/draw_scattering", STAT_SETTING);
UTL_stat _use_bump_maps(&reno.use_bump_maps, "reno/use_bump_maps", STAT_SETTING);
UTL_stat _use_detail_textures(&reno.use_detail_textures, "reno/use_detail_textures", STAT_SETTING);

// It reads glExt, so it must run after capability detection. Fields not set here, such as tex_res
// and alias_req, keep what start-up gave them.
static void init_from_gl(reno_class& settings)
{
    // Caps the anisotropy at RENO_MAX_ANISO: a driver reporting 16 gives 4, one reporting 2 gives
    // 2, and a reported 0 stays 0.
    settings.aniso_filter = std::min(static_cast<int>(glExt.max_aniso), RENO_MAX_ANISO);
    settings.draw_for_05 = settings.draw_objs_06 = settings.draw_vecs_03 = settings.draw_planet =
        settings.draw_view_ind = settings.draw_gload = 1;
    settings.comp_texes = settings.sloped_runways = settings.use_bump_maps = settings.use_detail_textures = 1;
    settings.LOD_bias_rat = 1.0f;
    // These four start off whatever the hardware reports.
    settings.draw_cars_05 = settings.draw_reflect_water05 = settings.draw_HDR = settings.draw_scattering = 0;
    // Hardware flagged by first_gen_shaders gets 0 for the three settings on the next line; all
    // other hardware gets 1.
    const int full_shaders = glExt.first_gen_shaders ? 0 : 1;
    settings.draw_detail_apt_03 = settings.draw_volume_fog01 = settings.draw_per_pix_liting = full_shaders;
}

// Installed at program load. The shell's link options ask for this symbol (core/ui/CMakeLists.txt), so every
// program that links the shell holds this file.
extern "C" const bool hl_reno_init_installed = (reno_set_init_hook(init_from_gl), true);
