// labels: unit
#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_number.h"
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_resource.h"
#include "core/types/hl_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Expected widths come from FreeType itself: the reference face is opened here, at the standard font's
// size, and asked for each advance.
class reference_face
{
public:
    // Opens the named resource as a FreeType face at 72 dpi, so the 26.6 character size of
    // pixel_size × 64 makes one point one pixel and advances come out in the same pixels the font
    // under test uses. condense is the transform's horizontal scale in 16.16 fixed point, where
    // 65536 is 1.0.
    reference_face(const char* name, float pixel_size, FT_Fixed condense = 65536)
    {
        FT_Init_FreeType(&m_library);
        int size = 0;
        const char* data = UTL_resource_get_memory(name, size);
        FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(data), size, 0, &m_face);
        FT_Set_Char_Size(m_face, 0, FT_F26Dot6(pixel_size * 64), 72, 72);
        // Only x is scaled, so advances shrink while the size's line metrics stay as they are:
        // 58982 / 65536 is about 0.9 of each advance.
        FT_Matrix matrix = {condense, 0, 0, 65536};
        FT_Set_Transform(m_face, &matrix, nullptr);
    }
    ~reference_face()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Returns 0 for a code point the face lacks (glyph index 0) or cannot load, the same 0 the
    // font under test reports for a tab or a code point no face has. Otherwise the 26.6 advance is
    // converted: 448 becomes 7.0 pixels.
    float advance(uint32_t cp) const
    {
        if (FT_Get_Char_Index(m_face, cp) == 0 || FT_Load_Char(m_face, cp, FT_LOAD_TARGET_LIGHT) != 0)
            return 0;
        return float(m_face->glyph->advance.x) / 64.0f;
    }
    // Sum of the advances of an ASCII text, pixel by pixel as the layout sums them.
    float width(const std::string& text) const
    {
        float sum = 0;
        // Each byte is taken as one code point, which holds only for ASCII text; a byte above 127
        // would be looked up as that Latin-1 code point.
        for (unsigned char c : text)
            sum += advance(c);
        return sum;
    }
    // The face's line height in 26.6 units, converted to pixels like the advances.
    float line_height() const { return float(m_face->size->metrics.height) / 64.0f; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Views a string's bytes as unsigned so they can serve as the begin and end pointers the UTF-8 and
// layout calls take. The pointer is valid only while the string lives and is unchanged.
static const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// ---- UTF-8 ----

struct utf8_case
{
    const char* name;
    std::string text;
    std::vector<uint32_t> code_points;
};

// Each case is decoded to its end, one code point per call. A malformed run gives a single U+FFFD,
// and decoding resumes at the next byte that can start a character. The three stray 0x80 bytes
// become one U+FFFD before 'b', while a lone E2 lead is replaced alone and the 'a' after it is
// kept.
TEST(Utf8, DecodesAndReplacesBadSequencesWithoutLeavingTheText)
{
    const utf8_case cases[] = {
        {"ascii", "ab", {'a', 'b'}},
        {"two three four", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"stray continuation run",
         "a\x80\x80\x80"
         "b",
         {'a', 0xFFFD, 'b'}},
        {"byte F8 to FF",
         "\xff"
         "a",
         {0xFFFD, 'a'}},
        {"truncated at the end", "a\xe2\x82", {'a', 0xFFFD}},
        {"interrupted",
         "\xe2"
         "ab",
         {0xFFFD, 'a', 'b'}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", {0xFFFD}},
    };
    for (const utf8_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy of exactly the text's bytes, so that a read past the end shows under the sanitizers.
        std::vector<unsigned char> text(c.text.begin(), c.text.end());
        std::vector<uint32_t> decoded;
        for (const unsigned char* p = text.data(); p < text.data() + text.size();)
            decoded.push_back(OGL_utf8_decode(p, text.data() + text.size(), &p));
        EXPECT_EQ(decoded, c.code_points);
    }
}

// OGL_utf8_prev(begin, p) returns the start of the character that ends at p. From b+6 it steps
// over the three bytes of U+20AC to b+3, and from b+3 over the two bytes of é to b+1. A run of
// continuation bytes with no lead is stepped over whole, matching the decoder's single U+FFFD for
// such a run.
TEST(Utf8, SteppingBackStopsAtTheStartOfEachCharacter)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac";
    const unsigned char* b = bytes(text);
    EXPECT_EQ(OGL_utf8_prev(b, b + 6), b + 3);
    EXPECT_EQ(OGL_utf8_prev(b, b + 3), b + 1);
    EXPECT_EQ(OGL_utf8_prev(b, b + 1), b);
    const std::string stray = "\x80\x80";
    EXPECT_EQ(OGL_utf8_prev(bytes(stray), bytes(stray) + 2), bytes(stray)) << "a stray run is one character";
}

// ---- effects ----

TEST(FontEffects, BlurWeights)
{
    // The expected kernels are symmetric and 2·floor(2r)+1 taps long for these radii: 0.3 gives 1
    // tap and 2.0 gives 9. Each sums to just under 256 (254 for 0.3, 252 for 2.0), so full
    // coverage comes back slightly dimmer after blurring.
    EXPECT_EQ(fx_blur_weights(0.3f), (std::vector<uint32_t>{254}));
    EXPECT_EQ(fx_blur_weights(0.5f), (std::vector<uint32_t>{27, 201, 27}));
    EXPECT_EQ(fx_blur_weights(1.0f), (std::vector<uint32_t>{13, 62, 103, 62, 13}));
    EXPECT_EQ(fx_blur_weights(1.5f), (std::vector<uint32_t>{9, 28, 55, 69, 55, 28, 9}));
    EXPECT_EQ(fx_blur_weights(2.0f), (std::vector<uint32_t>{7, 16, 31, 46, 52, 46, 31, 16, 7}));
}

// Wraps the caller's vector as a one-byte-per-pixel FreeType bitmap without copying it. The vector
// must hold width × rows bytes and outlive the bitmap, and a pitch equal to width means the rows
// are packed.
static FT_Bitmap grey_bitmap(std::vector<unsigned char>& pixels, int width, int rows)
{
    FT_Bitmap bitmap = {};
    bitmap.width = unsigned(width);
    bitmap.rows = unsigned(rows);
    bitmap.pitch = width;
    bitmap.buffer = pixels.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    return bitmap;
}

// The cell is read as interleaved pairs: the even byte of each pixel takes the glyph and the odd
// byte takes the stroke unchanged. The glyph values match glyph × (255 − stroke) / 255, truncated:
// 200·127/255 gives 99, a full stroke gives 0 and no stroke keeps 200.
TEST(FontEffects, OutlineReducesTheGlyphUnderTheStroke)
{
    const unsigned char strokes[] = {128, 255, 0};
    const unsigned char expected[] = {99, 0, 200};
    std::vector<unsigned char> glyph_px(3, 200), stroke_px(strokes, strokes + 3);
    const FT_Bitmap glyph = grey_bitmap(glyph_px, 3, 1), stroke = grey_bitmap(stroke_px, 3, 1);
    std::vector<unsigned char> cell(6, 0);
    fx_outline_composite_bitmap(&g_font_fx[1], &glyph, 0, 0, &stroke, 0, 0, cell.data(), 2, 6, 3, 1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cell[size_t(2 * i)], expected[i]);
        EXPECT_EQ(cell[size_t(2 * i + 1)], strokes[i]);
    }
}

// Coverage taken from the glyph channel reappears in the second channel, so each row's two bytes
// still sum to 200. The loss grows with distance from the middle row of the 1 × 5 glyph: 0 at row
// 2, 10 one row away and 21 two rows away.
TEST(FontEffects, ShinyMovesCoverageAwayFromTheMiddleRow)
{
    OGL_font_fx fx = g_font_fx[3];
    fx.fx_param = 10.5f;
    std::vector<unsigned char> px(5, 200);
    const FT_Bitmap glyph = grey_bitmap(px, 1, 5);
    std::vector<unsigned char> cell(10, 0);
    fx_shiny_composite_bitmap(&fx, &glyph, 0, 0, nullptr, 0, 0, cell.data(), 2, 2, 1, 5);
    const int loss[] = {21, 10, 0, 10, 21};
    for (int row = 0; row < 5; ++row)
    {
        EXPECT_EQ(cell[size_t(2 * row)], 200 - loss[row]) << row;
        EXPECT_EQ(cell[size_t(2 * row + 1)], loss[row]) << row;
    }
}

TEST(FontEffects, BlurPasses)
{
    OGL_font_fx fx = g_font_fx[2];
    fx.fx_param = 0.3f;
    std::vector<unsigned char> full(1, 255);
    FT_Bitmap glyph = grey_bitmap(full, 1, 1);
    std::vector<unsigned char> cell(1, 0);
    // Radius 0.3 has the single weight 254, applied in both passes: 255·254>>8 = 253, then
    // 253·254>>8 = 251.
    fx_blur_composite_bitmap(&fx, &glyph, 0, 0, nullptr, 0, 0, cell.data(), 1, 1, 1, 1);
    EXPECT_EQ(cell[0], 251);

    fx.fx_param = 1.0f;
    std::vector<unsigned char> big(11 * 11, 0);
    // The lone pixel is placed at (5, 5) in an 11 × 11 cell, so the five-tap kernel fits on every
    // side and the corner stays 0.
    fx_blur_composite_bitmap(&fx, &glyph, 5, 5, nullptr, 0, 0, big.data(), 1, 11, 11, 11);
    // The centre goes through the middle tap of both passes: 255·103>>8 = 102, then 102·103>>8 =
    // 41.
    EXPECT_EQ(big[5 * 11 + 5], 41);
    EXPECT_EQ(big[5 * 11 + 3], (12 * 103) >> 8); // the row's outer tap spread down its column's centre
    EXPECT_EQ(big[0], 0);
}

TEST(FontEffects, Bounds)
{
    const OGL_font_box glyph{1, -2, 9, 10}, stroke{0, -3, 10, 11};
    OGL_font_box cell;
    // The stroke box encloses the glyph box, so the outline cell expected is exactly the stroke
    // box.
    fx_outline_compute_bounds(&g_font_fx[1], glyph, stroke, &cell);
    EXPECT_EQ((std::vector<int>{cell.x1, cell.y1, cell.x2, cell.y2}), (std::vector<int>{0, -3, 10, 11}));
    OGL_font_fx blur = g_font_fx[2];
    blur.fx_param = 1.0f;
    // Blur ignores the stroke box and widens the glyph box by 2 on each side for radius 1.0, the
    // half-width of its five-tap kernel: x1 goes from 1 to -1 and y2 from 10 to 12.
    fx_blur_compute_bounds(&blur, glyph, OGL_font_box{}, &cell);
    EXPECT_EQ((std::vector<int>{cell.x1, cell.y1, cell.x2, cell.y2}), (std::vector<int>{-1, -4, 11, 12}));
}

// ---- faces, cache and atlas ----

class FontFixture : public testing::Test
{
protected:
    // The standard face is added first and the fallback face second. The CJK check below relies on
    // that order, since it expects the glyph from faces[1] and ASCII from faces[0].
    void SetUp() override
    {
        m_font.clear(k_font_std_face, font_fx_solid, 0, 0, 10.5f, 1.0f);
        m_font.add_face(k_font_fallback_face, 10.5f);
    }
    OGL_font m_font{2};
    // Built at the same 10.5 size as m_font, so reference widths and the font's advances are in
    // the same pixels.
    reference_face m_ref{"DejaVuSans.ttf", 10.5f};
};

TEST(FontAtlas, WidthFromSizeAndRange)
{
    struct
    {
        float size;
        int range;
        int width;
    } cases[] = {{10.5f, 2, 1024}, {13, 0, 256}, {9, 1, 1024}, {0.1f, 0, 64}, {42, 1, 1024}, {3, 7, 1024}};
    for (const auto& c : cases)
    {
        OGL_font font(c.range);
        font.clear(k_font_std_face, c.size, 1.0f);
        EXPECT_EQ(font.tex_width, c.width) << c.size << " " << c.range;
    }
}

TEST_F(FontFixture, GlyphsAreCachedOnceAndPackedApartInsideTheAtlas)
{
    EXPECT_EQ(m_font.glyphs.count('A'), 1u) << "printable ASCII is preloaded";
    // A tab has advance 0 and, unlike a code point no face has, gets no entry in the glyph map.
    EXPECT_EQ(m_font.require_char(9), 0);
    EXPECT_EQ(m_font.glyphs.count(9), 0u);
    EXPECT_FLOAT_EQ(m_font.require_char('W'), m_ref.advance('W'));
    const uint64_t misses = m_font.cache_misses;
    // The second lookup of 'W' must be answered from the map, so the miss counter stays where it
    // was.
    m_font.require_char('W');
    EXPECT_EQ(m_font.cache_misses, misses);

    // Only the fallback face has the CJK character.
    EXPECT_GT(m_font.require_char(0x6C34), 0);
    EXPECT_EQ(m_font.glyphs[0x6C34].face, m_font.faces[1]->face);
    EXPECT_EQ(m_font.glyphs['A'].face, m_font.faces[0]->face);

    // A code point neither face has still gets an entry, marked OGL_GLYPH_NO_FACE, with advance 0.
    EXPECT_EQ(m_font.require_char(0x10FFFD), 0);
    EXPECT_EQ(m_font.glyphs[0x10FFFD].error, OGL_GLYPH_NO_FACE);

    std::vector<const OGL_char_info*> cells;
    // Only successfully placed glyphs with a non-empty cell take part in the packing checks.
    for (const auto& entry : m_font.glyphs)
        if (entry.second.error == 0 && entry.second.tex_x2 > entry.second.tex_x1)
            cells.push_back(&entry.second);
    for (const OGL_char_info* a : cells)
    {
        // Cells start at 1, which keeps row 0 and column 0 of the atlas out of every cell.
        ASSERT_GE(a->tex_x1, 1);
        ASSERT_GE(a->tex_y1, 1);
        ASSERT_LE(a->tex_x2, m_font.tex_width);
        ASSERT_LE(a->tex_y2, m_font.tex_height);
        for (const OGL_char_info* b : cells)
        {
            if (a != b)
            {
                // The comparisons are strict, so a cell whose x2 equals another's x1 counts as
                // touching. Packed cells must therefore leave a gap between them.
                ASSERT_TRUE(a->tex_x2 < b->tex_x1 || b->tex_x2 < a->tex_x1 || a->tex_y2 < b->tex_y1 ||
                            b->tex_y2 < a->tex_y1)
                    << "cells touch";
            }
        }
    }
}

TEST(FontAtlas, RussianCondensesAdvancesButNotLineMetrics)
{
    // The language is read when clear builds the font, so each font keeps the setting that was in
    // force at its clear. It is set back to 0 before the second font so that font, and later
    // tests, use the default.
    mnw.lang = 3;
    OGL_font condensed(2);
    condensed.clear(k_font_std_face, 10.5f, 1.0f);
    mnw.lang = 0;
    OGL_font normal(2);
    normal.clear(k_font_std_face, 10.5f, 1.0f);
    // 58982 / 65536 is about 0.9, the horizontal scale the condensed font is expected to apply to
    // its advances.
    const reference_face ref_condensed("DejaVuSans.ttf", 10.5f, 58982);
    EXPECT_FLOAT_EQ(condensed.require_char(0x0416), ref_condensed.advance(0x0416));
    EXPECT_LT(condensed.require_char(0x0416), normal.require_char(0x0416));
    EXPECT_EQ(condensed.get_line_height(), normal.get_line_height());
    EXPECT_EQ(condensed.get_line_ascent(), normal.get_line_ascent());
}

TEST(FontAtlas, ACellWiderThanTheAtlasIsRefusedButKeepsItsAdvance)
{
    // A blur this wide grows every cell by 60 pixels on each side, past the 64-pixel atlas.
    OGL_font font(0);
    font.clear(k_font_std_face, font_fx_blur, 5.0f, 0, 6, 1.0f);
    EXPECT_EQ(font.tex_width, 64);
    const reference_face ref("DejaVuSans.ttf", 6);
    EXPECT_FLOAT_EQ(font.require_char('A'), ref.advance('A'));
    // The glyph is refused a cell yet keeps the reference advance, so measuring and layout still
    // work. Since nothing was placed, the atlas height stays 0.
    EXPECT_EQ(font.glyphs['A'].error, OGL_GLYPH_NO_ROOM);
    EXPECT_EQ(font.tex_height, 0);
}

TEST(FontAtlas, HeightStopsAtTheGlLimit)
{
    const int saved = glExt.max_texture_size;
    // The limit is lowered only while the font grows, and it is set back before the checks so
    // later tests never see 40.
    glExt.max_texture_size = 40;
    OGL_font font(2);
    font.clear(k_font_std_face, 10.5f, 1.0f);
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp)
        font.require_char(cp);
    glExt.max_texture_size = saved;
    EXPECT_LE(font.tex_height, 40);
    // On this pass every CJK lookup fails for lack of a face, so none of them needs room and none
    // is refused.
    EXPECT_EQ(font.glyphs[0x4E00 + 399].error, OGL_GLYPH_NO_FACE) << "the standard face has no CJK";
    int refused = 0;
    for (const auto& entry : font.glyphs)
        refused += entry.second.error == OGL_GLYPH_NO_ROOM;
    EXPECT_EQ(refused, 0);
    // With the fallback face the CJK cells fill the capped atlas and the rest are refused.
    glExt.max_texture_size = 40;
    font.add_face(k_font_fallback_face, 10.5f);
    // The NO_FACE entries from the first pass are erased so each code point is looked up again.
    // Otherwise require_char would answer from the map and never try the new face.
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp)
        font.glyphs.erase(cp);
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp)
        font.require_char(cp);
    glExt.max_texture_size = saved;
    EXPECT_LE(font.tex_height, 40);
    // The last of the 400 is refused once the capped height is full, yet it keeps a positive
    // advance.
    EXPECT_EQ(font.glyphs[0x4E00 + 399].error, OGL_GLYPH_NO_ROOM);
    EXPECT_GT(font.glyphs[0x4E00 + 399].advance, 0);
}

TEST_F(FontFixture, Metrics)
{
    EXPECT_FLOAT_EQ(m_font.get_line_height(), m_ref.line_height());
    OGL_font empty(2);
    // A font that was never cleared has no face: its line height is -1 and its minimum aligned
    // height is 0.
    EXPECT_EQ(empty.get_line_height(), -1);
    EXPECT_EQ(empty.get_minimum_height_for_aligned_text(), 0);
    const float ascent = m_font.get_line_ascent();
    // The box from 0 to 20 has its middle at 10, and half the ascent is taken from it with
    // rounding up. An ascent of 9 would give ceil(5.5) = 6.
    EXPECT_EQ(m_font.aligned_y_for_box(0, 20), std::ceil(10 - 0.5f * ascent));
}

// ---- layout ----

TEST_F(FontFixture, MeasuringTakesTheWidestLineInWholePixels)
{
    // Lines are split at '\n' and at "\r\n", and the widest line's advance sum is truncated to
    // whole pixels. A lone '\r' is measured as a character with its own reference advance, and a
    // tab adds nothing.
    struct
    {
        std::string text;
        float width;
    } cases[] = {
        {"", 0},
        {"Hello", std::trunc(m_ref.width("Hello"))},
        {"ab\nWXYZ", std::trunc(m_ref.width("WXYZ"))},
        {"ab\rWXYZ", std::trunc(m_ref.width("ab") + m_ref.advance('\r') + m_ref.width("WXYZ"))},
        {"ab\r\nWXYZ", std::trunc(m_ref.width("WXYZ"))},
        {"tab\there", std::trunc(m_ref.width("tabhere"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_font.measure_string(c.text), c.width) << c.text;
}

TEST_F(FontFixture, FittingForwardAndBackward)
{
    const std::string text = "one two three";
    const unsigned char* b = bytes(text);
    const unsigned char* e = b + text.size();
    const float to_th = m_ref.width("one two th");
    // to_th is the width of the first ten characters, so with half a pixel to spare the eleventh
    // character, 'r', is the first that does not fit. Breaking at spaces backs up to index 8, just
    // past the space after "two".
    EXPECT_EQ(m_font.fit_forward(b, e, to_th + 0.5f, true), b + 8) << "after the last space";
    EXPECT_EQ(m_font.fit_forward(b, e, to_th + 0.5f, false), b + 10)
        << "the first character that does not fit";
    // The comparison allows equality: a sum exactly equal to the width still fits.
    EXPECT_EQ(m_font.fit_forward(b, e, to_th, false), b + 10) << "a sum equal to the width fits";
    EXPECT_EQ(m_font.fit_forward(b, e, 1000, true), e);
    // The free function, given this text and width, returns the same position as the member call
    // without word breaks.
    EXPECT_EQ(OGL_fit_forward(b, e, to_th + 0.5f), b + 10);

    const std::string six = "abcdef";
    const unsigned char* s = bytes(six);
    // fit_reverse walks back from the end and returns the earliest start whose tail fits. "def"
    // fits exactly, giving s+3, while a quarter pixel less leaves only "ef", giving s+4.
    EXPECT_EQ(m_font.fit_reverse(s, s + 6, m_ref.width("def")), s + 3);
    EXPECT_EQ(m_font.fit_reverse(s, s + 6, m_ref.width("def") - 0.25f), s + 4);
    EXPECT_EQ(m_font.fit_reverse(s, s + 6, 0.5f), s) << "not even the last character fits";
    const std::string tab = "abc\t";
    // The trailing tab adds no width, so a budget of one 'c' takes the 'c' along with the tab.
    EXPECT_EQ(m_font.fit_reverse(bytes(tab), bytes(tab) + 4, m_ref.width("c")), bytes(tab) + 2);
}

struct line_case
{
    const char* name;
    std::string text;
    float wrap;
    std::vector<std::string> lines;
};

TEST_F(FontFixture, LineBreaking)
{
    const float two_words = m_ref.width("aaa bbb") + 0.5f;
    // Wrap widths are reference widths plus half a pixel, so the named text just fits and one more
    // character does not. With a wrap of 1 nothing fits, yet each line still takes one character.
    const line_case cases[] = {
        {"unwrapped break", "one\ntwo", 9999, {"one", "two"}},
        {"CR LF is one break", "one\r\ntwo", 9999, {"one", "two"}},
        {"blank lines kept", "a\n\n\nb", 200, {"a", "", "", "b"}},
        {"wrap at the last space, spaces dropped", "aaa bbb   ccc", two_words, {"aaa bbb", "ccc"}},
        {"leading spaces drawn", "  aaa", two_words, {"  aaa"}},
        {"long word cut", "WWWWWWWWWWWW", m_ref.width("WWWW") + 0.5f, {"WWWW", "WWWW", "WWWW"}},
        {"nothing fits: one character a line", "ab", 1, {"a", "b"}},
        {"a path breaks after a slash", "at /aaa/bbb", m_ref.width("at /aaa/b") + 0.5f, {"at /aaa/", "bbb"}},
        {"not between two slashes", "ab//cd", m_ref.width("ab//c") + 0.5f, {"ab//", "cd"}},
        {"a slash before a blank leaves the break to the blank",
         "aa/ bb",
         m_ref.width("aa/ b") + 0.5f,
         {"aa/", "bb"}},
    };
    for (const line_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const unsigned char* e = bytes(c.text) + c.text.size();
        std::vector<std::string> lines;
        for (const unsigned char* p = bytes(c.text); p < e;)
        {
            // Each call lays out one line from p. [begin, end) is the part drawn, and next is
            // where the following line starts, past a break or dropped spaces. A third argument of
            // 0 uses the font's own advances, while 8 in LineWidthsAndJustification gives fixed
            // cells.
            const OGL_text_line l = m_font.break_line(p, e, 0, c.wrap);
            lines.emplace_back(reinterpret_cast<const char*>(l.begin), size_t(l.end - l.begin));
            // ASSERT ends the case at once if a call makes no progress, rather than looping
            // forever.
            ASSERT_GT(l.next, p);
            p = l.next;
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(FontFixture, LineWidthsAndJustification)
{
    const std::string text = "aaa bbb ccc";
    const unsigned char* b = bytes(text);
    const OGL_text_line l = m_font.break_line(b, b + text.size(), 0, m_ref.width("aaa bbb c"));
    EXPECT_FLOAT_EQ(l.width, m_ref.width("aaa bbb")) << "the trailing space is not part of the width";
    // Left keeps x, centre moves it back by half the width and right by the whole width. A
    // justification value the call does not name, such as 7, is treated as left.
    EXPECT_EQ(OGL_font::line_start_x(100, l.width, JUST_LEFT), 100);
    EXPECT_EQ(OGL_font::line_start_x(100, l.width, JUST_CENTRE), 100 - 0.5f * l.width);
    EXPECT_EQ(OGL_font::line_start_x(100, l.width, JUST_RIGHT), 100 - l.width);
    EXPECT_EQ(OGL_font::line_start_x(100, l.width, 7), 100);
    const OGL_text_line fixed = m_font.break_line(b, b + 5, 8, 9999);
    // With a fixed advance of 8 each of the five bytes counts as one cell: 5 × 8 = 40.
    EXPECT_EQ(fixed.width, 40) << "five cells of 8 units";
}

TEST_F(FontFixture, DrawnPositionsWithoutAContext)
{
    // With no GL context nothing is drawn, but the layout still runs and draw_range returns the y
    // below what it laid out.
    const float line = m_font.get_line_height();
    const std::string two = "one\ntwo";
    const unsigned char* b = bytes(two);
    // Each line moves y down by the line height and floors the result. The 9999 call expects one
    // such step and the 500 call expects two.
    EXPECT_EQ(m_font.draw_range(1, 10, 100, b, b + two.size(), 0, 9999, 0, 1), std::floor(100 - line));
    EXPECT_EQ(m_font.draw_range(1, 10, 100, b, b + two.size(), 0, 500, 0, 1),
              std::floor(std::floor(100 - line) - line));
    const std::string empty;
    // Empty text with a null end lays out nothing and returns the start y unchanged.
    EXPECT_EQ(m_font.draw_range(1, 10, 100, bytes(empty), nullptr, 0, 9999, 0, 1), 100);
}

TEST_F(FontFixture, LineCounts)
{
    struct
    {
        std::string text;
        float width;
        int count;
    } cases[] = {
        {"a\r\nb", 1000, 2},
        {"a\rb", 1000, 2},
        {"a\n", 1000, 1},
        {"", 1000, 1},
        {"aaa bbb ccc", m_ref.width("aaa bbb") + 0.5f, 2},
        // As drawn: a line may end after a slash, and the long name after it is then cut.
        {"ab/cccccccccc", m_ref.width("ab/ccccc") + 0.5f, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_font.get_line_count(bytes(c.text), bytes(c.text) + c.text.size(), c.width), c.count)
            << c.text;
    // A null range counts as no lines at all, unlike empty text.
    EXPECT_EQ(m_font.get_line_count(nullptr, nullptr, 10), 0);
}

// ---- numbers ----

TEST(FloatToString, Formats)
{
    struct
    {
        float value;
        int digits, decimals, format;
        const char* text;
    } cases[] = {
        {3.14159f, 4, 2, 1, "03.14"}, {3.14159f, 4, 2, 0, "3.14"},  {-0.25f, 3, 1, 0, "-0.3"},
        {9.7f, 1, 0, 0, "9.7x0"},     {9.4f, 1, 0, 0, "9"},         {123456, 4, 0, 0, "1.2x5"},
        {42, 4, 0, 1, "0042"},        {42, 4, 0, 2, "  42"},        {42, 4, 0, 3, "+0042"},
        {INFINITY, 4, 0, 0, "inf"},   {-INFINITY, 4, 1, 0, "-inf"}, {NAN, 4, 2, 0, "nan"},
    };
    for (const auto& c : cases)
    {
        // The output starts with other text so each case also shows the call replaces it rather
        // than appending.
        std::string out = "old";
        flt_to_str(c.value, &out, c.digits, c.decimals, c.format);
        EXPECT_EQ(out, c.text) << c.value << " " << c.digits << " " << c.decimals;
    }
}

// ---- font table and text calls ----

TEST(FontTable, FontsAreMadeOnceWithTheFallbackFace)
{
    OGL_font* standard = font_from_enum(0);
    // A second request for the same index returns the same object, so each font is built only
    // once.
    EXPECT_EQ(font_from_enum(0), standard);
    // Indices outside the table, above or below it, give null rather than a font.
    EXPECT_EQ(font_from_enum(30), nullptr);
    EXPECT_EQ(font_from_enum(-1), nullptr);
    OGL_font* bold = font_from_enum(1);
    ASSERT_EQ(bold->faces.size(), 2u);
    EXPECT_EQ(bold->size, 10.5f);
    // The bold font comes with its glyph map already filled, '~' included, before any lookup.
    EXPECT_EQ(bold->glyphs.count('~'), 1u);
    EXPECT_NE(bold, standard);
    EXPECT_EQ(OGL_measure_string("Bold"), standard->measure_string("Bold"))
        << "measured in the standard font";
}

TEST(FontTable, Styles)
{
    gui_font_style_info info;
    font_style_from_enum(12, &info);
    EXPECT_EQ(info.main_font, 14);
    EXPECT_EQ(info.main_colour, 62);
    EXPECT_EQ(info.main_outline_colour, 80);
    EXPECT_EQ(info.underlay_font, 15);
    EXPECT_EQ(info.underlay_colour, 80);
    EXPECT_EQ(info.underlay_outline_colour, 80);
    EXPECT_EQ(info.underlay_alpha, 0);
    font_style_from_enum(20, &info);
    // An unused style leaves both fonts at -1, and the underlay lookup then yields null.
    EXPECT_EQ(info.main_font, -1);
    EXPECT_EQ(info.underlay_font, -1);
    EXPECT_EQ(info.get_underlay_font(), nullptr);
}

TEST(TextCalls, EmptyStringReturnsYAndFixedAdvanceCharsets)
{
    // An empty string draws nothing and returns the y it was given.
    EXPECT_EQ(OGL_string(1, 0, 50, "", 9999, 0, JUST_LEFT, 1), 50);
    float fixed = -1;
    EXPECT_EQ(OGL_font_for_charset(3, &fixed), font_from_enum(1));
    EXPECT_EQ(fixed, 8);
    // fixed is written on every call: the second call sets it back to 0 after the first call set
    // it to 8.
    EXPECT_EQ(OGL_font_for_charset(5, &fixed), font_from_enum(0));
    EXPECT_EQ(fixed, 0);
}
