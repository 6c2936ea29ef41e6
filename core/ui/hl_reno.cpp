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

void reno_class::reno_init()
{
    aniso_filter = std::min(static_cast<int>(glExt.max_aniso), RENO_MAX_ANISO);
    draw_for_05 = draw_objs_06 = draw_vecs_03 = draw_planet = draw_view_ind = draw_gload = 1;
    comp_texes = sloped_runways = use_bump_maps = use_detail_textures = 1;
    LOD_bias_rat = 1.0f;
    draw_cars_05 = draw_reflect_water05 = draw_HDR = draw_scattering = 0;
    const int full_shaders = glExt.first_gen_shaders ? 0 : 1;
    draw_detail_apt_03 = draw_volume_fog01 = draw_per_pix_liting = full_shaders;
}
