// labels: unit
// The render settings' start-up step over chosen GL capabilities, and their named statistics.
#include "core/ui/hl_reno.h"

#include "core/OGL/OGL_context.h"
#include "core/memory/UTL_stat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

struct reno_case
{
    float max_aniso;
    int first_gen_shaders;
    int aniso_filter;
    int full_shader_effects;
};

TEST(RenderSettings, InitFollowsTheCapabilitiesAndLeavesTheRest)
{
    const float saved_aniso = glExt.max_aniso;
    const int saved_first_gen = glExt.first_gen_shaders;
    const reno_case cases[] = {{16.0f, 0, 4, 1}, {2.5f, 0, 2, 1}, {1.0f, 1, 1, 0}, {4.9f, 1, 4, 0}};
    for (const reno_case& c : cases)
    {
        SCOPED_TRACE(c.max_aniso);
        reno = reno_class();
        reno.use_vsync = 1;
        reno.alias_req = 3;
        reno.tex_res = 5;
        reno.diff_FOV = 7;
        reno.default_view = 8;
        reno.view_control = 9;
        glExt.max_aniso = c.max_aniso;
        glExt.first_gen_shaders = c.first_gen_shaders;
        reno.reno_init();
        EXPECT_EQ(reno.aniso_filter, c.aniso_filter);
        EXPECT_EQ(reno.draw_detail_apt_03, c.full_shader_effects);
        EXPECT_EQ(reno.draw_volume_fog01, c.full_shader_effects);
        EXPECT_EQ(reno.draw_per_pix_liting, c.full_shader_effects);
        for (int on : {reno.draw_for_05, reno.draw_objs_06, reno.draw_vecs_03, reno.draw_planet,
                       reno.draw_view_ind, reno.draw_gload, reno.comp_texes, reno.sloped_runways,
                       reno.use_bump_maps, reno.use_detail_textures})
            EXPECT_EQ(on, 1);
        for (int off : {reno.draw_cars_05, reno.draw_reflect_water05, reno.draw_HDR, reno.draw_scattering})
            EXPECT_EQ(off, 0);
        EXPECT_EQ(reno.LOD_bias_rat, 1.0f);
        EXPECT_EQ(reno.use_vsync, 1);
        EXPECT_EQ(reno.alias_req, 3);
        EXPECT_EQ(reno.tex_res, 5);
        EXPECT_EQ(reno.diff_FOV, 7);
        EXPECT_EQ(reno.default_view, 8);
        EXPECT_EQ(reno.view_control, 9);
    }
    glExt.max_aniso = saved_aniso;
    glExt.first_gen_shaders = saved_first_gen;
    reno = reno_class();
}

TEST(RenderSettings, RendererDefaultsAndNamedStatisticsPointAtTheFields)
{
    const reno_class fresh;
    EXPECT_EQ(fresh.renderer_flag, 1);
    EXPECT_EQ(fresh.renderer_count_a, 10);
    EXPECT_EQ(fresh.renderer_colour_b[1], 0.65f);
    EXPECT_EQ(fresh.aniso_filter, 0);

    UTL_stat::init_stats();
    std::set<std::string> names;
    UTL_stat* lod = nullptr;
    UTL_stat* comp = nullptr;
    for (UTL_stat* stat : UTL_stat::registered(STAT_SETTING))
    {
        const std::string name = stat->name;
        if (name.rfind("reno/", 0) != 0)
            continue;
        names.insert(name);
        if (name == "reno/LOD_bias_rat")
            lod = stat;
        if (name == "reno/comp_texes")
            comp = stat;
    }
    EXPECT_EQ(names.size(), 22u);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->float_ptr, &reno.LOD_bias_rat);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->int_ptr, &reno.comp_texes);
}
