#pragma once

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The sizes start-up gives the toolkit's draw context `g_draw_context`: 1 MiB of vertex floats and 16 KiB
// of indices (OGL_init_shared_buffers, core/OGL/OGL_shared_buffers.h).
constexpr int OGL_DRAW_CONTEXT_VERTEX_BYTES = 1048576;
constexpr int OGL_DRAW_CONTEXT_INDEX_BYTES = 16384;

class TEX_obj;
class OGL_font;
struct OGL_context;

// The batched drawing handle of the GUI toolkit: widgets record texture changes, colour changes, vertex
// chunks (x, y, s, t per vertex) and strings into it, and everything recorded is replayed in one batch at a
// flush. A small state cache drops texture and colour settings equal to the last ones; strings are queued
// per layer and per font style and drawn after the geometry of the same flush, one font set-up per style,
// with the font's own drawing calls.
// Flushes happen at stop_using_ctx, when the scissor rectangle or the depth-test setting changes, and when
// a stream runs out of room.
//
// Main thread only: the context keeps the GL state record of the thread that ran `init` and must be used
// on that thread.
class OGL_draw_context
{
public:
    struct font_choice_t
    {
        OGL_font* font;
        int colour;
        float alpha;
        int colour2;
        bool operator<(const font_choice_t& other) const
        {
            return std::tie(font, colour, alpha, colour2) <
                   std::tie(other.font, other.colour, other.alpha, other.colour2);
        }
    };

    struct font_call_t
    {
        float x, y;
        float advance;
        float wrap_width;
        just_t just;
        std::string text;
    };

    enum ctx_cmd_kind
    {
        CMD_TEXTURE = 0,
        CMD_COLOR = 1,
        CMD_MATRIX = 2,
        CMD_DRAW_ARRAYS = 3,
        CMD_DRAW_ELEMENTS = 4
    };

    struct ctx_cmd
    {
        int kind;
        union
        {
            TEX_obj* texture;
            float color[4];
            float matrix[16];
            struct
            {
                unsigned mode;
                int count;
                int first;
            } draw;
        };
    };

    using text_layer = std::map<font_choice_t, std::vector<font_call_t>>;

    // No streams, no commands, state cache invalid, depth testing off.
    OGL_draw_context();
    ~OGL_draw_context();
    OGL_draw_context(const OGL_draw_context&) = delete;
    OGL_draw_context& operator=(const OGL_draw_context&) = delete;

    // Makes the vertex and index streams (bytes / 4 elements each) and remembers the calling thread's GL
    // state record. Must come before any reservation.
    void init(int vertex_bytes, int index_bytes);

    // Sets the render state the context draws with (blended, one texture unit, depth test as set).
    void start_using_ctx();
    // Flushes everything and invalidates the state cache.
    void stop_using_ctx();

    void set_texture(TEX_obj* texture);
    void set_color(float r, float g, float b, float a);
    void set_color(const float rgba[4]);
    // A colour-table entry, resolved by OGL_index_rgb; the alpha is kept as given.
    void set_color(int colour, float alpha);

    // Reserves `vertices` vertices (4 floats each: x, y, s, t) and records their draw; the caller writes
    // them before the next flush. A chunk larger than the whole stream is refused: `*out` is null and
    // nothing is recorded.
    void get_chunk(GLenum mode, int vertices, float** out);
    // The same with `indices` indices; returns the first reserved vertex, which the caller adds to its
    // indices (0 with null pointers when refused).
    unsigned get_chunk_indexed(GLenum mode, int vertices, int indices, float** vertex_out,
                               unsigned** index_out);

    // Queues a string on `layer` (0 upwards); `end` null means up to the terminating zero. An empty text
    // queues nothing.
    void draw_string(int layer, OGL_font* font, int colour, int colour2, float x, float y, const char* begin,
                     const char* end, float advance, float wrap_width, just_t just, float alpha);

    void set_scissors_mv(float x, float y, float w, float h);
    void set_scissors_none();
    void set_depth_testing(int on);

    void flush_layers_if_needed();
    void set_invalid_state_cache();
    void flush_internal(bool flush_text, bool invalidate);

    // Flushes and releases both streams.
    void kill();

    // For tests and diagnostics.
    const std::vector<ctx_cmd>& commands() const { return m_commands; }
    const std::vector<text_layer>& layers() const { return m_layers; }
    const OGL_vertex_range* vertex_stream() const { return m_vertices.get(); }
    const OGL_index_range* index_stream() const { return m_indices.get(); }

private:
    bool make_room(int vertices, int indices);
    void capture_matrix();
    void draw_text();
    void replay(const ctx_cmd& cmd);

    std::vector<text_layer> m_layers;
    OGL_context* m_gl = nullptr;
    TEX_obj* m_texture = nullptr;
    float m_color[4] = {-1, -1, -1, -1};
    std::vector<ctx_cmd> m_commands;
    int m_scissor_state = -1;
    float m_scissor[4] = {};
    int m_depth_testing = 0;
    std::unique_ptr<OGL_vertex_range> m_vertices;
    std::unique_ptr<OGL_index_range> m_indices;
};

// The toolkit's draw context; start-up sizes it with OGL_DRAW_CONTEXT_VERTEX_BYTES and
// OGL_DRAW_CONTEXT_INDEX_BYTES.
extern OGL_draw_context g_draw_context;

// A filled rounded rectangle (triangle fan) and its outline (line loop) of 44 vertices recorded into `ctx`
// with the white texture and colour-table entry `colour` at `alpha` (not rounded). Bounds are left,
// bottom, right, top in modelview units.
void OGL_draw_rounded_box(OGL_draw_context* ctx, const int bounds[4], int radius, int colour, float alpha);
void OGL_draw_rounded_border(OGL_draw_context* ctx, const int bounds[4], int radius, int colour, float alpha);
