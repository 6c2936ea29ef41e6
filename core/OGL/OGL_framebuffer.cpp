/*
 * Wraps an EXT framebuffer object together with optional depth and depth-stencil renderbuffers; it
 * owns a renderbuffer only if it generated it itself. begin_render saves the current target kind
 * and object, builds the texture manager textures given by OGL_fbo_texture_plan and attaches them
 * unless matching ones are already loaded, checks that the framebuffer is complete, and redirects
 * the ortho box and screen size in wins to the render size. end_render undoes all of this and may
 * build mipmaps, so the two calls must come in pairs. blit_to copies the colour either with a
 * hardware blit or by drawing a textured quad. Binds go through the per-context cur_fbo cache. Any
 * code that binds GL_FRAMEBUFFER_EXT without it must also set cur_fbo; blit_fast does this after
 * its direct binds. The status report describes the attachments of the currently bound framebuffer
 * and writes them to the log.
 */
#include "core/OGL/OGL_framebuffer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_token_names.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/tman.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_wins.h"

#include <GL/glext.h>

// Counts end_render calls per frame.
UTL_stat g_fbo_flushes("fbo/flush_per_frame", STAT_PER_FRAME, 0.0f);

// mObjNow and mTypeNow describe the framebuffer being drawn to; null and the window kind mean the
// window. begin_render saves them and end_render restores them, so nested renders unwind
// correctly.
OGL_framebuffer* OGL_framebuffer::mObjNow = nullptr;
int OGL_framebuffer::mTypeNow = FBO_KIND_WINDOW_OR_8BIT;
// Gives the window's FSAA level. is_fsaa reads it only for the window.
int (*OGL_framebuffer::s_window_fsaa)() = OGL_actual_fsaa;

// True while the framebuffer being drawn to has the float kind.
static bool drawing_to_float_target()
{
    return OGL_framebuffer::mTypeNow == FBO_KIND_FLOAT;
}

// The legacy shader picks its gamma variant by the kind of the target drawn to from program load on.
[[maybe_unused]] static const bool s_float_target_query_installed =
    (OGL_set_legacy_shader_float_target_query(drawing_to_float_target), true);

namespace
{
// Flag bits the framebuffer's textures carry beside their colour kind and target.
constexpr int k_bit7 = 1 << 7, k_bit10 = 1 << 10, k_bit11 = 1 << 11, k_bit13 = 1 << 13, k_bit16 = 1 << 16,
              k_bit17 = 1 << 17, k_bit21 = 1 << 21;
// These bits are added to the flags of every G-buffer texture.
constexpr int k_gbuffer_bits = k_bit7 | k_bit10 | k_bit11 | k_bit16 | k_bit17 | k_bit21;
// These bits are added to the flags of every texture in a non-G-buffer plan.
constexpr int k_made_bits = k_bit10 | k_bit16 | k_bit21;
// The low four bits hold the colour kind and bits 4 and 5 hold the texture target, where 0 means a
// 2-D texture.
constexpr int k_colour_kind_mask = 0xF, k_target_mask = 0x30, k_mipmaps = 0x40;
constexpr int k_target_3d = 0x10, k_target_cube = 0x20, k_target_array = 0x30;
constexpr int k_kind_rgba = 2, k_kind_depth = 7, k_kind_two_channels = 10;

// Skips the GL call when the cache already holds `name`. It needs a current context, because the
// context record is dereferenced without a check.
void bind_framebuffer_cached(unsigned int name)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl->cur_fbo == name)
        return;
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    gl->cur_fbo = name;
}

// Gives 0 for a ref the texture manager does not know, and attaching name 0 leaves that point
// empty.
unsigned int texture_name(int ref)
{
    TEX_obj* tex = tman.get_known_obj(ref);
    return tex == nullptr ? 0 : tex->gl_name;
}
} // namespace

// A G-buffer takes the five refs ref to ref+4 and ignores texture_flags and depth. Its normal and
// position textures carry bit 13, the float marker that OGL_fbo_kind reads. Otherwise the plan is
// one colour texture, plus a depth texture at ref+1 when asked for. Example: a name of "sky" gives
// "fbo-sky-fbo" and "fbo-sky-fbo_depth_tex".
std::vector<OGL_fbo_texture> OGL_fbo_texture_plan(int ref, int texture_flags, bool gbuffer,
                                                  bool depth_texture, int width, int height, int depth,
                                                  const char* name)
{
    const std::string base = std::string("fbo-") + (name == nullptr ? "" : name);
    if (gbuffer)
    {
        const int rgba = k_kind_rgba | k_gbuffer_bits;
        const int two_float = k_kind_two_channels | k_gbuffer_bits | k_bit13;
        return {{ref, rgba, width, height, 1, base + "-fbo_gbuf1_alb"},
                {ref + 1, rgba, width, height, 1, base + "-fbo_gbuf1_mat"},
                {ref + 2, two_float, width, height, 1, base + "-fbo_gbuf2_nrm"},
                {ref + 3, rgba, width, height, 1, base + "-fbo_gbuf3_lit"},
                {ref + 4, two_float, width, height, 1, base + "-fbo_gbuf4_pos"}};
    }
    std::vector<OGL_fbo_texture> plan{
        {ref, texture_flags | k_made_bits, width, height, depth, base + "-fbo"}};
    if (depth_texture)
        plan.push_back({ref + 1, k_kind_depth | k_made_bits, width, height, depth, base + "-fbo_depth_tex"});
    return plan;
}

int OGL_fbo_kind(bool gbuffer, int texture_flags)
{
    if (gbuffer)
        return FBO_KIND_GBUFFER;
    return (texture_flags & k_bit13) != 0 ? FBO_KIND_FLOAT : FBO_KIND_WINDOW_OR_8BIT;
}

// A hardware blit needs both ends to have the same kind and the same FSAA state, and the source
// must not be a G-buffer; otherwise blit_to draws a quad instead.
bool OGL_fbo_blit_allowed(bool frameblit_avail, int source_kind, int destination_kind, bool source_gbuffer,
                          bool source_fsaa, bool destination_fsaa)
{
    return frameblit_avail && source_kind == destination_kind && !source_gbuffer &&
           source_fsaa == destination_fsaa;
}

// Renderbuffer names passed in are used as they are and are never deleted by this object. Textures
// are made later, in begin_render. A context must be current.
OGL_framebuffer::OGL_framebuffer(int texture_ref, int texture_flags, int attach_flags, int width, int height,
                                 int depth, unsigned int depth_rb, unsigned int depth_stencil_rb,
                                 const char* name, bool split)
    : m_depth_rb(depth_rb), m_depth_stencil_rb(depth_stencil_rb), m_tex_ref(texture_ref),
      m_tex_flags(texture_flags), m_width(width), m_height(height), m_depth(depth), m_name(name),
      m_split(split)
{
    glExt.glGenFramebuffersEXT(1, &m_fbo);
    if ((attach_flags & FBO_ATTACH_DEPTH_RB) && m_depth_rb == 0)
    {
        glExt.glGenRenderbuffersEXT(1, &m_depth_rb);
        m_own_depth_rb = 1;
    }
    if ((attach_flags & FBO_ATTACH_DEPTH_STENCIL_RB) && m_depth_stencil_rb == 0)
    {
        glExt.glGenRenderbuffersEXT(1, &m_depth_stencil_rb);
        m_own_depth_stencil_rb = 1;
    }
    // Names only become objects once bound.
    if (m_fbo != 0)
    {
        // The framebuffer is bound once so that it exists as an object, then the previous binding
        // is put back through the cache.
        const unsigned int cached = OGL_current_ctx_for_thread()->cur_fbo;
        bind_framebuffer_cached(m_fbo);
        bind_framebuffer_cached(cached);
    }
    // Renderbuffers are bound and unbound for the same reason. Renderbuffer binding is left at 0
    // afterwards.
    for (unsigned int rb : {m_depth_rb, m_depth_stencil_rb})
        if (rb != 0)
        {
            glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
            glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        }
    m_gbuffer = (attach_flags & FBO_ATTACH_GBUFFER) != 0;
    m_depth_tex = (attach_flags & FBO_ATTACH_DEPTH_TEXTURE) != 0;
}

OGL_framebuffer::~OGL_framebuffer()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // Unbinding first keeps the cache from holding a name that is about to be deleted.
    if (gl != nullptr && gl->cur_fbo == m_fbo)
        bind_framebuffer_cached(0);
    if (m_fbo != 0)
        glExt.glDeleteFramebuffersEXT(1, &m_fbo);
    if (m_own_depth_rb)
        glExt.glDeleteRenderbuffersEXT(1, &m_depth_rb);
    if (m_own_depth_stencil_rb)
        glExt.glDeleteRenderbuffersEXT(1, &m_depth_stencil_rb);
}

// Only records the sizes. textures_reusable then sees a mismatch, so the next begin_render
// rebuilds the textures and the renderbuffer storage.
void OGL_framebuffer::set_render_size(int width, int height, int depth)
{
    m_width = width;
    m_height = height;
    m_depth = depth;
}

bool OGL_framebuffer::is_fsaa(const OGL_framebuffer* fbo)
{
    // Only the window (null) can have FSAA; a framebuffer object never does.
    return fbo == nullptr && s_window_fsaa() > 0;
}

int OGL_framebuffer::kind() const
{
    return OGL_fbo_kind(m_gbuffer != 0, m_tex_flags);
}

// m_tex is set only after textures have been made once, so the first begin_render always builds
// them.
bool OGL_framebuffer::textures_reusable() const
{
    return tman.tex_loaded(m_tex_ref) && static_cast<int>(tman.tex_dx_tot(m_tex_ref)) == m_width &&
           static_cast<int>(tman.tex_dy_tot(m_tex_ref)) == m_height &&
           tman.tex_dz_tot(m_tex_ref) == m_depth && m_tex != nullptr;
}

// Attaches the colour texture by its target; a 2-D texture ignores `face_or_layer`.
void OGL_framebuffer::attach_layer(unsigned int attachment, int face_or_layer)
{
    const unsigned int name = texture_name(m_tex_ref);
    switch (m_tex_flags & k_target_mask)
    {
    case k_target_cube:
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, static_cast<GLenum>(face_or_layer),
                                        name, 0);
        break;
    case k_target_array:
        glExt.glFramebufferTextureLayerEXT(GL_FRAMEBUFFER_EXT, attachment, name, 0, face_or_layer);
        break;
    case k_target_3d:
        glExt.glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_3D, name, 0,
                                        face_or_layer);
        break;
    default:
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, name, 0);
        break;
    }
}

// Each planned texture is loaded with no data, which gives blank storage at the planned size. The
// loop has to run before the attachments, because attaching looks up GL names through the texture
// manager.
void OGL_framebuffer::make_and_attach_textures(int face_or_layer)
{
    for (const OGL_fbo_texture& t : OGL_fbo_texture_plan(
             m_tex_ref, m_tex_flags, m_gbuffer != 0, m_depth_tex != 0, m_width, m_height, m_depth, m_name))
        tman.load_texture_mem_idx(t.ref, t.flags, nullptr, t.width, t.height, t.depth, t.name);
    m_tex = tman.get_known_obj(m_tex_ref);
    bind_framebuffer_cached(m_fbo);
    if (m_gbuffer)
    {
        for (int i = 0; i < 5; ++i)
            glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D,
                                            texture_name(m_tex_ref + i), 0);
    }
    else if (m_depth_tex)
    {
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                        texture_name(m_tex_ref), 0);
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                        texture_name(m_tex_ref + 1), 0);
    }
    else
    {
        const bool depth_only = (m_tex_flags & k_colour_kind_mask) == k_kind_depth;
        // With no colour attachment, draw and read buffers are set to none so that a depth-only
        // framebuffer can be complete.
        if (depth_only)
        {
            g_gl11.glDrawBuffer(GL_NONE);
            g_gl11.glReadBuffer(GL_NONE);
        }
        attach_layer(depth_only ? GL_DEPTH_ATTACHMENT_EXT : GL_COLOR_ATTACHMENT0_EXT, face_or_layer);
    }
    attach_renderbuffers();
    if (m_gbuffer)
    {
        static const GLenum targets[5] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                          GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT,
                                          GL_COLOR_ATTACHMENT4_EXT};
        // Directs fragment output to all five G-buffer attachments at once.
        glExt.glDrawBuffers(5, targets);
    }
}

// Storage is allocated at the current m_width and m_height each time textures are made. When both
// renderbuffers exist, the depth-stencil one is attached last and so takes over the depth point.
void OGL_framebuffer::attach_renderbuffers()
{
    if (m_depth_rb != 0)
    {
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depth_rb);
        glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, m_width, m_height);
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           m_depth_rb);
    }
    if (m_depth_stencil_rb != 0)
    {
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depth_stencil_rb);
        glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, m_width, m_height);
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           m_depth_stencil_rb);
        glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           m_depth_stencil_rb);
    }
}

// Saves the ortho box, the reference offset and the screen size from wins, then replaces them with
// the render size. For a split framebuffer the right half is offset by one render width; for
// example, a width of 1024 gives a render width of 512 and an ortho from 512 to 1024.
void OGL_framebuffer::redirect_window_state(bool right_half)
{
    m_saved_box[0] = wins.ortho_l;
    m_saved_box[1] = wins.ortho_b;
    m_saved_box[2] = wins.ortho_r;
    m_saved_box[3] = wins.ortho_t;
    m_saved_centre_x = wins.ref_off_x;
    m_saved_pixels_w = wins.scr_w;
    m_saved_pixels_h = wins.scr_h;
    const int x0 = m_split && right_half ? m_render_w : 0;
    wins.ortho_l = static_cast<float>(x0);
    wins.ortho_b = 0;
    wins.ortho_r = static_cast<float>(x0 + m_render_w);
    wins.ortho_t = static_cast<float>(m_render_h);
    wins.scr_w = m_render_w;
    wins.scr_h = m_render_h;
    wins.ref_off_x = 0;
    TEX_reset_bind();
}

// Textures that are already loaded at the right size are reused. Cube, array and 3-D targets are
// attached again each time, so face_or_layer can change from one render to the next. If the
// framebuffer is not complete, the report is logged and glExt.framebuf_failed is called.
void OGL_framebuffer::begin_render(fbo_begin_token, bool right_half, int face_or_layer)
{
    m_saved_type = mTypeNow;
    m_saved_obj = mObjNow;
    mTypeNow = kind();
    mObjNow = this;
    m_render_h = m_height;
    m_render_w = m_split ? m_width / 2 : m_width;
    m_previous_fbo = OGL_current_ctx_for_thread()->cur_fbo;
    if (textures_reusable())
    {
        bind_framebuffer_cached(m_fbo);
        if ((m_tex_flags & k_target_mask) != 0)
            attach_layer((m_tex_flags & k_colour_kind_mask) == k_kind_depth ? GL_DEPTH_ATTACHMENT_EXT
                                                                            : GL_COLOR_ATTACHMENT0_EXT,
                         face_or_layer);
    }
    else
    {
        make_and_attach_textures(face_or_layer);
        const GLenum status = glExt.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        {
            fbo_status(m_name, static_cast<int>(status));
            glExt.framebuf_failed();
        }
    }
    redirect_window_state(right_half);
}

// Restores everything saved by begin_render and binds the framebuffer that was bound before it.
void OGL_framebuffer::end_render()
{
    mObjNow = m_saved_obj;
    mTypeNow = m_saved_type;
    m_saved_obj = nullptr;
    g_fbo_flushes.value += 1;
    wins.ortho_l = m_saved_box[0];
    wins.ortho_b = m_saved_box[1];
    wins.ortho_r = m_saved_box[2];
    wins.ortho_t = m_saved_box[3];
    wins.ref_off_x = m_saved_centre_x;
    wins.scr_w = m_saved_pixels_w;
    wins.scr_h = m_saved_pixels_h;
    bind_framebuffer_cached(m_previous_fbo);
    // Mipmaps are built only for 2-D textures whose flags carry k_mipmaps. This happens after
    // rebinding, with the texture bound to unit 0.
    if ((m_tex_flags & k_mipmaps) && (m_tex_flags & k_target_mask) == 0)
    {
        OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
        tman.bind_ref(m_tex_ref, 0, 0);
        glExt.glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
}

void OGL_framebuffer::blit_to(OGL_framebuffer* destination, bool, bool, bool)
{
    // A null destination is the window.
    const int destination_kind = destination == nullptr ? FBO_KIND_WINDOW_OR_8BIT : destination->kind();
    if (OGL_fbo_blit_allowed(glExt.frameblit_avail != 0, kind(), destination_kind, m_gbuffer != 0,
                             is_fsaa(this), is_fsaa(destination)))
        blit_fast(destination);
    else
        blit_quad(destination);
}

void OGL_framebuffer::blit_fast(OGL_framebuffer* destination)
{
    // If the destination's texture is not loaded yet, one begin/end pair builds its textures and
    // storage so there is something to blit into.
    if (destination != nullptr && destination != mObjNow && !tman.tex_loaded(destination->m_tex_ref))
    {
        destination->begin_render(fbo_begin_token{}, false, 0);
        destination->end_render();
    }
    OGL_context* gl = OGL_current_ctx_for_thread();
    const unsigned int remembered = gl->cur_fbo;
    // The read and draw bindings are set directly, bypassing the cache. Afterwards the remembered
    // framebuffer is rebound and written back to cur_fbo so the cache matches GL again.
    glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_fbo);
    glExt.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, destination == nullptr ? 0 : destination->m_fbo);
    const int to_w = destination == nullptr ? wins.scr_w : destination->m_width;
    const int to_h = destination == nullptr ? wins.scr_h : destination->m_height;
    // The whole source is stretched over the whole destination with linear filtering, colour only.
    glExt.glBlitFramebufferEXT(0, 0, m_width, m_height, 0, 0, to_w, to_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, remembered);
    gl->cur_fbo = remembered;
}

void OGL_framebuffer::blit_quad(OGL_framebuffer* destination)
{
    // The destination is entered only when it is a framebuffer other than the one currently drawn
    // to; otherwise drawing goes to the current target.
    const bool enter = destination != nullptr && destination != mObjNow;
    if (enter)
        destination->begin_render(fbo_begin_token{}, false, 0);
    OGL_context* gl = OGL_current_ctx_for_thread();
    int viewport[4];
    for (int i = 0; i < 4; ++i)
        viewport[i] = gl->viewport[i];
    OGL_screensize(2, 0, 0, 0, 0);
    // After begin_render, scr_w and scr_h hold the destination's render size, so the quad covers
    // all of it.
    const double w = wins.scr_w, h = wins.scr_h;
    OGL_MatrixMode(GL_PROJECTION);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    OGL_Ortho(0, w, 0, h, -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(m_tex_ref, 0, 0);
    OGL_Color4f(1, 1, 1, 1);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The texture coordinates run from 0 to 1 on both axes, so the whole source texture is
    // stretched over the target.
    OGL_glBegin(GL_QUADS);
    OGL_TexCoord2f(0, 0);
    OGL_Vertex2f(0, 0);
    OGL_TexCoord2f(0, 1);
    OGL_Vertex2f(0, fh);
    OGL_TexCoord2f(1, 1);
    OGL_Vertex2f(fw, fh);
    OGL_TexCoord2f(1, 0);
    OGL_Vertex2f(fw, 0);
    OGL_glEnd();
    // The matrix mode is still modelview here. The projection matrix is popped separately, and
    // then the saved viewport is restored.
    OGL_PopMatrix();
    glProjPopMatrix();
    OGL_Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (enter)
        destination->end_render();
}

// ---------------------------------------------------------------------------------------------------
// The status report

namespace
{
// The point list and the name list run in the same order, seven entries each.
const GLenum k_report_points[7] = {
    GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,  GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT,
    GL_COLOR_ATTACHMENT4_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_DEPTH_ATTACHMENT_EXT};
const char* const k_report_point_names[7] = {"GL_COLOR_ATTACHMENT0_EXT", "GL_COLOR_ATTACHMENT1_EXT",
                                             "GL_COLOR_ATTACHMENT2_EXT", "GL_COLOR_ATTACHMENT3_EXT",
                                             "GL_COLOR_ATTACHMENT4_EXT", "GL_STENCIL_ATTACHMENT_EXT",
                                             "GL_DEPTH_ATTACHMENT_EXT"};

std::string size_lines(int r, int g, int b, int a, int d, int s)
{
    return "       Red: " + std::to_string(r) + ", Green: " + std::to_string(g) +
           ", Blue: " + std::to_string(b) + " Alpha: " + std::to_string(a) + "\n" +
           "       Depth bits: " + std::to_string(d) + " Stencil: " + std::to_string(s) + "\n";
}

// Reads nine parameters with the renderbuffer bound and leaves renderbuffer binding at 0. An
// invalid name gives only a warning line, with no trailing newline.
std::string renderbuffer_lines(GLuint rb)
{
    if (!glExt.glIsRenderbufferEXT(rb))
        return "       WARNING: this is not a valid Render Buffer!";
    static const GLenum params[9] = {
        GL_RENDERBUFFER_WIDTH_EXT,      GL_RENDERBUFFER_HEIGHT_EXT,     GL_RENDERBUFFER_INTERNAL_FORMAT_EXT,
        GL_RENDERBUFFER_RED_SIZE_EXT,   GL_RENDERBUFFER_GREEN_SIZE_EXT, GL_RENDERBUFFER_BLUE_SIZE_EXT,
        GL_RENDERBUFFER_ALPHA_SIZE_EXT, GL_RENDERBUFFER_DEPTH_SIZE_EXT, GL_RENDERBUFFER_STENCIL_SIZE_EXT};
    GLint v[9] = {};
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    for (int i = 0; i < 9; ++i)
        glExt.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, params[i], &v[i]);
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return "       " + std::to_string(v[0]) + " x " + std::to_string(v[1]) +
           " format = " + OGL_get_token_name(static_cast<unsigned>(v[2])) + "\n" +
           size_lines(v[3], v[4], v[5], v[6], v[7], v[8]);
}

// Reads the sizes at the mip level the attachment uses, taking the texture as 2-D. The 2-D binding
// that was in place before is restored afterwards.
std::string texture_lines(GLenum point, GLuint tex)
{
    if (!g_gl11.glIsTexture(tex))
        return "       WARNING: this is nota valid texture!";
    GLint level = 0, previous = 0;
    glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point,
                                                   GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT, &level);
    g_gl11.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    g_tex_gl.glBindTexture(GL_TEXTURE_2D, tex);
    static const GLenum params[9] = {GL_TEXTURE_WIDTH,      GL_TEXTURE_HEIGHT,     GL_TEXTURE_INTERNAL_FORMAT,
                                     GL_TEXTURE_RED_SIZE,   GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                     GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE};
    GLint v[9] = {};
    for (int i = 0; i < 9; ++i)
        g_tex_gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, params[i], &v[i]);
    g_tex_gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return "       Mip level " + std::to_string(level) + ": " + std::to_string(v[0]) + " x " +
           std::to_string(v[1]) + " format = " + OGL_get_token_name(static_cast<unsigned>(v[2])) + "\n" +
           size_lines(v[3], v[4], v[5], v[6], v[7], v[8]);
}

std::string attachment_lines(int i)
{
    GLint type = GL_NONE, object = 0;
    glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, k_report_points[i],
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    // The object name is read only when something is attached; an empty point is reported as "0".
    if (type != GL_NONE)
        glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, k_report_points[i],
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &object);
    const std::string head = std::string("   Attachment ") + k_report_point_names[i] + ": ";
    if (type == GL_RENDERBUFFER_EXT)
        return head + "GL_RENDERBUFFER " + std::to_string(object) + "\n" +
               renderbuffer_lines(static_cast<GLuint>(object));
    if (type == GL_TEXTURE)
        return head + "GL_TEXTURE " + std::to_string(object) + "\n" +
               texture_lines(k_report_points[i], static_cast<GLuint>(object));
    return head + "0\n";
}
} // namespace

// Describes whichever framebuffer is bound in GL at the time of the call; `name` is only a label.
// The failure token is added unless the status is complete.
std::string OGL_fbo_status_text(const char* name, int status)
{
    const std::string shown = name == nullptr ? "" : name;
    GLint id = 0;
    g_gl11.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &id);
    std::string text;
    if (!glExt.glIsFramebufferEXT(static_cast<GLuint>(id)))
        text = "FBO " + shown + " ID: " + std::to_string(id) + " is not a real FBO object.\n";
    else
    {
        text = "Info for FBO: " + std::to_string(id) + " (" + shown + ")\n";
        for (int i = 0; i < 7; ++i)
            text += attachment_lines(i);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        text += "Failed with: " + OGL_get_token_name(static_cast<unsigned>(status)) + "\n";
    return text;
}

std::string fbo_status(const char* name, int status)
{
    const std::string text = OGL_fbo_status_text(name, status);
    {
        // The text is written and flushed while the log lock is held, so it reaches the log file
        // as one piece.
        UTL_log_lock held;
        xer << text;
        xer.flush();
    }
    // Returns only the status token's name; the full report goes to the log.
    return OGL_get_token_name(static_cast<unsigned>(status));
}
