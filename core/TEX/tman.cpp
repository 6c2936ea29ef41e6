/*
 * Keeps every texture object in one table indexed by ref, with a map from normalized path to ref
 * for textures shared by path. Refs below TMAN_FIRST_DYNAMIC_REF are fixed slots that callers name
 * and unload. Refs from there up are taken from the first free slot for shared-path and memory
 * textures, and purge_unused_texes deletes them once has_refs reports none. The lock guards only
 * the table and the map: objects are made or changed under it, but loads and deletions run after
 * it is released.
 */
#include "core/TEX/tman.h"

#include "core/TEX/TEX_aa_lines.h"
#include "core/TEX/TEX_gl.h"
#include "core/files/xmap.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"
#include "core/types/hl_wins.h"

#include <algorithm>
#include <cstring>

tman_class tman;

static void unregister_from_manager(TEX_obj* tex)
{
    tman.unregister_one_texture(tex);
}

static TEX_obj* load_through_manager(tex_fail_mode fail_mode, int flags, int load_time,
                                     const std::string& path, int depth)
{
    return tman.load_texture_obj(fail_mode, flags, load_time, path, depth);
}

// Both hooks forward to the global tman; the table is static, so the pointer handed over lasts for
// the whole run.
static const TEX_manager_hooks s_manager_hooks{unregister_from_manager, load_through_manager};

// The texture objects reach the manager through these from program load on: every texture registered with
// the manager was made by it, so this file is in every program that has one to unregister.
[[maybe_unused]] static const bool s_manager_hooks_installed =
    (TEX_set_manager_hooks(&s_manager_hooks), true);
// Set by the destructor; from then on unregister_one_texture returns at once without touching the
// lock or the containers.
bool tman_is_dead = false;

namespace
{
// Holds the manager's lock for a scope.
class tman_lock
{
public:
    // Locks in the constructor and unlocks in the destructor, so every return inside a locked
    // scope releases the lock, such as the found-path return in load_texture_obj. Copying is
    // deleted, so the lock is unlocked only once.
    explicit tman_lock(pthread_mutex_t* section) : m_section(section) { UTL_critical_section_lock(section); }
    ~tman_lock() { UTL_critical_section_unlock(m_section); }
    tman_lock(const tman_lock&) = delete;
    tman_lock& operator=(const tman_lock&) = delete;

private:
    pthread_mutex_t* m_section;
};

// Names that begin with this are loaded from scratch_array, scratch_dx and scratch_dy rather than
// from a file, and never show a loading line.
const char SCRATCH_PREFIX[] = "scratch_array";

tman_show_init_fn s_show_init = nullptr;

// The shell's own pictures (blank grey, the interface sheet, the window button sheets) and shared
// textures never show a start-up line.
bool ref_shows_loading(int ref)
{
    return ref != 0 && ref != 3 && ref != 426 && ref != 451 && !(ref >= 454 && ref <= 469);
}
} // namespace

void tman_set_show_init_hook(tman_show_init_fn show)
{
    s_show_init = show;
}

void tman_class::show_loading(int ref, int load_time, const std::string& path)
{
    // The time of the last load is updated on every call, shown or not. In a burst of loads less
    // than a second apart, only the first can show a line, and only with load_time 2.
    const double now = static_cast<double>(xtim_class::microsecs()) / 1e6;
    const bool quiet_for_a_second = now - m_last_load_seconds > 1.0;
    m_last_load_seconds = now;
    if (!quiet_for_a_second || load_time != 2 || !ref_shows_loading(ref) ||
        path.compare(0, std::strlen(SCRATCH_PREFIX), SCRATCH_PREFIX) == 0)
        return;
    if (s_show_init != nullptr)
        s_show_init("Loading bitmap " + path + ".");
}

std::string TEX_normalize_path(const std::string& path)
{
    std::string out = path;
    // Removes each "/x/.." pair. For "a/b/c/../../d", "/.." is found at 5, and erasing "/c/.."
    // from 3 gives "a/b/../d"; it is found again at 3, and erasing "/b/.." gives "a/d". A
    // component with no slash before it is kept, so "b/../c" stays.
    size_t from = 1;
    while (from < out.size())
    {
        size_t hit = out.find("/..", from);
        if (hit == std::string::npos)
            break;
        size_t slash = hit == 0 ? std::string::npos : out.rfind('/', hit - 1);
        if (slash == std::string::npos)
            break;
        out.erase(slash, hit + 3 - slash);
        // Restarting at the erased position catches a "/.." that now follows an earlier component.
        from = slash;
    }
    return out;
}

tman_class::tman_class()
{
    UTL_critical_section_create(&lock);
}

tman_class::~tman_class()
{
    // A fatal alert raised under the lock (a memory picture with bad sides) ends the program with the lock
    // held; the exit must not raise a second alert over destroying it.
    if (pthread_mutex_trylock(&lock) == 0)
    {
        UTL_critical_section_unlock(&lock);
        UTL_critical_section_destroy(&lock);
    }
    tman_is_dead = true;
    path_map.clear();
    texes.clear();
    texes.shrink_to_fit();
}

void tman_class::grow_to(int ref)
{
    if (static_cast<size_t>(ref) >= texes.size())
        texes.resize(static_cast<size_t>(ref) + 1, nullptr);
}

int tman_class::take_dynamic_ref()
{
    // Reuses the lowest free dynamic slot; otherwise the table grows by one, or straight to
    // TMAN_FIRST_DYNAMIC_REF while it is shorter. The slot is still null, so the caller must fill
    // it before releasing the lock, or a second caller could be handed the same ref.
    for (size_t ref = TMAN_FIRST_DYNAMIC_REF; ref < texes.size(); ++ref)
        if (texes[ref] == nullptr)
            return static_cast<int>(ref);
    int ref = std::max<int>(TMAN_FIRST_DYNAMIC_REF, static_cast<int>(texes.size()));
    grow_to(ref);
    return ref;
}

TEX_obj* tman_class::at(int ref)
{
    // Any ref outside the table, negative ones included, reads as no texture.
    if (ref < 0 || static_cast<size_t>(ref) >= texes.size())
        return nullptr;
    return texes[static_cast<size_t>(ref)];
}

TEX_obj* tman_class::place_mem(int ref, int flags, unsigned char* pixels, int width, int height, int depth,
                               const std::string& name)
{
    grow_to(ref);
    TEX_obj*& slot = texes[static_cast<size_t>(ref)];
    // An existing object at this ref is changed through change_mem rather than replaced, so
    // anything holding the pointer keeps the same object.
    if (slot != nullptr)
        slot->change_mem(pixels, width, height, depth, name);
    else
        slot = new TEX_obj(ref, 0, flags, pixels, width, height, depth, name);
    return slot;
}

// ---------------------------------------------------------------------------------------------------
// Loading

int tman_class::load_texture(tex_fail_mode fail_mode, int ref, int flags, int load_time,
                             const std::string& path)
{
    if (path.empty())
        return 0;
    show_loading(ref, load_time, path);
    if (load_time < 0 || load_time > 2)
        MACIBM_alert("Trying to create an invalid texture load_time!", path,
                     "value:", slow_str("%1.0f", static_cast<float>(load_time)), alert_mode_assert);
    if (ref < 0 || ref >= TMAN_FIRST_DYNAMIC_REF)
        MACIBM_alert("Trying to bind too low or high a manual_ref!", path,
                     "value:", slow_str("%1.0f", static_cast<float>(ref)), alert_mode_assert);
    // Scratch names go to the memory path with depth 1. Ref 0 means a texture shared by path, and
    // the dynamic ref it lands in is returned.
    if (path.compare(0, std::strlen(SCRATCH_PREFIX), SCRATCH_PREFIX) == 0)
        return load_texture_mem_idx(ref, flags, scratch_array, scratch_dx, scratch_dy, 1, path);
    if (ref != 0)
        return load_texture_idx(fail_mode, ref, flags, 2, path, 1);
    TEX_obj* shared = load_texture_obj(fail_mode, flags, 2, path, 1);
    return shared != nullptr ? shared->ref : 0;
}

int tman_class::load_texture_idx(tex_fail_mode fail_mode, int ref, int flags, int /*load_time*/,
                                 const std::string& path, int depth)
{
    if (path.empty())
        return 0;
    TEX_obj* tex;
    {
        // Only the slot is set under the lock; the load runs after the lock is released, so other
        // threads can look up refs meanwhile.
        tman_lock held(&lock);
        grow_to(ref);
        TEX_obj*& slot = texes[static_cast<size_t>(ref)];
        if (slot != nullptr)
            slot->change_path(path, fail_mode);
        else
            slot = new TEX_obj(ref, ref == 3 ? 3u : 0u, path, depth, flags, fail_mode);
        tex = slot;
    }
    // Success returns the ref itself and failure returns 0; the object stays in its slot either
    // way.
    return tex->load() ? ref : 0;
}

TEX_obj* tman_class::load_texture_obj(tex_fail_mode fail_mode, int flags, int /*load_time*/,
                                      const std::string& path, int depth)
{
    if (path.empty())
        return nullptr;
    // The key is the normalized path, so "a/b/../c" and "a/c" share one object.
    const std::string key = TEX_normalize_path(path);
    TEX_obj* tex;
    {
        tman_lock held(&lock);
        auto found = path_map.find(key);
        // A hit only adds a holder through retain and returns without loading again.
        if (found != path_map.end())
        {
            tex = texes[static_cast<size_t>(found->second)];
            tex->retain();
            return tex;
        }
        int ref = take_dynamic_ref();
        // The map entry and the slot are both set before the lock is released, so a second request
        // for the same path finds this object instead of making another.
        path_map[key] = ref;
        tex = new TEX_obj(ref, 0, key, depth, flags, fail_mode);
        texes[static_cast<size_t>(ref)] = tex;
    }
    // The load result is not checked; the object is returned whether or not it loaded.
    tex->load();
    return tex;
}

int tman_class::load_texture_mem_idx(int ref, int flags, unsigned char* pixels, int width, int height,
                                     int depth, const std::string& name)
{
    TEX_obj* tex;
    {
        tman_lock held(&lock);
        tex = place_mem(ref, flags, pixels, width, height, depth, name);
    }
    if (!tex->load())
        return 0;
    // Ref 3 publishes its GL name as g_blank_gray, and only after a load that succeeded.
    if (ref == 3)
        g_blank_gray = tex->gl_name;
    return ref;
}

TEX_obj* tman_class::load_texture_mem_obj(int flags, unsigned char* pixels, int width, int height, int depth,
                                          const std::string& name)
{
    // Memory textures are not put in path_map, so each call makes a new object at a fresh dynamic
    // ref.
    TEX_obj* tex;
    {
        tman_lock held(&lock);
        int ref = take_dynamic_ref();
        tex = new TEX_obj(ref, 0, flags, pixels, width, height, depth, name);
        texes[static_cast<size_t>(ref)] = tex;
    }
    tex->load();
    return tex;
}

// ---------------------------------------------------------------------------------------------------
// Removal

void tman_class::unload_texture(int ref)
{
    if (ref >= TMAN_FIRST_DYNAMIC_REF)
        MACIBM_alert("Error: dynamic textures should be released, not unloaded.", get_path(ref),
                     slow_str("%f", static_cast<float>(ref)), "", alert_mode_assert);
    TEX_obj* tex;
    {
        tman_lock held(&lock);
        tex = at(ref);
        if (tex == nullptr)
            return;
        // The slot is emptied under the lock and the object is deleted after it;
        // unregister_one_texture, which texture objects reach through the hook, takes the same
        // lock.
        tex->nuke_all_refs();
        texes[static_cast<size_t>(ref)] = nullptr;
    }
    delete tex;
}

void tman_class::unregister_one_texture(TEX_obj* tex)
{
    if (tman_is_dead)
        return;
    tman_lock held(&lock);
    // Erasing a path that is not in the map does nothing. The slot is cleared only while it still
    // holds this object, so a ref already reused by another object is left alone.
    path_map.erase(tex->path);
    if (at(tex->ref) == tex)
        texes[static_cast<size_t>(tex->ref)] = nullptr;
}

void tman_class::purge_unused_texes()
{
    TEX_obj::delete_some_texes();
    std::vector<TEX_obj*> unused;
    {
        tman_lock held(&lock);
        // Only dynamic refs are swept; fixed refs go through unload_texture. Objects are unlinked
        // under the lock and deleted after it, as in unload_texture.
        for (size_t ref = TMAN_FIRST_DYNAMIC_REF; ref < texes.size(); ++ref)
        {
            TEX_obj* tex = texes[ref];
            if (tex == nullptr || tex->has_refs())
                continue;
            path_map.erase(tex->path);
            unused.push_back(tex);
            texes[ref] = nullptr;
        }
    }
    for (TEX_obj* tex : unused)
        delete tex;
}

// ---------------------------------------------------------------------------------------------------
// Binding and queries

void tman_class::bind_ref(int ref, int unit, int spare)
{
    TEX_obj* tex = fetch_ref(ref);
    if (tex == nullptr)
        MACIBM_alert("Null texture - how?", "", slow_str("ref=%6.0f", static_cast<float>(ref)), "",
                     alert_mode_assert);
    tex->bind(unit, spare);
}

TEX_obj* tman_class::fetch_ref(int ref)
{
    // The lock covers only the lookup; callers use the returned pointer after it is released.
    tman_lock held(&lock);
    return at(ref);
}

TEX_obj* tman_class::get_known_obj(int ref)
{
    return fetch_ref(ref);
}

bool tman_class::tex_exists(int ref)
{
    return fetch_ref(ref) != nullptr;
}

bool tman_class::tex_loaded(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr && tex->loaded.load() == 1;
}

bool tman_class::tex_err(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    // A texture counts as failed when it reports loaded but holds no video memory.
    return tex != nullptr && tex->loaded.load() == 1 && tex->vram == 0;
}

float tman_class::tex_dx_vis(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? static_cast<float>(tex->dx_vis) : 0.0f;
}

float tman_class::tex_dy_vis(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? static_cast<float>(tex->dy_vis) : 0.0f;
}

float tman_class::tex_dx_tot(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? static_cast<float>(tex->dx_tot) : 0.0f;
}

float tman_class::tex_dy_tot(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? static_cast<float>(tex->dy_tot) : 0.0f;
}

int tman_class::tex_dz_tot(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? tex->dz_tot : 0;
}

int tman_class::tex_mode(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? static_cast<int>(tex->gl_format) : 0;
}

int tman_class::tex_vram(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? tex->vram : 0;
}

bool tman_class::has_alpha(int ref)
{
    switch (tex_mode(ref))
    {
    case GL_ALPHA:
    case GL_RGBA:
    case GL_BGRA:
    case 0x83F1:
    case 0x83F2:
    case 0x83F3:
        return true;
    default:
        return false;
    }
}

std::string tman_class::get_path(int ref)
{
    TEX_obj* tex = fetch_ref(ref);
    return tex != nullptr ? tex->path : std::string();
}

int64_t tman_class::tot_vram()
{
    // Starts with four bytes per screen pixel: 1920 x 1080 gives 8,294,400 before any texture is
    // added.
    int64_t total = static_cast<int64_t>(wins.scr_w) * wins.scr_h * 4;
    tman_lock held(&lock);
    for (TEX_obj* tex : texes)
        if (tex != nullptr)
            total += tex->vram;
    return total;
}

float tman_class::scale_rat()
{
    static const float ratios[] = {1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2};
    const int level = reno.tex_res;
    // tex_res 0 to 4 gives 1/32 up to 1/2 (2 gives 1/8); any other value gives 1.
    return level >= 0 && level <= 4 ? ratios[level] : 1.0f;
}

// ---------------------------------------------------------------------------------------------------
// Load-failure flags

static void raise_flag(std::atomic<int>& flag)
{
    // Only a flag at 0 is raised and only a flag at 1 is lowered; any other value is left as it
    // is.
    int expected = 0;
    flag.compare_exchange_strong(expected, 1);
}

static void lower_flag(std::atomic<int>& flag)
{
    int expected = 1;
    flag.compare_exchange_strong(expected, 0);
}

void tman_class::got_scene_load_fail()
{
    raise_flag(scene_fail);
}
void tman_class::got_plane_load_fail()
{
    raise_flag(plane_fail);
}
void tman_class::got_instl_load_fail()
{
    raise_flag(instl_fail);
}
void tman_class::mute_scene_load_fail()
{
    raise_flag(scene_mute);
}
void tman_class::mute_plane_load_fail()
{
    raise_flag(plane_mute);
}
void tman_class::mute_instl_load_fail()
{
    raise_flag(instl_mute);
}
void tman_class::reset_scene_load_fail()
{
    lower_flag(scene_fail);
}
void tman_class::reset_plane_load_fail()
{
    lower_flag(plane_fail);
}
void tman_class::reset_instl_load_fail()
{
    lower_flag(instl_fail);
}
bool tman_class::has_scene_load_fail()
{
    // A failure is reported only while its category is not muted.
    return scene_mute.load() == 0 && scene_fail.load() == 1;
}
bool tman_class::has_plane_load_fail()
{
    return plane_mute.load() == 0 && plane_fail.load() == 1;
}
bool tman_class::has_instl_load_fail()
{
    return instl_mute.load() == 0 && instl_fail.load() == 1;
}

// ---------------------------------------------------------------------------------------------------
// Start-up

// Puts a 2 x 2 picture of one colour (`channels` bytes a pixel) into the scratch buffer and loads it at
// `ref`.
static void load_flat_texture(int ref, int flags, int channels, unsigned char value, const char* name)
{
    // Fills four pixels of `channels` bytes. For RGBA the alpha of each is then set to 255, so
    // black is (0, 0, 0, 255), opaque.
    std::memset(scratch_array, value, static_cast<size_t>(4 * channels));
    if (channels == 4)
        for (int pixel = 0; pixel < 4; ++pixel)
            scratch_array[pixel * 4 + 3] = 255;
    scratch_dx = scratch_dy = 2;
    // The scratch_array- name sends this load down the memory path, with the silent fail mode.
    tman.load_texture(tex_fail_silent, ref, flags, 2, name);
}

void tman_class::TEX_init()
{
    // init_texes runs before any texture is made. The fixed refs 3, 1 and 2 are filled next, and
    // then cached as pointers under the lock.
    TEX_obj::init_texes();
    load_flat_texture(3, 0x401, 3, 130, "scratch_array-blank_gray");
    // Black and white are made in memory like the grey texture, so that no file can be missing.
    load_flat_texture(1, 0x402, 4, 0, "scratch_array-black");
    load_flat_texture(2, 0x402, 4, 255, "scratch_array-white");
    {
        tman_lock held(&lock);
        blank_gray_tex = at(3);
        white_tex = at(2);
        black_tex = at(1);
    }
    setup_texture(5);
}

void setup_texture(int ref)
{
    tman.load_texture_mem_idx(ref, AA_LINES_FLAGS, nullptr, AA_LINES_WIDTH, AA_LINES_HEIGHT, 1, "aa-lines");
    tman.bind_ref(ref, 0, 0);
    upload_aa_lines();
}
