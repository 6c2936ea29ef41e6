#pragma once

#include "core/OGL/OGL_text.h"

#include <string>

class OGL_draw_context;
class TEX_obj;
struct gui_font_style_info;

// The toolkit's interface images and the drawing utilities built on them.
//
// Interface images are small pictures addressed by bare file name ("scrollbar_v.png"). They are looked up in
// "Resources/bitmaps/interface/" below the application folder, then among the program's built-in files
// under the same file name (the program carries the interface folder inside itself), then as a path of
// their own. A name ending in "pvr" is asked for as "dds". A base ending in "2x" ("knob2x.png") loads that
// file where it is stored (drawn at twice the size, it reports its own size); otherwise it loads the plain
// file ("knob.png") and reports every size doubled, so larger screens draw the one stored size magnified.
//
// The cache holds one texture reference per image name and keeps it while something fetches the image in
// every toolkit frame: `gui_mark_frame` starts a frame, `gui_purge_unused` ends it and releases every image
// that was not fetched since the mark.
//
// A missing image is a programming error: every function here except `gui_resource_exists` writes
// "Missing resource: <name>" to the log (level 3, tag "GUI") and raises the assertion alert, which ends the
// program. Boxes are left, bottom, right, top in window pixels with y up.
//
// Main thread only, inside the toolkit's frame. Nothing here locks.

// How an image sits in a box along one axis.
enum pos_t : int
{
    pos_start = 0,   // natural size against the left or bottom edge
    pos_center = 1,  // natural size, centred
    pos_end = 2,     // natural size against the right or top edge
    pos_stretch = 3, // nine-slice: the outer thirds keep their size, the middle third stretches
    pos_scale = 4    // the whole cell scales to the box
};

// Fill modes of `gui_plot_bkgnd`, as (horizontal, vertical) pos_t: 0 (3, 1), 1 (1, 3), 2 (3, 3), 3 (4, 4);
// any other value as 0.
enum bkgnd_mode_t : int
{
    bkgnd_stretch_h = 0,
    bkgnd_stretch_v = 1,
    bkgnd_stretch_both = 2,
    bkgnd_scale = 3
};

// One cached image. The cache owns one reference to `res_tex`.
struct res_info_t
{
    TEX_obj* res_tex = nullptr;
    float res_scale = 1.0f;       // 0.5 for a name whose base ends in "2x"
    unsigned char last_frame = 0; // the frame counter at the last fetch
};

// Where an image lands in a box: the 4 x 4 vertex grid of the nine-slice draw (vertex 4j + i is
// (x[i], y[j], s[i], t[j])).
struct gui_image_layout
{
    float x[4], y[4], s[4], t[4];
};

// The 54 indices that cut the 4 x 4 grid into nine cells of two triangles each.
extern const unsigned s_indices[54];

// The ten image names of a look, in this order.
struct gui_theme
{
    const char* scroll_btn_v;
    const char* scroll_btn_h;
    const char* scrollbar_v;
    const char* scrollbar_h;
    const char* scrollbar_thumb_v;
    const char* scrollbar_thumb_h;
    const char* scrollbar_corner;
    const char* section_disclosure;
    const char* splitter_v;
    const char* splitter_h;

    float get_scale() const { return 1.0f; }
    std::string get_scroll_btn_v() const;
    std::string get_scroll_btn_h() const;
    std::string get_scrollbar_v() const;
    std::string get_scrollbar_h() const;
    std::string get_scrollbar_thumb_v() const;
    std::string get_scrollbar_thumb_h() const;
};

// The standard look: "scroll_btn_v.png" ... "splitter_h.png".
extern const gui_theme g_pln_theme;

// The frame counter and the release rule.
void gui_mark_frame();
void gui_purge_unused();
// The frame counter (wraps from 255 to 0) and the number of cached images, for diagnostics.
unsigned char gui_current_frame();
int gui_cached_resource_count();

// The cache entry of the image, loaded on first use and stamped with the current frame; null when the image
// exists nowhere (reported when `report_missing` is set). A picture beside the program that cannot be read
// gives way to the built-in copy; only when no file of the image loads does the loader's alert come. An
// entry always holds its texture.
res_info_t* fetch_resource(const std::string& name, bool report_missing);

// The image's texture; the caller gets no reference of its own.
TEX_obj* gui_get_resource_tex_obj(const std::string& name);
// The image's size divided by its scale, truncated.
int gui_resource_x(const std::string& name);
int gui_resource_y(const std::string& name);
// Whether the image can be found; never reports, never caches.
bool gui_resource_exists(const std::string& name);
// The name to ask for at `scale`: "a.png" at exactly 2.0 gives "a2x.png"; any other scale or an empty name
// leaves the name unchanged.
std::string gui_scale_res_path(const std::string& name, float scale);

// Lays cell (col, row) of a cols x rows grid of the image out in the box. False when there is nothing to
// draw: a missing image (reported) or a grid of 0 columns or rows.
bool gui_layout_resource(const std::string& name, int left, int bottom, int right, int top, int col, int row,
                         int cols, int rows, pos_t h_pos, pos_t v_pos, bool keep_aspect,
                         gui_image_layout& out);

// Draws the cell into the box as one indexed draw of 16 vertices and 54 indices, tinted with colour-table
// entry `colour` at `alpha` (62 and 1.0 without them).
void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                       bool keep_aspect, int colour, float alpha);
void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                       bool keep_aspect);
// Writes the box the cell would cover to `out` (left, bottom, right, top); draws nothing. A grid of 0
// columns or rows covers nothing: the box collapses to its bottom-left corner.
void gui_calc_textured_bounds(const std::string& name, int left, int bottom, int right, int top, int col,
                              int row, int cols, int rows, pos_t h_pos, pos_t v_pos, bool keep_aspect,
                              int* out);
// A whole image as a background; an empty name draws nothing.
void gui_plot_bkgnd(OGL_draw_context* ctx, const std::string& name, bkgnd_mode_t mode, int left, int bottom,
                    int right, int top, float alpha);
// Draws at once on the shared streaming buffer, outside any draw context, writing `depth` as every vertex's
// z (depth test and depth writes on, blended and alpha-tested). The caller stops its draw context first.
void gui_plot_resource_with_depth(const std::string& name, int left, int bottom, int right, int top,
                                  float depth, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                                  bool keep_aspect, int colour, float alpha);
// A sub-rectangle of the image (texel box in the image's reported pixels) onto the quad whose corners are
// given in order (x, y pairs), or onto an upright box.
void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, const float corners[8],
                              const int texels[4]);
void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                              int top, int texel_left, int texel_bottom, int texel_right, int texel_top);
// Three-part strips: a left (bottom) cap, as many whole copies of the middle third as fit, a right (top) cap.
void gui_horizontal_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                         int top, int col, int row, int cols, int rows);
void gui_vertical_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows);
// One textured quad of w x h pixels covering as many texels from texel (s, t) of a tw x th texture.
void plot_one_quad(OGL_draw_context* ctx, int x, int y, int w, int h, int s, int t, int tw, int th);

// The eight-colour interface palette ("palette.png", eight horizontal bands). `gui_set_color` sets
// colour-table entry 113 to palette colour `index`, clamped to 0..7; the palette is decoded on the first call
// and kept. `gui_color_rect` fills the box with a palette colour sampled from the palette image.
void gui_set_color(int index);
void gui_color_rect(OGL_draw_context* ctx, int index, int left, int bottom, int right, int top);

// Queues the text in the style: its underlay first (layer 0, offset) when the style has one, then the main
// font (layer 1).
void gui_draw_styled_text(OGL_draw_context* ctx, const gui_font_style_info& style, float x, float y,
                          const char* begin, const char* end, float advance, float wrap_width, just_t just,
                          float alpha);
