// Texture loading and upload: TEX_obj::load and TEX_obj::get_scale.
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/TEX_upload.h"
#include "core/TEX/tman.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int MAX_PICTURE_SIDE = 4096;

// The pixel format and PNG alpha mode of each colour kind.
struct color_kind
{
    unsigned format;
    int png_alpha_mode;
};

const color_kind k_color_kinds[16] = {{GL_RGB, 0},  {GL_RGB, 0}, {GL_RGBA, 0}, {GL_ALPHA, 0},
                                      {GL_RGB, 2},  {GL_RGB, 1}, {GL_RGBA, 1}, {GL_DEPTH_COMPONENT, 0},
                                      {GL_BGRA, 0}, {GL_RED, 0}, {GL_RG, 0},   {GL_RGB, 0},
                                      {GL_RGB, 0},  {GL_RGB, 0}, {GL_RGB, 0},  {GL_RGB, 0}};

int channels_of(unsigned format)
{
    switch (format)
    {
    case GL_ALPHA:
    case GL_RED:
    case GL_LUMINANCE:
    case GL_RED_INTEGER:
    case GL_ALPHA_INTEGER:
        return 1;
    case GL_RG:
    case GL_RG_INTEGER:
        return 2;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
        return 3;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
    case GL_DEPTH_COMPONENT:
        return 4;
    default:
        return 0;
    }
}

// Bytes per texel of the internal formats the load chooses.
int internal_bytes(unsigned format)
{
    switch (format)
    {
    case GL_SRGB:
    case GL_RGB8:
        return 3;
    case GL_SRGB_ALPHA:
    case GL_RGBA8:
    case GL_DEPTH_COMPONENT24:
    case GL_RG16F:
    case GL_RG16I:
        return 4;
    case GL_R16F:
    case GL_R16I:
    case GL_ALPHA16F_ARB:
    case GL_ALPHA16I_EXT:
        return 2;
    case GL_RGB16F:
    case GL_RGB16I:
        return 6;
    case GL_RGBA16F:
    case GL_RGBA16I:
        return 8;
    default:
        return channels_of(format);
    }
}

bool is_s3tc(unsigned format)
{
    return format >= 0x83F0 && format <= 0x83F3;
}

void assert_alert(const std::string& line1, const std::string& path, float value, const char* file, int line)
{
    __MACIBM_alert(0, line1, path, "value:", slow_str("%1.0f", value), alert_mode_assert, file, line);
}
} // namespace

int TEX_level_bytes(unsigned format, int width, int height, int channel_bytes)
{
    if (is_s3tc(format))
        return ((width + 3) / 4) * ((height + 3) / 4) * (format <= 0x83F1 ? 8 : 16);
    int texel = internal_bytes(format);
    if (channels_of(format) != 0)
        texel = channels_of(format) * channel_bytes;
    return width * height * texel;
}

int TEX_picture_bytes(const TEX_upload_desc& desc)
{
    int total = 0, w = desc.width, h = desc.height;
    while (true)
    {
        total += TEX_level_bytes(desc.format, w, h) + desc.pad * h;
        if (!desc.has_mips || (w == 1 && h == 1))
            return total;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void TEX_halve_in_place(TEX_upload_desc& desc, unsigned char* pixels, int fx, int fy)
{
    const int channels = channels_of(desc.format);
    const int out_w = desc.width / fx, out_h = desc.height / fy;
    const int in_stride = desc.width * channels;
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x)
            for (int c = 0; c < channels; ++c)
            {
                int sum = 0;
                for (int by = 0; by < fy; ++by)
                    for (int bx = 0; bx < fx; ++bx)
                        sum += pixels[(y * fy + by) * in_stride + (x * fx + bx) * channels + c];
                pixels[(y * out_w + x) * channels + c] = static_cast<unsigned char>(sum / (fx * fy));
            }
    desc.width = out_w;
    desc.height = out_h;
}

// ---------------------------------------------------------------------------------------------------
// Scale

float TEX_obj::get_scale(float requested, int width, int height)
{
    float r = tman_class::scale_rat();
    if (flags & TEX_RES_DOUBLE)
        r = std::min(2 * r, 1.0f);
    if (flags & TEX_RES_HALF)
        r = std::min(r / 2, 1.0f);
    if (flags & TEX_RES_IGNORE)
        r = 1.0f;
    float s = std::min(requested, r);
    s = std::max(s, 1.0f / static_cast<float>(width));
    s = std::max(s, 1.0f / static_cast<float>(height));
    const float limit = static_cast<float>(g_tex_gl.max_texture_size);
    while (static_cast<float>(width) * s > limit || static_cast<float>(height) * s > limit)
        s /= 2;
    dx_vis = static_cast<int>(static_cast<float>(width) * s);
    dy_vis = static_cast<int>(static_cast<float>(height) * s);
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
    TEX_upload_desc pic;
    unsigned char* pixels = nullptr;
    bool owned = false;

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
    TEX_upload_desc pic;
    unsigned internal;
    unsigned pixel_format; // the format GL reads the data in
    unsigned type;
    int channel_bytes;
    bool compressed;
    bool mipmaps;  // flag 0x40
    bool generate; // mipmaps requested and the picture carries none
    bool sub_image;
};

int level_bytes(const upload_job& job, int w, int h)
{
    return TEX_level_bytes(job.pic.format, w, h, job.channel_bytes);
}

void upload_2d(const upload_job& job, unsigned char* data)
{
    TEX_upload_desc level = job.pic;
    level.has_mips = 0;
    level.pad = 0;
    for (int i = 0;; ++i)
    {
        const int w = level.width, h = level.height;
        if (job.compressed)
            g_tex_gl.glCompressedTexImage2D(job.target, i, job.pic.format, w, h, 0, level_bytes(job, w, h),
                                            data);
        else if (!job.sub_image)
            g_tex_gl.glTexImage2D(job.target, i, static_cast<GLint>(job.internal), w, h, 0, job.pixel_format,
                                  job.type, data);
        else if (data != nullptr)
            g_tex_gl.glTexSubImage2D(job.target, i, 0, 0, w, h, job.pixel_format, job.type, data);
        if (w == 1 && h == 1)
            return;
        if (job.mipmaps && job.pic.has_mips)
        {
            if (data != nullptr)
                data += level_bytes(job, w, h);
        }
        else if (job.generate && data != nullptr)
        {
            TEX_halve_in_place(level, data, w > 1 ? 2 : 1, h > 1 ? 2 : 1);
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
        for (unsigned face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
        {
            g_tex_gl.glTexImage2D(face, i, static_cast<GLint>(job.internal), w, h, 0, job.pixel_format,
                                  job.type, data);
            if (data != nullptr)
                data += level_bytes(job, w, h);
        }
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
        g_tex_gl.glTexImage3D(job.target, i, static_cast<GLint>(job.internal), w, h, job.pic.depth, 0,
                              job.pixel_format, job.type, data);
        if (job.target == GL_TEXTURE_3D || !job.mipmaps || (w == 1 && h == 1))
            return;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void set_sampling(unsigned target, int flags, bool mipmaps, unsigned pixel_format)
{
    auto& gl = g_tex_gl;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S,
                       (flags & (TEX_CLAMP_ST | TEX_CLAMP_S)) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    const GLint wrap_t = (flags & TEX_CLAMP_ST) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap_t);
    if (target == GL_TEXTURE_3D)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap_t);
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
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    if (pixel_format == GL_DEPTH_COMPONENT)
    {
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}
} // namespace

static void publish_loaded(TEX_obj& tex)
{
    int expected = 0;
    if (tex.loaded.compare_exchange_strong(expected, 1))
        TEX_count_loaded();
}

static void log_line(const std::string& text)
{
    UTL_log_lock held;
    xer << text << '\n';
}

// The uniform failed state, then the report that the fail mode asks for.
static int fail_load(TEX_obj& tex, load_source& source)
{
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
        source.release();
        MACIBM_alert("Trying to load a texture that you do not have!",
                     "This smacks of a mis-installed copy of Nimbrel!",
                     "Get a new download from " + UTL_lookup_host() + ". The missing file is:", tex.path,
                     alert_mode_fatal);
        break;
    }
    if (tex.fail_mode != tex_fail_silent && tex.fail_mode != tex_fail_alert)
        log_line("WARNING: we are missing the texture: " + tex.path + ".");
    source.release();
    return 0;
}

static upload_job plan_upload(const TEX_obj& tex, const TEX_upload_desc& pic, bool main)
{
    upload_job job{};
    job.target = tex.target;
    job.pic = pic;
    job.pixel_format = pic.format;
    job.internal = choose_internal_format(tex.flags, job.pixel_format);
    job.compressed = is_s3tc(pic.format);
    job.type = (tex.flags & TEX_FLOAT16) ? GL_FLOAT : GL_UNSIGNED_BYTE;
    job.channel_bytes = (tex.flags & TEX_FLOAT16) ? 4 : 1;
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
    GLint compressed = 0, size = 0;
    g_tex_gl.glGetTexLevelParameteriv(job.target, 0, GL_TEXTURE_COMPRESSED, &compressed);
    if (!compressed)
        return fallback;
    g_tex_gl.glGetTexLevelParameteriv(job.target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    return static_cast<int>(static_cast<float>(size) * (job.mipmaps ? 1.33f : 1.0f));
}

static int upload_picture(TEX_obj& tex, load_source& source)
{
    const bool main = TEX_on_main_thread();
    const upload_job job = plan_upload(tex, source.pic, main);
    TEX_upload_desc sized = source.pic;
    sized.format = job.internal;
    tex.dx_tot = source.pic.width;
    tex.dy_tot = source.pic.height;
    tex.gl_format = source.pic.format;
    tex.vram = TEX_picture_bytes(sized);

    GLuint name = tex.gl_name;
    if (name == 0)
    {
        g_tex_gl.glGenTextures(1, &name);
        tex.gl_name = name;
    }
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

// Decodes the file of a file texture into `source`; false when there is nothing to upload. The picture
// readers are not part of this library yet, so every file picture fails for now.
static bool decode_file(TEX_obj& /*tex*/, const std::string& /*path*/, load_source& /*source*/)
{
    return false;
}

int TEX_obj::load()
{
    if (flags < 0 || flags > 0xFFFFFF)
        assert_alert("Trying to bind an invalid filter type!", path, static_cast<float>(flags), __FILE__,
                     __LINE__);
    const int kind = flags & TEX_COLOR_KIND;
    if (kind == 0)
        MACIBM_alert("BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0.", "", "", "",
                     alert_mode_assert);
    const unsigned requested_format = k_color_kinds[kind].format;

    load_source source;
    bool ok = !(UTL_are_we_mem_panicked() && fail_mode != tex_fail_alert);
    if (ok && from_disk == 0)
    {
        for (int side : {dx_vis, dy_vis})
            if (side < 1 || side > g_tex_gl.max_texture_size)
                assert_alert("Trying to create a texture either less than 1 or greater than the hw size!",
                             path, static_cast<float>(side), __FILE__, __LINE__);
        source.pixels = mem_pixels;
        if (mem_pixels != nullptr && mem_pixels != scratch_array)
        {
            source.owned = true;
            mem_pixels = nullptr;
        }
        source.pic = {requested_format, dx_vis, dy_vis, 0, 0, dz_tot};
    }
    else if (ok && from_disk == 1)
        ok = decode_file(*this, path, source);
    else
        ok = false;
    if (!ok)
        return fail_load(*this, source);
    return upload_picture(*this, source);
}
