// labels: unit
// Checks the committed built-in pictures against the layout table that tools/art draws them from: sizes,
// the gAMA chunk, every piece where the widgets cut it, the colour swatches, the button words inside their
// pictures, the map's bands; and that the program's built-in files are those pictures and fonts.

#include "core/files/FILE_resource.h"
#include "tools/art/nim_art_layout.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace nim_art;

namespace
{

// A decoded picture as 8-bit RGBA, addressed like the widgets address it (rows from the bottom).
struct picture
{
    // width and height stay 0 until a load succeeds, which is how the tests' ASSERT_EQ on width
    // catches a file that could not be read.
    int width = 0, height = 0;
    bool has_gama = false;
    png_fixed_point gama = 0;
    // The stored colour type, read before any transform, so an RGB file still reports RGB after
    // being expanded to RGBA.
    int colour_type = -1;
    std::vector<png_byte> pixels; // rows top first, as stored

    const png_byte* texel(int x, int row_from_bottom) const
    {
        // Row 0 from the bottom is the last stored row: in a picture 256 high, row 0 maps to
        // stored row 255. Each texel is 4 bytes, and x and the row must lie inside the picture.
        return pixels.data() + (static_cast<size_t>(height - 1 - row_from_bottom) * width + x) * 4;
    }
    int alpha(int x, int row_from_bottom) const { return texel(x, row_from_bottom)[3]; }
};

std::string source_dir()
{
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    // With NIM_SOURCE_DIR unset, paths are taken from the working folder.
    return dir ? dir : ".";
}

std::string bitmap_path(const std::string& name)
{
    return source_dir() + "/resources/bitmaps/" + name;
}

// Reads a PNG with libpng as it is stored (no gamma correction), expanded to RGBA.
bool load(const std::string& path, picture& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // On a read error libpng jumps back here with a nonzero result, so ok stays false and the
    // cleanup below still runs.
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_read_info(png, info);
        out.width = static_cast<int>(png_get_image_width(png, info));
        out.height = static_cast<int>(png_get_image_height(png, info));
        out.colour_type = png_get_color_type(png, info);
        // The gAMA value is libpng's fixed point, gamma times 100000, taken as stored, with no
        // correction applied.
        out.has_gama = png_get_gAMA_fixed(png, info, &out.gama) != 0;
        // These transforms turn palette, grey, low-depth and 16-bit files into 8-bit RGBA, adding
        // an opaque alpha where none is stored, so every texel fills the 4 bytes the buffer
        // allows.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Needed after the transforms are set, so that the read below delivers the transformed
        // layout.
        png_read_update_info(png, info);
        out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
        std::vector<png_bytep> rows(out.height);
        for (int y = 0; y < out.height; ++y)
            rows[y] = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
        png_read_image(png, rows.data());
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// The pictures are read once for the whole program.
const picture& get(const std::string& name)
{
    // Searched linearly by name. A failed load is cached too, so its EXPECT fires once per name
    // and later calls get the empty picture.
    static std::vector<std::pair<std::string, picture>> cache;
    for (const auto& entry : cache)
        if (entry.first == name)
            return entry.second;
    picture p;
    EXPECT_TRUE(load(bitmap_path(name), p)) << name;
    cache.emplace_back(name, std::move(p));
    return cache.back().second;
}

bool inside(const art_rect& r, int x, int y)
{
    // Half-open on both axes: a rect with u0 0 and u1 4 holds x 0 to 3. y is counted from the
    // bottom, as texel counts it.
    return x >= r.u0 && x < r.u1 && y >= r.v0 && y < r.v1;
}

std::string elements_name(int language)
{
    // For example, "English" gives "elements_English.png".
    return std::string("elements_") + k_language_names[language] + ".png";
}

// A piece as the widgets show it: a frame is opaque enough everywhere inside its inset, a mark has ink.
void expect_piece(const picture& p, const art_piece& piece, const std::string& sheet)
{
    const art_rect& r = piece.rect;
    // Bounds come first, so the loops below never read outside the picture.
    ASSERT_TRUE(r.u0 >= 0 && r.v0 >= 0 && r.u1 <= p.width && r.v1 <= p.height) << sheet << ": " << piece.name;
    if (piece.check == art_check::solid)
    {
        int holes = 0;
        // Only texels inside the inset must be opaque: a rect from 0 to 10 with inset 2 checks 2
        // to 7.
        for (int y = r.v0 + piece.inset; y < r.v1 - piece.inset; ++y)
            for (int x = r.u0 + piece.inset; x < r.u1 - piece.inset; ++x)
                holes += p.alpha(x, y) == 0;
        EXPECT_EQ(holes, 0) << sheet << ": " << piece.name << " has transparent texels inside";
    }
    int ink = 0;
    for (int y = r.v0; y < r.v1; ++y)
        for (int x = r.u0; x < r.u1; ++x)
            ink += p.alpha(x, y) >= 200;
    EXPECT_GE(ink, 8) << sheet << ": " << piece.name << " is (nearly) empty";
}

struct file_case
{
    const char* name;
    int width, height;
    int colour_type;
};

class art_files : public ::testing::TestWithParam<file_case>
{
};

TEST_P(art_files, SizeTypeAndGamma)
{
    const file_case& c = GetParam();
    const picture& p = get(c.name);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.colour_type, c.colour_type);
    EXPECT_TRUE(p.has_gama);
    // Both the chunk's presence and its exact value are checked, for every file in the list.
    EXPECT_EQ(p.gama, k_gama_fixed);
}

INSTANTIATE_TEST_SUITE_P(
    built_in, art_files,
    ::testing::Values(file_case{"interface.png", k_interface_size, k_interface_size, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_English.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_French.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_German.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_Italian.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_Russian.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"elements_Spanish.png", k_elements_w, k_elements_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"map.png", k_map_w, k_map_h, PNG_COLOR_TYPE_RGBA},
                      file_case{"background.png", k_background_w, k_background_h, PNG_COLOR_TYPE_RGB},
                      file_case{"banner.png", k_banner_w, k_banner_h, PNG_COLOR_TYPE_RGBA}));

TEST(art_layout, PiecesAndSwatchesNeverShareTexels)
{
    // The same half-open overlap test on both axes; rects that only touch do not overlap.
    auto overlap = [](const art_rect& a, const art_rect& b)
    { return a.u0 < b.u1 && b.u0 < a.u1 && a.v0 < b.v1 && b.v0 < a.v1; };
    const int n = static_cast<int>(std::size(k_interface_pieces));
    for (int i = 0; i < n; ++i)
    {
        // Starting at i + 1 checks each pair of pieces once.
        for (int j = i + 1; j < n; ++j)
            EXPECT_FALSE(overlap(k_interface_pieces[i].rect, k_interface_pieces[j].rect))
                << k_interface_pieces[i].name << " and " << k_interface_pieces[j].name;
        for (const art_swatch& s : k_swatches)
        {
            // The swatch square reaches k_swatch_half on each side, inclusive, hence the +1 on the
            // open ends: half 2 at column 10 spans 8 to 12.
            const art_rect square{s.column - k_swatch_half, s.row - k_swatch_half,
                                  s.column + k_swatch_half + 1, s.row + k_swatch_half + 1};
            EXPECT_FALSE(overlap(k_interface_pieces[i].rect, square))
                << k_interface_pieces[i].name << ", colour " << s.index;
        }
    }
}

TEST(art_interface, EveryPieceIsDrawnWhereTheWidgetsCutIt)
{
    const picture& p = get("interface.png");
    ASSERT_EQ(p.width, k_interface_size);
    for (const art_piece& piece : k_interface_pieces)
        expect_piece(p, piece, "interface.png");
}

TEST(art_interface, SwatchesHoldExactlyTheChosenColours)
{
    const picture& p = get("interface.png");
    ASSERT_EQ(p.width, k_interface_size);
    for (const art_swatch& s : k_swatches)
        for (int y = s.row - k_swatch_half; y <= s.row + k_swatch_half; ++y)
            for (int x = s.column - k_swatch_half; x <= s.column + k_swatch_half; ++x)
            {
                const png_byte* t = p.texel(x, y);
                EXPECT_EQ(t[0], s.r) << "colour " << s.index << " at " << x << ", " << y;
                EXPECT_EQ(t[1], s.g) << "colour " << s.index;
                EXPECT_EQ(t[2], s.b) << "colour " << s.index;
                EXPECT_EQ(t[3], 255) << "colour " << s.index;
            }
}

TEST(art_interface, SwatchesReadWellTogether)
{
    // Texts are drawn on the window background and the light panels: they must stand out from colour 43.
    auto luminance = [](const art_swatch& s) { return 0.2126 * s.r + 0.7152 * s.g + 0.0722 * s.b; };
    const art_swatch* background = nullptr;
    for (const art_swatch& s : k_swatches)
        if (s.index == 43)
            background = &s;
    ASSERT_NE(background, nullptr);
    for (const art_swatch& s : k_swatches)
    {
        // Only these swatches are compared, and only when they appear in k_swatches; each must be
        // darker than colour 43 by more than 150.
        if (s.index == 47 || s.index == 52 || s.index == 54 || s.index == 56)
        {
            // With luminance on the 0 to 255 scale, a background at 240 needs each of these below
            // 90.
            EXPECT_GT(luminance(*background) - luminance(s), 150) << "colour " << s.index;
        }
    }
}

TEST(art_interface, NoInkOutsideThePieces)
{
    const picture& p = get("interface.png");
    ASSERT_EQ(p.width, k_interface_size);
    int stray = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            // Fully clear texels and the k_wrap_row band are not looked at.
            if (p.alpha(x, y) == 0 || inside(k_wrap_row, x, y))
                continue;
            bool owned = false;
            for (const art_piece& piece : k_interface_pieces)
                owned = owned || inside(piece.rect, x, y);
            for (const art_swatch& s : k_swatches)
                owned = owned ||
                        (std::abs(x - s.column) <= k_swatch_half && std::abs(y - s.row) <= k_swatch_half);
            stray += !owned;
        }
    EXPECT_EQ(stray, 0);
}

class art_elements : public ::testing::TestWithParam<int>
{
};

TEST_P(art_elements, FramesAndPanelAreDrawn)
{
    const picture& p = get(elements_name(GetParam()));
    ASSERT_EQ(p.width, k_elements_w);
    for (const art_piece& piece : k_elements_pieces)
        expect_piece(p, piece, elements_name(GetParam()));
}

TEST_P(art_elements, EachWordLiesInsideItsPictureInEveryLook)
{
    const int language = GetParam();
    const picture& p = get(elements_name(language));
    ASSERT_EQ(p.width, k_elements_w);
    for (int kind = 0; kind < k_button_kinds; ++kind)
    {
        // k_btn_cuts holds k_button_kinds + 1 cuts per language, and kind k spans from cut k up
        // to, but not including, cut k + 1.
        const int left = static_cast<int>(k_btn_cuts[kind][language]);
        const int right = static_cast<int>(k_btn_cuts[kind + 1][language]);
        for (int look = 0; look < k_looks; ++look)
        {
            // first and last start past the span, so a look with no ink at all also fails both
            // margin checks below.
            int first = right, last = left - 1, ink = 0;
            for (int y = k_look_rows[look][0]; y < k_look_rows[look][1]; ++y)
                for (int x = left; x < right; ++x)
                {
                    // Any texel with some alpha widens the word's extent, but only alpha 200 or
                    // more counts as ink.
                    if (p.alpha(x, y) == 0)
                        continue;
                    first = std::min(first, x);
                    last = std::max(last, x);
                    ink += p.alpha(x, y) >= 200;
                }
            EXPECT_GE(ink, 10) << "kind " << kind << ", look " << look << ": no word";
            // The word keeps clear of both cuts, so no neighbour's texels show and nothing of it is cut.
            EXPECT_GE(first, left + 2) << "kind " << kind << ", look " << look;
            // For cuts at 100 and 160, the word must lie within x 102 to 157.
            EXPECT_LE(last, right - 3) << "kind " << kind << ", look " << look;
        }
    }
}

TEST_P(art_elements, NoInkOutsideTheLooksAndFrames)
{
    const int language = GetParam();
    const picture& p = get(elements_name(language));
    ASSERT_EQ(p.width, k_elements_w);
    // The last cut ends the words, so a look's rows own only texels to the left of it.
    const int words_end = static_cast<int>(k_btn_cuts[k_button_kinds][language]);
    int stray = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            if (p.alpha(x, y) == 0)
                continue;
            bool owned = false;
            for (int look = 0; look < k_looks; ++look)
                owned = owned || (x < words_end && y >= k_look_rows[look][0] && y < k_look_rows[look][1]);
            for (const art_piece& piece : k_elements_pieces)
                owned = owned || inside(piece.rect, x, y);
            stray += !owned;
        }
    EXPECT_EQ(stray, 0);
}

INSTANTIATE_TEST_SUITE_P(languages, art_elements, ::testing::Range(0, k_languages),
                         [](const ::testing::TestParamInfo<int>& param)
                         { return std::string(k_language_names[param.param]); });

TEST(art_map, PlainMapIsOpaqueAndEveryTileHasBothLooks)
{
    const picture& p = get("map.png");
    ASSERT_EQ(p.width, k_map_w);
    int holes = 0;
    // The bottom band, the plain map, must be fully opaque everywhere.
    for (int y = 0; y < k_map_band_h; ++y)
        for (int x = 0; x < k_map_w; ++x)
            holes += p.alpha(x, y) != 255;
    EXPECT_EQ(holes, 0);
    for (int i = 0; i < k_map_tiles_x; ++i)
        for (int j = 0; j < k_map_tiles_y; ++j)
        {
            // Each tile is sampled at its centre: with tile size t, tile (i, j) is read at (i t +
            // t/2, j t + t/2) inside each band.
            const int x = i * k_map_tile + k_map_tile / 2, y = j * k_map_tile + k_map_tile / 2;
            const int offered = p.alpha(x, k_map_band_h + y);
            // The offered look is the band above the plain map and the selected look the one above
            // that. The selected look's alpha must exceed the offered look's, which must be above
            // 0.
            const int selected = p.alpha(x, 2 * k_map_band_h + y);
            EXPECT_GT(offered, 0) << "tile " << i << ", " << j;
            EXPECT_GT(selected, offered) << "tile " << i << ", " << j;
        }
}

std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as empty, which the caller asserts against.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct built_in_case
{
    const char* name;
    const char* folder; // "source" for the committed pictures, "binary" for the copied fonts
    const char* path;
};

class art_built_in : public ::testing::TestWithParam<built_in_case>
{
};

// The banner: a mark with both its blue field and its white aircraft, the name in dark ink spread along its
// box, and a clear ground everywhere else, so the window's background shows around them.
TEST(art_banner, MarkAndNameInTheirBoxesOnAClearGround)
{
    const picture& p = get("banner.png");
    ASSERT_EQ(p.width, k_banner_w);
    ASSERT_EQ(p.height, k_banner_h);
    int field = 0, aircraft = 0, stray = 0;
    int name_left = k_banner_w, name_right = -1, name_ink = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const png_byte* t = p.texel(x, y);
            // Texels with alpha below 200 count as stray only when partly visible and outside both
            // boxes; the opaque ones are sorted below.
            if (t[3] < 200)
            {
                stray += t[3] > 0 && !inside(k_banner_mark, x, y) && !inside(k_banner_name, x, y);
                continue;
            }
            if (inside(k_banner_mark, x, y))
            {
                // Blue over 150 with red under 120 counts as field, and all three channels over
                // 230 count as aircraft.
                field += t[2] > 150 && t[0] < 120;
                aircraft += t[0] > 230 && t[1] > 230 && t[2] > 230;
            }
            else if (inside(k_banner_name, x, y) && t[0] < 80 && t[1] < 80 && t[2] < 90)
            {
                ++name_ink;
                name_left = std::min(name_left, x);
                name_right = std::max(name_right, x);
            }
        }
    EXPECT_GT(field, 1000) << "the mark's blue field";
    EXPECT_GT(aircraft, 150) << "the aircraft on it";
    EXPECT_GT(name_ink, 600) << "the name's letters";
    EXPECT_GT(name_right - name_left, 200) << "the name runs along its box";
    EXPECT_EQ(stray, 0) << "ink outside the mark and the name";
    // The bottom-left and top-right corners must be fully clear.
    EXPECT_EQ(p.alpha(0, 0), 0);
    EXPECT_EQ(p.alpha(k_banner_w - 1, k_banner_h - 1), 0);
}

TEST_P(art_built_in, ProgramCarriesTheFile)
{
    const built_in_case& c = GetParam();
    // Committed pictures are read from the source tree and the copied fonts from the build tree;
    // either variable must be set.
    const char* dir = std::getenv(std::string(c.folder) == "source" ? "NIM_SOURCE_DIR" : "NIM_BINARY_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string on_disk = read_whole(std::string(dir) + "/" + c.path);
    ASSERT_FALSE(on_disk.empty()) << c.path;
    int size = -1;
    // size is filled in by the lookup, and the program's copy must match the file on disk byte for
    // byte.
    const char* bytes = UTL_resource_get_memory(c.name, size);
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_EQ(std::string(bytes, size), on_disk) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    built_in, art_built_in,
    ::testing::Values(
        built_in_case{"interface.png", "source", "resources/bitmaps/interface.png"},
        built_in_case{"elements_English.png", "source", "resources/bitmaps/elements_English.png"},
        built_in_case{"elements_Russian.png", "source", "resources/bitmaps/elements_Russian.png"},
        built_in_case{"map.png", "source", "resources/bitmaps/map.png"},
        built_in_case{"background.png", "source", "resources/bitmaps/background.png"},
        built_in_case{"banner.png", "source", "resources/bitmaps/banner.png"},
        built_in_case{"DejaVuSans.ttf", "binary", "resources/fonts/DejaVuSans.ttf"},
        built_in_case{"DejaVuSansBold.ttf", "binary", "resources/fonts/DejaVuSansBold.ttf"},
        built_in_case{"DroidSansFallbackFull.ttf", "binary", "resources/fonts/DroidSansFallbackFull.ttf"}));

// The toolkit's interface images: sizes from the table, ink in every cell, the palette's bands where the
// toolkit samples them, and each carried by the program under its file name.
class art_toolkit : public ::testing::TestWithParam<art_toolkit_image>
{
};

TEST_P(art_toolkit, SizeInkInEveryCellAndBuiltIn)
{
    const art_toolkit_image& c = GetParam();
    const std::string path = std::string("interface/") + c.name;
    const picture& p = get(path);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    EXPECT_TRUE(p.has_gama);
    // Integer division: a sheet 96 wide with 3 columns has cells 32 wide, and each cell needs 8
    // texels with alpha 200 or more.
    const int cell_w = c.width / c.cols, cell_h = c.height / c.rows;
    for (int row = 0; row < c.rows; ++row)
        for (int col = 0; col < c.cols; ++col)
        {
            int ink = 0;
            for (int y = row * cell_h; y < (row + 1) * cell_h; ++y)
                for (int x = col * cell_w; x < (col + 1) * cell_w; ++x)
                    ink += p.alpha(x, y) >= 200;
            EXPECT_GE(ink, 8) << c.name << " cell " << col << "," << row;
        }
    int size = -1;
    // The resource is found by the bare file name, while the picture on disk sits under
    // "interface/".
    const char* bytes = UTL_resource_get_memory(c.name, size);
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_EQ(std::string(bytes, size), read_whole(bitmap_path(path)));
}

INSTANTIATE_TEST_SUITE_P(images, art_toolkit, ::testing::ValuesIn(k_toolkit_images),
                         [](const ::testing::TestParamInfo<art_toolkit_image>& param)
                         {
                             std::string name = param.param.name;
                             // Instances are named by the file name up to its first '.':
                             // "palette.png" gives "palette".
                             return name.substr(0, name.find('.'));
                         });

TEST(art_toolkit_palette, EachBandHoldsItsColourWhereTheToolkitSamplesIt)
{
    const picture& p = get("interface/palette.png");
    // Eight equal bands counted from the bottom, so band 0 is the lowest.
    const int band = p.height / 8;
    for (int c = 0; c < 8; ++c)
    {
        // Read at the second column from the right, in each band's middle row.
        const png_byte* texel = p.texel(p.width - 2, c * band + band / 2);
        const unsigned colour = k_palette_colours[c];
        // Each colour is split as 0xRRGGBB: 0x3366cc gives 0x33, 0x66 and 0xcc.
        EXPECT_EQ(texel[0], (colour >> 16) & 0xFF) << "band " << c;
        EXPECT_EQ(texel[1], (colour >> 8) & 0xFF) << "band " << c;
        EXPECT_EQ(texel[2], colour & 0xFF) << "band " << c;
        EXPECT_EQ(texel[3], 255) << "band " << c;
    }
}

} // namespace
