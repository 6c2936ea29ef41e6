// labels: xvfb
// The gallery's "decorators" screen pushed in-process on the Mesa window and read back where its layout
// table puts each widget: solid and rounded fills in their colour-table colours, a centred picture at its
// natural size, a nine-slice bar whose rounded caps keep their size, and a depth frame that holds its fill
// back wherever its picture is opaque.
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/TEX/TEX_load_any.h"
#include "core/TEX/colr.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"
#include "tools/gallery/gallery_screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct rgb8
{
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const rgb8& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult near(const rgb8& got, const rgb8& want, int tolerance = 4)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// A colour-table entry as drawn, in bytes.
rgb8 table_colour(int entry)
{
    float rgba[4];
    colr.drawn_colour(entry, 1.0f, rgba);
    return {int(rgba[0] * 255 + 0.5f), int(rgba[1] * 255 + 0.5f), int(rgba[2] * 255 + 0.5f)};
}

// The middle texel of a built-in picture, blended over black by its alpha (the tint, entry 62, is white).
rgb8 picture_middle_over_black(const std::string& name)
{
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    EXPECT_NE(TEX_load_any("RESOURCE:" + name, pixels, TEX_GL_RGBA, 0, png_alpha_exact, 1, desc), 0) << name;
    if (pixels == nullptr)
        return {-1, -1, -1};
    const size_t stride = size_t(desc.width) * 4 + size_t(desc.pad);
    const unsigned char* p = pixels + stride * size_t(desc.height / 2) + size_t(desc.width / 2) * 4;
    const rgb8 out{p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255};
    std::free(pixels);
    return out;
}

const gallery_decorated_layout& entry(int id)
{
    for (int i = 0; i < gallery_decorated_count; ++i)
        if (gallery_decorated[i].id == id)
            return gallery_decorated[i];
    ADD_FAILURE() << "no entry " << id;
    return gallery_decorated[0];
}

class GalleryDecorators : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_open = mesa_window_open(true, true);
        if (s_open)
            g_draw_context.init(1048576, 16384);
    }
    static void TearDownTestSuite()
    {
        if (!s_open)
            return;
        g_draw_context.kill();
        mesa_window_close();
    }
    void SetUp() override
    {
        if (!s_open)
            GTEST_SKIP() << "no X display";
        mesa_window_2d();
        wins.win_w = 800;
        wins.win_h = 600;
        xtim.elapsed = 50.0f;
    }
    void TearDown() override
    {
        while (gui_widget_controller::get_top())
            gui_widget_controller::pop_widget_controller(nullptr, gui_no_transition);
        gui_widget_controller::do_widgets_per_frame();
    }

    static bool s_open;
};

bool GalleryDecorators::s_open = false;

TEST_F(GalleryDecorators, EachDecoratorShowsWhereTheLayoutPutsIt)
{
    std::unique_ptr<gui_widget_controller> screen(gallery_make_screen("decorators"));
    ASSERT_NE(screen, nullptr);
    gui_widget_controller::push_widget_controller(screen.get(), nullptr, nullptr);
    gui_widget_controller::do_widgets_per_frame();
    const std::vector<unsigned char> rgba = mesa_window_read();
    auto at = [&](int x, int y)
    {
        const unsigned char* p = &rgba[(size_t(y) * MESA_W + size_t(x)) * 4];
        return rgb8{p[0], p[1], p[2]};
    };
    auto middle = [](const gallery_decorated_layout& e) {
        return std::pair<int, int>{(e.box[0] + e.box[2]) / 2, (e.box[1] + e.box[3]) / 2};
    };
    const rgb8 black{0, 0, 0};

    const auto& solid = entry(21);
    EXPECT_TRUE(near(at(middle(solid).first, middle(solid).second), table_colour(solid.colour)));
    EXPECT_TRUE(near(at(solid.box[0], solid.box[1]), table_colour(solid.colour))) << "to its corner";

    const auto& rounded = entry(22);
    EXPECT_TRUE(near(at(middle(rounded).first, middle(rounded).second), table_colour(rounded.colour)));
    EXPECT_TRUE(near(at(rounded.box[0] + 1, rounded.box[1] + 1), black)) << "the corner is rounded off";

    // The 16 x 16 corner piece centred: natural size, black around it.
    const auto& centred = entry(23);
    const auto [cx, cy] = middle(centred);
    const rgb8 piece = picture_middle_over_black(centred.image);
    EXPECT_TRUE(near(at(cx, cy), piece));
    EXPECT_TRUE(near(at(cx - 6, cy + 6), piece));
    EXPECT_TRUE(near(at(cx - 12, cy), black)) << "no wider than its 16 pixels";
    EXPECT_TRUE(near(at(cx, cy + 12), black));

    // The bar stretched over a tall box: its fill in the middle, its rounded corner still clear at the box's
    // corner, and its rim along the side.
    const auto& bar = entry(24);
    const rgb8 fill = picture_middle_over_black(bar.image);
    EXPECT_TRUE(near(at(middle(bar).first, middle(bar).second), fill));
    EXPECT_TRUE(near(at(bar.box[0], bar.box[1]), black)) << "the cap keeps its rounded corner";
    EXPECT_TRUE(near(at(bar.box[2] - 1, bar.box[3] - 1), black));
    EXPECT_FALSE(near(at(bar.box[0], middle(bar).second), black, 2)) << "the rim runs along the side";

    // The depth frame: the fill is held back where the bar is opaque and shows at the clear corners; the
    // bar is laid over it.
    const auto& framed = entry(25);
    EXPECT_TRUE(near(at(middle(framed).first, middle(framed).second), fill)) << "the bar, not the fill";
    EXPECT_TRUE(near(at(framed.box[0], framed.box[1]), table_colour(framed.colour))) << "fill at the corner";
    EXPECT_TRUE(near(at(framed.box[2] - 1, framed.box[3] - 1), table_colour(framed.colour)));
}

} // namespace
