/*
 * Immediate-mode 3-D helpers and a physics debug overlay. The line, quad and rim helpers only emit
 * normals, texture coordinates and vertices, so they must sit inside a primitive the caller
 * opened, while OGL_cube and OGL_disc open their own primitives inside a matrix push and pop. The
 * OGL_show_* calls append raw floats to four file-level lists during a frame.
 * OGL_draw_and_purge_physics draws all four lists in one pass and, with purge, empties them;
 * without it the same entries are drawn again on the next call.
 */
#include "core/OGL/OGL_draw3d.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/types/hl_globals.h"

#include <cmath>
#include <vector>

namespace
{
// The debug lists: 6, 9, 3 and 3 floats an entry.
std::vector<float> d_forces;
// Each triangle takes 9 floats, three corners in order; only OGL_show_tri appends here and always
// whole triangles, so both loops over this list see complete entries.
std::vector<float> d_tris;
std::vector<float> d_cg;
std::vector<float> d_probe;

void append(std::vector<float>& list, const float p[3])
{
    list.insert(list.end(), p, p + 3);
}

// p4 plays no part. Example: p1 (0,0,0), p2 (1,0,0) and p3 (1,0,1) give a = (0,0,1), b = (1,0,0)
// and n = (0,1,0). Collinear or repeated corners give a zero cross product, and (0, 1, 0) is used
// instead of dividing by zero.
void quad_normal(const float p1[3], const float p2[3], const float p3[3])
{
    const float a[3] = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
    const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0.0f)
    {
        OGL_Normal3f(0, 1, 0);
        return;
    }
    OGL_Normal3f(n[0] / length, n[1] / length, n[2] / length);
}

void corner(const float p[3], float s, float t)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex3fv(p);
}

void vertex_st(float x, float y, float z, float s, float t)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex3f(x, y, z);
}

// A rim point of the disc: at x0 along the axis, radius r, angle `degree`.
void rim(float x0, float r, int degree)
{
    // y = r cos and z = -r sin, so degree 0 lies on +y; callers pass 0 to 360 inclusive, so both
    // tables are read at index 360.
    OGL_Vertex3f(x0, r * lookup_cos[degree], -r * lookup_sin[degree]);
}

void draw_points(const std::vector<float>& list)
{
    OGL_glBegin(GL_POINTS);
    for (size_t i = 0; i + 3 <= list.size(); i += 3)
        OGL_Vertex3fv(&list[i]);
    OGL_glEnd();
}
} // namespace

void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2)
{
    // No Begin or End here: both vertices join the lines primitive that the caller has open.
    OGL_Vertex3f(x1, y1, z1);
    OGL_Vertex3f(x2, y2, z2);
}

void OGL_3dquad(const float p1[3], const float p2[3], const float p3[3], const float p4[3])
{
    OGL_3dquad_st(p1, p2, p3, p4, 1, 1, 0, 0);
}

void OGL_3dquad_st(const float p1[3], const float p2[3], const float p3[3], const float p4[3], float s1,
                   float t1, float s2, float t2)
{
    quad_normal(p1, p2, p3);
    corner(p1, s1, t1);
    corner(p2, s1, t2);
    corner(p3, s2, t2);
    corner(p4, s2, t1);
}

void OGL_cube(float x, float y, float z, float width, float height, float depth, float s1, float s2,
              float t_bottom, float t_top)
{
    OGL_PushMatrix();
    OGL_Translatef(x, y, z);
    const float hw = width / 2, hd = depth / 2;
    struct side
    {
        float x, z, s, nx, nz;
    };
    // Each pair's normal is set before it: -z for the first two, then +x, +z and -x.
    const side sides[5] = {{-hw, -hd, s1, 0, -1},
                           {hw, -hd, s2, 0, -1},
                           {hw, hd, s1, 1, 0},
                           {-hw, hd, s2, 0, 1},
                           {-hw, -hd, s1, -1, 0}};
    // Five pairs give ten vertices and four side quads; the fifth pair repeats the first corner,
    // so the strip closes around the box.
    OGL_glBegin(GL_QUAD_STRIP);
    for (const side& at : sides)
    {
        OGL_Normal3f(at.nx, 0, at.nz);
        vertex_st(at.x, height, at.z, at.s, t_top);
        vertex_st(at.x, 0, at.z, at.s, t_bottom);
    }
    OGL_glEnd();
    OGL_glBegin(GL_QUADS);
    OGL_Normal3f(0, 1, 0);
    vertex_st(-hw, height, -hd, s1, t_top);
    vertex_st(hw, height, -hd, s2, t_top);
    vertex_st(hw, height, hd, s2, t_top);
    vertex_st(-hw, height, hd, s1, t_top);
    // The bottom corners are the top corners in reverse order, so the two faces wind in opposite
    // directions.
    OGL_Normal3f(0, -1, 0);
    vertex_st(-hw, 0, hd, s1, t_bottom);
    vertex_st(hw, 0, hd, s2, t_bottom);
    vertex_st(hw, 0, -hd, s2, t_bottom);
    vertex_st(-hw, 0, -hd, s1, t_bottom);
    OGL_glEnd();
    OGL_PopMatrix();
}

void OGL_disc(float x, float y, float z, float size)
{
    OGL_PushMatrix();
    OGL_Translatef(x, y, z);
    const float s = size;
    // For example, size 10 gives a hub radius of 3.8, computed in double precision and then
    // rounded to float.
    const float f = float(0.38 * double(s));
    OGL_Normal3f(-1, 0, 0);
    // Each cap fans from its centre to 13 rim points (0 and 360 both included, 12 segments); this
    // cap walks the angles downwards and the other upwards, so the two caps wind oppositely.
    OGL_glBegin(GL_TRIANGLE_FAN);
    OGL_Vertex3f(-s, 0, 0);
    for (int degree = 360; degree >= 0; degree -= 30)
        rim(-s, f, degree);
    OGL_glEnd();
    OGL_Normal3f(1, 0, 0);
    OGL_glBegin(GL_TRIANGLE_FAN);
    OGL_Vertex3f(s, 0, 0);
    for (int degree = 0; degree <= 360; degree += 30)
        rim(s, f, degree);
    OGL_glEnd();
    // The bevel, the rim and the other bevel: (x0, r) pairs from one ring to the next.
    const float strips[3][4] = {{-s, f, -f, s}, {-f, s, f, s}, {f, s, s, f}};
    // Each strip joins ring (strip[0], strip[1]) to ring (strip[2], strip[3]) at every 30-degree
    // step; no normal is set inside, so the current normal stays (1, 0, 0) from the second cap.
    for (const float* strip : strips)
    {
        OGL_glBegin(GL_QUAD_STRIP);
        for (int degree = 360; degree >= 0; degree -= 30)
        {
            rim(strip[0], strip[1], degree);
            rim(strip[2], strip[3], degree);
        }
        OGL_glEnd();
    }
    OGL_PopMatrix();
}

void OGL_DrawArraysVT(const float* vertices, int position_count, int vertex_count, GLenum mode)
{
    // Unbinding both buffers makes the pointers refer to client memory. Clearing attrib_owner
    // makes the next owner, such as OGL_draw_context::flush_internal, set its own pointers again.
    OGL_bind_vbo(0);
    OGL_bind_vbo_ind(0);
    OGL_current_ctx_for_thread()->attrib_owner = nullptr;
    __OGL_set_pointers_uncached(0, 0, vertices, position_count, 0, 0, 2, 0, 0, 0);
    OGL_DrawArrays(mode, 0, vertex_count);
}

void OGL_show_force(const float origin[3], const float force[3])
{
    // The line runs from origin to origin + force; for example, origin (1, 2, 3) and force (0, 5,
    // 0) give a tip at (1, 7, 3).
    const float tip[3] = {origin[0] + force[0], origin[1] + force[1], origin[2] + force[2]};
    append(d_forces, origin);
    append(d_forces, tip);
}

void OGL_show_tri(const float p1[3], const float p2[3], const float p3[3])
{
    append(d_tris, p1);
    append(d_tris, p2);
    append(d_tris, p3);
}

void OGL_show_cg(const float point[3])
{
    append(d_cg, point);
}

void OGL_show_probe(const float point[3])
{
    append(d_probe, point);
}

void OGL_draw_and_purge_physics(bool purge)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_LINES);
    for (size_t i = 0; i + 6 <= d_forces.size(); i += 6)
    {
        OGL_Color4f(0, 1, 0, 1);
        OGL_Vertex3fv(&d_forces[i]);
        OGL_Color4f(1, 0, 0, 1);
        OGL_Vertex3fv(&d_forces[i + 3]);
    }
    OGL_Color4f(0.4f, 0.4f, 1, 1);
    for (size_t i = 0; i + 9 <= d_tris.size(); i += 9)
        for (int edge = 0; edge < 3; ++edge)
        {
            // (edge + 1) % 3 wraps the third edge back to corner 0, giving edges 0-1, 1-2 and 2-0.
            OGL_Vertex3fv(&d_tris[i + 3 * size_t(edge)]);
            OGL_Vertex3fv(&d_tris[i + 3 * size_t((edge + 1) % 3)]);
        }
    OGL_glEnd();
    OGL_Color4f(0.5f, 0.5f, 0.5f, 0.2f);
    OGL_glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 3 <= d_tris.size(); i += 3)
        OGL_Vertex3fv(&d_tris[i]);
    OGL_glEnd();
    g_gl11.glPointSize(4);
    OGL_Color4f(1, 0.8f, 0, 1);
    draw_points(d_cg);
    g_gl11.glPointSize(1);
    OGL_Color4f(1, 1, 1, 0.9f);
    draw_points(d_probe);
    // Without a purge the lists keep growing from call to call.
    if (!purge)
        return;
    for (std::vector<float>* list : {&d_forces, &d_tris, &d_cg, &d_probe})
        list->clear();
}
