/*
 * Decides from the current GL state whether a kept copy of a layer may stand in for drawing it,
 * and keeps and replays that copy. When the recorded key, viewport, context, texture content count
 * and kill_tex value all still match, draw blits the kept texture onto the window through a read
 * framebuffer. Otherwise it draws the layer, copies the viewport into the texture with
 * glCopyTexSubImage2D and records those values. framebuffer_bindings puts the context's cached
 * framebuffer back after each binding change.
 */
#include "core/OGL/OGL_kept_layer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_framebuffer.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_record.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_gl.h"
#include "core/TEX/TEX_obj.h"
#include "core/memory/UTL_stat.h"

#include <GL/glext.h>

bool OGL_kept_layer_allowed(const OGL_kept_layer_conditions& conditions)
{
    return conditions.blit_avail && !conditions.window_fsaa && !conditions.into_framebuffer &&
           !conditions.recording && !conditions.scissored;
}

OGL_kept_layer_conditions OGL_kept_layer_conditions_now()
{
    OGL_kept_layer_conditions conditions;
    // Blits need the extension flag and both entry points to be loaded.
    conditions.blit_avail = glExt.frameblit_avail != 0 && glExt.glBlitFramebufferEXT != nullptr &&
                            glExt.glGenFramebuffersEXT != nullptr;
    conditions.window_fsaa = OGL_framebuffer::is_fsaa(nullptr);
    conditions.into_framebuffer = OGL_framebuffer::mObjNow != nullptr;
    conditions.recording = OGL_draw_recorder_installed();
    const OGL_context* context = OGL_current_ctx_for_thread();
    // With no context, the scissor test counts as off.
    conditions.scissored = context != nullptr && context->scissor_on;
    return conditions;
}

// Puts back the framebuffer binding that the context's cache holds, which a copy changes.
namespace
{
// On scope exit, rebinds `GL_FRAMEBUFFER_EXT` to the context's cached `cur_fbo`. This undoes the
// separate read and draw bindings made in between, so the cache stays true.
class framebuffer_bindings
{
public:
    explicit framebuffer_bindings(const OGL_context& context) : m_bound(context.cur_fbo) {}
    ~framebuffer_bindings() { glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_bound); }
    framebuffer_bindings(const framebuffer_bindings&) = delete;
    framebuffer_bindings& operator=(const framebuffer_bindings&) = delete;

private:
    GLuint m_bound;
};
} // namespace

bool OGL_kept_layer::still_holds(const std::vector<float>& key, const int viewport[4]) const
{
    // A texture name of 0 means no copy is kept.
    if (m_texture == 0 || m_context != OGL_current_ctx_for_thread() || m_key != key)
        return false;
    for (int i = 0; i < 4; ++i)
        if (m_viewport[i] != viewport[i])
            return false;
    return m_generation == TEX_obj::content_generation() && m_kill_tex == gKillTex.value;
}

bool OGL_kept_layer::draw(const std::vector<float>& key, void (*draw_layer)())
{
    OGL_context* const context = OGL_current_ctx_for_thread();
    // Once a framebuffer object has been found incomplete, this layer is drawn directly on every
    // call.
    if (m_refused || context == nullptr || !OGL_kept_layer_allowed(OGL_kept_layer_conditions_now()))
    {
        draw_layer();
        return false;
    }
    int viewport[4];
    for (int i = 0; i < 4; ++i)
        viewport[i] = context->viewport[i];
    if (still_holds(key, viewport))
    {
        framebuffer_bindings saved(*context);
        glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, m_framebuffer);
        glExt.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, 0);
        // The source is the whole texture from 0,0 and the destination is the same-sized viewport
        // rectangle, so the nearest filter copies pixel for pixel.
        glExt.glBlitFramebufferEXT(0, 0, viewport[2], viewport[3], viewport[0], viewport[1],
                                   viewport[0] + viewport[2], viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT,
                                   GL_NEAREST);
        return true;
    }
    // The content count is read before drawing: a texture that finishes loading meanwhile draws afresh.
    const unsigned generation = TEX_obj::content_generation();
    draw_layer();
    // An empty viewport leaves nothing to copy, so any old copy is dropped.
    if (viewport[2] <= 0 || viewport[3] <= 0)
    {
        forget();
        return false;
    }
    if (!keep(*context, viewport))
    {
        // A driver that cannot read from the texture through a framebuffer object will not start to.
        forget();
        m_refused = true;
        return false;
    }
    // The validity record is written only after the copy succeeds, so a failed copy never matches
    // later.
    m_key = key;
    m_generation = generation;
    m_kill_tex = gKillTex.value;
    return false;
}

bool OGL_kept_layer::keep(OGL_context& context, const int viewport[4])
{
    // The old names are cleared, not deleted, because they belong to the other context.
    if (m_context != &context)
    {
        // Names of another context mean nothing in this one.
        m_texture = m_framebuffer = 0;
        m_context = &context;
    }
    // Storage is allocated again only for a new texture or a change of size; a moved viewport of
    // the same size only copies again.
    const bool resized = m_texture == 0 || m_viewport[2] != viewport[2] || m_viewport[3] != viewport[3];
    if (m_texture == 0)
        g_tex_gl.glGenTextures(1, &m_texture);
    TEX_bind_ref(static_cast<int>(m_texture), 0, 0, GL_TEXTURE_2D);
    if (resized)
    {
        g_tex_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_tex_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_tex_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_tex_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g_tex_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport[2], viewport[3], 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, nullptr);
    }
    // Copies from the current read buffer at the viewport's offset into the texture at 0,0.
    g_gl11.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], viewport[2], viewport[3]);
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];
    framebuffer_bindings saved(context);
    // The attachment is made once; a resize changes only the texture's storage, not its name.
    if (m_framebuffer == 0)
    {
        glExt.glGenFramebuffersEXT(1, &m_framebuffer);
        glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, m_framebuffer);
        glExt.glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture,
                                        0);
    }
    else
        glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, m_framebuffer);
    // An incomplete status makes draw give up keeping copies for this layer.
    return glExt.glCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OGL_kept_layer::forget()
{
    // GL objects are deleted only while the context that made them is current; otherwise their
    // names are just dropped.
    if (m_context != nullptr && m_context == OGL_current_ctx_for_thread())
    {
        if (m_framebuffer != 0)
            glExt.glDeleteFramebuffersEXT(1, &m_framebuffer);
        if (m_texture != 0)
        {
            g_tex_gl.glDeleteTextures(1, &m_texture);
            // The deleted name was bound through TEX_bind_ref, so the TEX bind state is reset.
            TEX_reset_bind();
        }
    }
    m_texture = m_framebuffer = 0;
    m_context = nullptr;
    m_key.clear();
}
