/*
 * Handles the lifetime of texture objects. Constructors and the destructor keep a live count, and
 * destruction moves the content generation on. Reference counting deletes an object once
 * release_kill drops the last reference, unregistering it through the manager hooks first. GL
 * names freed off the main thread go to a kill queue, guarded by a mutex and counted by a
 * semaphore, which the main thread drains. A pool load holds a reference until do_it runs.
 * TEX_field owns one reference and loads through the hooks after a path check.
 */
#include "core/TEX/TEX_obj.h"

#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_upload.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"

#include <cstdlib>
#include <deque>

// This is null until TEX_set_manager_hooks runs, and release_kill and TEX_field::set skip the
// hooks while it is null.
static std::atomic<const TEX_manager_hooks*> s_manager_hooks{nullptr};
static std::atomic<int> total_texes_ctr{0};
static std::atomic<int> loaded_texes_ctr{0};
static std::atomic<unsigned> content_generation_ctr{0};

namespace
{
// GL names that other threads hand to the main thread for deletion, oldest first.
struct kill_queue
{
    pthread_mutex_t section;
    UTL_semaphore* count = nullptr; // counts the queued names
    std::deque<unsigned> names;
};
} // namespace

// This is null until init_texes runs. TEX_queue_kill uses it without checking, so init_texes must
// run before any texture is destroyed off the main thread.
static kill_queue* sKillQueue = nullptr;

// The smallest power of two not below `value`, found by doubling from 1.
static int next_power_of_two(int value)
{
    // For a value of 5, p steps 1, 2, 4, 8 and 8 is returned; a value of 0 or below returns 1.
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

bool TEX_on_main_thread()
{
    // Before the thread layer starts, every caller counts as the main thread.
    return !THREAD_is_inited() || THREAD_is_main_thread();
}

static void check_memory_sides(int flags, int width, int height, const std::string& name)
{
    // This applies only to a flags word of 0. For example, 256 x 100 fails because 100 rounds up
    // to 128.
    if (flags == 0 && (next_power_of_two(width) != width || next_power_of_two(height) != height))
        MACIBM_alert("Error: texture buffer has non-power-of-2 dims", name, "", "", alert_mode_fatal);
}

unsigned TEX_target_of_flags(int flags)
{
    static const unsigned targets[] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                       GL_TEXTURE_2D_ARRAY};
    // (flags & 0x30) >> 4 is always 0 to 3, so it stays within the four entries; 0x20 gives index
    // 2, the cube map.
    return targets[(flags & TEX_KIND) >> 4];
}

int tex_want_red()
{
    return g_tex_gl.texture_rg ? 9 : 2;
}

// ---------------------------------------------------------------------------------------------------
// Construction and identity

TEX_obj::TEX_obj(int ref_, unsigned gl_name_, const std::string& path_, int depth, int flags_,
                 tex_fail_mode fail_mode_)
    : path(path_), ref(ref_), gl_name(gl_name_), dz_tot(depth), flags(flags_), fail_mode(fail_mode_),
      target(TEX_target_of_flags(flags_))
{
    total_texes_ctr.fetch_add(1);
}

TEX_obj::TEX_obj(int ref_, unsigned gl_name_, int flags_, unsigned char* pixels, int width, int height,
                 int depth, const std::string& name)
    : path(name), from_disk(0), mem_pixels(pixels), ref(ref_), gl_name(gl_name_), dx_vis(width),
      dy_vis(height), dz_tot(depth), flags(flags_), fail_mode(tex_fail_alert),
      target(TEX_target_of_flags(flags_))
{
    total_texes_ctr.fetch_add(1);
    check_memory_sides(flags, width, height, name);
}

TEX_obj::~TEX_obj()
{
    total_texes_ctr.fetch_sub(1);
    // Only an object whose loaded state is 1 is taken off the loaded count.
    if (loaded.load() == 1)
        loaded_texes_ctr.fetch_sub(1);
    // Destruction moves the generation on so that kept copies of drawn textures stop matching.
    TEX_note_content_changed();
    delete evaluator.load();
    // A name of 0 means no GL texture exists, and the blank grey name is shared, so neither is
    // deleted.
    if (gl_name != 0 && gl_name != g_blank_gray)
    {
        if (!TEX_on_main_thread())
            TEX_queue_kill(gl_name);
        else
        {
            g_tex_gl.glDeleteTextures(1, &gl_name);
            TEX_reset_bind();
        }
    }
    // scratch_array is not owned by the object, so it is never freed.
    if (mem_pixels != nullptr && mem_pixels != scratch_array)
        std::free(mem_pixels);
}

void TEX_obj::change_path(const std::string& new_path, tex_fail_mode new_fail_mode)
{
    path = new_path;
    fail_mode = new_fail_mode;
}

void TEX_obj::change_mem(unsigned char* pixels, int width, int height, int depth, const std::string& /*name*/)
{
    dx_vis = width;
    dy_vis = height;
    dz_tot = depth;
    // When the same pointer is passed again it becomes mem_pixels again, so it must not be freed.
    if (mem_pixels != nullptr && mem_pixels != scratch_array && mem_pixels != pixels)
        std::free(mem_pixels);
    mem_pixels = pixels;
    fail_mode = tex_fail_alert;
    // The check reports the current path; the name argument is ignored.
    check_memory_sides(flags, width, height, path);
}

const char* TEX_obj::get_debug_name()
{
    return path.c_str();
}

void TEX_obj::init_validate()
{
    target = TEX_target_of_flags(flags);
    total_texes_ctr.fetch_add(1);
}

void TEX_obj::nuke_all_refs() {}

// ---------------------------------------------------------------------------------------------------
// Reference counting

void TEX_set_manager_hooks(const TEX_manager_hooks* hooks)
{
    s_manager_hooks.store(hooks);
}

void TEX_obj::retain()
{
    // fetch_add returns the old value, so +1 is the new count; a count that was -1 reaches 0 and
    // raises the alert.
    if (ref_count.fetch_add(1) + 1 <= 0)
        MACIBM_alert("Ref count never went positive", "", path, "", alert_mode_assert);
}

void TEX_obj::release_kill()
{
    // Only the caller that moves the count from 1 to 0 continues. The manager forgets the object
    // before it is deleted.
    if (ref_count.fetch_sub(1) != 1)
        return;
    if (const TEX_manager_hooks* manager = s_manager_hooks.load())
        manager->unregister(this);
    delete this;
}

void TEX_obj::release_suspend()
{
    // Reaching 0 here leaves the object alive; the alert fires only below 0.
    if (ref_count.fetch_sub(1) - 1 < 0)
        MACIBM_alert("Ref count went negative", "", path, "", alert_mode_assert);
}

bool TEX_obj::has_refs() const
{
    return ref_count.load() != 0;
}

// ---------------------------------------------------------------------------------------------------
// Binding, the pool and the evaluator

void TEX_obj::bind(int unit, int spare)
{
    // A failed load leaves loaded at 1 and vram at 0, so it binds the grey texture just like an
    // unloaded one.
    const bool usable = loaded.load() == 1 && vram > 0;
    TEX_bind_ref(static_cast<int>(usable ? gl_name : g_blank_gray), unit, spare, target);
}

void TEX_obj::queue_load(UTL_threadpool* pool)
{
    int expected = 0;
    // The compare-exchange from 0 to 1 lets only one load be pending. The added reference keeps
    // the object alive until do_it runs.
    if (!queued.compare_exchange_strong(expected, 1))
        return;
    ref_count.fetch_add(1);
    pool->queue_task(this, 0);
}

int TEX_obj::do_it(int /*worker_index*/)
{
    load();
    // queued is cleared only after load finishes, so queue_load calls during the load are refused.
    // The reference is dropped with a plain decrement, so do_it never deletes the object.
    queued.store(0);
    ref_count.fetch_sub(1);
    return 0;
}

void TEX_obj::replace_evaluator(TEX_evaluator* e)
{
    if (e != nullptr)
        e->owner = this;
    // exchange hands back the previous evaluator, which is deleted; passing null just removes the
    // current one.
    delete evaluator.exchange(e);
}

// ---------------------------------------------------------------------------------------------------
// The kill queue

void TEX_obj::init_texes()
{
    if (sKillQueue != nullptr)
        return;
    sKillQueue = new kill_queue;
    UTL_critical_section_create(&sKillQueue->section);
    UTL_semaphore_create(&sKillQueue->count, 0);
}

void TEX_obj::delete_some_texes()
{
    if (sKillQueue == nullptr)
        return;
    bool deleted = false;
    // Each successful decrement accounts for one queued name, and the loop ends when the semaphore
    // cannot be decremented.
    while (UTL_semaphore_dec(sKillQueue->count, 0))
    {
        UTL_critical_section_lock(&sKillQueue->section);
        if (sKillQueue->names.empty())
        {
            UTL_critical_section_unlock(&sKillQueue->section);
            break;
        }
        unsigned name = sKillQueue->names.front();
        sKillQueue->names.pop_front();
        UTL_critical_section_unlock(&sKillQueue->section);
        // A queued name of 0 ends this drain.
        if (name == 0)
            break;
        g_tex_gl.glDeleteTextures(1, &name);
        deleted = true;
    }
    // The bind cache is reset once after the whole batch, and only if something was deleted.
    if (deleted)
        TEX_reset_bind();
}

void TEX_obj::kill_texes()
{
    // The queue is drained first, so names already queued are still deleted before it goes away.
    delete_some_texes();
    if (sKillQueue == nullptr)
        return;
    UTL_critical_section_destroy(&sKillQueue->section);
    UTL_semaphore_destroy(sKillQueue->count);
    delete sKillQueue;
    sKillQueue = nullptr;
}

int TEX_obj::loaded_texes()
{
    return loaded_texes_ctr.load();
}

int TEX_obj::total_texes()
{
    return total_texes_ctr.load();
}

void TEX_count_loaded()
{
    loaded_texes_ctr.fetch_add(1);
}

unsigned TEX_obj::content_generation()
{
    return content_generation_ctr.load();
}

void TEX_note_content_changed()
{
    content_generation_ctr.fetch_add(1);
}

void TEX_queue_kill(unsigned name)
{
    UTL_critical_section_lock(&sKillQueue->section);
    sKillQueue->names.push_back(name);
    UTL_critical_section_unlock(&sKillQueue->section);
    UTL_semaphore_inc(sKillQueue->count);
}

// ---------------------------------------------------------------------------------------------------
// TEX_field

TEX_field::TEX_field(const TEX_field& other) : path(other.path), tex(other.tex)
{
    // A copy shares the texture and takes its own reference, so each field releases exactly once.
    if (tex != nullptr)
        tex->retain();
}

TEX_field& TEX_field::operator=(const TEX_field& other)
{
    // Without this guard, release_kill could delete the texture before the retain below runs.
    if (this == &other)
        return *this;
    if (tex != nullptr)
        tex->release_kill();
    tex = other.tex;
    path = other.path;
    if (tex != nullptr)
        tex->retain();
    return *this;
}

TEX_field::~TEX_field()
{
    if (tex != nullptr)
        tex->release_kill();
}

// A path from a data file stays inside the folder it is given relative to: not absolute, no ".." step, and
// none of the characters that the file reader takes for a programming error (":" and "\").
static bool stays_inside(const std::string& relative)
{
    // "a/../b" and "C:x" are rejected. "a/..b" passes because its component is "..b", not "..".
    if ((!relative.empty() && relative[0] == '/') || relative.find_first_of(":\\") != std::string::npos)
        return false;
    size_t start = 0;
    // The <= lets the empty component after a trailing slash be examined too; "a/" checks "a" and
    // "".
    while (start <= relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool TEX_field::set(const std::string& folder, const std::string& new_path, int new_flags)
{
    TEX_obj* loaded_tex = nullptr;
    const TEX_manager_hooks* manager = s_manager_hooks.load();
    if (manager != nullptr && stays_inside(new_path))
        loaded_tex = manager->load(tex_fail_silent, new_flags, 2, folder + new_path, 1);
    // A load that ended in the failed state (loaded 1, vram 0) gives its reference back, leaving
    // the field empty.
    if (loaded_tex != nullptr && loaded_tex->loaded.load() == 1 && loaded_tex->vram == 0)
    {
        loaded_tex->release_kill();
        loaded_tex = nullptr;
    }
    TEX_obj* previous = tex;
    // The old texture is released only after the new load. When the manager returns the same
    // shared object, the previous reference keeps it alive during that load.
    if (previous != nullptr)
        previous->release_kill();
    tex = loaded_tex;
    path = new_path;
    // Both null, or the same object, gives false.
    return previous != loaded_tex;
}
