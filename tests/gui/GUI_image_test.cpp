// labels: unit
// The image widget: minimum sizes from the picture's size, the scale and the kept aspect (integer product
// first), the name asked again at every measure, the box drawn as the two placements say, the widget's
// opacity as the tint's alpha, and the owned provider's deletion.
#include "core/GUI/GUI_image.h"

#include "core/OGL/OGL_draw.h"
#include "tests/gui/content_widgets_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One row of the size table: the picture scale, whether the aspect is kept, and the width offered
// to minimum_height.
struct size_case
{
    float scale;
    bool keep_aspect;
    int offered;
};

TEST_F(content_widgets, ImageMinimumSizesFollowScaleAndAspect)
{
    picture("wide.png", 64, 32);
    picture("odd.png", 65, 33);
    // The offered widths 33, 0 and 7 probe the integer division: 33 * 32 / 64 is 1056 / 64, which
    // gives 16, and 7 * 32 / 64 gives 3 where a float product would round elsewhere.
    const size_case cases[] = {{1.0f, true, 100},  {1.0f, true, 33},  {1.0f, true, 0}, {1.0f, false, 100},
                               {0.5f, false, 100}, {0.5f, true, 100}, {0.5f, true, 7}, {2.0f, false, 5}};
    for (const char* name : {"wide.png", "odd.png"})
    {
        // These must match the sizes registered by the picture calls above.
        const int iw = std::string(name) == "wide.png" ? 64 : 65;
        const int ih = std::string(name) == "wide.png" ? 32 : 33;
        for (const size_case& c : cases)
        {
            gui_image image(new gui_simple_image_provider(name), nullptr, pos_center, pos_center,
                            c.keep_aspect, true);
            image.scale = c.scale;
            int w = -1, h = -1;
            image.minimum_width(w);
            image.minimum_height(c.offered, h);
            // The width is scaled and then truncated, so 65 at 0.5 gives 32.
            EXPECT_EQ(w, int(float(iw) * c.scale)) << name << " scale " << c.scale;
            // With the aspect kept, the scale plays no part in the height: at 0.5 and an offer of
            // 100 the height is still 50, and an offer of 0 gives 0.
            const int expected_h = c.keep_aspect ? c.offered * ih / iw : int(float(ih) * c.scale);
            EXPECT_EQ(h, expected_h) << name << " scale " << c.scale << " keep " << c.keep_aspect << " at "
                                     << c.offered;
        }
    }
    // The worked figures: 64 x 32 kept in aspect gives 50 at 100 and 16 at 33.
    gui_image image(new gui_simple_image_provider("wide.png"), nullptr, pos_start, pos_start, true, true);
    int h = 0;
    image.minimum_height(100, h);
    EXPECT_EQ(h, 50);
    image.minimum_height(33, h);
    EXPECT_EQ(h, 16);
}

// A provider that records each id it is asked for and hands back whatever name it currently holds.
class switching_images : public gui_image_provider
{
public:
    void get_image(int id, std::string& out) override
    {
        ids.push_back(id);
        out = name;
    }
    std::string name;
    std::vector<int> ids;
};

TEST_F(content_widgets, ImageAsksItsProviderByIdAtEveryMeasure)
{
    picture("a.png", 10, 20);
    picture("b.png", 30, 40);
    switching_images images;
    images.name = "a.png";
    // The last argument is false so the image does not delete this stack-owned provider.
    gui_image image(12, &images, nullptr, pos_start, pos_start, false, false);
    int w = 0;
    image.minimum_width(w);
    EXPECT_EQ(w, 10);
    images.name = "b.png";
    image.minimum_width(w);
    EXPECT_EQ(w, 30);
    // Both measures asked with id 12, so the name is not cached between measures.
    EXPECT_EQ(images.ids, (std::vector<int>{12, 12}));
    gui_image anonymous(&images, nullptr, pos_start, pos_start, false, false);
    EXPECT_EQ(anonymous.getID(), -1);
}

struct place_case
{
    pos_t h, v;
    bool keep_aspect;
};

TEST_F(content_widgets, ImageDrawsWhereItsPlacementsPutTheCell)
{
    picture("icon.png", 16, 8);
    const int box[4] = {100, 50, 180, 90};
    const place_case cases[] = {{pos_center, pos_center, false},   {pos_start, pos_end, false},
                                {pos_stretch, pos_stretch, false}, {pos_scale, pos_scale, false},
                                {pos_scale, pos_scale, true},      {pos_end, pos_stretch, false}};
    // The holder's 0.5 opacity multiplies with the image's own 0.5, giving the 0.25 alpha checked
    // below.
    gui_widget holder(nullptr, gui_flag_none);
    holder.set_opacity(0.5f);
    size_t n = 0;
    for (const place_case& c : cases)
    {
        gui_image image(new gui_simple_image_provider("icon.png"), &holder, c.h, c.v, c.keep_aspect, true);
        image.set_opacity(0.5f);
        image.scale = 3.0f; // never enters the drawing
        image.draw(&m_dc, box, box);
        int expected[4];
        // The expected box comes from the same bounds helper over the full texture, 0 to 1 on both
        // axes.
        gui_calc_textured_bounds("icon.png", box[0], box[1], box[2], box[3], 0, 0, 1, 1, c.h, c.v,
                                 c.keep_aspect, expected);
        float got[4];
        // drawn_box is indexed by draw call, one per case, in the order drawn.
        ASSERT_TRUE(drawn_box(n++, got)) << c.h << "," << c.v;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], float(expected[k])) << "edge " << k << " for " << c.h << "," << c.v;
        const float* colour = last_colour();
        ASSERT_NE(colour, nullptr);
        EXPECT_FLOAT_EQ(colour[3], 0.25f);
    }
    // Centred at its own size: 16 x 8 in the middle of 80 x 40.
    float centred[4];
    // Case 0 is centred on both axes: (80 - 16) / 2 = 32 gives 132 to 148, and (40 - 8) / 2 = 16
    // gives 66 to 74.
    ASSERT_TRUE(drawn_box(0, centred));
    EXPECT_FLOAT_EQ(centred[0], 132.0f);
    EXPECT_FLOAT_EQ(centred[1], 66.0f);
    EXPECT_FLOAT_EQ(centred[2], 148.0f);
    EXPECT_FLOAT_EQ(centred[3], 74.0f);
}

// Counts its own destructions through the shared counter.
class counted_image : public gui_simple_image_provider
{
public:
    explicit counted_image(int* deaths) : m_deaths(deaths) {}
    ~counted_image() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST_F(content_widgets, OnlyAnOwningImageDeletesItsProvider)
{
    int deaths = 0;
    counted_image kept(&deaths);
    {
        gui_image borrowed(&kept, nullptr, pos_start, pos_start, false, false);
        gui_image owner(new counted_image(&deaths), nullptr, pos_start, pos_start, false, true);
    }
    // Only the provider given with ownership true died at the end of the block; kept is destroyed
    // later, when the test returns.
    EXPECT_EQ(deaths, 1);
}

} // namespace
