// labels: xvfb
// The gallery's content screens drawn by the gallery program in a real window and read back: texts where
// their justification puts them, a wrapped text on several lines, placards with their image and their
// caption in palette colour 3 on a light panel, an image centred at its natural size, and a swipable switcher
// that shows its current page in its box (the page's check box in front of its background) and clips its
// neighbours away.
#include "tests/gui/editor_text_support.h"
#include "tests/gui/gallery_colours_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_program.h"
#include "tools/art/nim_art_layout.h"
#include "tools/gallery/gallery_content_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// An RGB picture with rows from the bottom, so that (x, y) are window pixels with y up.
struct rgb_picture : gallery_rgb_picture
{
    unsigned at(int x, int y) const
    {
        const unsigned char* p = pixel(x, y);
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
    // Pixels in [x1, x2) x [y1, y2) brighter than the cleared window.
    int ink(int x1, int y1, int x2, int y2) const
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += at(x, y) != 0;
        return n;
    }
};

class ContentGallery : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
    }
    void draw(const std::string& screen)
    {
        const std::string png = m_dir + (screen + ".png");
        program_run run({"--lang=en", "--screen", screen, "--png", png}, {}, program_path("nim_gui_gallery"));
        ASSERT_EQ(run.wait(), 0) << run.err();
        ASSERT_TRUE(gallery_read_rgb_png(png, m_picture));
        ASSERT_EQ(m_picture.width, 800);
        ASSERT_EQ(m_picture.height, 600);
    }
    int ink(const int* box, int from_x, int to_x) const
    {
        return m_picture.ink(from_x, box[1], to_x, box[3]);
    }

    test_temp_dir m_dir{"content_gallery"};
    rgb_picture m_picture;
};

TEST_F(ContentGallery, TextsSitWhereTheirJustificationPutsThem)
{
    ASSERT_NO_FATAL_FAILURE(draw("texts"));
    const int* left = gallery_left_text.box;
    const int* centre = gallery_centred_text.box;
    const int* right = gallery_right_text.box;
    const int third = (left[2] - left[0]) / 3;
    EXPECT_GT(ink(left, left[0], left[0] + third), 0);
    EXPECT_EQ(ink(left, left[0] + third, left[2]), 0);
    EXPECT_GT(ink(right, right[2] - third, right[2]), 0);
    EXPECT_EQ(ink(right, right[0], right[2] - third), 0);
    EXPECT_GT(ink(centre, centre[0] + third, centre[2] - third), 0);
    EXPECT_EQ(ink(centre, centre[0], centre[0] + third), 0);
    EXPECT_EQ(ink(centre, centre[2] - third, centre[2]), 0);
    // Left and right of the centred text's middle carry about the same ink.
    const int mid = (centre[0] + centre[2]) / 2;
    const int a = ink(centre, centre[0], mid), b = ink(centre, mid, centre[2]);
    EXPECT_LT(std::abs(a - b), std::max(a, b) / 2) << a << " against " << b;
    // Nothing spills out of the boxes' tops or bottoms.
    for (const int* box : {left, centre, right})
    {
        EXPECT_EQ(m_picture.ink(box[0], box[3], box[2], box[3] + 10), 0);
        EXPECT_EQ(m_picture.ink(box[0], box[1] - 10, box[2], box[1]), 0);
    }
}

TEST_F(ContentGallery, AWrappedTextRunsOnSeveralLinesWithinItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(draw("texts"));
    const int* box = gallery_wrapped_text.box;
    int bands = 0;
    bool in_band = false;
    for (int y = box[3] - 1; y >= box[1]; --y)
    {
        const bool inked = m_picture.ink(box[0], y, box[2], y + 1) > 0;
        bands += inked && !in_band;
        in_band = inked;
    }
    EXPECT_GE(bands, 2);
    EXPECT_EQ(m_picture.ink(box[2], box[1], box[2] + 40, box[3]), 0) << "no line runs past the box";
}

// Both placards' texts are in palette colour 3, and each reads on what it stands on: the plate's light
// picture, and the light panel under the caption.
TEST_F(ContentGallery, PlacardsShowTheirImageAndCaptionInPaletteColourThree)
{
    ASSERT_NO_FATAL_FAILURE(draw("texts"));
    const editor_pixel_reader at = [&](int x, int y)
    {
        const unsigned p = m_picture.at(x, y);
        return editor_rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    const unsigned colour3 = nim_art::k_palette_colours[3];
    const editor_rgb text = {int(colour3 >> 16 & 0xFF), int(colour3 >> 8 & 0xFF), int(colour3 & 0xFF)};
    const int* panel_box = gallery_placard_panel.box;
    const editor_rgb panel = at(panel_box[0] + 4, panel_box[1] + 4);
    EXPECT_EQ(at(panel_box[0] - 2, panel_box[1] + 4), (editor_rgb{0, 0, 0})) << "the panel ends at its box";

    const int* plate = gallery_image_placard.box;
    const editor_rgb plate_ground = at(plate[0] + 8, (plate[1] + plate[3]) / 2);
    EXPECT_NE(plate_ground, panel) << "the plate's picture";
    // Inside the plate's dark rim.
    const int plate_inside[4] = {plate[0] + 4, plate[1] + 4, plate[2] - 4, plate[3] - 4};
    const int* caption = gallery_text_placard.box;
    const struct
    {
        const char* name;
        const int* box;
        editor_rgb ground;
    } cases[] = {{"plate", plate_inside, plate_ground}, {"caption", caption, panel}};
    for (const auto& c : cases)
    {
        const editor_rgb ink = editor_strongest_ink(at, c.box, c.ground);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ink[size_t(i)], text[size_t(i)], 12) << c.name;
        EXPECT_GE(editor_contrast(ink, c.ground), 4.5) << c.name;
    }
}

TEST_F(ContentGallery, AnImageSitsCentredAtItsNaturalSize)
{
    ASSERT_NO_FATAL_FAILURE(draw("texts"));
    const int* box = gallery_image_box.box;
    int w = 0, h = 0;
    for (const nim_art::art_toolkit_image& image : nim_art::k_toolkit_images)
        if (std::string(image.name) == gallery_image_name)
            w = image.width, h = image.height;
    ASSERT_GT(w, 0);
    const int x0 = box[0] + (box[2] - box[0] - w) / 2, y0 = box[1] + (box[3] - box[1] - h) / 2;
    EXPECT_EQ(m_picture.ink(x0, y0, x0 + w, y0 + h), w * h) << "the whole picture";
    EXPECT_EQ(m_picture.ink(box[0], box[1], x0 - 1, box[3]), 0) << "nothing left of it";
    EXPECT_EQ(m_picture.ink(x0 + w + 1, box[1], box[2], box[3]), 0) << "nothing right of it";
}

TEST_F(ContentGallery, TheSwitcherShowsItsCurrentPageAndClipsItsNeighbours)
{
    ASSERT_NO_FATAL_FAILURE(draw("switcher"));
    const int* b = gallery_switcher_box;
    const float* rgb = gallery_page_rgb[1];
    const unsigned page = unsigned(std::lround(rgb[0] * 255)) << 16 |
                          unsigned(std::lround(rgb[1] * 255)) << 8 | unsigned(std::lround(rgb[2] * 255));
    for (int x : {b[0], (b[0] + b[2]) / 2, b[2] - 1})
        for (int y : {b[1], (b[1] + b[3]) / 2, b[3] - 1})
            EXPECT_EQ(m_picture.at(x, y), page) << x << "," << y;
    // The page's check box is drawn over the page's background, not hidden under it.
    const int* t = gallery_switcher_toggle_box;
    int box_pixels = 0;
    for (int y = b[1] + t[1]; y < b[1] + t[3]; ++y)
        for (int x = b[0] + t[0]; x < b[0] + t[2]; ++x)
            box_pixels += m_picture.at(x, y) != page;
    EXPECT_GE(box_pixels, 100) << "the check box's picture";
    // The neighbours lie beside the box, but the switcher clips them.
    for (int y : {b[1], (b[1] + b[3]) / 2, b[3] - 1})
    {
        EXPECT_EQ(m_picture.at(b[0] - 1, y), 0u);
        EXPECT_EQ(m_picture.at(b[2], y), 0u);
        EXPECT_EQ(m_picture.at(5, y), 0u);
        EXPECT_EQ(m_picture.at(795, y), 0u);
    }
}

} // namespace
