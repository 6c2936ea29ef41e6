/*
 * Draws a widget's background and frame decorations in two phases: draw_before runs before the
 * widget paints and draw_after runs after it. The plain fill writes a four-vertex triangle fan
 * straight into the draw context's vertex buffer, while the rounded and image kinds hand their
 * work to shared plotting helpers. The depth frame brackets the widget. It writes a depth mask
 * with colour writes off and leaves depth testing on while the widget draws, then turns testing
 * off and lays its second image over the box. The fill, rounded and image kinds scale the widget's
 * opacity by their own alpha.
 */
#include "core/GUI/GUI_decorators.h"

#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/TEX/tman.h"

#include <GL/gl.h>

static const int k_image_tint = 62;
static const int k_white_texture_ref = 2;

gui_decorator_solid_bkgnd::gui_decorator_solid_bkgnd(int new_colour, float new_alpha)
    : colour(new_colour), alpha(new_alpha)
{
}

void gui_decorator_solid_bkgnd::draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                                            int const*)
{
    // The colour is multiplied by opacity times alpha, so a decorator alpha of 0.5 on a widget at
    // 0.8 opacity fills at 0.4.
    ctx->set_color(colour, opacity * alpha);
    // Binding the texture fetched under k_white_texture_ref lets the fill use the same textured
    // vertex format as everything else in the context.
    ctx->set_texture(tman.fetch_ref(k_white_texture_ref));
    float* v = nullptr;
    // If the context hands back no vertex space, the fill is skipped.
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &v);
    if (v == nullptr)
        return;
    // The corners run left-bottom, left-top, right-top, right-bottom, so the fan makes two
    // triangles covering the box; bounds {0,0,100,20} give (0,0), (0,20), (100,20), (100,0).
    const float corners[8] = {float(bounds[0]), float(bounds[1]), float(bounds[0]), float(bounds[3]),
                              float(bounds[2]), float(bounds[3]), float(bounds[2]), float(bounds[1])};
    for (int i = 0; i < 4; ++i)
    {
        // Each vertex takes four floats, x and y followed by two texture coordinates; both
        // coordinates are 0, so every vertex samples the same texel.
        v[4 * i] = corners[2 * i], v[4 * i + 1] = corners[2 * i + 1];
        v[4 * i + 2] = 0, v[4 * i + 3] = 0;
    }
}

void gui_decorator_solid_bkgnd::draw_after(OGL_draw_context*, float, int const*, int const*) {}

gui_decorator_rounded_solid_bkgnd::gui_decorator_rounded_solid_bkgnd(int new_radius, int new_colour,
                                                                     float new_alpha)
    : radius(new_radius), colour(new_colour), alpha(new_alpha)
{
}

void gui_decorator_rounded_solid_bkgnd::draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                                                    int const*)
{
    // The rounded fill is drawn at opacity times alpha, as for the square fill.
    OGL_draw_rounded_box(ctx, bounds, radius, colour, opacity * alpha);
}

void gui_decorator_rounded_solid_bkgnd::draw_after(OGL_draw_context*, float, int const*, int const*) {}

gui_decorator_tex_bkgnd::gui_decorator_tex_bkgnd(const std::string& new_image, float new_alpha, pos_t new_h,
                                                 pos_t new_v)
    : image(new_image), alpha(new_alpha), h_pos(new_h), v_pos(new_v)
{
}

void gui_decorator_tex_bkgnd::draw_before(OGL_draw_context* ctx, float opacity, int const* bounds, int const*)
{
    // Texture coordinates 0,0 to 1,1 use the whole image, and h_pos and v_pos decide how it is
    // placed in the box.
    gui_plot_resource(ctx, image, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, h_pos, v_pos, false,
                      k_image_tint, opacity * alpha);
}

void gui_decorator_tex_bkgnd::draw_after(OGL_draw_context*, float, int const*, int const*) {}

gui_decorator_depth_frame::gui_decorator_depth_frame(const std::string& before, const std::string& after)
    : before_image(before), after_image(after)
{
}

// The mask is the only drawing of the toolkit that must leave the colour buffer alone; the state cache keeps
// no colour mask, so the call goes to the driver through the render layer's table.
static void set_colour_writes(bool on)
{
    const GLboolean flag = on ? GL_TRUE : GL_FALSE;
    g_gl11.glColorMask(flag, flag, flag, flag);
}

void gui_decorator_depth_frame::draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                                            int const*)
{
    // Queued geometry is flushed first, because the mask is plotted by a helper that takes no draw
    // context and would otherwise interleave with pending vertices.
    ctx->stop_using_ctx();
    set_colour_writes(false);
    // The mask image is stretched over the box at depth 1.0.
    gui_plot_resource_with_depth(before_image, bounds[0], bounds[1], bounds[2], bounds[3], 1.0f, 0, 0, 1, 1,
                                 pos_stretch, pos_stretch, false, k_image_tint, opacity);
    // Colour writes come back before the widget draws, and depth testing is switched on through
    // the context so its children are clipped by the mask.
    set_colour_writes(true);
    ctx->set_depth_testing(1);
    ctx->start_using_ctx();
}

void gui_decorator_depth_frame::draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                                           int const*)
{
    // Testing goes off before the overlay so the after image is not clipped by the mask it framed.
    ctx->set_depth_testing(0);
    gui_plot_resource(ctx, after_image, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, pos_stretch,
                      pos_stretch, false, k_image_tint, opacity);
}
