// labels: xvfb
// A test card drawn on the first window with Mesa and read back with glReadPixels: filled and framed
// rectangles on pixel centres, lines, a triangle fan longer than the shared buffer, a rounded box with its
// border, circles, nested scissors and every blend set-up and alpha mode of the flat drawing; the frame
// ends with exactly one buffer swap.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_shared_buffers.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// SetUp asserts exactly this window size, because draw_and_read reads and at() indexes an 800 x
// 600 RGBA buffer.
constexpr int k_width = 800, k_height = 600;

// Colour-table entries of the card (above the lit range, so drawn as stored) and the background entry.
enum card_colour
{
    // The entries after RED count up from 50, so GREEN is 51 and GREY 56.
    RED = 50,
    GREEN,
    BLUE,
    YELLOW,
    CYAN,
    MAGENTA,
    GREY,
    BACKGROUND = 43
};
// Expected 8-bit channels: each k_ value is its table colour times 255, rounded, so 0.8 gives 204,
// 0.2 gives 51 and 0.4 gives 102.
struct rgb8
{
    int r, g, b;
};
const rgb8 k_black{0, 0, 0}, k_red{204, 51, 51}, k_green{51, 204, 51}, k_blue{51, 51, 204},
    k_yellow{204, 204, 51}, k_cyan{51, 204, 204}, k_magenta{204, 51, 204}, k_grey{102, 102, 102};

// draw_and_read calls this before every card, so the table holds the colours the k_ constants
// expect; BACKGROUND is black, the colour every off-shape check expects.
void set_card_colours()
{
    colr.col_assign(BACKGROUND, 0, 0, 0);
    colr.col_assign(RED, 0.8f, 0.2f, 0.2f);
    colr.col_assign(GREEN, 0.2f, 0.8f, 0.2f);
    colr.col_assign(BLUE, 0.2f, 0.2f, 0.8f);
    colr.col_assign(YELLOW, 0.8f, 0.8f, 0.2f);
    colr.col_assign(CYAN, 0.2f, 0.8f, 0.8f);
    colr.col_assign(MAGENTA, 0.8f, 0.2f, 0.8f);
    colr.col_assign(GREY, 0.4f, 0.4f, 0.4f);
    colr.red_shift = 0;
    colr.mono_green = 0;
}

int g_swaps = 0;
const OGL_window_hooks* g_real_hooks = nullptr;
// Counts the swaps made while these hooks are set, and still forwards each one to g_real_hooks so
// the real swap happens.
void counting_swap(WIN_ogl_window* window)
{
    ++g_swaps;
    g_real_hooks->swap(window);
}

// The fan: a centre and 2,999 rim points clockwise (the windows' front face) once around a circle.
constexpr float k_fan_x = 150, k_fan_y = 300, k_fan_radius = 100;
constexpr int k_fan_vertices = 3000;

void draw_fan()
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0.2f, 0.8f, 0.8f, 1);
    OGL_glBegin(GL_TRIANGLE_FAN);
    OGL_Vertex2f(k_fan_x, k_fan_y);
    // rim is 2,999 points and the divisor rim - 1 is 2,998, so i = 0 gives angle 0, the top point
    // (150, 400), and i = 2,998 gives 2π, landing on that point again and closing the circle.
    const int rim = k_fan_vertices - 1;
    for (int i = 0; i < rim; ++i)
    {
        const double angle = 2 * M_PI * i / (rim - 1);
        // With sin for x and cos for y, growing angles move right and then down from the top,
        // which is clockwise with y upwards as the read-back rows run.
        OGL_Vertex2f(float(k_fan_x + k_fan_radius * std::sin(angle)),
                     float(k_fan_y + k_fan_radius * std::cos(angle)));
    }
    OGL_glEnd();
}

// A clockwise quad in the given alpha mode (blending as the mode sets it).
void alpha_mode_quad(ogl_al_mode mode, float x, float y, float alpha)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, mode, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0.8f, 0.2f, 0.2f, alpha);
    OGL_glBegin(GL_QUADS);
    OGL_Vertex2f(x, y);
    OGL_Vertex2f(x, y + 40);
    OGL_Vertex2f(x + 40, y + 40);
    OGL_Vertex2f(x + 40, y);
    OGL_glEnd();
}

// The blend row: a grey band, then red at half alpha in each blend set-up and alpha mode, 50 pixels apart
// from x = 10.
void draw_blend_row()
{
    // The band spans x 0 to 420 and y 450 to 510, behind all eight 40-pixel squares at y 460; each
    // square is checked at its middle, x + 20 and y 480.
    OGL_fillrect(GREY, 1, 0, 450, 420, 60);
    OGL_set_blend_func(ogl_blend_normal);
    OGL_nrml_colors();
    OGL_fillrect(RED, 0.5f, 10, 460, 40, 40);
    OGL_glow_colors();
    OGL_fillrect(RED, 0.5f, 60, 460, 40, 40);
    // Both blend functions are paired with both colour modes, giving the four squares from x 10 to
    // 160.
    OGL_set_blend_func(ogl_blend_alpha);
    OGL_nrml_colors();
    OGL_fillrect(RED, 0.5f, 110, 460, 40, 40);
    OGL_glow_colors();
    OGL_fillrect(RED, 0.5f, 160, 460, 40, 40);
    OGL_set_blend_func(ogl_blend_normal);
    OGL_nrml_colors();
    // From here the quad sets its own alpha mode; ogl_al_test gets alpha 0 and the others 0.5, so
    // the checks tell which modes drop, blend or ignore alpha.
    alpha_mode_quad(ogl_al_opaque, 210, 460, 0.5f);
    alpha_mode_quad(ogl_al_test, 260, 460, 0.0f);
    alpha_mode_quad(ogl_al_solid, 310, 460, 0.5f);
    alpha_mode_quad(ogl_al_blend_test, 360, 460, 0.5f);
}

// Nested scissors: the outer scope cuts to (600, 200)-(700, 300), the inner asks for (650, 250)-(760, 360)
// and gets only its part inside the outer one.
void draw_scissored()
{
    {
        // Leaving each scope must bring back the scissor state found on entering it; the blue and
        // green squares after the scopes check exactly that.
        OGL_nest_scissors outer;
        OGL_scissors_pix(600, 200, 100, 100);
        // The fill overhangs the outer rectangle on every side (x 560 to 800, y 160 to 400), so
        // only the 100 x 100 scissor shows magenta.
        OGL_fillrect(MAGENTA, 1, 560, 160, 240, 240);
        {
            // Asks for x 650 to 760 and y 250 to 360; cut to the outer 600-700 by 200-300 it
            // leaves 650-700 by 250-300, so (660, 260) is yellow while (710, 260) and (660, 310)
            // stay black.
            OGL_nest_scissors inner(650, 250, 110, 110);
            OGL_fillrect(YELLOW, 1, 560, 160, 240, 240);
        }
        OGL_fillrect(BLUE, 1, 600, 200, 20, 20); // the outer rectangle is back
    }
    OGL_fillrect(GREEN, 1, 720, 380, 20, 20); // and scissoring is off again
}

void draw_card()
{
    OGL_plot_back_col();
    // The fill covers pixels 10 to 29 on both axes (checked at 29 and at 30), while the frame
    // below has its right column at x 70 and top row at y 30, one past its 20-pixel size.
    OGL_fillrect(RED, 1, 10, 10, 20, 20);
    OGL_framerect(GREEN, 1, 50, 10, 20, 20);
    OGL_line(YELLOW, 1, 100, 10, 140, 10);
    OGL_line(YELLOW, 1, 160, 10, 160, 50);
    OGL_line(YELLOW, 1, 180, 10, 220, 50);
    // Corners as x1, y1, x2, y2; the checks put the border at x 300 and 399 and at y 79, and
    // expect the radius-15 corner to leave (302, 12) black.
    const int box[4] = {300, 10, 400, 80};
    OGL_draw_rounded_box(box, 15, BLUE, 1);
    OGL_draw_rounded_border(box, 15, YELLOW, 1);
    draw_fan();
    OGL_fillcircle(MAGENTA, 1, 350, 300, 40);
    OGL_framecircle(GREEN, 1, 480, 300, 40);
    draw_scissored();
    draw_blend_row();
}

// One window serves the whole suite: SetUp skips every test without a DISPLAY and fails them if
// the window was not made.
class TestCard : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without an X server nothing is opened and s_made stays false, so TearDownTestSuite does
        // nothing either.
        if (std::getenv("DISPLAY") == nullptr)
            return;
        MACIBM_open_display();
        s_made = MACIBM_make_first_window();
        if (!s_made)
            return;
        // As start-up fills and sizes them.
        for (int degree = 0; degree <= 360; ++degree)
        {
            // Fills degrees 0 through 360 inclusive, 361 entries in each table.
            lookup_sin[degree] = float(std::sin(degree * M_PI / 180));
            lookup_cos[degree] = float(std::cos(degree * M_PI / 180));
        }
        OGL_init_shared_buffers();
        wins.open_win = 0;
        wins.win_x = 0, wins.win_y = 0;
        OGL_pix_specs(0);
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        OGL_kill_shared_buffers();
        OGL_destroy_legacy_shader();
        MACIBM_close_windows();
    }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_EQ(wins.scr_w, k_width);
        ASSERT_EQ(wins.scr_h, k_height);
    }

    // Draws the card, reads the back buffer and ends the frame.
    void draw_and_read()
    {
        auto read_pixels = reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
        set_card_colours();
        draw_card();
        m_pixels.assign(size_t(k_width) * k_height * 4, 0);
        // Reading before OGL_sbuff takes the finished card from the back buffer ahead of the swap,
        // bottom row first.
        read_pixels(0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        g_real_hooks = OGL_get_window_hooks();
        OGL_window_hooks counting = *g_real_hooks;
        counting.swap = counting_swap;
        // The counting hooks are a local set by address, so the real hooks must be set back before
        // returning; only the swaps made inside OGL_sbuff are counted.
        OGL_set_window_hooks(&counting);
        g_swaps = 0;
        OGL_sbuff();
        OGL_set_window_hooks(g_real_hooks);
    }

    rgb8 at(int x, int y) const
    {
        // Offset (y × 800 + x) × 4: for (10, 10) that is 32,040, the red byte of the first filled
        // pixel.
        const unsigned char* p = &m_pixels[(size_t(y) * k_width + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Every channel within `tolerance` of the expected value.
    static bool near(rgb8 got, rgb8 want, int tolerance)
    {
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
    // The default tolerance of 1 allows one rounding step per channel; the blend checks pass 2,
    // since their values fall between two bytes.
    void expect_at(int x, int y, rgb8 want, int tolerance = 1) const
    {
        const rgb8 got = at(x, y);
        EXPECT_TRUE(near(got, want, tolerance))
            << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
            << ", expected " << want.r << "," << want.g << "," << want.b;
    }

    std::vector<unsigned char> m_pixels;
    static bool s_made;
};
bool TestCard::s_made = false;

// One labelled probe: a pixel, its expected colour and the per-channel tolerance.
struct pixel_case
{
    const char* what;
    int x, y;
    rgb8 colour;
    int tolerance;
};

// Half-alpha red (0.8, 0.2, 0.2) over grey 0.4: blended 0.6, 0.3, 0.3; added 0.8, 0.5, 0.5.
const rgb8 k_blended{153, 77, 77}, k_added{204, 128, 128};

// Probes sit on the edge pixels of each shape and one pixel outside them, so any shape drawn one
// pixel off fails.
const pixel_case k_card[] = {
    {"filled rectangle, first pixel", 10, 10, k_red, 1},
    {"filled rectangle, last pixel", 29, 29, k_red, 1},
    {"left of the filled rectangle", 9, 20, k_black, 1},
    {"right of the filled rectangle", 30, 20, k_black, 1},
    {"above the filled rectangle", 20, 30, k_black, 1},
    {"frame, left column", 50, 20, k_green, 1},
    {"frame, right column", 70, 20, k_green, 1},
    {"frame, bottom row", 60, 10, k_green, 1},
    {"frame, top row", 60, 30, k_green, 1},
    {"inside the frame", 51, 20, k_black, 1},
    {"outside the frame", 49, 20, k_black, 1},
    {"horizontal line", 120, 10, k_yellow, 1},
    {"above the horizontal line", 120, 11, k_black, 1},
    {"vertical line", 160, 30, k_yellow, 1},
    {"beside the vertical line", 161, 30, k_black, 1},
    {"diagonal line", 200, 30, k_yellow, 1},
    {"rounded box, inside", 350, 45, k_blue, 1},
    {"rounded box, next to its border", 301, 45, k_blue, 1},
    {"rounded border, left", 300, 45, k_yellow, 1},
    {"rounded border, right", 399, 45, k_yellow, 1},
    {"rounded border, top", 350, 79, k_yellow, 1},
    {"rounded box, cut corner", 302, 12, k_black, 1},
    {"left of the rounded box", 299, 45, k_black, 1},
    {"filled circle, centre", 350, 300, k_magenta, 1},
    {"filled circle, near the top", 350, 338, k_magenta, 1},
    {"outside the filled circle", 350, 343, k_black, 1},
    {"framed circle, top", 480, 340, k_green, 1},
    {"framed circle, right", 520, 300, k_green, 1},
    {"framed circle, centre", 480, 300, k_black, 1},
    {"outer scissor only", 610, 290, k_magenta, 1},
    {"inner scissor", 660, 260, k_yellow, 1},
    {"inner scissor never beyond the outer", 710, 260, k_black, 1},
    {"inner scissor never beyond the outer, above", 660, 310, k_black, 1},
    {"outer rectangle restored", 605, 205, k_blue, 1},
    {"below the outer scissor", 610, 190, k_black, 1},
    {"scissoring off after the scopes", 730, 390, k_green, 1},
    {"grey band", 5, 455, k_grey, 1},
    {"normal blend", 30, 480, k_blended, 2},
    {"additive blend", 80, 480, k_added, 2},
    {"separate-alpha blend", 130, 480, k_blended, 2},
    {"separate-alpha additive blend", 180, 480, k_added, 2},
    {"opaque ignores alpha", 230, 480, k_red, 1},
    {"alpha test drops alpha 0", 280, 480, k_grey, 1},
    {"solid drops alpha below 1", 330, 480, k_grey, 1},
    {"blended and tested keeps alpha 0.5", 380, 480, k_blended, 2},
};

TEST_F(TestCard, PixelsAtKnownPlacesAndOneSwap)
{
    // Guards the fan test's premise: with a chunk of 3,000 vertices or more the fan would never
    // cross a chunk boundary.
    ASSERT_LT(g_vbo.max_vertices(), k_fan_vertices) << "the fan must not fit in one chunk";
    draw_and_read();
    EXPECT_EQ(g_swaps, 1) << "the frame ends with one swap and drawing swaps nothing";
    for (const pixel_case& c : k_card)
    {
        SCOPED_TRACE(c.what);
        expect_at(c.x, c.y, c.colour, c.tolerance);
    }
}

TEST_F(TestCard, TheLongFanCoversItsDiscWithoutGapsOrStrayTriangles)
{
    draw_and_read();
    int gaps = 0, strays = 0;
    // Scans the fan's bounding square widened by 4 pixels, x 46 to 254 and y 196 to 404, measuring
    // from each pixel's centre.
    for (int y = int(k_fan_y - k_fan_radius - 4); y <= int(k_fan_y + k_fan_radius + 4); ++y)
        for (int x = int(k_fan_x - k_fan_radius - 4); x <= int(k_fan_x + k_fan_radius + 4); ++x)
        {
            const double d = std::hypot(x + 0.5 - k_fan_x, y + 0.5 - k_fan_y);
            // The ring from radius 98.5 to 101.5 is left unchecked, since rim pixels may fall
            // either way; inside it must be cyan, outside black.
            if (d < k_fan_radius - 1.5)
                gaps += !near(at(x, y), k_cyan, 1);
            else if (d > k_fan_radius + 1.5)
                strays += !near(at(x, y), k_black, 1);
        }
    EXPECT_EQ(gaps, 0) << "pixels of the disc left undrawn (a triangle lost at a chunk boundary)";
    EXPECT_EQ(strays, 0) << "pixels outside the disc drawn (a wrong triangle at a chunk boundary)";
}
} // namespace
