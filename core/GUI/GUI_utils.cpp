#include "core/GUI/GUI_utils.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_load_any.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_resource.h"
#include "core/files/xmap.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

const unsigned s_indices[54] = {1, 0, 4,  1, 4,  5,  2,  1, 5,  2,  5,  6,  3,  2,  6,  3,  6,  7,
                                5, 4, 8,  5, 8,  9,  6,  5, 9,  6,  9,  10, 7,  6,  10, 7,  10, 11,
                                9, 8, 12, 9, 12, 13, 10, 9, 13, 10, 13, 14, 11, 10, 14, 11, 14, 15};

const gui_theme g_pln_theme = {"scroll_btn_v.png",     "scroll_btn_h.png",       "scrollbar_v.png",
                               "scrollbar_h.png",      "scrollbar_thumb_v.png",  "scrollbar_thumb_h.png",
                               "scrollbar_corner.png", "section_disclosure.png", "splitter_v.png",
                               "splitter_h.png"};

// The colour-table entry that tints interface images unless a caller gives another, and the scratch entry
// that gui_set_color fills.
static const int k_image_tint = 62;
static const int k_scratch_colour = 113;
static const char* const k_interface_folder = "Resources/bitmaps/interface/";

static std::map<std::string, res_info_t> s_tex_map;
static unsigned char s_frame = 0;
static bool s_palette_loaded = false;
static float rgb[24];

std::string gui_theme::get_scroll_btn_v() const
{
    return gui_scale_res_path(scroll_btn_v, get_scale());
}
std::string gui_theme::get_scroll_btn_h() const
{
    return gui_scale_res_path(scroll_btn_h, get_scale());
}
std::string gui_theme::get_scrollbar_v() const
{
    return gui_scale_res_path(scrollbar_v, get_scale());
}
std::string gui_theme::get_scrollbar_h() const
{
    return gui_scale_res_path(scrollbar_h, get_scale());
}
std::string gui_theme::get_scrollbar_thumb_v() const
{
    return gui_scale_res_path(scrollbar_thumb_v, get_scale());
}
std::string gui_theme::get_scrollbar_thumb_h() const
{
    return gui_scale_res_path(scrollbar_thumb_h, get_scale());
}

void gui_mark_frame()
{
    ++s_frame;
}

void gui_purge_unused()
{
    bool removed = false;
    for (auto it = s_tex_map.begin(); it != s_tex_map.end();)
    {
        if (it->second.last_frame == s_frame)
        {
            ++it;
            continue;
        }
        it->second.res_tex->release_kill();
        it = s_tex_map.erase(it);
        removed = true;
    }
    if (removed)
        tman.purge_unused_texes();
}

unsigned char gui_current_frame()
{
    return s_frame;
}

int gui_cached_resource_count()
{
    return static_cast<int>(s_tex_map.size());
}

static std::string rewrite_pvr(const std::string& name)
{
    std::string out = name;
    if (out.size() >= 3 && out.compare(out.size() - 3, 3, "pvr") == 0)
        out.replace(out.size() - 3, 3, "dds");
    return out;
}

static void split_name(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// One place an image's file may lie, with the scale it is drawn at from there.
struct image_file
{
    std::string path;
    float scale;
};

// The image's file in the interface folder beside the program, then the program's own copy of that folder;
// each that exists is added.
static void add_interface_files(const std::string& file, float scale, std::vector<image_file>& out)
{
    if (file_exists(k_interface_folder + file))
        out.push_back({k_interface_folder + file, scale});
    int size = 0;
    if (UTL_resource_get_memory(file, size) != nullptr)
        out.push_back({"RESOURCE:" + file, scale});
}

// Every file the image may be loaded from, best first: a "2x" name's own drawing at twice the size when one
// exists, then the plain file doubled, each beside the program before the built-in copy, then the name as a
// path. Empty when the image is nowhere.
static std::vector<image_file> locate_image(const std::string& name)
{
    std::vector<image_file> files;
    std::string base, extension;
    split_name(name, base, extension);
    float scale = 1.0f;
    if (base.size() > 2 && base.compare(base.size() - 2, 2, "2x") == 0)
    {
        add_interface_files(name, 1.0f, files);
        base.erase(base.size() - 2);
        scale = 0.5f;
    }
    add_interface_files(base + "." + extension, scale, files);
    if (file_exists(name))
        files.push_back({name, scale});
    return files;
}

static void report_missing_resource(const std::string& name)
{
    nimbrel_log_write(3, "GUI", "Missing resource: %s", name.c_str());
    __MACIBM_alert(
        0, "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
        "!\"We are missing a resource.\"", "fetch_resource", "Please report this to Corvane Research.",
        alert_mode_assert, "source_code/core/GUI/GUI_utils", 201);
}

static const int k_image_flags = 0x220802;

// Whether the file can be decoded without an alert: a PNG picture must decode whole, and bytes of no kind
// the loader knows are not a picture. DDS and BMP files are left to the loader. The built-in copies are
// the program's own and always read.
static bool file_reads(const std::string& path)
{
    if (path.compare(0, 9, "RESOURCE:") == 0)
        return true;
    xmap_class map(path);
    if (map.start == nullptr)
        return false;
    const size_t size = static_cast<size_t>(map.end - map.start);
    const auto* bytes = reinterpret_cast<const unsigned char*>(map.start);
    if ((size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) || (size >= 2 && std::memcmp(bytes, "BM", 2) == 0))
        return true;
    return TEX_png_decodes(bytes, size);
}

// The first of the files that loads, quietly: a picture beside the program that cannot be read (damaged,
// truncated, not a picture) gives way to the next place, the built-in copy. When none loads, the best is
// loaded once more under the loader's alert. The reference returned belongs to the caller.
static TEX_obj* load_image(const std::vector<image_file>& files, float& scale)
{
    for (const image_file& file : files)
    {
        TEX_obj* tex = nullptr;
        if (file_reads(file.path))
            tex = tman.load_texture_obj(tex_fail_silent, k_image_flags, 2, file.path, 1);
        if (tex == nullptr)
        {
            nimbrel_log_write(2, "GUI", "Unreadable interface picture: %s", file.path.c_str());
            continue;
        }
        // A failed load leaves the texture loaded without storage (TEX_obj::load).
        if (tex->loaded.load() != 1 || tex->vram > 0)
        {
            scale = file.scale;
            return tex;
        }
        nimbrel_log_write(2, "GUI", "Unreadable interface picture: %s", file.path.c_str());
        tex->release_kill();
    }
    scale = files.front().scale;
    return tman.load_texture_obj(tex_fail_alert, k_image_flags, 2, files.front().path, 1);
}

res_info_t* fetch_resource(const std::string& requested, bool report_missing)
{
    const std::string name = rewrite_pvr(requested);
    auto found = s_tex_map.find(name);
    if (found != s_tex_map.end())
    {
        found->second.last_frame = s_frame;
        return &found->second;
    }
    const std::vector<image_file> files = locate_image(name);
    if (files.empty())
    {
        if (report_missing)
            report_missing_resource(name);
        return nullptr;
    }
    // A load leaves its new texture bound, while draws already recorded into the toolkit's draw context may
    // rely on the texture its last flush left bound: they are issued first, and the context forgets the
    // texture it believes bound.
    g_draw_context.flush_internal(false, false);
    float scale = 1.0f;
    TEX_obj* tex = load_image(files, scale);
    g_draw_context.set_invalid_state_cache();
    if (tex == nullptr)
        return nullptr;
    // The entry is made only once its texture exists: the loader's alert may run frames that draw, and they
    // must find no entry without a texture. A load that came back while one of those frames cached the name
    // gives its reference back.
    auto [entry, made] = s_tex_map.try_emplace(name);
    if (!made)
        tex->release_kill();
    else
    {
        entry->second.res_tex = tex;
        entry->second.res_scale = scale;
    }
    entry->second.last_frame = s_frame;
    return &entry->second;
}

TEX_obj* gui_get_resource_tex_obj(const std::string& name)
{
    res_info_t* info = fetch_resource(name, true);
    return info ? info->res_tex : nullptr;
}

int gui_resource_x(const std::string& name)
{
    res_info_t* info = fetch_resource(name, true);
    return info ? static_cast<int>(info->res_tex->dx_vis / info->res_scale) : 0;
}

int gui_resource_y(const std::string& name)
{
    res_info_t* info = fetch_resource(name, true);
    return info ? static_cast<int>(info->res_tex->dy_vis / info->res_scale) : 0;
}

bool gui_resource_exists(const std::string& name)
{
    const std::string rewritten = rewrite_pvr(name);
    if (s_tex_map.count(rewritten) != 0)
        return true;
    return !locate_image(rewritten).empty();
}

std::string gui_scale_res_path(const std::string& name, float scale)
{
    if (name.empty() || scale != 2.0f)
        return name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + "2x.";
    return name.substr(0, dot) + "2x." + name.substr(dot + 1);
}

// One axis of the layout: the image's and texture's sizes along it, the cell, the box and how it sits.
struct axis_in
{
    float image, texture, scale;
    int cell, cells;
    int low, high;
    pos_t pos;
};

static bool stretches(pos_t pos)
{
    return pos == pos_stretch || pos == pos_scale;
}

static float round_half_away(float value)
{
    return std::round(value);
}

// The cell's texture span and natural size along one axis.
static void axis_span(const axis_in& in, float& lo, float& hi, float& natural)
{
    const float smax = in.image / in.texture;
    lo = std::clamp(in.cell * smax / in.cells, 0.0f, smax);
    hi = std::clamp((in.cell + 1) * smax / in.cells, 0.0f, smax);
    natural = round_half_away(in.image / in.cells / in.scale);
}

// Positions and texture coordinates of one axis, given the drawn size U.
static void axis_place(const axis_in& in, float lo, float hi, float natural, float drawn, float* pos,
                       float* tex)
{
    const float box = static_cast<float>(in.high - in.low);
    const float cap = round_half_away(in.pos == pos_stretch ? natural / 3 : drawn / 3);
    const float span = in.pos == pos_scale ? drawn : natural;
    float start = static_cast<float>(in.low);
    if (in.pos == pos_center || stretches(in.pos))
        start += std::floor((box - drawn) / 2);
    else if (in.pos == pos_end)
        start += box - drawn;
    pos[0] = start;
    pos[1] = start + cap;
    pos[2] = start + drawn - cap;
    pos[3] = start + drawn;
    if (span == 0)
    {
        std::fill(tex, tex + 4, (lo + hi) / 2);
        return;
    }
    const float d = (hi - lo) / span;
    const float raw[4] = {lo, lo + cap * d, lo + (span - cap) * d, lo + span * d};
    for (int i = 0; i < 4; ++i)
        tex[i] = std::clamp(raw[i], std::min(lo, hi), std::max(lo, hi));
}

bool gui_layout_resource(const std::string& name, int left, int bottom, int right, int top, int col, int row,
                         int cols, int rows, pos_t h_pos, pos_t v_pos, bool keep_aspect,
                         gui_image_layout& out)
{
    res_info_t* info = fetch_resource(name, true);
    if (info == nullptr || cols == 0 || rows == 0)
        return false;
    const TEX_obj* tex = info->res_tex;
    if (tex->dx_tot <= 0 || tex->dy_tot <= 0 || tex->dx_vis <= 0 || tex->dy_vis <= 0)
        return false;
    const axis_in h{float(tex->dx_vis), float(tex->dx_tot), info->res_scale, col, cols, left, right, h_pos};
    const axis_in v{float(tex->dy_vis), float(tex->dy_tot), info->res_scale, row, rows, bottom, top, v_pos};
    float s_lo, s_hi, q, t_lo, t_hi, r;
    axis_span(h, s_lo, s_hi, q);
    axis_span(v, t_lo, t_hi, r);
    const float box_w = float(right - left), box_h = float(top - bottom);
    float u = stretches(h_pos) ? box_w : q;
    float s = stretches(v_pos) ? box_h : r;
    if (keep_aspect && stretches(h_pos) && stretches(v_pos) && box_h != 0)
    {
        const float a = float(tex->dx_vis) / float(tex->dy_vis), b = box_w / box_h;
        u = a > b ? box_w : box_h * a;
        s = a < b ? box_h : box_w / a;
    }
    axis_place(h, s_lo, s_hi, q, u, out.x, out.s);
    axis_place(v, t_lo, t_hi, r, s, out.y, out.t);
    return true;
}

static void plot_layout(OGL_draw_context* ctx, TEX_obj* tex, const gui_image_layout& layout, int colour,
                        float alpha)
{
    ctx->set_texture(tex);
    ctx->set_color(colour, alpha);
    float* v = nullptr;
    unsigned* ix = nullptr;
    const unsigned base = ctx->get_chunk_indexed(GL_TRIANGLES, 16, 54, &v, &ix);
    if (v == nullptr)
        return;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            float* vertex = v + 4 * (4 * j + i);
            vertex[0] = layout.x[i], vertex[1] = layout.y[j], vertex[2] = layout.s[i],
            vertex[3] = layout.t[j];
        }
    for (int k = 0; k < 54; ++k)
        ix[k] = s_indices[k] + base;
}

void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                       bool keep_aspect, int colour, float alpha)
{
    gui_image_layout layout;
    if (gui_layout_resource(name, left, bottom, right, top, col, row, cols, rows, h_pos, v_pos, keep_aspect,
                            layout))
    {
        if (res_info_t* info = fetch_resource(name, true))
            plot_layout(ctx, info->res_tex, layout, colour, alpha);
    }
}

void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                       bool keep_aspect)
{
    gui_plot_resource(ctx, name, left, bottom, right, top, col, row, cols, rows, h_pos, v_pos, keep_aspect,
                      k_image_tint, 1.0f);
}

void gui_calc_textured_bounds(const std::string& name, int left, int bottom, int right, int top, int col,
                              int row, int cols, int rows, pos_t h_pos, pos_t v_pos, bool keep_aspect,
                              int* out)
{
    gui_image_layout layout;
    if (!gui_layout_resource(name, left, bottom, right, top, col, row, cols, rows, h_pos, v_pos, keep_aspect,
                             layout))
    {
        out[0] = out[2] = left;
        out[1] = out[3] = bottom;
        return;
    }
    out[0] = static_cast<int>(layout.x[0]);
    out[1] = static_cast<int>(layout.y[0]);
    out[2] = static_cast<int>(layout.x[3]);
    out[3] = static_cast<int>(layout.y[3]);
}

void gui_plot_bkgnd(OGL_draw_context* ctx, const std::string& name, bkgnd_mode_t mode, int left, int bottom,
                    int right, int top, float alpha)
{
    if (name.empty())
        return;
    pos_t h = pos_stretch, v = pos_center;
    if (mode == bkgnd_stretch_v)
        h = pos_center, v = pos_stretch;
    else if (mode == bkgnd_stretch_both)
        h = pos_stretch, v = pos_stretch;
    else if (mode == bkgnd_scale)
        h = pos_scale, v = pos_scale;
    gui_plot_resource(ctx, name, left, bottom, right, top, 0, 0, 1, 1, h, v, false, k_image_tint, alpha);
}

void gui_plot_resource_with_depth(const std::string& name, int left, int bottom, int right, int top,
                                  float depth, int col, int row, int cols, int rows, pos_t h_pos, pos_t v_pos,
                                  bool keep_aspect, int colour, float alpha)
{
    gui_image_layout layout;
    if (!gui_layout_resource(name, left, bottom, right, top, col, row, cols, rows, h_pos, v_pos, keep_aspect,
                             layout))
        return;
    res_info_t* info = fetch_resource(name, true);
    if (info == nullptr)
        return;
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend_test, ogl_deR_on, ogl_deW_on);
    info->res_tex->bind(0, 0);
    float colour_rgb[3];
    OGL_index_rgb(colour, colour_rgb);
    OGL_Color4f(colour_rgb[0], colour_rgb[1], colour_rgb[2], alpha > 0.99f ? 1.0f : alpha);
    g_vbo.set_format(3, 0, 0, 2, 0);
    float* v = nullptr;
    unsigned* ix = nullptr;
    const int base = g_vbo.get_chunk_indexed(GL_TRIANGLES, 16, 54, &v, &ix);
    if (v == nullptr)
        return;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            float* vertex = v + 5 * (4 * j + i);
            vertex[0] = layout.x[i], vertex[1] = layout.y[j], vertex[2] = depth;
            vertex[3] = layout.s[i], vertex[4] = layout.t[j];
        }
    for (int k = 0; k < 54; ++k)
        ix[k] = s_indices[k] + static_cast<unsigned>(base);
    g_vbo.flush();
}

// Four corners with their texture coordinates as two triangles (0, 1, 2) and (0, 2, 3).
static void plot_quad(OGL_draw_context* ctx, const float corners[8], const float st[8])
{
    float* v = nullptr;
    unsigned* ix = nullptr;
    const unsigned base = ctx->get_chunk_indexed(GL_TRIANGLES, 4, 6, &v, &ix);
    if (v == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
    {
        v[4 * i] = corners[2 * i], v[4 * i + 1] = corners[2 * i + 1];
        v[4 * i + 2] = st[2 * i], v[4 * i + 3] = st[2 * i + 1];
    }
    const unsigned order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k)
        ix[k] = order[k] + base;
}

void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, const float corners[8],
                              const int texels[4])
{
    res_info_t* info = fetch_resource(name, true);
    if (info == nullptr || info->res_tex->dx_tot <= 0 || info->res_tex->dy_tot <= 0)
        return;
    const float k = info->res_scale, tw = float(info->res_tex->dx_tot), th = float(info->res_tex->dy_tot);
    const float sl = texels[0] * k / tw, sr = texels[2] * k / tw;
    const float tb = texels[1] * k / th, tt = texels[3] * k / th;
    ctx->set_texture(info->res_tex);
    ctx->set_color(1, 1, 1, 1);
    const float st[8] = {sl, tb, sl, tt, sr, tt, sr, tb};
    plot_quad(ctx, corners, st);
}

void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                              int top, int texel_left, int texel_bottom, int texel_right, int texel_top)
{
    const float corners[8] = {float(left),  float(bottom), float(left),  float(top),
                              float(right), float(top),    float(right), float(bottom)};
    const int texels[4] = {texel_left, texel_bottom, texel_right, texel_top};
    gui_plot_resource_region(ctx, name, corners, texels);
}

void plot_one_quad(OGL_draw_context* ctx, int x, int y, int w, int h, int s, int t, int tw, int th)
{
    const float fw = float(tw), fh = float(th);
    const float corners[8] = {float(x),     float(y),     float(x),     float(y + h),
                              float(x + w), float(y + h), float(x + w), float(y)};
    const float st[8] = {s / fw,       t / fh,       s / fw,       (t + h) / fh,
                         (s + w) / fw, (t + h) / fh, (s + w) / fw, t / fh};
    plot_quad(ctx, corners, st);
}

// The three parts of a strip along one axis: the caps C1 and C2 and the middle part T of an image L long.
struct strip_parts
{
    int c1, t, c2, copies;
};

static strip_parts strip_of(int length, int box)
{
    strip_parts p;
    p.t = length / 3;
    p.c1 = (length - p.t) / 2;
    p.c2 = length - p.t - p.c1;
    p.copies = p.t > 0 ? std::max((box - p.c1 - p.c2) / p.t, 0) : 0;
    return p;
}

// The image and the texel origin of the cell, with the context set up for the strip; null when there is
// nothing to draw.
static res_info_t* strip_setup(OGL_draw_context* ctx, const std::string& name, int col, int row, int cols,
                               int rows, int& s, int& t)
{
    res_info_t* info = fetch_resource(name, true);
    if (info == nullptr || cols == 0 || rows == 0)
        return nullptr;
    ctx->set_texture(info->res_tex);
    ctx->set_color(1, 1, 1, 1);
    s = static_cast<int>(float(col) / cols * info->res_tex->dx_vis);
    t = static_cast<int>(float(row) / rows * info->res_tex->dy_vis);
    return info;
}

void gui_horizontal_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                         int top, int col, int row, int cols, int rows)
{
    int s = 0, t = 0;
    res_info_t* info = strip_setup(ctx, name, col, row, cols, rows, s, t);
    if (info == nullptr)
        return;
    const int tw = info->res_tex->dx_tot, th = info->res_tex->dy_tot, h = top - bottom;
    const strip_parts p = strip_of(static_cast<int>(info->res_tex->dx_vis / info->res_scale), right - left);
    plot_one_quad(ctx, left, bottom, p.c1, h, s, t, tw, th);
    int x = left + p.c1;
    for (int i = 0; i < p.copies; ++i, x += p.t)
        plot_one_quad(ctx, x, bottom, p.t, h, s + p.c1, t, tw, th);
    plot_one_quad(ctx, x, bottom, p.c2, h, s + p.c1 + p.t, t, tw, th);
}

void gui_vertical_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                       int top, int col, int row, int cols, int rows)
{
    int s = 0, t = 0;
    res_info_t* info = strip_setup(ctx, name, col, row, cols, rows, s, t);
    if (info == nullptr)
        return;
    const int tw = info->res_tex->dx_tot, th = info->res_tex->dy_tot, w = right - left;
    const strip_parts p = strip_of(static_cast<int>(info->res_tex->dy_vis / info->res_scale), top - bottom);
    plot_one_quad(ctx, left, bottom, w, p.c1, s, t, tw, th);
    int y = bottom + p.c1;
    for (int i = 0; i < p.copies; ++i, y += p.t)
        plot_one_quad(ctx, left, y, w, p.t, s, t + p.c1, tw, th);
    plot_one_quad(ctx, left, y, w, p.c2, s, t + p.c1 + p.t, tw, th);
}

// The palette picture of the first file that decodes as one (eight bands, at least 2 x 8), rows from the
// bottom: a damaged picture beside the program gives way to the built-in copy. Null when none does.
static unsigned char* decode_palette(TEX_image_desc& desc)
{
    for (const image_file& file : locate_image("palette.png"))
    {
        unsigned char* pixels = nullptr;
        if (file_reads(file.path) &&
            TEX_load_any(file.path, pixels, TEX_GL_RGB, 0, png_alpha_exact, 1, desc) && pixels != nullptr &&
            desc.width >= 2 && desc.height >= 8)
            return pixels;
        std::free(pixels);
        nimbrel_log_write(2, "GUI", "Unreadable interface picture: %s", file.path.c_str());
    }
    return nullptr;
}

// Decodes the palette picture into the 24 floats: colour c is the pixel in column width - 2 and row
// c x band + band / 2 (from the bottom) of eight bands.
static bool load_palette()
{
    TEX_image_desc desc;
    unsigned char* pixels = decode_palette(desc);
    if (pixels == nullptr)
        return false;
    const int band = desc.height / 8;
    const size_t stride = static_cast<size_t>(desc.width) * 3 + static_cast<size_t>(desc.pad);
    for (int c = 0; c < 8; ++c)
    {
        const unsigned char* px = pixels + stride * static_cast<size_t>(c * band + band / 2) +
                                  static_cast<size_t>(desc.width - 2) * 3;
        for (int channel = 0; channel < 3; ++channel)
            rgb[3 * c + channel] = px[channel] / 255.0f;
    }
    std::free(pixels);
    return true;
}

void gui_set_color(int index)
{
    if (!s_palette_loaded)
    {
        // A palette that cannot be decoded is a missing interface picture like any other.
        if (!load_palette())
        {
            report_missing_resource("palette.png");
            return;
        }
        s_palette_loaded = true;
    }
    const int c = std::clamp(index, 0, 7);
    colr.col_assign(k_scratch_colour, rgb[3 * c], rgb[3 * c + 1], rgb[3 * c + 2]);
}

void gui_color_rect(OGL_draw_context* ctx, int index, int left, int bottom, int right, int top)
{
    res_info_t* info = fetch_resource("palette.png", true);
    if (info == nullptr)
        return;
    const float t = std::clamp((index + 0.5f) * 0.125f, 0.0f, 1.0f);
    ctx->set_texture(info->res_tex);
    ctx->set_color(1, 1, 1, 1);
    float* v = nullptr;
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &v);
    if (v == nullptr)
        return;
    const float corners[8] = {float(left),  float(bottom), float(left),  float(top),
                              float(right), float(top),    float(right), float(bottom)};
    for (int i = 0; i < 4; ++i)
    {
        v[4 * i] = corners[2 * i], v[4 * i + 1] = corners[2 * i + 1];
        v[4 * i + 2] = 0.875f, v[4 * i + 3] = t;
    }
}

void gui_draw_styled_text(OGL_draw_context* ctx, const gui_font_style_info& style, float x, float y,
                          const char* begin, const char* end, float advance, float wrap_width, just_t just,
                          float alpha)
{
    if (OGL_font* underlay = style.get_underlay_font())
        ctx->draw_string(0, underlay, style.underlay_colour, style.underlay_outline_colour,
                         x + style.underlay_dx, y + style.underlay_dy, begin, end, advance, wrap_width, just,
                         alpha * style.underlay_alpha);
    ctx->draw_string(1, style.get_main_font(), style.main_colour, style.main_outline_colour, x, y, begin, end,
                     advance, wrap_width, just, alpha * style.main_alpha);
}
