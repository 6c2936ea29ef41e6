/*
 * Wraps one FreeType library and face to measure and draw UTF-8 text onto a canvas. The
 * constructor keeps each handle only once FreeType has created it, and the destructor frees
 * whichever handles it holds. Measuring and drawing both decode the text into code points, set the
 * pixel size and add up glyph advances in 26.6 fixed point. Drawing also renders each glyph and
 * blends its coverage into the canvas, flipping the bitmap rows because the canvas's y grows
 * upward.
 */
#include "tools/art/art_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace nim_art
{

// Code points of UTF-8 text; a bad byte becomes U+FFFD.
static std::vector<char32_t> code_points(const std::string& text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4. A stray continuation byte (10xxxxxx), or a sequence cut off by the end
        // of the text, becomes U+FFFD and skips one byte.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for length 2, 0x7F >> 2 = 0x1F keeps 5
        // bits. Example: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

art_font::art_font(const std::string& path)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    m_library = library;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
    {
        std::fprintf(stderr, "%s: cannot open the font\n", path.c_str());
        return;
    }
    m_face = face;
}

art_font::~art_font()
{
    if (m_face)
        FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

int art_font::measure(const std::string& text, int pixels)
{
    FT_Face face = static_cast<FT_Face>(m_face);
    FT_Set_Pixel_Sizes(face, 0, pixels);
    long pen = 0;
    for (char32_t cp : code_points(text))
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
            pen += face->glyph->advance.x;
    // Adding 32 before the shift rounds 26.6 units to the nearest pixel: a pen of 650 gives (650 +
    // 32) >> 6 = 10.
    return static_cast<int>((pen + 32) >> 6);
}

void art_font::draw(canvas& target, int x, int baseline, const std::string& text, int pixels,
                    const rgba& colour)
{
    FT_Face face = static_cast<FT_Face>(m_face);
    FT_Set_Pixel_Sizes(face, 0, pixels);
    long pen = static_cast<long>(x) << 6;
    for (char32_t cp : code_points(text))
    {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = static_cast<int>((pen + 32) >> 6) + glyph->bitmap_left;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const unsigned char coverage = bitmap.buffer[row * bitmap.pitch + column];
                // Bitmap row 0 is the glyph's top, which lies bitmap_top - 1 above the baseline,
                // and each following row moves one step down in the y-up canvas.
                const int y = baseline + glyph->bitmap_top - 1 - static_cast<int>(row);
                const int tx = left + static_cast<int>(column);
                if (coverage && tx >= 0 && tx < target.width() && y >= 0 && y < target.height())
                    target.blend(tx, y, colour, coverage / 255.0f);
            }
        pen += glyph->advance.x;
    }
}

} // namespace nim_art
