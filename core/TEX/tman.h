#pragma once

#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_obj.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <unordered_map>
#include <vector>

// The texture manager: every texture of the program, by integer reference. Refs 1 to 505 are manual, fixed
// by their users (1 black, 2 white, 3 blank grey, 5 line texture, 451 interface sheet, 452 language picture
// sheet, 470 map, 471 background, 472 banner); refs from 506 up are handed out to textures shared by path (reference
// counted, found again by their path) and to memory textures held by their creator.
//
// Threads: `lock` guards the table and the path map and is never held while a texture loads or GL is
// called. Every caller in this program runs on the main thread; loads, releases and queries are safe from
// other threads too. Caller errors (a bad ref or load time, unloading a dynamic ref, binding an empty ref)
// raise assertion alerts, which end the program.

constexpr int TMAN_FIRST_DYNAMIC_REF = 506;

class tman_class
{
public:
    tman_class();
    ~tman_class();

    tman_class(const tman_class&) = delete;
    tman_class& operator=(const tman_class&) = delete;

    // Start-up, once, after the GL capabilities exist: the kill queue, then the blank grey (3), black (1)
    // and white (2) memory textures and the anti-aliased line texture (5).
    void TEX_init();

    // Loading; each returns after the texture loaded or failed. `load_time` is 0 to 2.
    // Manual ref, or 0 for a texture shared by path; a path starting "scratch_array" takes the picture last
    // decoded into the scratch buffer. The ref; 0 for an empty path or a failed manual or scratch load.
    int load_texture(tex_fail_mode fail_mode, int ref, int flags, int load_time, const std::string& path);
    int load_texture_idx(tex_fail_mode fail_mode, int ref, int flags, int load_time, const std::string& path,
                         int depth);
    // The shared texture of `path` with one reference added for the caller (even when its load failed);
    // null for an empty path.
    TEX_obj* load_texture_obj(tex_fail_mode fail_mode, int flags, int load_time, const std::string& path,
                              int depth);
    int load_texture_mem_idx(int ref, int flags, unsigned char* pixels, int width, int height, int depth,
                             const std::string& name);
    // A memory texture at a new dynamic ref, owned by the caller (one reference), whatever the outcome.
    TEX_obj* load_texture_mem_obj(int flags, unsigned char* pixels, int width, int height, int depth,
                                  const std::string& name);

    void unload_texture(int ref);
    void unregister_one_texture(TEX_obj* tex);
    void purge_unused_texes();

    void bind_ref(int ref, int unit, int spare);
    bool tex_exists(int ref);
    bool tex_loaded(int ref);
    bool tex_err(int ref);
    float tex_dx_vis(int ref);
    float tex_dy_vis(int ref);
    float tex_dx_tot(int ref);
    float tex_dy_tot(int ref);
    int tex_dz_tot(int ref);
    int tex_mode(int ref);
    int tex_vram(int ref);
    bool has_alpha(int ref);
    std::string get_path(int ref);
    TEX_obj* get_known_obj(int ref);
    TEX_obj* fetch_ref(int ref);
    int64_t tot_vram();
    static float scale_rat();

    void got_scene_load_fail();
    void got_plane_load_fail();
    void got_instl_load_fail();
    void mute_scene_load_fail();
    void mute_plane_load_fail();
    void mute_instl_load_fail();
    void reset_scene_load_fail();
    void reset_plane_load_fail();
    void reset_instl_load_fail();
    bool has_scene_load_fail();
    bool has_plane_load_fail();
    bool has_instl_load_fail();

    std::vector<TEX_obj*> texes;
    std::unordered_map<std::string, int> path_map;
    TEX_obj* blank_gray_tex = nullptr;
    TEX_obj* white_tex = nullptr;
    TEX_obj* black_tex = nullptr;
    std::atomic<int> scene_fail{0}, scene_mute{0}, plane_fail{0}, plane_mute{0}, instl_fail{0}, instl_mute{0};
    pthread_mutex_t lock;

private:
    // The start-up text for a load of `path` at `ref`, when a second has passed since the previous call.
    void show_loading(int ref, int load_time, const std::string& path);

    double m_last_load_seconds = 0; // the frame clock's seconds at the previous load_texture call

    // Under `lock`.
    void grow_to(int ref);
    int take_dynamic_ref();
    TEX_obj* at(int ref);
    // Puts a memory image into the slot at `ref` (refilling an existing texture); under `lock`.
    TEX_obj* place_mem(int ref, int flags, unsigned char* pixels, int width, int height, int depth,
                       const std::string& name);
};

// Shows a line of text on the start-up screen; the shell installs it at start-up (MACIBM_show_init). The
// manager calls it with "Loading bitmap " + path + "." for a picture loaded more than a second after the
// previous load_texture call. Null (the default) shows nothing. Main thread.
using tman_show_init_fn = void (*)(const std::string& text);
void tman_set_show_init_hook(tman_show_init_fn show);

extern tman_class tman;
// Set by the manager's destructor; from then on unregister_one_texture does nothing.
extern bool tman_is_dead;

// Builds (or refills in place) the anti-aliased line texture "aa-lines" (TEX_aa_lines.h) at manual ref `ref`
// and uploads its nine levels. Main thread, with the GL context current.
void setup_texture(int ref);

// The path with every "x/.." step removed where a "/" precedes it ("a/b/../c" gives "a/c"; "a/../b" and
// "../b" stay).
std::string TEX_normalize_path(const std::string& path);
