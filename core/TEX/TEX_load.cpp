// Texture loading and upload: TEX_obj::load and TEX_obj::get_scale.
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_bmp.h"
#include "core/TEX/TEX_dds.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_load_any.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/TEX_upload.h"
#include "core/TEX/TEX_utils.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_ops.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// The largest side get_scale and decode_file accept for a picture or its visible size, independent
// of the GL limit in g_tex_gl.max_texture_size.
constexpr int MAX_PICTURE_SIDE = 4096;

// The pixel format and PNG alpha mode of each colour kind.
struct color_kind
{
    unsigned format;
    png_alpha_mode alpha_mode;
};

// Indexed by flags & TEX_COLOR_KIND in TEX_obj::load; kind 0 is refused there with an assertion
// alert. The format is what memory pictures are described with and what the BMP and PNG readers
// are asked for, and the alpha mode is passed to the PNG reader only.
const color_kind k_color_kinds[16] = {
    {GL_RGB, png_alpha_exact},        {GL_RGB, png_alpha_exact},
    {GL_RGBA, png_alpha_exact},       {GL_ALPHA, png_alpha_exact},
    {GL_RGB, png_alpha_by_file},      {GL_RGB, png_alpha_rgb_or_rgba},
    {GL_RGBA, png_alpha_rgb_or_rgba}, {GL_DEPTH_COMPONENT, png_alpha_exact},
    {GL_BGRA, png_alpha_exact},       {GL_RED, png_alpha_exact},
    {GL_RG, png_alpha_exact},         {GL_RGB, png_alpha_exact},
    {GL_RGB, png_alpha_exact},        {GL_RGB, png_alpha_exact},
    {GL_RGB, png_alpha_exact},        {GL_RGB, png_alpha_exact},
};

// True for the range TEX_GL_DXT1_RGB through TEX_GL_DXT5, the compressed formats TEX_load_dds
// reports; those are uploaded with glCompressedTexImage2D and sized by asking GL afterwards.
bool is_s3tc(unsigned format)
{
    return format >= 0x83F0 && format <= 0x83F3;
}

// Reports an out-of-range value in assertion mode, printing it with no decimals beside the texture
// path.
void assert_alert(const std::string& line1, const std::string& path, float value, const char* file, int line)
{
    __MACIBM_alert(0, line1, path, "value:", slow_str("%1.0f", value), alert_mode_assert, file, line);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Scale

float TEX_obj::get_scale(float requested, int width, int height)
{
    // The global ratio is adjusted by the object's flags: DOUBLE doubles it and HALF halves it,
    // each capped at 1, and IGNORE, tested last, overrides both with 1.
    float r = tman_class::scale_rat();
    if (flags & TEX_RES_DOUBLE)
        r = std::min(2 * r, 1.0f);
    if (flags & TEX_RES_HALF)
        r = std::min(r / 2, 1.0f);
    if (flags & TEX_RES_IGNORE)
        r = 1.0f;
    // Worked example: requested 1, ratio 1, picture 4096 x 1024, max_texture_size 2048. s starts
    // at 1, the floors 1/4096 and 1/1024 do not raise it, and the loop halves it once because 4096
    // > 2048. That gives s = 0.5, dx_vis 2048, dy_vis 512.
    float s = std::min(requested, r);
    // The floors keep width x s and height x s at 1 or more, so neither visible side shrinks below
    // one pixel.
    s = std::max(s, 1.0f / static_cast<float>(width));
    s = std::max(s, 1.0f / static_cast<float>(height));
    const float limit = static_cast<float>(g_tex_gl.max_texture_size);
    while (static_cast<float>(width) * s > limit || static_cast<float>(height) * s > limit)
        s /= 2;
    dx_vis = static_cast<int>(static_cast<float>(width) * s);
    dy_vis = static_cast<int>(static_cast<float>(height) * s);
    // Checks the picture sides and the visible sides against MAX_PICTURE_SIDE, alerting once for
    // each value out of range.
    for (int value : {width, height, dx_vis, dy_vis})
        if (value < 1 || value > MAX_PICTURE_SIDE)
            assert_alert("Trying to create a texture either less than 1 or greater than 2048!", path,
                         static_cast<float>(value), __FILE__, __LINE__);
    return s;
}

// ---------------------------------------------------------------------------------------------------
// Load

namespace
{
// The pixel data a load owns (freed at its end) or borrows, and the picture it describes.
struct load_source
{
    TEX_image_desc pic;
    unsigned char* pixels = nullptr;
    bool owned = false;

    // Frees only a buffer this load allocated; borrowed pixels (mapped file data or the scratch
    // array) are just dropped. Resetting both fields makes a second call harmless, which fail_load
    // relies on in the alert case.
    void release()
    {
        if (owned)
            std::free(pixels);
        pixels = nullptr;
        owned = false;
    }
};

// The internal format for the picture's pixel format and the flags word; may change the pixel format.
unsigned choose_internal_format(int flags, unsigned& pixel_format)
{
    // The BGR orders keep their pixel format but get the RGB internal format. The flag steps then
    // run in a fixed order, and each matches only base formats, so a format changed by an earlier
    // step is left alone by later ones. Example: GL_BGRA with TEX_SRGB and srgb_avail gives
    // GL_SRGB_ALPHA while the data stays GL_BGRA. With TEX_FLOAT16 as well it gives GL_RGBA16F,
    // and the sRGB step no longer applies.
    unsigned internal = pixel_format;
    if (pixel_format == GL_BGRA)
        internal = GL_RGBA;
    else if (pixel_format == GL_BGR)
        internal = GL_RGB;
    else if (pixel_format == GL_DEPTH_COMPONENT)
        internal = GL_DEPTH_COMPONENT24;
    if (flags & TEX_FLOAT16)
    {
        static const unsigned from[] = {GL_RGB, GL_RGBA, GL_RG, GL_RED, GL_ALPHA};
        static const unsigned to[] = {GL_RGB16F, GL_RGBA16F, GL_RG16F, GL_R16F, GL_ALPHA16F_ARB};
        for (int i = 0; i < 5; ++i)
            if (internal == from[i])
            {
                internal = to[i];
                break;
            }
    }
    if ((flags & TEX_SRGB) && g_tex_gl.srgb_avail)
    {
        if (internal == GL_RGB)
            internal = GL_SRGB;
        else if (internal == GL_RGBA)
            internal = GL_SRGB_ALPHA;
    }
    // Integer internal formats need the matching _INTEGER pixel format, so this step alone
    // rewrites the caller's pixel format.
    if (flags & TEX_INT16)
    {
        static const unsigned from[] = {GL_RGB, GL_RGBA, GL_RG, GL_RED, GL_ALPHA};
        static const unsigned to[] = {GL_RGB16I, GL_RGBA16I, GL_RG16I, GL_R16I, GL_ALPHA16I_EXT};
        static const unsigned pixel[] = {GL_RGB_INTEGER, GL_RGBA_INTEGER, GL_RG_INTEGER, GL_RED_INTEGER,
                                         GL_ALPHA_INTEGER};
        for (int i = 0; i < 5; ++i)
            if (internal == from[i])
            {
                internal = to[i];
                pixel_format = pixel[i];
                break;
            }
    }
    if (flags & TEX_SIZED8)
    {
        if (internal == GL_RGB)
            internal = GL_RGB8;
        else if (internal == GL_RGBA)
            internal = GL_RGBA8;
    }
    return internal;
}

// What the upload of one picture needs.
struct upload_job
{
    unsigned target;
    TEX_image_desc pic;
    unsigned internal;
    unsigned pixel_format; // the format GL reads the data in
    unsigned type;
    bool compressed;
    bool mipmaps;  // flag 0x40
    // True when the picture carries no stored chain but mipmaps are wanted, so upload_2d builds
    // levels by downscaling.
    bool generate; // mipmaps requested and the picture carries none
    // True when the existing storage is updated in place with glTexSubImage2D instead of being
    // reallocated; see plan_upload.
    bool sub_image;
};

int level_bytes(const upload_job& job, int w, int h)
{
    // One level of the job's pixel format with no padding, no chain and one layer; used both as
    // the compressed image size and as the stride from one stored level or face to the next.
    TEX_image_desc level{job.pic.format, w, h, 0, 0, 1};
    return TEX_bytes_needed_for_image(level);
}

void upload_2d(const upload_job& job, unsigned char* data)
{
    // A copy of the description, so level sizes can change while job.pic keeps the top level.
    TEX_image_desc level = job.pic;
    level.has_mips = 0;
    level.pad = 0;
    for (int i = 0;; ++i)
    {
        const int w = level.width, h = level.height;
        // Compressed data passes the file's own format as the internal format. A sub-image update
        // with no data uploads nothing, since there is nothing to copy.
        if (job.compressed)
            g_tex_gl.glCompressedTexImage2D(job.target, i, job.pic.format, w, h, 0, level_bytes(job, w, h),
                                            data);
        else if (!job.sub_image)
            g_tex_gl.glTexImage2D(job.target, i, static_cast<GLint>(job.internal), w, h, 0, job.pixel_format,
                                  job.type, data);
        else if (data != nullptr)
            g_tex_gl.glTexSubImage2D(job.target, i, 0, 0, w, h, job.pixel_format, job.type, data);
        // Every path ends at the 1 x 1 level, which is always uploaded first.
        if (w == 1 && h == 1)
            return;
        // Three cases follow. A stored chain advances the data by one level. A generated chain
        // downscales the buffer in place, and the continue skips the halving below, so the new
        // sides come from TEX_downscale updating `level`. Without mipmaps the loop stops after the
        // top level. Example, 4 x 1 generated: 4 x 1, then 2 x 1, then 1 x 1.
        if (job.mipmaps && job.pic.has_mips)
        {
            if (data != nullptr)
                data += level_bytes(job, w, h);
        }
        else if (job.generate && data != nullptr)
        {
            TEX_downscale(level, data, w > 1 ? 2 : 1, h > 1 ? 2 : 1);
            continue;
        }
        else if (!job.generate)
            return;
        level.width = w > 1 ? w / 2 : 1;
        level.height = h > 1 ? h / 2 : 1;
    }
}

void upload_cube(const upload_job& job, unsigned char* data)
{
    int w = job.pic.width, h = job.pic.height;
    for (int i = 0;; ++i)
    {
        // The six face enums are consecutive in GL, so this visits every face. Each face's level
        // is read right after the previous one in the buffer.
        for (unsigned face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
        {
            g_tex_gl.glTexImage2D(face, i, static_cast<GLint>(job.internal), w, h, 0, job.pixel_format,
                                  job.type, data);
            if (data != nullptr)
                data += level_bytes(job, w, h);
        }
        // Only the width is tested for the end of the chain.
        if (!job.mipmaps || w == 1)
            return;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void upload_3d(const upload_job& job, unsigned char* data)
{
    int w = job.pic.width, h = job.pic.height;
    for (int i = 0;; ++i)
    {
        // The layer count stays job.pic.depth at every level; only width and height halve.
        g_tex_gl.glTexImage3D(job.target, i, static_cast<GLint>(job.internal), w, h, job.pic.depth, 0,
                              job.pixel_format, job.type, data);
        // A 3D texture gets only its top level; an array texture gets one level per halving while
        // mipmaps are on.
        if (job.target == GL_TEXTURE_3D || !job.mipmaps || (w == 1 && h == 1))
            return;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void set_sampling(unsigned target, int flags, bool mipmaps, unsigned pixel_format)
{
    auto& gl = g_tex_gl;
    // TEX_CLAMP_ST clamps both S and T, and R for 3D textures; TEX_CLAMP_S clamps S alone.
    // Everything else repeats.
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S,
                       (flags & (TEX_CLAMP_ST | TEX_CLAMP_S)) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    const GLint wrap_t = (flags & TEX_CLAMP_ST) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap_t);
    if (target == GL_TEXTURE_3D)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap_t);
    // Anisotropy is set to 1, the no-anisotropy value, whenever the extension is offered.
    if (gl.aniso_avail)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    if (flags & TEX_NEAREST)
    {
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    else
    {
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The mipmapped minifying filter is chosen only when the job has mipmaps, so a texture
        // without a chain is never sampled from missing levels.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    // Depth textures are set up for comparison sampling, a texel passing when the reference is
    // less than or equal to the stored depth.
    if (pixel_format == GL_DEPTH_COMPONENT)
    {
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}
} // namespace

static void publish_loaded(TEX_obj& tex)
{
    // Content is noted as changed on every load, but the exchange from 0 to 1 lets
    // TEX_count_loaded run only on an object's first successful or failed load.
    TEX_note_content_changed();
    int expected = 0;
    if (tex.loaded.compare_exchange_strong(expected, 1))
        TEX_count_loaded();
}

static void log_line(const std::string& text)
{
    // The lock is held across the whole line, so lines from loads on several threads do not
    // interleave.
    UTL_log_lock held;
    xer << text << '\n';
}

// The uniform failed state, then the report that the fail mode asks for.
static int fail_load(TEX_obj& tex, load_source& source)
{
    // A failed texture keeps a 2 x 2 size and no VRAM, and it still counts as loaded so it is not
    // retried as unloaded. vram 0 also keeps a later reload from taking the sub-image path.
    tex.dx_vis = tex.dy_vis = tex.dx_tot = tex.dy_tot = 2;
    tex.vram = 0;
    tex.gl_format = GL_RGB;
    publish_loaded(tex);
    switch (static_cast<int>(tex.fail_mode))
    {
    case tex_fail_silent:
        break;
    case tex_fail_scene:
        tman.got_scene_load_fail();
        break;
    case tex_fail_plane:
        tman.got_plane_load_fail();
        break;
    case tex_fail_instl:
        tman.got_instl_load_fail();
        break;
    case tex_fail_alert:
        // The buffer is freed before the fatal alert, which may not return; the release at the end
        // is then a no-op.
        source.release();
        MACIBM_alert("Trying to load a texture that you do not have!",
                     "This smacks of a mis-installed copy of Nimbrel!",
                     "Get a new download from " + UTL_lookup_host() + ". The missing file is:", tex.path,
                     alert_mode_fatal);
        break;
    }
    // Every mode but silent and alert also logs the missing path.
    if (tex.fail_mode != tex_fail_silent && tex.fail_mode != tex_fail_alert)
        log_line("WARNING: we are missing the texture: " + tex.path + ".");
    source.release();
    return 0;
}

static upload_job plan_upload(const TEX_obj& tex, const TEX_image_desc& pic, bool main)
{
    upload_job job{};
    job.target = tex.target;
    job.pic = pic;
    // The pixel format starts as the picture's and choose_internal_format may rewrite it
    // (TEX_INT16).
    job.pixel_format = pic.format;
    job.internal = choose_internal_format(tex.flags, job.pixel_format);
    job.compressed = is_s3tc(pic.format);
    job.type = (tex.flags & TEX_FLOAT16) ? GL_FLOAT : GL_UNSIGNED_BYTE;
    job.mipmaps = (tex.flags & TEX_MIPMAPS) != 0;
    job.generate = job.mipmaps && !pic.has_mips;
    // A failed earlier load left no storage to update, hence the test of `vram`.
    job.sub_image = tex.loaded.load() == 1 && tex.vram > 0 && main && tex.gl_format == pic.format &&
                    tex.dx_tot == pic.width && tex.dy_tot == pic.height && !job.mipmaps &&
                    g_tex_gl.subtex_avail;
    return job;
}

static void run_upload(const upload_job& job, unsigned char* data)
{
    // Rows are tightly packed (no padding), whatever their width; the standard GL state keeps it so.
    g_tex_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL_TEXTURE_2D and any other target go through upload_2d.
    switch (job.target)
    {
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_3D:
        upload_3d(job, data);
        break;
    case GL_TEXTURE_CUBE_MAP:
        upload_cube(job, data);
        break;
    default:
        upload_2d(job, data);
        break;
    }
}

static int compressed_vram(const upload_job& job, int fallback)
{
    // GL decides whether the stored level 0 is compressed; if it is not, the byte estimate made
    // before the upload stands.
    GLint compressed = 0, size = 0;
    g_tex_gl.glGetTexLevelParameteriv(job.target, 0, GL_TEXTURE_COMPRESSED, &compressed);
    if (!compressed)
        return fallback;
    g_tex_gl.glGetTexLevelParameteriv(job.target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    // The factor 1.33 approximates a full chain, whose levels sum to 4/3 of the top. Example:
    // 65536 bytes with mipmaps gives 87162.
    return static_cast<int>(static_cast<float>(size) * (job.mipmaps ? 1.33f : 1.0f));
}

// Edge cleaning of file pictures with alpha and the gradient map, before the upload.
static void prepare_pixels(const TEX_obj& tex, load_source& source)
{
    // Memory pictures without pixels, such as render targets, have nothing to prepare.
    if (source.pixels == nullptr)
        return;
    // Edge cleaning applies only to RGBA file pictures that carry no stored chain and are not
    // marked TEX_RAW.
    if (source.pic.format == GL_RGBA && tex.from_disk == 1 && !source.pic.has_mips && !(tex.flags & TEX_RAW))
        TEX_clean_edge(source.pic, source.pixels);
    if (tex.flags & TEX_GRADIENT)
        TEX_make_gradient(source.pixels, source.pic, 1.0f);
}

static int upload_picture(TEX_obj& tex, load_source& source)
{
    prepare_pixels(tex, source);
    // Which thread runs this decides the bind path, whether a fresh name is used and whether an
    // in-place update is allowed.
    const bool main = TEX_on_main_thread();
    const upload_job job = plan_upload(tex, source.pic, main);
    // The VRAM estimate uses the internal format, so, for example, a float16 internal format is
    // counted by its own size and not by the 8-bit source.
    TEX_image_desc sized = source.pic;
    sized.format = job.internal;
    tex.dx_tot = source.pic.width;
    tex.dy_tot = source.pic.height;
    tex.gl_format = source.pic.format;
    tex.vram = TEX_bytes_needed_for_image(sized);

    GLuint name = tex.gl_name;
    if (name == 0)
    {
        g_tex_gl.glGenTextures(1, &name);
        tex.gl_name = name;
    }
    // The main thread binds through TEX_bind_ref and reuses the current name. A worker generates
    // another name and binds it directly, so the name the main thread may be drawing is never
    // changed mid-frame.
    if (main)
        TEX_bind_ref(static_cast<int>(name), 0, 0, tex.target);
    else
    {
        g_tex_gl.glGenTextures(1, &name);
        g_tex_gl.glBindTexture(tex.target, name);
    }
    run_upload(job, source.pixels);
    if (job.compressed)
        tex.vram = compressed_vram(job, tex.vram);
    set_sampling(tex.target, tex.flags, job.mipmaps, job.pixel_format);
    // On a worker, the unbind and finish_loading_objects happen before the name is published, so
    // other contexts never see a half-made texture.
    if (!main)
    {
        g_tex_gl.glBindTexture(tex.target, 0);
        g_tex_gl.finish_loading_objects();
    }
    if (name != tex.gl_name)
    {
        // Only a load on another thread uploads into a fresh name, as the main thread may be drawing the old
        // one; the old name goes to the main thread for deletion.
        GLuint old = __atomic_exchange_n(&tex.gl_name, name, __ATOMIC_ACQ_REL);
        // The old name is deleted at once on the main thread, and the bind state is reset because
        // it may still refer to it. Otherwise the deletion is queued for the main thread.
        if (main)
        {
            g_tex_gl.glDeleteTextures(1, &old);
            TEX_reset_bind();
        }
        else
            TEX_queue_kill(old);
    }
    publish_loaded(tex);
    source.release();
    return 1;
}

// The first existing file of the path's name with ".dds", ".png" or ".bmp" (DDS first only when preferred);
// a built-in path, or a path for which none exists, stays as it is.
static void find_candidate(std::string& path, int flags)
{
    // The prefix "RESOURCE:" is nine characters; built-in paths are never probed on disk.
    if (path.compare(0, 9, "RESOURCE:") == 0)
        return;
    std::string base = path;
    nuke_ext(base);
    // Example: "a/b.png" with both "a/b.dds" and "a/b.png" on disk becomes "a/b.dds" when
    // compressed textures are on and TEX_NO_DDS_PREFERENCE is clear; otherwise it stays "a/b.png".
    const bool dds_first = !(flags & TEX_NO_DDS_PREFERENCE) && reno.comp_texes != 0;
    static const char* const dds_order[] = {".dds", ".png", ".bmp"};
    static const char* const png_order[] = {".png", ".dds", ".bmp"};
    for (const char* extension : dds_first ? dds_order : png_order)
        if (file_exists(base + extension))
        {
            path = base + extension;
            return;
        }
}

// The ramp that brings a DDS file made for `file_gamma` to the display gamma, or null.
static const unsigned char* dds_gamma_ramp(float file_gamma)
{
    // Only the exact values 1.8 and 2.2 reported by TEX_load_dds are handled. When the display
    // gamma already matches, no ramp is applied.
    if (file_gamma == 1.8f && colr.gamma != 1.8f)
        return colr.gamma_ramp_18;
    if (file_gamma == 2.2f && colr.gamma != 2.2f)
        return colr.gamma_ramp_22;
    return nullptr;
}

// A DDS chain: whole stored levels are skipped while the scale asks for less, the rest is copied out of the
// mapped file and turned over into texture order.
static bool take_dds_chain(TEX_obj& tex, load_source& source, const unsigned char* in_map, float gamma,
                           float factor)
{
    TEX_image_desc& pic = source.pic;
    // DDS chains cannot be padded the way decoded pictures are, so a side that is not a power of
    // two is a fatal alert.
    if (TEX_next_pow2(pic.width) != pic.width || TEX_next_pow2(pic.height) != pic.height)
        MACIBM_alert("Error: the texture", tex.path, "is DDS but its size is not power of 2.", "",
                     alert_mode_fatal);
    // Example: a 1024 x 1024 chain with factor 4 skips the 1024 and 512 levels and keeps the chain
    // from 256 x 256 down to 1 x 1.
    while (factor > 1)
    {
        TEX_image_desc top = pic;
        top.has_mips = 0;
        in_map += TEX_bytes_needed_for_image(top);
        pic.width = pic.width > 1 ? pic.width / 2 : 1;
        pic.height = pic.height > 1 ? pic.height / 2 : 1;
        factor /= 2;
    }
    const size_t bytes = static_cast<size_t>(TEX_bytes_needed_for_image(pic));
    source.pixels = static_cast<unsigned char*>(malloc_can_fail(bytes));
    if (source.pixels == nullptr)
        return false;
    source.owned = true;
    // The copy must be made while decode_file's map is still open, because in_map points into it.
    std::memcpy(source.pixels, in_map, bytes);
    const unsigned char* ramp = (tex.flags & TEX_RAW) ? nullptr : dds_gamma_ramp(gamma);
    // When TEX_flip_y returns true for a DXT1 RGB chain, the format is changed to DXT1_RGBA.
    if (TEX_flip_y(pic, source.pixels, ramp) && pic.format == TEX_GL_DXT1_RGB)
        pic.format = TEX_GL_DXT1_RGBA;
    // The final sides come from get_scale's visible sides, with the height shared among dz_tot
    // layers.
    pic.width = tex.dx_vis;
    pic.height = tex.dy_vis / tex.dz_tot;
    pic.depth = tex.dz_tot;
    pic.has_mips = 1;
    return true;
}

// A BMP or PNG picture, decoded into a buffer padded to powers of two: the size is the padded one, and a
// scale below 1 shrinks it by whole factors.
static void fit_decoded_picture(TEX_obj& tex, load_source& source, float factor)
{
    TEX_image_desc& pic = source.pic;
    const int pow2_w = TEX_next_pow2(pic.width), pow2_h = TEX_next_pow2(pic.height);
    // Either quiet flag suppresses the warning.
    if ((pow2_w != pic.width || pow2_h != pic.height) && !(tex.flags & (TEX_NPOT_QUIET_1 | TEX_NPOT_QUIET_2)))
        log_line("WARNING: texture " + tex.path +
                 " has a size that is not a power of 2; it may not render correctly.");
    pic.width = pow2_w;
    pic.height = pow2_h;
    pic.pad = 0;
    // The factor is truncated to an integer and capped at each side. Example: scale 0.25 gives
    // factor 4, so a 256 x 64 picture is reduced by 4 in each direction.
    if (factor != 1)
        TEX_downscale(pic, source.pixels, std::min(static_cast<int>(factor), pic.width),
                      std::min(static_cast<int>(factor), pic.height));
    // The padded height is split among dz_tot layers, so the picture holds the layers stacked in
    // rows.
    pic.height /= tex.dz_tot;
    pic.depth = tex.dz_tot;
}

// Finds, maps and decodes the file of a file texture by its content into `source`, then sizes it for the
// upload; false when there is nothing to upload.
static bool decode_file(TEX_obj& tex, load_source& source, unsigned requested, png_alpha_mode alpha_mode)
{
    std::string file = tex.path;
    float requested_scale = 1.0f;
    // An evaluator may replace the file path and the requested scale before the file is searched
    // for.
    if (TEX_evaluator* evaluator = tex.evaluator.load())
        evaluator->evaluate(file, requested_scale);
    find_candidate(file, tex.flags);
    xmap_class map(file);
    // Files under 8 bytes are refused before any signature is compared.
    if (map.start == nullptr || map.end - map.start < 8)
        return false;
    TEX_image_desc& pic = source.pic;
    pic = TEX_image_desc();
    pic.depth = 1;
    // The PNG reader may change this through the pointer passed to it; other formats keep the
    // value set here.
    tex.normal_mode = OGL_normal_mode(2);
    const bool is_dds = std::memcmp(map.start, "DDS ", 4) == 0;
    unsigned char* in_map = nullptr;
    float dds_gamma = 2.2f;
    bool decoded = false;
    if (is_dds)
        decoded = TEX_load_dds(file, &map, in_map, pic, dds_gamma) && pic.has_mips;
    else
    {
        // A bitmap never carries the PNG signature: one the BMP reader refused has had its warning, and the
        // PNG reader would only add a second one about the signature.
        if (std::memcmp(map.start, "BM", 2) == 0)
            decoded = TEX_load_bmp(file, &map, source.pixels, requested, 0, 1, pic) != 0;
        else
        {
            // The cursor is rewound so the PNG reader starts at the file's first byte.
            map.cursor = map.start;
            decoded = TEX_load_png(file, &map, source.pixels, requested, 0, 1, alpha_mode,
                                   (tex.flags & TEX_RAW) ? 0 : 1, pic, &tex.normal_mode) != 0;
        }
        // The readers allocate the buffer they fill, so this load frees it.
        source.owned = source.pixels != nullptr;
    }
    if (!decoded)
        return false;
    bool too_large = false;
    // Each oversized side raises its own warning alert.
    for (int side : {pic.width, pic.height})
        if (side > MAX_PICTURE_SIDE)
        {
            MACIBM_alert("Too large a texture!", "I can't load this!", "", file, alert_mode_warning);
            too_large = true;
        }
    if (too_large)
        return false;
    // factor is the inverse of the chosen scale, so a scale of 0.5 gives factor 2.
    const float factor = 1.0f / tex.get_scale(requested_scale, pic.width, pic.height);
    if (is_dds)
        return take_dds_chain(tex, source, in_map, dds_gamma, factor);
    fit_decoded_picture(tex, source, factor);
    return true;
}

int TEX_obj::load()
{
    // Flags outside 0..0xFFFFFF raise an assertion alert, but loading goes on.
    if (flags < 0 || flags > 0xFFFFFF)
        assert_alert("Trying to bind an invalid filter type!", path, static_cast<float>(flags), __FILE__,
                     __LINE__);
    const int kind = flags & TEX_COLOR_KIND;
    if (kind == 0)
        MACIBM_alert("BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0.", "", "", "",
                     alert_mode_assert);
    const unsigned requested_format = k_color_kinds[kind].format;

    load_source source;
    // Under memory panic only textures whose failure is fatal are still loaded; all others fail at
    // once.
    bool ok = !(UTL_are_we_mem_panicked() && fail_mode != tex_fail_alert);
    // from_disk 0 means a picture built in memory, 1 means a file, and any other value fails the
    // load.
    if (ok && from_disk == 0)
    {
        for (int side : {dx_vis, dy_vis})
            if (side < 1 || side > g_tex_gl.max_texture_size)
                assert_alert("Trying to create a texture either less than 1 or greater than the hw size!",
                             path, static_cast<float>(side), __FILE__, __LINE__);
        source.pixels = mem_pixels;
        // The load takes over a caller-allocated buffer and clears mem_pixels so it is freed only
        // once. The shared scratch array is never taken over or freed. A null buffer uploads
        // storage without contents.
        if (mem_pixels != nullptr && mem_pixels != scratch_array)
        {
            source.owned = true;
            mem_pixels = nullptr;
        }
        source.pic = {requested_format, dx_vis, dy_vis, 0, 0, dz_tot};
    }
    else if (ok && from_disk == 1)
        ok = decode_file(*this, source, requested_format, k_color_kinds[kind].alpha_mode);
    else
        ok = false;
    // Both paths hand the buffer back through source.release, so an owned buffer is freed whether
    // the load succeeds or fails.
    if (!ok)
        return fail_load(*this, source);
    return upload_picture(*this, source);
}
