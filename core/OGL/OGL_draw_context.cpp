/*
 * Records 2-D textured drawing as a command list and replays it later in one batch. Callers set a
 * texture and colour, which are cached and recorded only when they change. They then take vertex
 * chunks (x, y, s, t per vertex) from get_chunk or get_chunk_indexed and fill them in place, and a
 * modelview marked dirty is recorded before the chunk. Strings are queued apart, by layer and by
 * font style. flush_internal uploads both streams, replays the commands in order and then draws
 * the queued text on top; scissor and depth changes, a full stream and stop_using_ctx force such a
 * flush first.
 */
#include "core/OGL/OGL_draw_context.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_scissors.h"
#include "core/TEX/tman.h"

#include <cstdint>
#include <cstring>

OGL_draw_context g_draw_context;

// Stream space is counted in floats, so n vertices take 4n floats; for example, 44 vertices take
// 176.
constexpr int k_vertex_floats = 4; // x, y, s, t

OGL_draw_context::OGL_draw_context()
{
    m_layers.reserve(2);
}

OGL_draw_context::~OGL_draw_context()
{
    kill();
}

void OGL_draw_context::init(int vertex_bytes, int index_bytes)
{
    m_vertices = std::make_unique<OGL_vertex_range>(GL_ARRAY_BUFFER, vertex_bytes);
    m_indices = std::make_unique<OGL_index_range>(GL_ELEMENT_ARRAY_BUFFER, index_bytes);
    // The calling thread's GL state record is kept for matrix capture and for claiming attribute
    // pointers, so init must run where one exists.
    m_gl = OGL_current_ctx_for_thread();
    set_invalid_state_cache();
}

void OGL_draw_context::start_using_ctx()
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend,
                            m_depth_testing ? ogl_deR_on : ogl_deR_off, ogl_deW_off);
}

void OGL_draw_context::stop_using_ctx()
{
    // Flushes the text as well and invalidates the caches, since code outside the context may then
    // change texture, colour or scissor.
    flush_internal(true, true);
}

void OGL_draw_context::set_invalid_state_cache()
{
    // -1 matches neither 0 nor 1, so each scissor setter acts on its next call; -1 colour
    // components make the next set_color record.
    m_scissor_state = -1;
    m_texture = nullptr;
    for (float& c : m_color)
        c = -1;
}

void OGL_draw_context::set_texture(TEX_obj* texture)
{
    // Replay binds the texture on unit 0; a recorded null binds nothing and leaves the previous
    // texture bound.
    if (texture == m_texture)
        return;
    m_texture = texture;
    ctx_cmd cmd{};
    cmd.kind = CMD_TEXTURE;
    cmd.texture = texture;
    m_commands.push_back(cmd);
}

void OGL_draw_context::set_color(float r, float g, float b, float a)
{
    const float rgba[4] = {r, g, b, a};
    set_color(rgba);
}

void OGL_draw_context::set_color(const float rgba[4])
{
    // Compared one by one so that a NaN never matches.
    if (rgba[0] == m_color[0] && rgba[1] == m_color[1] && rgba[2] == m_color[2] && rgba[3] == m_color[3])
        return;
    std::memcpy(m_color, rgba, sizeof m_color);
    ctx_cmd cmd{};
    cmd.kind = CMD_COLOR;
    std::memcpy(cmd.color, rgba, sizeof cmd.color);
    m_commands.push_back(cmd);
}

void OGL_draw_context::set_color(int colour, float alpha)
{
    float rgba[4];
    OGL_index_rgb(colour, rgba);
    rgba[3] = alpha;
    set_color(rgba);
}

// Whether a chunk fits in empty streams; when it does not fit behind what is there, the recorded geometry
// is replayed and both streams start again.
bool OGL_draw_context::make_room(int vertices, int indices)
{
    // A negative count, a chunk larger than a whole empty stream, or a context that was never
    // initialised or has been killed can never fit.
    if (!m_vertices || vertices < 0 || indices < 0 || vertices * k_vertex_floats > m_vertices->capacity() ||
        indices > m_indices->capacity())
        return false;
    // Example: with 100 floats left, 44 vertices need 176, so everything recorded is replayed and
    // both streams restart. Text stays queued, and the caches stay valid because GL now holds the
    // last recorded state.
    if (m_vertices->available() < vertices * k_vertex_floats || m_indices->available() < indices)
    {
        flush_internal(false, false);
        m_vertices->restart();
        m_indices->restart();
    }
    return true;
}

void OGL_draw_context::capture_matrix()
{
    // Clearing the flag lets later chunks drawn under the same matrix share one command.
    if ((m_gl->dirty & OGL_DIRTY_MATRIX) == 0)
        return;
    m_gl->dirty &= ~uint32_t(OGL_DIRTY_MATRIX);
    ctx_cmd cmd{};
    cmd.kind = CMD_MATRIX;
    std::memcpy(cmd.matrix, m_gl->mv, sizeof cmd.matrix);
    m_commands.push_back(cmd);
}

void OGL_draw_context::get_chunk(GLenum mode, int vertices, float** out)
{
    *out = nullptr;
    if (!make_room(vertices, 0))
        return;
    // This runs after make_room, so a flush there cannot clear this matrix command before it is
    // replayed.
    capture_matrix();
    // The float offset divided by 4 is the first vertex; for example, offset 176 is vertex 44.
    const int at = m_vertices->get_memory(vertices * k_vertex_floats, out);
    ctx_cmd cmd{};
    cmd.kind = CMD_DRAW_ARRAYS;
    cmd.draw = {mode, vertices, at / k_vertex_floats};
    m_commands.push_back(cmd);
}

unsigned OGL_draw_context::get_chunk_indexed(GLenum mode, int vertices, int indices, float** vertex_out,
                                             unsigned** index_out)
{
    *vertex_out = nullptr;
    *index_out = nullptr;
    if (!make_room(vertices, indices))
        return 0;
    capture_matrix();
    const int at = m_vertices->get_memory(vertices * k_vertex_floats, vertex_out);
    const int first_index = m_indices->get_memory(indices, index_out);
    ctx_cmd cmd{};
    cmd.kind = CMD_DRAW_ELEMENTS;
    cmd.draw = {mode, indices, first_index};
    m_commands.push_back(cmd);
    // The draw uses indices as absolute vertex numbers in the stream, so the caller adds this base
    // to its indices.
    return unsigned(at / k_vertex_floats);
}

void OGL_draw_context::draw_string(int layer, OGL_font* font, int colour, int colour2, float x, float y,
                                   const char* begin, const char* end, float advance, float wrap_width,
                                   just_t just, float alpha)
{
    // A null end means begin is NUL-terminated.
    if (begin == end || *begin == 0 || layer < 0)
        return;
    // The text is copied, so the caller's buffer need not outlive the call.
    std::string text = end != nullptr ? std::string(begin, end) : std::string(begin);
    if (size_t(layer) >= m_layers.size())
        m_layers.resize(size_t(layer) + 1);
    m_layers[size_t(layer)][font_choice_t{font, colour, alpha, colour2}].push_back(
        font_call_t{x, y, advance, wrap_width, just, std::move(text)});
}

void OGL_draw_context::set_scissors_mv(float x, float y, float w, float h)
{
    if (m_scissor_state == 1 && x == m_scissor[0] && y == m_scissor[1] && w == m_scissor[2] &&
        h == m_scissor[3])
        return;
    // What was recorded so far belongs to the old scissor, so it is drawn before the scissor
    // changes.
    flush_internal(true, false);
    OGL_scissors_mv(x, y, w, h);
    m_scissor_state = 1;
    m_scissor[0] = x, m_scissor[1] = y, m_scissor[2] = w, m_scissor[3] = h;
}

void OGL_draw_context::set_scissors_none()
{
    if (m_scissor_state == 0)
        return;
    flush_internal(true, false);
    OGL_scissors_end();
    m_scissor_state = 0;
}

void OGL_draw_context::set_depth_testing(int on)
{
    if (on == m_depth_testing)
        return;
    flush_internal(true, false);
    m_depth_testing = on;
    start_using_ctx();
}

void OGL_draw_context::flush_layers_if_needed()
{
    if (!m_layers.empty())
        flush_internal(true, false);
}

void OGL_draw_context::replay(const ctx_cmd& cmd)
{
    // The element offset is in bytes past the index stream's client memory, 4 bytes per unsigned
    // index.
    const uintptr_t index_base = reinterpret_cast<uintptr_t>(m_indices->client_memory());
    switch (cmd.kind)
    {
    case CMD_TEXTURE:
        if (cmd.texture != nullptr)
            cmd.texture->bind(0, 0);
        break;
    case CMD_COLOR:
        OGL_Color4f(cmd.color[0], cmd.color[1], cmd.color[2], cmd.color[3]);
        break;
    case CMD_MATRIX:
        OGL_LoadMatrixf(cmd.matrix);
        break;
    case CMD_DRAW_ARRAYS:
        OGL_DrawArrays(cmd.draw.mode, cmd.draw.first, cmd.draw.count);
        break;
    case CMD_DRAW_ELEMENTS:
        OGL_DrawElements(cmd.draw.mode, cmd.draw.count, GL_UNSIGNED_INT,
                         reinterpret_cast<const void*>(index_base + uintptr_t(cmd.draw.first) * 4));
        break;
    default:
        break;
    }
}

void OGL_draw_context::draw_text()
{
    float saved[4];
    // Fonts change the colour, texture and render state; restoring them afterwards keeps the
    // caches true for geometry recorded next.
    std::memcpy(saved, m_gl->color, sizeof saved);
    for (const text_layer& layer : m_layers)
        for (const auto& style : layer)
        {
            const font_choice_t& key = style.first;
            if (key.font == nullptr)
                continue; // nothing to draw the strings with
            key.font->begin_multi_draw_range(key.colour, key.colour2, key.alpha);
            for (const font_call_t& call : style.second)
            {
                const auto* text = reinterpret_cast<const unsigned char*>(call.text.data());
                key.font->draw_range(key.colour, key.colour2, call.x, call.y, text, text + call.text.size(),
                                     call.advance, call.wrap_width, call.just, key.alpha);
            }
            key.font->end_multi_draw_range();
        }
    m_layers.clear();
    start_using_ctx();
    OGL_Color4f(saved[0], saved[1], saved[2], saved[3]);
    if (m_texture != nullptr)
        m_texture->bind(0, 0);
}

void OGL_draw_context::flush_internal(bool flush_text, bool invalidate)
{
    if (!m_commands.empty() && m_vertices)
    {
        m_vertices->flush();
        m_indices->flush();
        OGL_bind_vbo(m_vertices->buffer());
        OGL_bind_vbo_ind(m_indices->buffer());
        // Pointers are reset only after another user has claimed them, as OGL_DrawArraysVT does;
        // positions and texture coordinates take two floats each.
        if (m_gl->attrib_owner != this)
        {
            m_gl->attrib_owner = this;
            __OGL_set_pointers_uncached(m_vertices->buffer(), m_indices->buffer(),
                                        m_vertices->client_memory(), 2, 0, 0, 2, 0, 0, 0);
        }
        for (const ctx_cmd& cmd : m_commands)
            replay(cmd);
    }
    m_commands.clear();
    // Text follows the replayed geometry, so it is drawn on top of it.
    if (flush_text && !m_layers.empty())
        draw_text();
    if (invalidate)
        set_invalid_state_cache();
}

void OGL_draw_context::kill()
{
    // After kill, make_room refuses every chunk, so get_chunk hands back null.
    if (m_gl != nullptr && m_vertices)
        flush_internal(true, true);
    m_vertices.reset();
    m_indices.reset();
}

static void record_rounded(OGL_draw_context* ctx, const int bounds[4], int radius, int colour, float alpha,
                           bool border)
{
    float outline[2 * OGL_ROUNDED_POINTS];
    // Only the border clamps its points to the pixel centres inside the bounds.
    OGL_rounded_outline(bounds, radius, border, outline);
    ctx->set_texture(tman.white_tex);
    ctx->set_color(colour, alpha);
    float* out = nullptr;
    // 44 points as a fan for the box or a loop for the border, 176 floats; texture coordinates are
    // 0 throughout.
    ctx->get_chunk(border ? GL_LINE_LOOP : GL_TRIANGLE_FAN, OGL_ROUNDED_POINTS, &out);
    if (out == nullptr)
        return;
    for (int i = 0; i < OGL_ROUNDED_POINTS; ++i)
    {
        *out++ = outline[2 * i];
        *out++ = outline[2 * i + 1];
        *out++ = 0;
        *out++ = 0;
    }
}

void OGL_draw_rounded_box(OGL_draw_context* ctx, const int bounds[4], int radius, int colour, float alpha)
{
    record_rounded(ctx, bounds, radius, colour, alpha, false);
}

void OGL_draw_rounded_border(OGL_draw_context* ctx, const int bounds[4], int radius, int colour, float alpha)
{
    record_rounded(ctx, bounds, radius, colour, alpha, true);
}
