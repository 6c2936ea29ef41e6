// labels: xvfb
// A page of text drawn by the fonts on a real driver (Mesa under Xvfb) and read back with glReadPixels:
// every line's ink lies inside the box its font measures for it (one pixel of slack), and a frame that adds
// glyphs to the atlas draws the same pixels as the next frame, which adds none.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_shader.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "core/types/hl_globals.h"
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

constexpr int W = MESA_W, H = MESA_H;
constexpr int WHITE = 62;

// A rectangle of pixels or units: columns [x1, x2), rows [y1, y2); empty when x2 <= x1.
struct box
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool empty() const { return x2 <= x1 || y2 <= y1; }
};

std::ostream& operator<<(std::ostream& out, const box& b)
{
    return out << "[" << b.x1 << ", " << b.x2 << ") x [" << b.y1 << ", " << b.y2 << ")";
}

// The frame buffer as read back, bottom row first.
class page
{
public:
    void read() { m_rgba = mesa_window_read(); }
    bool ink(int x, int y) const
    {
        const unsigned char* p = &m_rgba[(size_t(y) * W + size_t(x)) * 4];
        return std::max({p[0], p[1], p[2]}) > 48;
    }
    // The bounding box of the ink within `area`.
    box ink_in(const box& area) const
    {
        box found{1e9f, 1e9f, -1e9f, -1e9f};
        for (int y = std::max(0, int(area.y1)); y < std::min(H, int(area.y2)); ++y)
            for (int x = std::max(0, int(area.x1)); x < std::min(W, int(area.x2)); ++x)
                if (ink(x, y))
                {
                    found.x1 = std::min(found.x1, float(x)), found.x2 = std::max(found.x2, float(x + 1));
                    found.y1 = std::min(found.y1, float(y)), found.y2 = std::max(found.y2, float(y + 1));
                }
        return found;
    }
    const std::vector<unsigned char>& rgba() const { return m_rgba; }

private:
    std::vector<unsigned char> m_rgba;
};

class TextPageOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite() { mesa_window_open(true, false); }
    static void TearDownTestSuite() { mesa_window_close(); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        colr.col_assign(WHITE, 1, 1, 1);
        mesa_window_2d();
        clear();
    }

    static void clear() { mesa_window_clear(0); }

    // The box one line of `font` measures: `width` wide from its justified start, ascent above and descent
    // below the baseline y.
    static box line_box(OGL_font* font, float x, float y, float width, just_t just)
    {
        const float left = OGL_font::line_start_x(x, width, just);
        return {left, y - font->get_line_descent(), left + width, y + font->get_line_ascent()};
    }

    // Ink was drawn, and all of it within `expected` (one pixel of slack on every side); the search covers
    // `expected` widened by `margin`.
    static void expect_ink_inside(const page& p, const box& expected, float margin = 12)
    {
        const box area{expected.x1 - margin, expected.y1 - margin, expected.x2 + margin,
                       expected.y2 + margin};
        const box ink = p.ink_in(area);
        ASSERT_FALSE(ink.empty()) << "no ink near " << expected;
        EXPECT_GE(ink.x1, std::floor(expected.x1) - 1) << ink << " in " << expected;
        EXPECT_LE(ink.x2, std::ceil(expected.x2) + 1) << ink << " in " << expected;
        EXPECT_GE(ink.y1, std::floor(expected.y1) - 1) << ink << " in " << expected;
        EXPECT_LE(ink.y2, std::ceil(expected.y2) + 1) << ink << " in " << expected;
    }

    // A font of its own on the standard face with the fallback face, loaded under language `lang`.
    static std::unique_ptr<OGL_font> own_font(int lang)
    {
        const int saved = mnw.lang;
        mnw.lang = lang;
        auto font = std::make_unique<OGL_font>(2);
        font->clear(k_font_std_face, font_fx_solid, 0, 0, 10.5f, 1.0f);
        font->add_face(k_font_fallback_face, 10.5f);
        mnw.lang = saved;
        return font;
    }
};

struct line_case
{
    const char* name;
    const char* text;
    charset_t charset;
    just_t just;
    float x, y;
};

// Lines 40 units apart, so that the search around one never reaches the next.
const line_case k_lines[] = {
    {"standard_left", "Standard text, left", 0, JUST_LEFT, 20, 560},
    {"bold_centre", "Bold text, centred", 1, JUST_CENTRE, 400, 520},
    {"standard_right", "Right-aligned text", 0, JUST_RIGHT, 780, 480},
    {"bold_left", "Bold WAVE of type", 1, JUST_LEFT, 20, 440},
    {"cjk_from_the_fallback_face", "\xe4\xb8\xad\xe6\x96\x87", 0, JUST_CENTRE, 400, 400},
};

TEST_F(TextPageOnMesa, EveryLineInkIsInsideItsMeasuredBox)
{
    for (const line_case& c : k_lines)
        OGL_string(WHITE, c.x, c.y, c.text, 9999, c.charset, c.just, 1);
    page p;
    p.read();
    for (const line_case& c : k_lines)
    {
        SCOPED_TRACE(c.name);
        float fixed = 0;
        OGL_font* font = OGL_font_for_charset(c.charset, &fixed);
        expect_ink_inside(p, line_box(font, c.x, c.y, font->measure_string(c.text), c.just));
    }
    // The CJK line came from the fallback face.
    OGL_font* standard = OGL_get_font_obj();
    ASSERT_GE(standard->faces.size(), 2u);
    EXPECT_EQ(standard->glyphs.at(0x4E2D).face, standard->faces[1]->face);
    EXPECT_EQ(standard->glyphs.at(0x4E2D).error, 0);
    // The bold line is drawn in the bold face, which sets the same text wider.
    float fixed = 0;
    OGL_font* bold = OGL_font_for_charset(1, &fixed);
    EXPECT_NE(bold, standard);
    EXPECT_GT(bold->measure_string("Bold WAVE of type"), standard->measure_string("Bold WAVE of type"));
}

TEST_F(TextPageOnMesa, AWrappedParagraphKeepsEveryLineInsideTheWrapWidth)
{
    const std::string text = "A paragraph of plain words that is far too long for one line of two hundred "
                             "units, so the layout breaks it at blanks into several lines going downwards.";
    const float x = 20, y = 360, wrap = 200;
    const float next = OGL_string(WHITE, x, y, text, wrap, 0, JUST_LEFT, 1);
    page p;
    p.read();
    OGL_font* font = OGL_get_font_obj();
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const int lines = font->get_line_count(begin, begin + text.size(), wrap);
    ASSERT_GE(lines, 3);
    const float step = font->get_line_height();
    EXPECT_FLOAT_EQ(next, std::floor(y) - float(lines) * step);
    // Each line sits in its own band and none is wider than the wrap width.
    for (int i = 0; i < lines; ++i)
    {
        SCOPED_TRACE("line " + std::to_string(i));
        const float baseline = std::floor(y) - float(i) * step;
        const box band{x, baseline - font->get_line_descent(), x + wrap, baseline + font->get_line_ascent()};
        const box ink = p.ink_in({0, baseline - 2, float(W), baseline + font->get_line_ascent()});
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.x1, band.x1 - 1);
        EXPECT_LE(ink.x2, band.x2 + 1);
    }
    expect_ink_inside(p,
                      {x, std::floor(y) - float(lines - 1) * step - font->get_line_descent(), x + wrap,
                       std::floor(y) + font->get_line_ascent()},
                      4);
}

TEST_F(TextPageOnMesa, FixedAdvanceDigitsEachFillTheirOwnCell)
{
    const float x = 20, y = 200;
    OGL_string(WHITE, x, y, "0123456789", 9999, 4, JUST_LEFT, 1);
    page p;
    p.read();
    float fixed = 0;
    OGL_font* bold = OGL_font_for_charset(4, &fixed);
    ASSERT_EQ(fixed, 10.0f);
    expect_ink_inside(p, line_box(bold, x, y, 10 * fixed, JUST_LEFT));
    for (int digit = 0; digit < 10; ++digit)
    {
        SCOPED_TRACE("digit " + std::to_string(digit));
        const float cell = x + float(digit) * fixed;
        const float glyph = bold->glyphs.at(uint32_t('0' + digit)).advance;
        const box ink = p.ink_in({cell, y - 4, cell + fixed, y + bold->get_line_ascent() + 1});
        ASSERT_FALSE(ink.empty());
        // The digit starts at its cell's pen position and ends within its own advance.
        EXPECT_LE(ink.x1, cell + 2);
        EXPECT_LE(ink.x2, cell + glyph + 1);
    }
}

TEST_F(TextPageOnMesa, CyrillicUnderRussianIsCondensed)
{
    const std::string word =
        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"; // Привет мир
    const std::unique_ptr<OGL_font> normal = own_font(0), russian = own_font(3);
    const auto* begin = reinterpret_cast<const unsigned char*>(word.data());
    const auto* end = begin + word.size();
    const float wide = normal->measure_range(begin, end), narrow = russian->measure_range(begin, end);
    EXPECT_NEAR(narrow, wide * 58982.0f / 65536.0f, 2.0f);
    EXPECT_EQ(russian->get_line_height(), normal->get_line_height());
    normal->draw_range(WHITE, 20, 120, begin, end, 0, 9999, JUST_LEFT, 1);
    russian->draw_range(WHITE, 20, 80, begin, end, 0, 9999, JUST_LEFT, 1);
    page p;
    p.read();
    {
        SCOPED_TRACE("normal");
        expect_ink_inside(p, line_box(normal.get(), 20, 120, wide, JUST_LEFT));
    }
    {
        SCOPED_TRACE("condensed");
        expect_ink_inside(p, line_box(russian.get(), 20, 80, narrow, JUST_LEFT));
    }
    const box ink_wide = p.ink_in({0, 110, float(W), 140}), ink_narrow = p.ink_in({0, 70, float(W), 100});
    EXPECT_LT(ink_narrow.x2 - ink_narrow.x1, ink_wide.x2 - ink_wide.x1 - 4);
}

TEST_F(TextPageOnMesa, AFrameThatAddsGlyphsDrawsWhatTheNextFrameDraws)
{
    const std::unique_ptr<OGL_font> owned = own_font(0);
    OGL_font* font = owned.get();
    // Enough new glyphs to add shelves to the atlas, between lines whose glyphs are already there.
    std::string fresh;
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 240; ++cp)
    {
        fresh += char(0xE0 | (cp >> 12));
        fresh += char(0x80 | ((cp >> 6) & 0x3F));
        fresh += char(0x80 | (cp & 0x3F));
    }
    const std::string known = "Lines drawn before and after the new glyphs";
    const auto draw_frame = [&]
    {
        clear();
        const auto* k = reinterpret_cast<const unsigned char*>(known.data());
        const auto* f = reinterpret_cast<const unsigned char*>(fresh.data());
        font->begin_multi_draw_range(WHITE, 1);
        font->draw_range(WHITE, 20, 580, k, k + known.size(), 0, 9999, JUST_LEFT, 1);
        font->draw_range(WHITE, 20, 550, f, f + fresh.size(), 0, 760, JUST_LEFT, 1);
        font->draw_range(WHITE, 20, 60, k, k + known.size(), 0, 9999, JUST_LEFT, 1);
        font->end_multi_draw_range();
        page p;
        p.read();
        return p;
    };
    const int height_before = font->tex_height;
    const uint64_t uploads_before = font->uploads;
    const page first = draw_frame();
    EXPECT_GT(font->tex_height, height_before) << "the atlas grew during the frame";
    EXPECT_GT(font->uploads, uploads_before);
    const uint64_t uploads_after = font->uploads;
    const page second = draw_frame();
    EXPECT_EQ(font->uploads, uploads_after) << "the second frame adds nothing";
    size_t differing = 0;
    for (size_t i = 0; i < first.rgba().size(); ++i)
        differing += first.rgba()[i] != second.rgba()[i];
    EXPECT_EQ(differing, 0u);
    expect_ink_inside(second, line_box(font, 20, 580, font->measure_string(known), JUST_LEFT), 8);
    expect_ink_inside(second, line_box(font, 20, 60, font->measure_string(known), JUST_LEFT), 8);
}
} // namespace
