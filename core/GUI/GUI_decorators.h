#pragma once

#include "core/GUI/GUI_decorator.h"
#include "core/GUI/GUI_utils.h"

#include <string>

// The four kinds of decorator. Each copies its arguments; the two image kinds own their name texts and a
// decorator frees nothing else. Sizes come from the widget's box; the visible box is handed in but none of
// the kinds uses it. Images are interface images (GUI_utils.h): a missing one ends the program there.
//
// Main thread only, inside the toolkit's draw pass.

// Fills the box with a colour-table colour at the widget's opacity times `alpha` (white texture).
class gui_decorator_solid_bkgnd : public gui_decorator
{
public:
    gui_decorator_solid_bkgnd(int colour, float alpha);
    void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                     int const* visible_bounds) override;
    void draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                    int const* visible_bounds) override;

    int colour;
    float alpha;
};

// The same fill with corners rounded to `radius` pixels.
class gui_decorator_rounded_solid_bkgnd : public gui_decorator
{
public:
    gui_decorator_rounded_solid_bkgnd(int radius, int colour, float alpha);
    void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                     int const* visible_bounds) override;
    void draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                    int const* visible_bounds) override;

    int radius;
    int colour;
    float alpha;
};

// An interface image laid into the box as the two pos_t say, tinted with entry 62.
class gui_decorator_tex_bkgnd : public gui_decorator
{
public:
    gui_decorator_tex_bkgnd(const std::string& image, float alpha, pos_t h_pos, pos_t v_pos);
    void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                     int const* visible_bounds) override;
    void draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                    int const* visible_bounds) override;

    std::string image;
    float alpha;
    pos_t h_pos, v_pos;
};

// Before the widget draws: writes depth 1.0 where the `before` image is opaque enough to pass the alpha test,
// without touching any colour, and turns the draw context's depth test on, so the widget and its children
// draw against that mask. After them: depth testing off and the `after` image stretched over the box. The
// draw context is flushed twice (before the mask and at each depth-test change).
class gui_decorator_depth_frame : public gui_decorator
{
public:
    gui_decorator_depth_frame(const std::string& before_image, const std::string& after_image);
    void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                     int const* visible_bounds) override;
    void draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                    int const* visible_bounds) override;

    std::string before_image;
    std::string after_image;
};
