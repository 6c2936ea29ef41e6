#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_quad_stream.h"
#include "core/OGL/OGL_shader_conditional.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/memory/UTL_memory.h"

#include <cstring>

// Flags of the atlas texture: clamped, no DDS preference, quiet about sides that are not powers of two, the
// resolution setting ignored; one channel (GL_ALPHA) or two (GL_RG).
static constexpr int k_atlas_flags_1 = 0x220C03;
static constexpr int k_atlas_flags_2 = 0x220C0A;

static const char* const kUniNames[] = {"u_mvp_matrix", "u_tex", nullptr};
static const OGL_conditional_t kSym[] = {{"BORDER", 2}, {nullptr, 0}};
static OGL_shader_conditional* font_shader = nullptr;

void OGL_font::setup_ogl(int colour, int outline_colour, float alpha)
{
    if (font_shader == nullptr)
        font_shader = new OGL_shader_conditional("font.glsl", nullptr, "font.glsl", kUniNames, nullptr,
                                                 k_std_attr_names, kSym, nullptr);
    const int flags[1] = {fx.dual_channel != 0 ? 1 : 0};
    const uint64_t key = font_shader->id_from_flags(flags);
    OGL_shader* shader = font_shader->bind(key);
    shader->set_uniform_1i(1, 0);
    OGL_set_shader_transforms(font_shader, key, 0, -1, -1, -1);
    OGL_set_blending(true);
    OGL_set_depth_read(false);
    OGL_set_depth_write(false);

    float rgb[3];
    OGL_index_rgb(colour, rgb);
    OGL_Color4f(rgb[0], rgb[1], rgb[2], alpha > 0.99f ? 1.0f : alpha);
    if (outline_colour != colour && fx.dual_channel != 0)
    {
        OGL_index_rgb(outline_colour, rgb);
        glExt.glVertexAttrib4f(9, rgb[0], rgb[1], rgb[2], alpha);
    }
    else
        glExt.glVertexAttrib4f(9, 0, 0, 0, 0);
    OGL_quad_stream::shared()->begin();
    if (fx.dual_channel != 0)
        g_gl11.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void OGL_font::clean_ogl()
{
    OGL_quad_stream::shared()->end();
    if (fx.dual_channel != 0)
        g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void OGL_font::begin_multi_draw_range(int colour, int outline_colour, float alpha)
{
    if (draw_depth++ == 0)
        setup_ogl(colour, outline_colour, alpha);
}

void OGL_font::begin_multi_draw_range(int colour, float alpha)
{
    begin_multi_draw_range(colour, colour, alpha);
}

void OGL_font::end_multi_draw_range()
{
    if (draw_depth-- == 1)
        clean_ogl();
}

float OGL_font::draw_char(unsigned cp, float x, float y, OGL_quad_stream* stream)
{
    if (cp == 9)
        return 0;
    const auto found = glyphs.find(cp);
    if (found == glyphs.end())
        return 0;
    const OGL_char_info& g = found->second;
    if (g.error != 0)
        return g.error == OGL_GLYPH_NO_ROOM ? g.advance : 0;
    const float k = pixel_scale;
    const float x1 = x + g.offset_x / k, y1 = y + g.offset_y / k;
    const float x2 = x1 + float(g.tex_x2 - g.tex_x1) / k, y2 = y1 + float(g.tex_y2 - g.tex_y1) / k;
    const float w = float(tex_width), h = float(tex_height);
    const float s1 = float(g.tex_x1) / w, t1 = float(g.tex_y1) / h;
    const float s2 = float(g.tex_x2) / w, t2 = float(g.tex_y2) / h;
    float* v = stream->write_ptr;
    const float quad[16] = {x1, y1, s1, t1, x1, y2, s1, t2, x2, y2, s2, t2, x2, y1, s2, t1};
    for (int i = 0; i < 16; ++i)
        v[i] = quad[i];
    stream->write_ptr += 16;
    if (++stream->quad_count == OGL_quad_stream::QUADS)
        stream->flush();
    return g.advance;
}

void OGL_font::bind_atlas()
{
    if (tex_dirty != 0)
    {
        // Quads written so far carry coordinates for the atlas as it was: they are drawn, with the old
        // atlas still bound, before it changes.
        OGL_quad_stream* stream = OGL_quad_stream::shared();
        if (stream->write_ptr != nullptr && stream->quad_count > 0)
            stream->flush();
        sync_tex();
    }
    if (tex != nullptr)
        tex->bind(0, 0);
    else
        TEX_bind_ref(static_cast<int>(g_blank_gray), 0, 0, GL_TEXTURE_2D);
}

void OGL_font::sync_tex()
{
    if (tex_dirty == 0)
        return;
    tex_dirty = 0;
    // The texture takes its pixels over and frees them after the upload: it gets its own copy of the atlas
    // (never the shared image buffer, which the atlas may outgrow and picture loads overwrite).
    const int bytes_per_pixel = fx.dual_channel != 0 ? 2 : 1;
    const size_t bytes = size_t(tex_width) * size_t(tex_height) * size_t(bytes_per_pixel);
    unsigned char* pixels = static_cast<unsigned char*>(malloc_retry(bytes));
    std::memcpy(pixels, atlas_pixels, bytes);
    if (tex != nullptr)
        tex->release_kill();
    tex = tman.load_texture_mem_obj(bytes_per_pixel == 2 ? k_atlas_flags_2 : k_atlas_flags_1, pixels,
                                    tex_width, tex_height, 1, "fontmgr");
    ++uploads;
}
