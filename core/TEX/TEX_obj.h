#pragma once

#include "core/TEX/TEX_png.h"
#include "core/thread/UTL_threadpool.h"

#include <atomic>
#include <string>

// One GL texture with everything needed to (re)build it: where its pixels come from (a file path, which may
// name a built-in file, or a memory image), the flags word that says how to decode, scale and upload it, its
// sizes and format once uploaded, a reference count and the "loaded" state. The texture manager (tman.h)
// creates and indexes texture objects; drawing binds them through it or, for objects held directly (the
// font atlas), through TEX_obj::bind.
//
// Threads: any thread may read a texture's state, retain, release or destroy it. `loaded`, `queued`,
// `ref_count`, `evaluator` and the two counters are atomic, so a load on another thread publishes without a
// lock; GL names are deleted only on the main thread (other threads hand them over on the kill queue).

// What a failed load does.
enum tex_fail_mode
{
    tex_fail_silent = 0, // nothing further
    tex_fail_scene = 1,  // the manager's scenery load-failure flag and a log warning
    tex_fail_plane = 2,  // the manager's aircraft load-failure flag and a log warning
    tex_fail_instl = 3,  // the manager's installation load-failure flag and a log warning
    tex_fail_alert = 4   // a fatal alert naming the missing file
};

// Bits of the flags word.
enum : int
{
    TEX_COLOR_KIND = 0xF,
    TEX_KIND = 0x30, // 0x00 2D, 0x10 3D, 0x20 cube map, 0x30 2D array
    TEX_MIPMAPS = 0x40,
    TEX_NEAREST = 0x80,
    TEX_NO_DDS_PREFERENCE = 0x400,
    TEX_CLAMP_ST = 0x800,
    TEX_CLAMP_S = 0x1000,
    TEX_FLOAT16 = 0x2000,
    TEX_INT16 = 0x4000,
    TEX_SRGB = 0x8000,
    TEX_SIZED8 = 0x10000,
    TEX_NPOT_QUIET_1 = 0x20000,
    TEX_NPOT_QUIET_2 = 0x40000,
    TEX_RES_DOUBLE = 0x80000,
    TEX_RES_HALF = 0x100000,
    TEX_RES_IGNORE = 0x200000,
    TEX_RAW = 0x400000,
    TEX_GRADIENT = 0x800000
};

class TEX_obj;

// A hook a texture may own: it sees the path and the requested scale before every file load and may change
// both. Deleted by its texture.
class TEX_evaluator
{
public:
    virtual ~TEX_evaluator() {}
    virtual void evaluate(std::string& path, float& scale) = 0;

    TEX_obj* owner = nullptr; // set when the texture installs it
};

class TEX_obj : public UTL_pool_task
{
public:
    // A file texture. Does not load.
    TEX_obj(int ref, unsigned gl_name, const std::string& path, int depth, int flags,
            tex_fail_mode fail_mode);
    // A memory texture of `width` x `height` (x `depth` layers) whose pixels are `pixels` (null: storage
    // without contents); the next load takes the pixels over and frees them, unless they are
    // `scratch_array`. With a flags word of 0, sides that are not powers of two end the program with a
    // fatal alert. Does not load.
    TEX_obj(int ref, unsigned gl_name, int flags, unsigned char* pixels, int width, int height, int depth,
            const std::string& name);
    // Any thread. The GL name is deleted at once on the main thread (or before the thread layer starts),
    // otherwise handed to the kill queue; the blank grey texture's name is never deleted.
    ~TEX_obj() override;

    TEX_obj(const TEX_obj&) = delete;
    TEX_obj& operator=(const TEX_obj&) = delete;

    // A new path and fail mode; everything else stays. The caller loads afterwards.
    void change_path(const std::string& path, tex_fail_mode fail_mode);
    // A new memory image (fail mode 4); the name is not used. The same power-of-two check as the memory
    // constructor. The caller loads afterwards.
    void change_mem(unsigned char* pixels, int width, int height, int depth, const std::string& name);

    const char* get_debug_name() override;
    void init_validate();
    void nuke_all_refs();

    // Decodes (or takes the memory image), scales and uploads the texture; 1 on success, 0 on failure, which
    // leaves the uniform failed state (2 x 2, `vram` 0, `loaded` 1) and reports by the fail mode.
    int load();
    // The scale (at most 1) of a file picture of width x height texels from the resolution setting, the
    // flags and the GL size limit; stores the scaled size in `dx_vis`, `dy_vis`.
    float get_scale(float requested, int width, int height);

    // Reference counting. release_kill deletes the texture (after removing it from the manager) when the
    // last reference goes; release_suspend never deletes.
    void retain();
    void release_kill();
    void release_suspend();
    bool has_refs() const;

    // Binds the texture on `unit` through the bind cache; a texture not loaded yet, or failed, binds the
    // blank grey texture. Main thread.
    void bind(int unit, int spare);

    // Queues a load on `pool` once (the queue holds a reference until do_it has run).
    void queue_load(UTL_threadpool* pool);
    int do_it(int worker_index) override;

    void replace_evaluator(TEX_evaluator* e);

    // The kill queue: made by init_texes before any texture exists; delete_some_texes deletes the names
    // other threads queued (main thread, once a frame); kill_texes drains and destroys it.
    static void init_texes();
    static void delete_some_texes();
    static void kill_texes();
    static int loaded_texes();
    static int total_texes();
    // A count that moves on whenever the pixels of some texture may have changed: each load's end
    // (success or failure, a reload included) and each texture's destruction. What keeps a copy of drawn
    // textures (a kept layer, core/OGL/OGL_kept_layer.h) compares it to know the copy still holds. Any
    // thread.
    static unsigned content_generation();

    std::string path;
    int from_disk = 1;
    unsigned char* mem_pixels = nullptr;
    int ref = 0;
    unsigned gl_name = 0;
    int dx_vis = 0, dy_vis = 0;
    int dx_tot = 0, dy_tot = 0;
    int dz_tot = 1;
    int vram = 0;
    unsigned gl_format = 0x1908; // GL_RGBA
    int flags = 0;
    tex_fail_mode fail_mode = tex_fail_silent;
    unsigned target = 0x0DE1;                         // GL_TEXTURE_2D
    OGL_normal_mode normal_mode = OGL_normal_mode(0); // written by the PNG reader; 2 for DDS files
    std::atomic<int> loaded{0};
    std::atomic<int> queued{0};
    std::atomic<int> ref_count{1};
    std::atomic<TEX_evaluator*> evaluator{nullptr};
};

// The colour kind for one-channel data: 9 (GL_RED) when the GL offers RG textures, else 2 (GL_RGBA).
int tex_want_red();

// The GL target of a flags word's texture kind.
unsigned TEX_target_of_flags(int flags);

// What the texture objects ask of the texture manager above them (tman.h), which installs these when the
// program is loaded. Without them a released texture has no manager to leave, and a field loads nothing.
struct TEX_manager_hooks
{
    // Removes the texture from the manager's tables, before release_kill deletes it.
    void (*unregister)(TEX_obj* tex);
    // Loads or shares a texture file (tman_class::load_texture_obj).
    TEX_obj* (*load)(tex_fail_mode fail_mode, int flags, int load_time, const std::string& path, int depth);
};

// Installs `hooks` (null removes them); they must live until they are replaced. Any thread, before
// textures are loaded.
void TEX_set_manager_hooks(const TEX_manager_hooks* hooks);

// A texture-valued field of a data record: the path as the record stores it and the texture, whose one
// reference the field owns.
class TEX_field
{
public:
    TEX_field() = default;
    TEX_field(const TEX_field& other);
    TEX_field& operator=(const TEX_field& other);
    ~TEX_field();

    // Loads folder + path as a shared texture (fail mode 0, load time 2, depth 1). A path that would leave
    // the folder (absolute, with a ".." component, or holding ":" or "\"), an empty path or a file that fails
    // to load leaves the field without a texture. Returns true when the held texture object changed.
    bool set(const std::string& folder, const std::string& path, int flags);

    std::string path;
    TEX_obj* tex = nullptr;
};
