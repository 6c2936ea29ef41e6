// labels: xvfb
// Chunky buffers, draw lists, vertex streams and sphere sections on a real driver (Mesa under Xvfb): what
// GL holds is read back with glGetBufferSubData, and what is drawn into the window's back buffer is read
// back with glReadPixels at known places. A small shader places every vertex by the three instance rows
// (attributes 3 to 5) in window pixels, so plain draws, both instancing paths and the streams share it.
#include "core/OGL/OGL_chunky_buffer.h"
#include "core/OGL/OGL_sphere_section.h"
#include "core/OGL/OGL_vertex_stream.h"
#include "core/OGL/OGL_xdl.h"
#include "core/OGL/OGL_xdl_draw.h"

#include "core/OGL/OGL_buffer_range.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const k_vertex_source =
    "#version 120\n"
    "attribute vec3 a_vertex;\n"
    "attribute vec4 a_color;\n"
    "attribute vec4 a_instance_x;\n"
    "attribute vec4 a_instance_y;\n"
    "attribute vec4 a_instance_z;\n"
    "varying vec4 v_color;\n"
    "void main()\n"
    "{\n"
    "    vec4 p = vec4(a_vertex, 1.0);\n"
    "    vec2 q = vec2(dot(a_instance_x, p), dot(a_instance_y, p));\n"
    "    gl_Position = vec4(q.x / 400.0 - 1.0, q.y / 300.0 - 1.0, 0.0, 1.0);\n"
    "    v_color = a_color;\n"
    "}\n";
const char* const k_fragment_source = "#version 120\n"
                                      "varying vec4 v_color;\n"
                                      "void main() { gl_FragColor = v_color; }\n";

GLuint compile(GLenum stage, const char* source)
{
    const GLuint shader = glExt.glCreateShader(stage);
    glExt.glShaderSource(shader, 1, &source, nullptr);
    glExt.glCompileShader(shader);
    GLint ok = GL_FALSE;
    glExt.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

struct rgb
{
    int r, g, b;
};

class GeometryOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!mesa_window_open(false, false))
            return;
        s_program = glExt.glCreateProgram();
        glExt.glAttachShader(s_program, compile(GL_VERTEX_SHADER, k_vertex_source));
        glExt.glAttachShader(s_program, compile(GL_FRAGMENT_SHADER, k_fragment_source));
        for (int i = 0; k_std_attr_names[i] != nullptr; ++i)
            glExt.glBindAttribLocation(s_program, GLuint(i), k_std_attr_names[i]);
        glExt.glLinkProgram(s_program);
    }
    static void TearDownTestSuite() { mesa_window_close(); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        GLint linked = GL_FALSE;
        glExt.glGetProgramiv(s_program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);
        glExt.glUseProgram(s_program);
        OGL_set_shader_sync_cb(nullptr, nullptr);
        // The window starts with back faces culled; the test's shapes come in both windings.
        g_gl11.glDisable(GL_CULL_FACE);
        m_instancing = glExt.instance_avail;
        m_idx = glExt.idx_in_vram;
        m_map_range = glExt.glMapBufferRange;
        m_mbr = g_use_mbr.value;
        identity_rows();
        mesa_window_clear(0);
    }
    void TearDown() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        glExt.instance_avail = m_instancing;
        glExt.idx_in_vram = m_idx;
        glExt.glMapBufferRange = m_map_range;
        g_use_mbr.value = m_mbr;
        glExt.glUseProgram(0);
    }

    // Places vertices in window pixels, unchanged.
    static void identity_rows()
    {
        glExt.glVertexAttrib4f(3, 1, 0, 0, 0);
        glExt.glVertexAttrib4f(4, 0, 1, 0, 0);
        glExt.glVertexAttrib4f(5, 0, 0, 1, 0);
    }

    static rgb pixel(const std::vector<unsigned char>& frame, int x, int y)
    {
        const size_t at = (size_t(y) * MESA_W + size_t(x)) * 4;
        return {frame[at], frame[at + 1], frame[at + 2]};
    }

    static void expect_pixel(const std::vector<unsigned char>& frame, int x, int y, rgb want,
                             const char* what)
    {
        const rgb got = pixel(frame, x, y);
        EXPECT_NEAR(got.r, want.r, 3) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 3) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 3) << what << " at " << x << "," << y;
    }

    static GLuint s_program;
    int m_instancing = 0, m_idx = 0;
    PFNGLMAPBUFFERRANGEPROC m_map_range = nullptr;
    float m_mbr = 0;
};

GLuint GeometryOnMesa::s_program = 0;

const rgb k_black = {0, 0, 0};

std::vector<unsigned char> pattern(int n, int seed)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = static_cast<unsigned char>(seed * 31 + i * 13);
    return bytes;
}

TEST_F(GeometryOnMesa, ChunkyBufferReadsBackWhatWasRecorded)
{
    OGL_chunkybuffer buffer;
    const int sizes[3] = {1500, 44, 5000};
    const int alignments[3] = {0, 28, 12};
    unsigned offsets[3] = {}, lengths[3] = {};
    std::vector<std::vector<unsigned char>> data;
    for (int i = 0; i < 3; ++i)
    {
        OGL_chunkybuffer::subregion_t* s = buffer.new_subregion(&offsets[i], &lengths[i], alignments[i]);
        data.push_back(pattern(sizes[i], i));
        if (i == 2)
            std::copy(data[2].begin(), data[2].end(), s->reserve(5000));
        else
            for (int k = 0; k < sizes[i]; k += 4)
                s->append4(&data[size_t(i)][size_t(k)]);
    }
    OGL_bind_vbo(0);
    buffer.finalize_vbo(1);
    ASSERT_NE(buffer.buffer, 0u);
    EXPECT_EQ(OGL_current_ctx_for_thread()->cur_vbo, 0u);
    std::vector<unsigned char> stored(size_t(buffer.total_size));
    OGL_bind_vbo(buffer.buffer);
    glExt.glGetBufferSubData(GL_ARRAY_BUFFER, 0, buffer.total_size, stored.data());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(offsets[i] % (alignments[i] ? unsigned(alignments[i]) : 1u), 0u);
        EXPECT_EQ(
            std::vector<unsigned char>(stored.begin() + offsets[i], stored.begin() + offsets[i] + lengths[i]),
            data[size_t(i)])
            << i;
    }
    buffer.map();
    ASSERT_TRUE(buffer.is_mapped());
    EXPECT_EQ(buffer.memory[offsets[1]], data[1][0]);
    buffer.memory[offsets[1]] = 0x77;
    buffer.unmap();
    OGL_bind_vbo(buffer.buffer);
    unsigned char changed = 0;
    glExt.glGetBufferSubData(GL_ARRAY_BUFFER, offsets[1], 1, &changed);
    EXPECT_EQ(changed, 0x77);
    EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
}

// A square from (x0, y0) to (x1, y1) in one colour, as four strip or fan vertices.
struct square
{
    std::vector<float> positions, colours;
};

square make_square(float x0, float y0, float x1, float y1, rgb colour, bool fan)
{
    square s;
    s.positions = fan ? std::vector<float>{x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0}
                      : std::vector<float>{x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    for (int i = 0; i < 4; ++i)
        s.colours.insert(s.colours.end(), {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f});
    return s;
}

struct storage_case
{
    const char* label;
    xdl_storage_option storage;
    int idx_in_vram;
};

// Two lists of one group drawn from client memory, from GL buffers, and with the indices kept in client
// memory ("--no_idx_vram"): each square shows in its colour, and half of the strip shows one triangle.
TEST_F(GeometryOnMesa, DrawListsDrawEveryStorage)
{
    const storage_case cases[] = {{"client", xdl_storage_sys, 1},
                                  {"stream_usage", xdl_storage_agp, 1},
                                  {"static_usage", xdl_storage_vram, 1},
                                  {"indices_in_client_memory", xdl_storage_vram, 0}};
    const rgb red = {255, 0, 0}, green = {0, 255, 0};
    for (const storage_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        glExt.idx_in_vram = c.idx_in_vram;
        xdl_group* group = xdl_allocate_group(c.storage);
        xdl* strip = xdl_allocate(group, GL_TRIANGLES, 0, 1, 0, 0, 0);
        xdl* fan = xdl_allocate(group, GL_TRIANGLES, 0, 1, 0, 0, 0);
        const square a = make_square(100, 100, 200, 200, red, false),
                     b = make_square(300, 100, 400, 200, green, true);
        xdl_add_command(strip, GL_TRIANGLE_STRIP, 4, a.positions.data(), nullptr, a.colours.data(), nullptr,
                        nullptr);
        xdl_add_command(fan, GL_TRIANGLE_FAN, 4, b.positions.data(), nullptr, b.colours.data(), nullptr,
                        nullptr);
        xdl_finish(strip, nullptr);
        xdl_finish(fan, nullptr);
        ASSERT_EQ(xdl_finalize_group(group), group);
        EXPECT_EQ(group->indices.buffer != 0, c.storage != xdl_storage_sys && c.idx_in_vram == 1);

        xdl_texmap(0, 0, 1);
        mesa_window_clear(0);
        xdl_draw(strip, 0);
        xdl_draw(fan, 0);
        std::vector<unsigned char> frame = mesa_window_read();
        expect_pixel(frame, 150, 150, red, "strip");
        expect_pixel(frame, 110, 190, red, "strip's second triangle");
        expect_pixel(frame, 350, 150, green, "fan");
        expect_pixel(frame, 250, 150, k_black, "between");
        expect_pixel(frame, 150, 250, k_black, "above");

        mesa_window_clear(0);
        xdl_draw(strip, 0.5f);
        frame = mesa_window_read();
        expect_pixel(frame, 120, 120, red, "first triangle");
        expect_pixel(frame, 180, 180, k_black, "second triangle, not drawn");
        EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
        xdl_destroy(strip);
        xdl_destroy(fan);
    }
    OGL_bind_vbo(0);
    OGL_bind_vbo_ind(0);
}

// A unit square of two triangles, drawn per instance; its arrays live in client memory.
const float k_unit_square[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};

void bind_unit_square(rgb colour)
{
    OGL_bind_vbo(0);
    OGL_setclientstate_BAD(ogl_nrm_off, ogl_col_off, 0);
    glExt.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, k_unit_square);
    glExt.glVertexAttrib4f(2, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1);
}

// The rows of a transform that scales the unit square by `size` and moves it to (x, y).
std::vector<float> placement(float x, float y, float size)
{
    return {size, 0, 0, x, 0, size, 0, y, 0, 0, 1, 0};
}

const float k_places[3][2] = {{50, 400}, {250, 420}, {500, 380}};

void expect_three_squares(const std::vector<unsigned char>& frame, rgb colour, int drawn)
{
    for (int i = 0; i < 3; ++i)
    {
        const rgb want = i < drawn ? colour : k_black;
        const int x = int(k_places[i][0]) + 20, y = int(k_places[i][1]) + 20;
        EXPECT_NEAR(frame[(size_t(y) * MESA_W + size_t(x)) * 4 + 2], want.b, 3) << "instance " << i;
    }
    EXPECT_EQ(frame[(size_t(300) * MESA_W + 700) * 4 + 2], 0) << "nothing elsewhere";
}

// Instances of a draw list: one instanced call, one draw per record from a mapped GL buffer
// ("--no_instancing"), and one draw per record from client memory. The per-record paths leave the
// identity rows behind.
TEST_F(GeometryOnMesa, InstancedDrawListsDrawEveryInstanceOnBothPaths)
{
    ASSERT_NE(glExt.glVertexAttribDivisorARB, nullptr) << "Mesa offers instancing";
    struct instance_case
    {
        const char* label;
        xdl_storage_option storage;
        int instancing;
    };
    const instance_case cases[] = {{"instanced_call", xdl_storage_agp, 1},
                                   {"mapped_one_by_one", xdl_storage_vram, 0},
                                   {"client_one_by_one", xdl_storage_sys, 1}};
    const rgb blue = {0, 0, 255};
    for (const instance_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        glExt.instance_avail = c.instancing;
        xdl_group* group = xdl_allocate_group(c.storage);
        xdl* list = xdl_allocate(group, GL_POINTS, 1, 1, 1, 0, 1);
        for (const auto& place : k_places)
        {
            const std::vector<float> rows = placement(place[0], place[1], 40);
            xdl_add_command(list, GL_POINTS, 1, rows.data(), rows.data() + 3, rows.data() + 6,
                            rows.data() + 10, nullptr);
        }
        xdl_finish(list, nullptr);
        xdl_finalize_group(group);
        EXPECT_EQ(xdl_instancing_path(glExt, c.storage), c.storage == xdl_storage_agp);

        mesa_window_clear(0);
        bind_unit_square(blue);
        xdl_set_instance(GL_TRIANGLES, 6);
        xdl_draw_instanced(list, 0);
        expect_three_squares(mesa_window_read(), blue, 3);

        mesa_window_clear(0);
        bind_unit_square(blue);
        xdl_draw_instanced(list, 0.7f);
        expect_three_squares(mesa_window_read(), blue, 2);
        float row[4] = {};
        glExt.glGetVertexAttribfv(4, GL_CURRENT_VERTEX_ATTRIB, row);
        if (c.storage != xdl_storage_agp)
        {
            EXPECT_EQ(std::vector<float>(row, row + 4), std::vector<float>({0, 1, 0, 0}));
        }
        EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
        xdl_destroy(list);
        identity_rows();
    }
    OGL_bind_vbo(0);
}

// Stream records of position and colour drawn as triangles: two batches, each in its own buffer.
void fill_triangles(OGL_vertex_stream& stream, float x, rgb colour, int triangles)
{
    for (int t = 0; t < triangles; ++t)
    {
        const float x0 = x + 60.0f * t;
        const float corners[3][2] = {{x0, 100}, {x0 + 50, 100}, {x0, 150}};
        for (const auto& corner : corners)
        {
            float* record = stream.fill();
            const float values[7] = {corner[0],         corner[1],         0, colour.r / 255.0f,
                                     colour.g / 255.0f, colour.b / 255.0f, 1};
            std::copy(values, values + 7, record);
        }
    }
}

struct stream_case
{
    const char* label;
    stream_storage_option storage;
    bool map_range;
};

// Two frames a stream: the second reuses the first frame's batches (mapped with glMapBufferRange when
// "vbo_stream/use_mbr" is above 0) and shows only its own triangles.
TEST_F(GeometryOnMesa, StreamsDrawTheirBatchesFrameAfterFrame)
{
    const stream_case cases[] = {{"client", stream_storage_sys, false},
                                 {"dynamic", stream_storage_agp, false},
                                 {"static", stream_storage_vram, false},
                                 {"mapped_range", stream_storage_agp, true}};
    const rgb yellow = {255, 255, 0}, cyan = {0, 255, 255};
    for (const stream_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.map_range)
        {
            glExt.glMapBufferRange =
                reinterpret_cast<PFNGLMAPBUFFERRANGEPROC>(glGetProcAddress("glMapBufferRange", true));
            ASSERT_NE(glExt.glMapBufferRange, nullptr);
            g_use_mbr.value = 1;
        }
        OGL_vertex_stream stream(7, 6, c.storage);
        stream.pos_offset = 0;
        stream.col_offset = 3;
        for (int frame = 0; frame < 2; ++frame)
        {
            const float x = frame == 0 ? 50.0f : 450.0f;
            const rgb colour = frame == 0 ? yellow : cyan;
            fill_triangles(stream, x, colour, 4);
            mesa_window_clear(0);
            stream.plot_all(GL_TRIANGLES);
            const std::vector<unsigned char> pixels = mesa_window_read();
            for (int t = 0; t < 4; ++t)
                expect_pixel(pixels, int(x) + 60 * t + 10, 110, colour, "triangle");
            expect_pixel(pixels, int(frame == 0 ? 450.0f : 50.0f) + 10, 110, k_black,
                         "the other frame's place");
            // Two batches (and their GL names); the second frame allocates nothing.
            EXPECT_EQ(stream.allocations(), c.storage == stream_storage_sys ? 2 : 4);
            stream.reset();
        }
        EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
        glExt.glMapBufferRange = m_map_range;
        g_use_mbr.value = m_mbr;
    }
    OGL_bind_vbo(0);
}

// Instance records from a stream drawn over an indexed unit square: one instanced call a GL batch, one
// draw per record without instancing or from client memory.
TEST_F(GeometryOnMesa, StreamInstancesDrawTheIndexedMeshPerRecord)
{
    const unsigned int square_indices[6] = {0, 1, 2, 3, 4, 5};
    struct instance_case
    {
        const char* label;
        stream_storage_option storage;
        int instancing;
    };
    const instance_case cases[] = {{"instanced", stream_storage_agp, 1},
                                   {"gl_one_by_one", stream_storage_agp, 0},
                                   {"client", stream_storage_sys, 1}};
    const rgb magenta = {255, 0, 255};
    for (const instance_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        glExt.instance_avail = c.instancing;
        OGL_vertex_stream stream(12, 2, c.storage);
        for (const auto& place : k_places)
        {
            const std::vector<float> rows = placement(place[0], place[1], 40);
            std::copy(rows.begin(), rows.end(), stream.fill());
        }
        mesa_window_clear(0);
        bind_unit_square(magenta);
        OGL_bind_vbo_ind(0);
        stream.plot_instances(GL_TRIANGLES, 6, GL_UNSIGNED_INT, square_indices);
        expect_three_squares(mesa_window_read(), magenta, 3);
        EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
        identity_rows();
    }
    OGL_bind_vbo(0);
}

// A sphere section seen from above: rows map x east to the right and z south downwards, 0.5 pixel a unit,
// around the window's centre. The section's outline comes from an independent computation of its corners,
// and its colour near the reference point is the east tangent packed to (1, 0.5, 0.5).
TEST_F(GeometryOnMesa, SphereSectionCoversItsProjectedOutline)
{
    UTL_geoid geoid;
    geoid.radius = 1000;
    float bounds[4] = {-20, -15, 20, 15}, texture[4] = {0, 0, 1, 1};
    xdl_group* group = xdl_allocate_group(xdl_storage_vram);
    xdl* list = OGL_make_sphere_section(group, nullptr, &geoid, bounds, texture, 16, 12, 0, true, nullptr);
    xdl_finish(list, nullptr);
    xdl_finalize_group(group);
    const float scale = 0.5f;
    glExt.glVertexAttrib4f(3, scale, 0, 0, 400);
    glExt.glVertexAttrib4f(4, 0, 0, -scale, 300);
    glExt.glVertexAttrib4f(5, 0, 1, 0, 0);
    xdl_texmap(0, 0, 1);
    mesa_window_clear(0);
    xdl_draw(list, 0);
    const std::vector<unsigned char> frame = mesa_window_read();
    // The tangent is the chord to the next column, 2.5 degrees east: it dips by half that angle.
    const double pi = 3.14159265358979323846, half_step = 1.25 * pi / 180;
    const rgb tangent = {int(std::lround(255 * (0.5 + 0.5 * std::cos(half_step)))),
                         int(std::lround(255 * (0.5 - 0.5 * std::sin(half_step)))), 128};
    expect_pixel(frame, 400, 300, tangent, "reference point");
    // The east edge runs along longitude 20: x = R cos(lat) sin(20), z = -R sin(lat) in the local frame at
    // (0, 0). Just inside and just outside it, at three latitudes.
    for (double lat : {-10.0, 0.0, 10.0})
    {
        const double x = 1000 * std::cos(lat * pi / 180) * std::sin(20 * pi / 180);
        const double z = -1000 * std::sin(lat * pi / 180);
        const int sy = int(std::lround(300 - scale * z));
        const int inside = int(400 + scale * x) - 3, outside = int(400 + scale * x) + 3;
        EXPECT_GT(pixel(frame, inside, sy).r, 200) << "inside at latitude " << lat;
        expect_pixel(frame, outside, sy, k_black, "outside");
    }
    // North of the top edge nothing is drawn.
    const int top = int(300 + scale * 1000 * std::sin(15 * pi / 180));
    expect_pixel(frame, 400, top + 3, k_black, "north of the section");
    EXPECT_GT(pixel(frame, 400, top - 3).r, 200);
    EXPECT_EQ(g_gl11.glGetError(), GLenum(GL_NO_ERROR));
    xdl_destroy(list);
    OGL_bind_vbo(0);
    OGL_bind_vbo_ind(0);
}

} // namespace
