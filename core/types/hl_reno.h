#pragma once

#include <vector>

// The render settings that the platform shares with the drawing code: one global record, `reno`. In this
// installer the texture code reads the texture resolution level and `comp_texes`, and start-up hands the
// FSAA request to the window layer; the other settings are filled with fixed defaults and values derived
// from the GL capabilities for the simulator's renderer, and nothing here reads them. Every field is 0 at
// program load unless its comment gives a value. The record lives at the bottom so that the texture code
// reads it without a link to the shell; what `reno_init` does needs the GL capability record, so the shell
// installs it (reno_set_init_hook, core/ui/hl_reno.h), and the shell also registers the named statistics.
//
// Threads: written on the main thread during start-up, before worker threads load textures; read
// afterwards without locks.
class reno_class
{
public:
    // Sets the settings from their start values and the GL capabilities (`glExt` must be filled); leaves
    // `diff_FOV`, `default_view`, `view_control`, the vertical-sync setting, the FSAA request and the
    // texture resolution level alone. Runs the hook of reno_set_init_hook, which every program that links
    // the shell has; without it, nothing. Main thread, once, by start-up.
    void reno_init();
    // Does nothing.
    void reno_wind() {}

    int use_vsync = 0; // vertical sync (preference key "_use_vsync1")
    int alias_req = 0; // requested FSAA (multisampling) level, 0 none (preference key "_alias_req")
    int tex_res = 0;   // texture resolution level 0 to 5: textures load at 1/32 ... 1 of their size
    int aniso_filter = 0;
    int diff_FOV = 0;
    int default_view = 0;
    int view_control = 0;
    int draw_for_05 = 0;
    float LOD_bias_rat = 0;
    int draw_objs_06 = 0;
    int draw_vecs_03 = 0;
    int draw_detail_apt_03 = 0;
    int draw_cars_05 = 0;
    int draw_planet = 0;
    int draw_view_ind = 0;
    int draw_gload = 0;
    int comp_texes = 0; // look for a compressed (DDS) texture file before the PNG
    int sloped_runways = 0;
    int draw_reflect_water05 = 0;
    int draw_volume_fog01 = 0;
    int draw_per_pix_liting = 0;
    int draw_HDR = 0;
    int draw_scattering = 0;
    int use_bump_maps = 0;
    int use_detail_textures = 0;

    // For the simulator's renderer; read by nothing in this program.
    int renderer_flag = 1;
    int renderer_count_a = 10, renderer_count_b = 10;
    std::vector<std::vector<float>> renderer_lists_a, renderer_lists_b;
    float renderer_colour_a[3] = {1.0f, 0.65f, 0.33f};
    float renderer_colour_b[3] = {1.0f, 0.65f, 0.33f};
    int renderer_flag_b = 1;
};

extern reno_class reno;

// What reno_init does to the record it is called on. The shell installs it at program load
// (core/ui/hl_reno.cpp); null removes it. Main thread.
using reno_init_hook = void (*)(reno_class& settings);
void reno_set_init_hook(reno_init_hook hook);
