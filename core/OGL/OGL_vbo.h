#pragma once

// Static vertex buffers: geometry built once (or seldom) in GL buffers and drawn many times. A vertex is
// an interleaved run of floats: position, normal, colour, first and second texture coordinates, each with
// the component count given at construction (0 for none); vertex i starts at float i * stride.
//
// The owner fills a buffer by writing through the pointers that begin_specify_* hands out (into the
// mapped GL storage, valid until the matching end_specify_*), then draws ranges of it after
// setup_for_draw. Buffers are bound through the calling thread's OGL_context caches, and the attribute
// pointers are set again only when another owner set them since. Every operation runs on the thread that
// owns the GL context and its current OGL_context (the main thread); the constructors make no GL call.

// The usage of one buffer.
enum ogl_vbo_type
{
    ogl_vbo_static = 0, // GL_STATIC_DRAW (any value other than 1)
    ogl_vbo_stream = 1  // GL_STREAM_DRAW
};

class OGL_vbo
{
public:
    // Component counts, in floats per vertex, of position, normal, colour and two texture coordinates.
    OGL_vbo(ogl_vbo_type usage, int pos, int nrm, int col, int tex0, int tex1);
    ~OGL_vbo();
    OGL_vbo(const OGL_vbo&) = delete;
    OGL_vbo& operator=(const OGL_vbo&) = delete;

    // Gives the buffer fresh storage for `count` vertices (making the GL buffer on first use) and maps it.
    // `p0` receives the position of vertex 0; each of p1 to p4 that is not null receives the address of
    // the normal, colour, first or second texture coordinate of vertex 0, or null when the vertex has
    // none. When the driver refuses the mapping every pointer handed out is null. Returns the stride.
    int begin_specify_verts(int count, float volatile** p0, float volatile** p1, float volatile** p2,
                            float volatile** p3, float volatile** p4);
    void end_specify_verts();

    // Binds the buffer (and no index buffer) and points the vertex attributes at it.
    void setup_for_draw();
    // Draws `count` vertices from `first` on; setup_for_draw must have run since another owner drew.
    void draw(unsigned mode, int first, int count);

private:
    int m_counts[5];
    int m_stride;
    ogl_vbo_type m_usage;
    unsigned m_buffer = 0;
};

class OGL_indexed_vbo
{
public:
    OGL_indexed_vbo(ogl_vbo_type vertex_usage, ogl_vbo_type index_usage, int pos, int nrm, int col, int tex0,
                    int tex1);
    ~OGL_indexed_vbo();
    OGL_indexed_vbo(const OGL_indexed_vbo&) = delete;
    OGL_indexed_vbo& operator=(const OGL_indexed_vbo&) = delete;

    // As OGL_vbo's, on the vertex buffer.
    int begin_specify_verts(int count, float volatile** p0, float volatile** p1, float volatile** p2,
                            float volatile** p3, float volatile** p4);
    void end_specify_verts();

    // Gives the index buffer fresh storage for `count` 32-bit indices (making it on first use), maps it
    // and stores the mapping in `out` (null when the driver refuses it).
    void begin_specify_indices(int count, unsigned int volatile** out);
    void end_specify_indices();

    // Binds both buffers and points the vertex attributes at the vertex buffer.
    void setup_for_draw();
    // Draws `count` indices from index number `first` on.
    void draw(unsigned mode, int first, int count);
    // Draws `count` vertices from `first` on, in order, without the indices.
    void draw_direct(unsigned mode, int first, int count);

private:
    int m_counts[5];
    int m_stride;
    ogl_vbo_type m_vertex_usage;
    ogl_vbo_type m_index_usage;
    unsigned m_vertex_buffer = 0;
    unsigned m_index_buffer = 0;
};
