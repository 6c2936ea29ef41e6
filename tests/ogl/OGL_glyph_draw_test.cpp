// labels: xvfb
// Glyph quads on a real driver (Mesa under Xvfb), read back with glReadPixels: a batch longer than one
// buffer of quads, the outline colour of a two-channel font, the cells of a numeric display and the grey
// box behind a string.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_font.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_number.h"
#include "core/OGL/OGL_quad_stream.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using get_integer_fn = void(GLAPIENTRY*)(GLenum, GLint*);

constexpr int W = MESA_W, H = MESA_H;
constexpr int WHITE = 62, RED = 63, GREEN = 64, BLACK_BOX = 12;

struct rgba
{
    int r, g, b;
};

// The frame buffer as read back, bottom row first.
class frame
{
public:
    frame() : m_rgba(mesa_window_read()) {}
    rgba at(int x, int y) const
    {
        const unsigned char* p = &m_rgba[(size_t(y) * W + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels in columns [x1, x2) and rows [y1, y2) for which `test` holds.
    template <class Test> int count(int x1, int y1, int x2, int y2, Test test) const
    {
        int n = 0;
        for (int y = std::max(0, y1); y < std::min(H, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(W, x2); ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    int ink(int x1, int y1, int x2, int y2) const
    {
        return count(x1, y1, x2, y2, [](rgba c) { return std::max({c.r, c.g, c.b}) > 64; });
    }
    const std::vector<unsigned char>& bytes() const { return m_rgba; }

private:
    std::vector<unsigned char> m_rgba;
};

class GlyphsOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite() { mesa_window_open(true, true); }
    static void TearDownTestSuite() { mesa_window_close(); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        colr.col_assign(WHITE, 1, 1, 1);
        colr.col_assign(RED, 1, 0, 0);
        colr.col_assign(GREEN, 0, 1, 0);
        mesa_window_2d();
        clear(0);
    }

    static void clear(float grey) { mesa_window_clear(grey); }

    static std::unique_ptr<OGL_font> own_font(font_fx_type fx, float size, float ratio = 0)
    {
        auto font = std::make_unique<OGL_font>(2);
        font->clear(k_font_std_face, fx, ratio, 0, size, 1.0f);
        return font;
    }
};

// 25 lines of 48 glyphs, 1,200 quads in one scope: the stream draws the first 1,024 at its flush and the
// rest at the end; every line's first and last glyph reaches the screen, and the index buffer holds the two
// triangles of every quad.
TEST_F(GlyphsOnMesa, ABatchLongerThanOneBufferDrawsEveryGlyph)
{
    auto font = own_font(font_fx_solid, 10.5f);
    const int lines = 25, per_line = 48;
    const std::string line(per_line, 'M');
    const float advance = font->measure_string("M");
    ASSERT_GT(advance, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    font->begin_multi_draw_range(WHITE, 1);
    for (int i = 0; i < lines; ++i)
        font->draw_range(WHITE, 10, 580 - 20.0f * i, p, p + line.size(), 0, 9999, JUST_LEFT, 1);
    OGL_quad_stream* stream = OGL_quad_stream::shared();
    EXPECT_EQ(stream->quad_count, lines * per_line - OGL_quad_stream::QUADS) << "flushed at 1,024 quads";
    font->end_multi_draw_range();
    EXPECT_EQ(stream->quad_count, 0);
    EXPECT_EQ(stream->write_ptr, nullptr);

    const frame f;
    for (int i = 0; i < lines; ++i)
    {
        SCOPED_TRACE("line " + std::to_string(i));
        const int base = 580 - 20 * i;
        const int last = int(10 + advance * (per_line - 1));
        EXPECT_GT(f.ink(10, base, int(10 + advance), base + 10), 0) << "first glyph";
        EXPECT_GT(f.ink(last, base, int(last + advance), base + 10), 0) << "last glyph";
    }

    std::vector<unsigned short> indices(size_t(OGL_quad_stream::QUADS) * 6);
    auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(WIN_gl_get_proc("glBindBuffer"));
    auto get = reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(WIN_gl_get_proc("glGetBufferSubData"));
    bind(GL_COPY_READ_BUFFER, stream->index_buffer);
    get(GL_COPY_READ_BUFFER, 0, GLsizeiptr(indices.size() * 2), indices.data());
    bind(GL_COPY_READ_BUFFER, 0);
    for (int k = 0; k < OGL_quad_stream::QUADS; ++k)
    {
        const unsigned short v = static_cast<unsigned short>(4 * k);
        const std::vector<unsigned short> quad(indices.begin() + 6 * k, indices.begin() + 6 * k + 6);
        ASSERT_EQ(quad, (std::vector<unsigned short>{v, static_cast<unsigned short>(v + 1),
                                                     static_cast<unsigned short>(v + 2), v,
                                                     static_cast<unsigned short>(v + 2),
                                                     static_cast<unsigned short>(v + 3)}))
            << "quad " << k;
    }
}

// An outlined font keeps two coverages a texel: the body (red byte) and the stroke (green byte). Every
// pixel of a glyph's cell shows the body colour over the body, the outline colour over the stroke, both
// premultiplied and blended over what was there; drawn with one colour the stroke shows nothing. The
// expected pixels come from the atlas bytes of that glyph, so the stroke must be wide enough to cover whole
// texels and thin enough to leave the stems' middles to the body.
TEST_F(GlyphsOnMesa, EveryPixelOfAnOutlinedGlyphMixesBodyAndOutlineByTheAtlasCoverage)
{
    auto font = own_font(font_fx_outline, 48, 0.025f);
    ASSERT_NE(font->fx.dual_channel, 0);
    const unsigned char text[] = "H";
    struct outline_case
    {
        const char* what;
        int outline;
        float alpha;
        float background;
    };
    const outline_case cases[] = {
        {"green outline over black", GREEN, 1.0f, 0},
        {"green outline at half alpha over white", GREEN, 0.5f, 1},
        {"one colour: no outline", RED, 1.0f, 0},
    };
    const float pen_x = 100, pen_y = 300;
    for (const outline_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        clear(c.background);
        font->draw_range(RED, c.outline, pen_x, pen_y, text, text + 1, 0, 9999, JUST_LEFT, c.alpha);
        const frame f;
        const OGL_char_info& g = font->glyphs.at('H');
        ASSERT_EQ(g.error, 0);
        const float outline_alpha = c.outline == RED ? 0 : c.alpha, outline_green = c.outline == RED ? 0 : 1;
        int body = 0, rim = 0, wrong = 0;
        for (int ty = g.tex_y1; ty < g.tex_y2; ++ty)
            for (int tx = g.tex_x1; tx < g.tex_x2; ++tx)
            {
                const unsigned char* texel =
                    font->atlas_pixels + (size_t(ty) * size_t(font->tex_width) + size_t(tx)) * 2;
                body += texel[0] == 255 && texel[1] == 0;
                rim += texel[1] == 255;
                const float ao = texel[1] / 255.0f * outline_alpha;
                const float am = texel[0] / 255.0f * (1 - ao) * c.alpha;
                const float rest = c.background * (1 - ao - am);
                const rgba want{int(std::lround(255 * (am + rest))),
                                int(std::lround(255 * (outline_green * ao + rest))),
                                int(std::lround(255 * rest))};
                const int x = int(pen_x + g.offset_x) + tx - g.tex_x1,
                          y = int(pen_y + g.offset_y) + ty - g.tex_y1;
                const rgba got = f.at(x, y);
                if (std::abs(got.r - want.r) > 3 || std::abs(got.g - want.g) > 3 ||
                    std::abs(got.b - want.b) > 3)
                {
                    if (wrong++ == 0)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g
                                      << "," << got.b << ", expected " << want.r << "," << want.g << ","
                                      << want.b << " for coverages " << int(texel[0]) << "/" << int(texel[1]);
                }
            }
        EXPECT_GT(body, 20) << "texels of the body alone";
        EXPECT_GT(rim, 20) << "texels of the stroke alone";
        EXPECT_EQ(wrong, 0) << "pixels that differ";

        GLint src = 0, dst = 0;
        reinterpret_cast<get_integer_fn>(WIN_gl_get_proc("glGetIntegerv"))(GL_BLEND_SRC_RGB, &src);
        reinterpret_cast<get_integer_fn>(WIN_gl_get_proc("glGetIntegerv"))(GL_BLEND_DST_RGB, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA) << "the standard blend function is back";
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// A numeric display draws each digit, the minus sign, the decimal point and the thousands separators in
// fixed 10-unit cells: the same pixels as those characters drawn one by one at their cells.
TEST_F(GlyphsOnMesa, NumberCellsHoldTheDigitsSignPointAndSeparators)
{
    struct number_case
    {
        float value;
        int digits, decimals;
        const char* shown;     // the digits, most significant first
        bool minus;
        float point;           // the decimal point's x from the first cell; below 0 for none
        std::vector<float> commas;
    };
    const number_case cases[] = {
        {1234.567f, 6, 2, "123457", false, 35, {5}},
        {-12.5f, 4, 1, "0125", true, 25, {}},
        {-1234567.0f, 8, 0, "01234567", true, -1, {45, 15}},
        {-0.0005f, 3, 2, "000", false, 5, {}},
    };
    const float x = 100, y = 300;
    for (const number_case& c : cases)
    {
        SCOPED_TRACE(c.value);
        clear(0);
        OGL_number(WHITE, x, y, c.value, c.digits, c.decimals, 4, 0, JUST_LEFT);
        const frame number;
        clear(0);
        for (size_t i = 0; c.shown[i] != 0; ++i)
            OGL_char(WHITE, x + 10.0f * float(i), y, c.shown[i]);
        if (c.minus)
            OGL_char(WHITE, x - 9, y, '-');
        if (c.point >= 0)
            OGL_char(WHITE, x + c.point, y, '.');
        for (float comma : c.commas)
            OGL_char(WHITE, x + comma, y, ',');
        const frame cells;
        EXPECT_GT(cells.ink(80, 290, 200, 320), 0);
        EXPECT_TRUE(number.bytes() == cells.bytes());
    }
}

// The grey string: a half-transparent black box 2 units wider than the text on each side, from 1 unit
// below the baseline to 9 above it, with the text centred on x over it; an empty text leaves a 4-unit box.
TEST_F(GlyphsOnMesa, AGreyStringSitsOnAHalfDarkBoxCentredAtX)
{
    colr.col_assign(BLACK_BOX, 0, 0, 0);
    const float x = 400, y = 300;
    const std::string text = "Grey";
    const float half = font_from_enum(0)->measure_string(text) * 0.5f;
    ASSERT_GT(half, 4);
    clear(1);
    OGL_gray_string(RED, x, y, text);
    const frame f;
    const auto half_dark = [](rgba c) { return c.r > 110 && c.r < 145 && c.g == c.r && c.b == c.r; };
    const auto white = [](rgba c) { return c.r == 255 && c.g == 255 && c.b == 255; };
    const auto red = [](rgba c) { return c.r > 200 && c.g < 60; };
    // The box's edges may fall inside a pixel: the columns checked are one whole pixel in or out.
    const int left = int(x - half - 2), right = int(x + half + 2);
    EXPECT_TRUE(half_dark(f.at(left + 1, int(y) + 8))) << "inside the box's top-left corner";
    EXPECT_TRUE(half_dark(f.at(left + 1, int(y) - 1))) << "inside the box's bottom-left corner";
    EXPECT_TRUE(half_dark(f.at(right - 1, int(y))));
    EXPECT_TRUE(white(f.at(left - 1, int(y) + 4))) << "left of the box";
    EXPECT_TRUE(white(f.at(right + 1, int(y) + 4))) << "right of the box";
    EXPECT_TRUE(white(f.at(left + 1, int(y) + 9))) << "above the box";
    EXPECT_TRUE(white(f.at(left + 1, int(y) - 2))) << "below the box";
    // The text's ink is red and centred on x.
    int ink_left = W, ink_right = -1;
    for (int yy = int(y) - 4; yy < int(y) + 14; ++yy)
        for (int xx = left - 4; xx < right + 4; ++xx)
            if (red(f.at(xx, yy)))
                ink_left = std::min(ink_left, xx), ink_right = std::max(ink_right, xx + 1);
    ASSERT_LT(ink_left, ink_right);
    EXPECT_GE(ink_left, left + 1);
    EXPECT_LE(ink_right, right - 1);
    EXPECT_NEAR((ink_left + ink_right) / 2.0f, x, 3.0f);

    clear(1);
    OGL_gray_string(RED, x, y, "");
    const frame empty;
    EXPECT_EQ(empty.count(int(x) - 10, int(y) - 5, int(x) + 10, int(y) + 15, half_dark), 4 * 10);
    EXPECT_EQ(empty.count(0, 0, W, H, red), 0);
}
} // namespace
