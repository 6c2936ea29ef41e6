// labels: xvfb
// A kept layer on a real driver (Mesa under Xvfb): the copy it blits is pixel for pixel what the drawing
// drew, wherever the viewport lies; anything the layer depends on draws it afresh, a texture it draws that
// loads again included; where a copy would not be exact (a recorder, the scissor test, a multisampled window,
// no blits) it draws every time; and the texture bind cache stays true to GL around its own texture.
#include "core/OGL/OGL_kept_layer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_framebuffer.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_platform.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_scissors.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_upload.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/memory/UTL_stat.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Palette entries above the lit ones, so no light multiplier touches them.
constexpr int COL_FLOOR = 100, COL_PANE = 101, COL_MARK = 102;

int s_draws = 0;

// A floor over the whole viewport, a half-transparent pane over it and a solid mark.
void draw_layer()
{
    ++s_draws;
    OGL_fillrect(COL_FLOOR, 1, 0, 0, MESA_W, MESA_H);
    OGL_fillrect(COL_PANE, 0.5f, 100, 50, 300, 200);
    OGL_fillrect(COL_MARK, 1, 500, 300, 120, 90);
}

class MesaWindow : public testing::Environment
{
public:
    void SetUp() override { mesa_window_open(true, true); }
    void TearDown() override { mesa_window_close(); }
};

testing::Environment* const s_window = testing::AddGlobalTestEnvironment(new MesaWindow);

int stub_fsaa()
{
    return 4;
}

class KeptLayerOnMesa : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        m_frameblit = glExt.frameblit_avail;
        ASSERT_NE(m_frameblit, 0) << "Mesa offers framebuffer blits";
        mesa_window_2d();
        colr.col_assign(COL_FLOOR, 0.2f, 0.4f, 0.6f);
        colr.col_assign(COL_PANE, 1, 1, 0);
        colr.col_assign(COL_MARK, 0.9f, 0.1f, 0.3f);
        s_draws = 0;
    }
    void TearDown() override
    {
        m_layer.forget();
        glExt.frameblit_avail = m_frameblit;
        OGL_framebuffer::s_window_fsaa = OGL_actual_fsaa;
        OGL_set_draw_recorder(nullptr);
        gKillTex.value = 0;
    }

    // One frame: the back buffer starts as garbage (a grey), the layer is drawn or copied; returns what the
    // frame shows.
    std::vector<unsigned char> frame(const std::vector<float>& key, float garbage = 0.5f)
    {
        mesa_window_clear(garbage);
        m_layer.draw(key, draw_layer);
        return mesa_window_read();
    }

    // What drawing the layer straight shows.
    static std::vector<unsigned char> drawn_straight()
    {
        mesa_window_clear(0.5f);
        draw_layer();
        --s_draws;
        return mesa_window_read();
    }

    OGL_kept_layer m_layer;
    int m_frameblit = 0;
};

TEST_F(KeptLayerOnMesa, TheCopyStandsInForTheDrawingPixelForPixel)
{
    const std::vector<unsigned char> expected = drawn_straight();
    const std::vector<float> key = {1, 2};
    EXPECT_EQ(frame(key, 0), expected) << "the first frame draws";
    EXPECT_EQ(s_draws, 1);
    EXPECT_TRUE(m_layer.holds_copy());
    for (float garbage : {0.5f, 1.0f})
    {
        mesa_window_clear(garbage);
        EXPECT_TRUE(m_layer.draw(key, draw_layer));
        EXPECT_EQ(mesa_window_read(), expected) << "the copy covers whatever the frame held";
    }
    EXPECT_EQ(s_draws, 1) << "later frames copy";
}

struct change_case
{
    const char* label;
    std::function<void()> change;
    std::function<void()> undo;
    std::vector<float> key; // the key after the change
};

TEST_F(KeptLayerOnMesa, AnythingTheLayerDependsOnDrawsItAfresh)
{
    const std::vector<float> key = {1, 2};
    const change_case cases[] = {
        {"another key (a colour the drawing reads)",
         [] { colr.col_assign(COL_PANE, 0, 1, 1); },
         [] { colr.col_assign(COL_PANE, 1, 1, 0); },
         {1, 3}},
        {"a viewport elsewhere, of another size", [] { OGL_Viewport(160, 120, 400, 300); },
         [] { mesa_window_2d(); }, key},
        {"a texture's pixels changed", [] { TEX_note_content_changed(); }, [] {}, key},
        {"the grey-texture setting", [] { gKillTex.value = 1; }, [] { gKillTex.value = 0; }, key},
        {"the copy forgotten", [this] { m_layer.forget(); }, [] {}, key},
    };
    for (const change_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        frame(key);
        frame(key);
        s_draws = 0;
        c.change();
        const std::vector<unsigned char> expected = drawn_straight();
        EXPECT_EQ(frame(c.key), expected) << "drawn afresh";
        EXPECT_EQ(s_draws, 1);
        EXPECT_EQ(frame(c.key), expected) << "and copied from then on";
        EXPECT_EQ(s_draws, 1);
        c.undo();
    }
}

struct always_case
{
    const char* label;
    std::function<void()> set;
    std::function<void()> unset;
};

TEST_F(KeptLayerOnMesa, WhereACopyWouldNotBeExactItDrawsEveryTime)
{
    const std::vector<float> key = {7};
    std::vector<std::string> recorded;
    const always_case cases[] = {
        {"a draw recorder",
         [&] {
             OGL_set_draw_recorder([&](const draw_record& r) { recorded.push_back(std::to_string(r.kind)); });
         },
         [] { OGL_set_draw_recorder(nullptr); }},
        {"the scissor test", [] { OGL_scissors_pix(0, 0, MESA_W, MESA_H); }, [] { OGL_scissors_end(); }},
        {"a multisampled window", [] { OGL_framebuffer::s_window_fsaa = stub_fsaa; },
         [] { OGL_framebuffer::s_window_fsaa = OGL_actual_fsaa; }},
        {"no framebuffer blits", [] { glExt.frameblit_avail = 0; },
         [this] { glExt.frameblit_avail = m_frameblit; }},
    };
    for (const always_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_layer.forget();
        s_draws = 0;
        c.set();
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(m_layer.draw(key, draw_layer));
        EXPECT_EQ(s_draws, 3);
        EXPECT_FALSE(m_layer.holds_copy());
        c.unset();
    }
    EXPECT_EQ(recorded.size(), 9u) << "a recorded frame lists the layer's every call";
}

// A manual texture of the test's own, drawn as a 200-pixel square in white light, and the pixel in its
// middle.
constexpr int TEX_PICTURE = 460, COL_LIGHT = 103;
constexpr size_t PICTURE_MIDDLE = (static_cast<size_t>(200) * MESA_W + 200) * 4;

void draw_picture()
{
    ++s_draws;
    OGL_2dquad(TEX_PICTURE, COL_LIGHT, 1, 100, 100, 0, 0, 100, 300, 0, 1, 300, 300, 1, 1, 300, 100, 1, 0, 1,
               ogl_al_opaque);
}

// Loads (or loads again) the picture as `side` by `side` texels of one colour, as the manager loads any
// memory picture.
void load_picture(int side, const std::vector<unsigned char>& rgb)
{
    const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i += 4)
    {
        std::memcpy(pixels + i, rgb.data(), 3);
        pixels[i + 3] = 255;
    }
    ASSERT_EQ(tman.load_texture_mem_idx(TEX_PICTURE, 0x482, pixels, side, side, 1, "picture"), TEX_PICTURE);
}

std::vector<unsigned char> picture_shown(const std::vector<unsigned char>& pixels)
{
    return {pixels[PICTURE_MIDDLE], pixels[PICTURE_MIDDLE + 1], pixels[PICTURE_MIDDLE + 2]};
}

struct reload_case
{
    const char* label;
    int side;
    std::vector<unsigned char> rgb;
};

// A texture the layer draws that loads again, whether its storage is updated in place or made anew, shows
// in the next frame, and is copied from then on.
TEST_F(KeptLayerOnMesa, ATextureLoadedAgainUnderACopyShows)
{
    colr.col_assign(COL_LIGHT, 1, 1, 1);
    ASSERT_NO_FATAL_FAILURE(load_picture(2, {0, 255, 0}));
    const std::vector<float> key = {5};
    mesa_window_clear(0.5f);
    m_layer.draw(key, draw_picture);
    mesa_window_clear(0.5f);
    ASSERT_TRUE(m_layer.draw(key, draw_picture));
    ASSERT_EQ(picture_shown(mesa_window_read()), (std::vector<unsigned char>{0, 255, 0}));
    const reload_case cases[] = {
        {"another picture at the same size (updated in place)", 2, {255, 0, 0}},
        {"another picture at another size", 4, {0, 0, 255}},
        {"the same picture again", 4, {0, 0, 255}},
    };
    for (const reload_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(load_picture(c.side, c.rgb));
        s_draws = 0;
        mesa_window_clear(0.5f);
        EXPECT_FALSE(m_layer.draw(key, draw_picture)) << "drawn afresh";
        EXPECT_EQ(picture_shown(mesa_window_read()), c.rgb);
        mesa_window_clear(0.5f);
        EXPECT_TRUE(m_layer.draw(key, draw_picture)) << "and copied from then on";
        EXPECT_EQ(picture_shown(mesa_window_read()), c.rgb);
        EXPECT_EQ(s_draws, 1);
    }
    m_layer.forget();
    tman.unload_texture(TEX_PICTURE);
}

// The white texture (ref 2) modulated by the mark's colour, as a 30-pixel square; the pixel in its middle.
std::vector<unsigned char> white_square_in(float r, float g, float b)
{
    colr.col_assign(COL_MARK, r, g, b);
    OGL_2dquad(2, COL_MARK, 1, 10, 10, 0, 0, 10, 40, 0, 1, 40, 40, 1, 1, 40, 10, 1, 0, 1, ogl_al_opaque);
    const std::vector<unsigned char> pixels = mesa_window_read();
    const size_t at = (static_cast<size_t>(25) * MESA_W + 25) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

TEST_F(KeptLayerOnMesa, TexturedDrawingAroundACopyBindsWhatItAsks)
{
    const std::vector<unsigned char> green = {0, 255, 0}, red = {255, 0, 0};
    ASSERT_EQ(white_square_in(0, 1, 0), green) << "the white texture is bound now";
    frame({1});
    ASSERT_TRUE(m_layer.holds_copy());
    EXPECT_EQ(white_square_in(1, 0, 0), red) << "the copy's texture went through the bind cache";
    frame({1});
    EXPECT_EQ(white_square_in(0, 1, 0), green);
}
} // namespace
