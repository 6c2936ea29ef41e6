/*
 * Binds the variant of the "legacy.glsl" program family chosen by a key made from fog, texture
 * units, gamma, lighting, tone mapping and alpha test. It also sets the blending and depth caches.
 * The tone-mapping, sRGB and float-target switches are held in statics that are read when the key
 * is made. The bound variant's matrix uniform locations are stored so that legacy_sync, installed
 * by each state call, can upload the matrices at draw time. The family is created lazily and kept
 * in a function-local static.
 */
#include "core/OGL/OGL_legacy_shader.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_shader_conditional.h"
#include "core/TEX/colr.h"

#include <memory>

static int legacy_tone_mapping = 0;
static int legacy_srgb_enabled = 0;
// "u_mvp_matrix" and "u_modelview_matrix" in the variant last bound; apart from the standard sync's.
static int s_mvp_loc = -1;
static int s_mv_loc = -1;

// Indices into `k_uniform_names`, whose order they must match.
enum legacy_uniform
{
    U_TEX0 = 0,
    U_TEX1 = 1,
    U_GAMMA = 2,
    U_MVP_MATRIX = 3,
    U_MODELVIEW_MATRIX = 4
};

static const char* const k_uniform_names[] = {
    "u_tex0", "u_tex1", "u_gamma", "u_mvp_matrix", "u_modelview_matrix", nullptr};
// The flag names with their value counts (2·3·2·2·2·3 = 144 variants). OGL_legacy_shader_key
// weights each flag by the product of the counts before it, in this order.
static const OGL_conditional_t k_flags[] = {{"FOG", 2},          {"NUM_TU", 3},     {"GAMMA", 2}, {"LIT", 2},
                                            {"TONE_MAPPING", 2}, {"ALPHA_TEST", 3}, {nullptr, 0}};

// A separate slot lets OGL_destroy_legacy_shader reset the family.
static std::unique_ptr<OGL_shader_conditional>& family_slot()
{
    static std::unique_ptr<OGL_shader_conditional> s_family;
    return s_family;
}

OGL_shader_conditional& OGL_legacy_shader_family()
{
    std::unique_ptr<OGL_shader_conditional>& family = family_slot();
    if (!family)
        family =
            std::make_unique<OGL_shader_conditional>("legacy.glsl", nullptr, "legacy.glsl", k_uniform_names,
                                                     nullptr, k_std_attr_names, k_flags, nullptr);
    return *family;
}

void OGL_destroy_legacy_shader()
{
    family_slot().reset();
    s_mvp_loc = -1;
    s_mv_loc = -1;
}

void OGL_set_tone_mapping_on_legacy_shader(int on)
{
    legacy_tone_mapping = on;
}

void OGL_set_srgb_on_legacy_shader(int on)
{
    legacy_srgb_enabled = on;
}

static bool (*s_float_target_query)() = nullptr;

void OGL_set_legacy_shader_float_target_query(bool (*query)())
{
    s_float_target_query = query;
}

// Float-colour framebuffers hold linear values, so drawing into one needs the gamma variant as well.
static int gamma_flag()
{
    const bool float_target = s_float_target_query != nullptr && s_float_target_query();
    return legacy_srgb_enabled != 0 || float_target ? 1 : 0;
}

// Solid alpha is 2, alpha testing with or without blending is 1, and any other mode is 0.
static int alpha_test_flag(ogl_al_mode alpha)
{
    if (alpha == ogl_al_solid)
        return 2;
    return alpha == ogl_al_test || alpha == ogl_al_blend_test ? 1 : 0;
}

uint64_t OGL_legacy_shader_key(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha)
{
    // Example: fog on, one texture unit, no gamma, lit off, no tone mapping and alpha test give 1
    // + 2 + 48 = 51.
    const int fog_flag = fog == ogl_fog_on ? 1 : 0;
    const int lit_flag = lit == ogl_lit_on ? 1 : 0;
    const int tone_flag = legacy_tone_mapping != 0 ? 1 : 0;
    return static_cast<uint64_t>(fog_flag + 2 * tex_units + 6 * gamma_flag() + 12 * lit_flag +
                                 24 * tone_flag + 48 * alpha_test_flag(alpha));
}

void OGL_set_legacy_shader(ogl_fog_mode fog, int tex_units, ogl_lit_mode lit, ogl_al_mode alpha,
                           ogl_deR_mode depth_read, ogl_deW_mode depth_write)
{
    // Only the two blend modes blend; alpha testing and solid work in the shader.
    OGL_set_blending(alpha == ogl_al_blend || alpha == ogl_al_blend_test);
    OGL_set_depth_read(depth_read == ogl_deR_on);
    OGL_set_depth_write(depth_write == ogl_deW_on);
    OGL_shader* variant = OGL_legacy_shader_family().bind(OGL_legacy_shader_key(fog, tex_units, lit, alpha));
    if (tex_units > 0)
        variant->set_uniform_1i(U_TEX0, 0);
    if (tex_units > 1)
        variant->set_uniform_1i(U_TEX1, 1);
    if (gamma_flag())
        variant->set_uniform_2f(U_GAMMA, colr.gamma, 1.0f / colr.gamma);
    // A variant without the uniform gives -1, which legacy_sync skips.
    s_mvp_loc = variant->get_uniform_loc(U_MVP_MATRIX);
    s_mv_loc = variant->get_uniform_loc(U_MODELVIEW_MATRIX);
    OGL_set_shader_sync_cb(legacy_sync, nullptr);
}

void legacy_sync(GLenum, void*)
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    // The argument is always null, so a change of variant shows only through the program bit.
    if ((gl->dirty & (OGL_DIRTY_SYNC | OGL_DIRTY_PROGRAM | OGL_DIRTY_MATRIX)) == 0)
        return;
    if (s_mvp_loc != -1)
    {
        float mvp[16];
        // Column-major product P × M: element (r, c) is the sum over k of proj[k][r] · mv[c][k],
        // stored at 4c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += gl->proj[4 * k + r] * gl->mv[4 * c + k];
                mvp[4 * c + r] = sum;
            }
        glExt.glUniformMatrix4fv(s_mvp_loc, 1, GL_FALSE, mvp);
    }
    if (s_mv_loc != -1)
        glExt.glUniformMatrix4fv(s_mv_loc, 1, GL_FALSE, gl->mv);
}
