#pragma once

#include "core/memory/UTL_stat.h"

#include <string>
#include <vector>

// Rendering into textures through a GL framebuffer object. The attachments are one colour texture (2-D, one
// face of a cube map, one slice of a 3-D texture or one layer of a 2-D array texture), optionally with a
// depth texture, or a G-buffer of five colour textures, plus optional depth and depth-stencil
// renderbuffers. The textures live in the texture manager at fixed references (the colour texture at the
// framebuffer's reference, the others after it) and are made or remade at `begin_render` whenever the
// manager does not hold them at the framebuffer's size; they stay with the manager when the framebuffer
// goes.
//
// While a framebuffer is rendered into, the legacy window state (`wins`: its pixel box, horizontal
// centring offset and pixel size) describes the framebuffer, and `mObjNow` and `mTypeNow` name it and its
// kind; the legacy shader reads the kind to choose its gamma variant. Brackets of `begin_render` and
// `end_render` nest.
//
// Threads: the GL thread only; the class-wide values and the window state are unsynchronised.

class TEX_obj;

// The first argument of begin_render; carries nothing.
struct fbo_begin_token
{
};

// Kinds of a render target, as `mTypeNow` holds them.
enum : int
{
    FBO_KIND_WINDOW_OR_8BIT = 0, // the window, or a framebuffer with 8-bit colour
    FBO_KIND_FLOAT = 1,          // a framebuffer whose colour texture has float texels
    FBO_KIND_GBUFFER = 2         // a five-target G-buffer
};

// Bits of the constructor's attach flags.
enum : int
{
    FBO_ATTACH_DEPTH_RB = 1,         // make a depth renderbuffer when none is given
    FBO_ATTACH_DEPTH_STENCIL_RB = 2, // make a depth-stencil renderbuffer when none is given
    FBO_ATTACH_GBUFFER = 4,          // five colour textures
    FBO_ATTACH_DEPTH_TEXTURE = 8     // a depth texture beside the colour texture
};

// Frame passes through framebuffers: + 1 at every end_render.
extern UTL_stat g_fbo_flushes;

// One texture a framebuffer makes in the texture manager at begin_render.
struct OGL_fbo_texture
{
    int ref;
    int flags;
    int width, height, depth;
    std::string name;
};

// The textures a framebuffer of these properties makes, in the order it makes them: the G-buffer's five,
// or the colour texture followed by the depth texture when one is asked for. Names are "fbo-" + name + a
// suffix, of any length; a null name stands for an empty one.
std::vector<OGL_fbo_texture> OGL_fbo_texture_plan(int ref, int texture_flags, bool gbuffer,
                                                  bool depth_texture, int width, int height, int depth,
                                                  const char* name);

// The kind a framebuffer renders as: a G-buffer, else float colour when bit 13 of the texture flags is set.
int OGL_fbo_kind(bool gbuffer, int texture_flags);

// Whether a copy between two render targets may use a framebuffer blit: blitting is available, the kinds
// match (the window is kind 0), the source is no G-buffer and both targets agree on multisampling.
bool OGL_fbo_blit_allowed(bool frameblit_avail, int source_kind, int destination_kind, bool source_gbuffer,
                          bool source_fsaa, bool destination_fsaa);

class OGL_framebuffer
{
public:
    // Makes the framebuffer object and the renderbuffers the attach flags ask for (owned); given
    // renderbuffer names are used, not owned. Makes no texture. `name` is kept, not copied, and must outlive
    // the framebuffer.
    OGL_framebuffer(int texture_ref, int texture_flags, int attach_flags, int width, int height, int depth,
                    unsigned int depth_rb, unsigned int depth_stencil_rb, const char* name, bool split);
    // Deletes the framebuffer object and the renderbuffers it made; the textures stay.
    ~OGL_framebuffer();

    OGL_framebuffer(const OGL_framebuffer&) = delete;
    OGL_framebuffer& operator=(const OGL_framebuffer&) = delete;

    // A new texture size; the next begin_render remakes the textures.
    void set_render_size(int width, int height, int depth);

    // Whether `fbo` is multisampled: the window (null) when it got more than one sample, a framebuffer
    // object never.
    static bool is_fsaa(const OGL_framebuffer* fbo);

    // Starts rendering into the framebuffer: the right half of a split one when `right_half`;
    // `face_or_layer` is the cube-map face target, the 3-D slice or the array layer. An incomplete
    // framebuffer writes fbo_status's report and raises the fatal "problem setting up OpenGL" alert.
    void begin_render(fbo_begin_token, bool right_half, int face_or_layer);
    // Ends rendering: restores the framebuffer binding, the window state and the class-wide values that
    // begin_render found, and regenerates the mipmaps of a mipmapped 2-D texture.
    void end_render();

    // Copies the colour texture into `destination`, or onto the window when it is null: a framebuffer blit
    // when OGL_fbo_blit_allowed says so, otherwise a textured quad over the destination. The three flags
    // have no effect.
    void blit_to(OGL_framebuffer* destination, bool, bool, bool);

    // The kind this framebuffer renders as (OGL_fbo_kind).
    int kind() const;
    unsigned int gl_name() const { return m_fbo; }
    int texture_ref() const { return m_tex_ref; }
    int render_width() const { return m_render_w; }
    int render_height() const { return m_render_h; }

    // The framebuffer being rendered into (null: the window) and its kind.
    static OGL_framebuffer* mObjNow;
    static int mTypeNow;

    // Test seam: the window's multisampling level as is_fsaa reads it (by default the window layer's).
    static int (*s_window_fsaa)();

private:
    bool textures_reusable() const;
    void attach_layer(unsigned int attachment, int face_or_layer);
    void make_and_attach_textures(int face_or_layer);
    void attach_renderbuffers();
    void redirect_window_state(bool right_half);
    void blit_fast(OGL_framebuffer* destination);
    void blit_quad(OGL_framebuffer* destination);

    unsigned int m_fbo = 0;
    unsigned int m_depth_rb = 0;
    unsigned int m_depth_stencil_rb = 0;
    unsigned int m_previous_fbo = 0;
    int m_tex_ref = 0;
    int m_tex_flags = 0;
    int m_width = 0, m_height = 0, m_depth = 0;
    int m_render_w = 0, m_render_h = 0;
    TEX_obj* m_tex = nullptr;
    int m_gbuffer = 0;
    int m_depth_tex = 0;
    int m_own_depth_rb = 0, m_own_depth_stencil_rb = 0;
    const char* m_name = nullptr;
    int m_saved_type = 0;
    OGL_framebuffer* m_saved_obj = nullptr;
    float m_saved_box[4] = {};
    float m_saved_centre_x = 0;
    int m_saved_pixels_w = 0, m_saved_pixels_h = 0;
    bool m_split = false;
};

// Writes the report of the framebuffer bound now to the log (each attachment with its object and sizes,
// then "Failed with: " and the status's name when `status` is not complete) and returns the status's
// token name. A null name writes nothing in its place.
std::string fbo_status(const char* name, int status);

// The text fbo_status writes, without writing it.
std::string OGL_fbo_status_text(const char* name, int status);
