/*
 * Immediate-mode 2D and 3D primitives for the legacy window layer: rectangles, lines, triangles,
 * circles, arcs, textured quads and rounded boxes. Several of them first hand a draw_record with
 * the caller's window-relative coordinates to OGL_record_draw, which happens even when the calling
 * thread has no GL state record; the GL part runs only when it has one. A draw sets a flat or
 * textured state through OGL_setstate_NIMBRELBAD and the colour through the per-thread record,
 * then emits vertices between OGL_glBegin and OGL_glEnd, most 2D shapes adding the window offset
 * wins.win_x, wins.win_y first. Rounded boxes write their vertices into the shared g_vbo instead.
 */
#include "core/OGL/OGL_draw.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

constexpr int k_background_colour = 43;
constexpr int k_gray_colour = 12;

void OGL_index_rgb(int colour, float rgb[3])
{
    // An index outside the colour table yields black instead of reading past it.
    if (colour < 0 || colour >= COLR_COUNT)
    {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    float rgba[4];
    colr.drawn_colour(colour, 1, rgba);
    rgb[0] = rgba[0], rgb[1] = rgba[1], rgb[2] = rgba[2];
}

float OGL_draw_alpha(float alpha)
{
    // Values above 0.99 snap to fully opaque: 0.995 becomes 1.0, while 0.99 itself stays.
    return double(alpha) > 0.99 ? 1.0f : alpha;
}

static bool can_draw()
{
    // The per-thread record is the test for a usable GL thread; without one only the recording
    // happens.
    return OGL_current_ctx_for_thread() != nullptr;
}

static void set_colour(int colour, float alpha)
{
    float rgb[3];
    OGL_index_rgb(colour, rgb);
    OGL_Color4f(rgb[0], rgb[1], rgb[2], alpha);
}

// No fog, no texture, unlit, blended, no depth test, no depth writes.
static void flat_state()
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
}

static void begin_flat(int colour, float alpha, GLenum mode)
{
    flat_state();
    set_colour(colour, OGL_draw_alpha(alpha));
    OGL_glBegin(mode);
}

static void quad_vertices(float x1, float y1, float x2, float y2)
{
    OGL_Vertex2f(x1, y1);
    OGL_Vertex2f(x1, y2);
    OGL_Vertex2f(x2, y2);
    OGL_Vertex2f(x2, y1);
}

// Hands the recorder a rectangle's draw of `kind` (filled or framed) at window point (x, y).
static void record_rect(draw_kind kind, int colour, float alpha, float x, float y, float width, float height)
{
    // Only kind, colour, alpha, position and size are set; every other field keeps its default.
    draw_record record;
    record.kind = kind;
    record.colour = colour;
    record.alpha = alpha;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    OGL_record_draw(record);
}

void OGL_fillrect(int colour, float alpha, float x, float y, float width, float height)
{
    record_rect(DRAW_RECT, colour, alpha, x, y, width, height);
    if (!can_draw())
        return;
    // The record above keeps window-relative coordinates; only the GL vertices get the window
    // offset.
    x += wins.win_x;
    y += wins.win_y;
    begin_flat(colour, alpha, GL_QUADS);
    quad_vertices(x, y, x + width, y + height);
    OGL_glEnd();
}

void OGL_framerect(int colour, float alpha, float x, float y, float width, float height)
{
    record_rect(DRAW_FRAMERECT, colour, alpha, x, y, width, height);
    if (!can_draw())
        return;
    // Outlines are shifted half a pixel further than filled quads, and the corners are computed in
    // double before the conversion to float.
    const double ox = double(wins.win_x) + 0.5, oy = double(wins.win_y) + 0.5;
    const float x1 = float(double(x) + ox), y1 = float(double(y) + oy);
    const float x2 = float(double(x + width) + ox), y2 = float(double(y + height) + oy);
    begin_flat(colour, alpha, GL_LINE_LOOP);
    quad_vertices(x1, y1, x2, y2);
    OGL_glEnd();
}

void OGL_grayrect(float x1, float y1, float x2, float y2, float alpha)
{
    if (!can_draw())
        return;
    // Flat grey at the requested alpha, with no record, unlike OGL_fillrect.
    begin_flat(k_gray_colour, alpha, GL_QUADS);
    quad_vertices(x1 + wins.win_x, y1 + wins.win_y, x2 + wins.win_x, y2 + wins.win_y);
    OGL_glEnd();
}

void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2)
{
    draw_record record;
    record.kind = DRAW_LINE;
    record.colour = colour;
    record.alpha = alpha;
    record.x = x1;
    record.y = y1;
    record.x2 = x2;
    record.y2 = y2;
    OGL_record_draw(record);
    if (!can_draw())
        return;
    // The same half-pixel shift as OGL_framerect, applied to both ends.
    const float ox = wins.win_x + 0.5f, oy = wins.win_y + 0.5f;
    begin_flat(colour, alpha, GL_LINES);
    OGL_Vertex2f(x1 + ox, y1 + oy);
    OGL_Vertex2f(x2 + ox, y2 + oy);
    OGL_glEnd();
}

void OGL_filltri(int colour, float alpha, float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (!can_draw())
        return;
    const float ox = wins.win_x + 0.5f, oy = wins.win_y + 0.5f;
    begin_flat(colour, alpha, GL_TRIANGLES);
    OGL_Vertex2f(x1 + ox, y1 + oy);
    OGL_Vertex2f(x2 + ox, y2 + oy);
    OGL_Vertex2f(x3 + ox, y3 + oy);
    OGL_glEnd();
}

void OGL_line3(int colour, float alpha, float x1, float y1, float z1, float x2, float y2, float z2)
{
    if (!can_draw())
        return;
    // Three-dimensional points are passed as given, with no window offset.
    begin_flat(colour, alpha, GL_LINES);
    OGL_Vertex3f(x1, y1, z1);
    OGL_Vertex3f(x2, y2, z2);
    OGL_glEnd();
}

void OGL_plot_back_col()
{
    draw_record record;
    record.kind = DRAW_BACK_FILL;
    OGL_record_draw(record);
    if (!can_draw())
        return;
    // The corners are the negated window offset plus the offset, so the fill covers the drawable area
    // whichever legacy window is current.
    const float x1 = -wins.win_x + wins.win_x, y1 = -wins.win_y + wins.win_y;
    const float x2 = float(wins.scr_w) - wins.win_x + wins.win_x;
    const float y2 = float(wins.scr_h) - wins.win_y + wins.win_y;
    begin_flat(k_background_colour, 1.0f, GL_QUADS);
    quad_vertices(x1, y1, x2, y2);
    OGL_glEnd();
}

static void begin_textured(int tex_ref, int colour, float alpha, int tex_units, ogl_al_mode alpha_mode)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, tex_units, ogl_lit_off, alpha_mode, ogl_deR_off, ogl_deW_off);
    if (tex_ref > 0)
        tman.bind_ref(tex_ref, 0, 0);
    set_colour(colour, OGL_draw_alpha(alpha));
    OGL_glBegin(GL_QUADS);
}

static void textured_vertex(float x, float y, float s, float t)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex2f(x + wins.win_x, y + wins.win_y);
}

static void record_quad(int tex_ref, int colour, float alpha,
                        const std::array<std::array<float, 4>, 4>& corners, int tex_units,
                        ogl_al_mode alpha_mode)
{
    draw_record record;
    record.kind = DRAW_QUAD;
    record.tex_ref = tex_ref;
    record.colour = colour;
    record.alpha = alpha;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            record.corners[i][j] = corners[static_cast<size_t>(i)][static_cast<size_t>(j)];
    // The recorder gets the texture-unit count in mode and the alpha mode in flag.
    record.mode = tex_units;
    record.flag = static_cast<int>(alpha_mode);
    OGL_record_draw(record);
}

void OGL_2dquad(int tex_ref, int colour, float alpha, float x1, float y1, float s1, float t1, float x2,
                float y2, float s2, float t2, float x3, float y3, float s3, float t3, float x4, float y4,
                float s4, float t4, int tex_units, ogl_al_mode alpha_mode)
{
    record_quad(tex_ref, colour, alpha,
                {{{x1, y1, s1, t1}, {x2, y2, s2, t2}, {x3, y3, s3, t3}, {x4, y4, s4, t4}}}, tex_units,
                alpha_mode);
    if (!can_draw())
        return;
    begin_textured(tex_ref, colour, alpha, tex_units, alpha_mode);
    textured_vertex(x1, y1, s1, t1);
    textured_vertex(x2, y2, s2, t2);
    textured_vertex(x3, y3, s3, t3);
    textured_vertex(x4, y4, s4, t4);
    OGL_glEnd();
}

void OGL_2dquad_d(int tex_ref, int colour, float alpha, float x, float y, float s, float t, float width,
                  float height, float tex_width, float tex_height, ogl_al_mode alpha_mode)
{
    if (!can_draw())
        return;
    // Always one texture unit. The corners go (x, y), (x, y + height), (x + width, y + height), (x
    // + width, y), the same order as quad_vertices, each with its texture coordinate offset by the
    // matching texture size.
    begin_textured(tex_ref, colour, alpha, 1, alpha_mode);
    textured_vertex(x, y, s, t);
    textured_vertex(x, y + height, s, t + tex_height);
    textured_vertex(x + width, y + height, s + tex_width, t + tex_height);
    textured_vertex(x + width, y, s + tex_width, t);
    OGL_glEnd();
}

void OGL_framecircle(int colour, float alpha, float cx, float cy, float radius)
{
    if (!can_draw())
        return;
    const float ox = cx + wins.win_x + 0.5f, oy = cy + wins.win_y + 0.5f;
    begin_flat(colour, alpha, GL_LINE_STRIP);
    // Angles are whole degrees indexing the lookup tables, 0 to 360 in steps of 5: 73 vertices,
    // the last repeating the first to close the strip; angle 0 lands at (cx, cy + radius).
    for (int angle = 0; angle <= 360; angle += 5)
        OGL_Vertex2f(lookup_sin[angle] * radius + ox, lookup_cos[angle] * radius + oy);
    OGL_glEnd();
}

void OGL_fillcircle(int colour, float alpha, float cx, float cy, float radius)
{
    // One horizontal line per unit step, each recorded and drawn through OGL_line: radius 2 gives
    // rows at dy -2 to 2 with half-widths 0, about 1.73, 2, 1.73 and 0.
    for (float dy = -radius; dy <= radius; dy += 1.0f)
    {
        const float half = std::sqrt(radius * radius - dy * dy);
        OGL_line(colour, alpha, cx - half, cy + dy, cx + half, cy + dy);
    }
}

void OGL_arc(int colour, float cx, float cy, float inner, float outer, float start, float end)
{
    if (!can_draw())
        return;
    const float ox = cx + wins.win_x, oy = cy + wins.win_y;
    begin_flat(colour, 1.0f, GL_QUAD_STRIP);
    // One inner and one outer vertex per degree, with x from sine and y from cosine; a start above
    // end emits no vertices.
    for (float angle = start; angle <= end; angle += 1.0f)
    {
        const float radians = angle * 3.14159265f / 180.0f;
        const float s = std::sin(radians), c = std::cos(radians);
        OGL_Vertex2f(ox + inner * s, oy + inner * c);
        OGL_Vertex2f(ox + outer * s, oy + outer * c);
    }
    OGL_glEnd();
}

void OGL_rounded_outline(const int bounds[4], int radius, bool clamp, float out[2 * OGL_ROUNDED_POINTS])
{
    const float left = float(bounds[0]), bottom = float(bounds[1]), right = float(bounds[2]);
    const float top = float(bounds[3]), r = float(radius);
    const float centres[4][2] = {
        {left + r, top - r}, {right - r, top - r}, {right - r, bottom + r}, {left + r, bottom + r}};
    int at = 0;
    // Four corners of 11 points each, 9 degrees apart, 44 points in all: top-left from 180 down to
    // 90 degrees, then top-right, bottom-right and bottom-left, each starting 90 degrees lower.
    for (int corner = 0; corner < 4; ++corner)
    {
        const int first_angle = 180 - 90 * corner;
        for (int step = 0; step <= 10; ++step)
        {
            const float radians = float(first_angle - 9 * step) * 3.14159265f / 180.0f;
            float x = centres[corner][0] + r * std::cos(radians);
            float y = centres[corner][1] + r * std::sin(radians);
            // Example: bounds {0, 0, 100, 50} and radius 10 put the first point at (0, 40), which
            // clamping moves to (0.5, 40), half a pixel inside the bounds.
            if (clamp)
            {
                x = x < left + 0.5f ? left + 0.5f : (x > right - 0.5f ? right - 0.5f : x);
                y = y < bottom + 0.5f ? bottom + 0.5f : (y > top - 0.5f ? top - 0.5f : y);
            }
            out[at++] = x;
            out[at++] = y;
        }
    }
}

static void draw_rounded(const int bounds[4], int radius, int colour, float alpha, bool border)
{
    if (!can_draw())
        return;
    flat_state();
    set_colour(colour, OGL_draw_alpha(alpha));
    // Two floats per vertex, position only, matching the pairs OGL_rounded_outline writes.
    g_vbo.set_format(2, 0, 0, 0, 0);
    float* vertices = nullptr;
    g_vbo.get_chunk(border ? GL_LINE_LOOP : GL_TRIANGLE_FAN, OGL_ROUNDED_POINTS, &vertices);
    // When the buffer hands out no space, nothing is written or drawn.
    if (vertices == nullptr)
        return;
    // Only the border is clamped: a line loop on the bounds' edge would fall outside them, while
    // the fan fills from its first point.
    OGL_rounded_outline(bounds, radius, border, vertices);
    g_vbo.flush();
}

void OGL_draw_rounded_box(const int bounds[4], int radius, int colour, float alpha)
{
    draw_rounded(bounds, radius, colour, alpha, false);
}

void OGL_draw_rounded_border(const int bounds[4], int radius, int colour, float alpha)
{
    draw_rounded(bounds, radius, colour, alpha, true);
}
