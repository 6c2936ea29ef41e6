#pragma once

// Streams textured screen-aligned quads in batches of up to 1,024: the writer puts four vertices
// (x, y, u, v floats; bottom-left, top-left, top-right, bottom-right) a quad straight into the mapped
// vertex buffer and the stream draws the batch as indexed triangle pairs when it is full or ended, with
// the texture, shader and blend state in force at that moment. Main thread with its GL context current;
// buffer bindings go through the thread's cached bindings.
class OGL_quad_stream
{
public:
    static constexpr int QUADS = 1024;

    // Creates both buffers and fills the index buffer.
    OGL_quad_stream();
    // Unbinds and deletes both buffers.
    ~OGL_quad_stream();
    OGL_quad_stream(const OGL_quad_stream&) = delete;
    OGL_quad_stream& operator=(const OGL_quad_stream&) = delete;

    // Starts a batch in a fresh buffer store; returns the write pointer.
    float* begin();
    // Draws the quads written so far and goes on in a fresh store.
    void flush();
    // Draws the quads written so far and ends the batch.
    void end();

    // The stream every font draws through (`s_data`), created on first use.
    static OGL_quad_stream* shared();

    unsigned vertex_buffer = 0;
    unsigned index_buffer = 0;
    float* write_ptr = nullptr;
    int quad_count = 0;

private:
    void bind_vertex_buffer();
    void bind_index_buffer();
    void map_fresh_store();
    void draw_batch();
};
