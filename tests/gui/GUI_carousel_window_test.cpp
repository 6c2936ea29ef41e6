// labels: xvfb
// The gallery's carousel screen behind the shell's real window: the five pictures stand where the globe's
// projection puts them (read back from the window), only the tiles in view are drawn, and a drag with real X
// input (XTest) turns the globe, which settles on an item whose number lands in the selection value.
#include "core/GUI/GUI_carousel.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_shader.h"
#include "core/OGL/OGL_transform.h"
#include "core/OGL/OGL_window_set.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_suite.h"
#include "tests/support/x_program.h"
#include "tools/art/nim_art_layout.h"
#include "tools/gallery/gallery_carousel_screen.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{

// The frame the last `gallery_one_frame` drew (the toolkit draws after the shell's frame, into the back
// buffer), RGBA rows from the bottom.
struct shown_frame
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

shown_frame read_drawn()
{
    using read_buffer_fn = void (*)(GLenum);
    using read_pixels_fn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    shown_frame out;
    out.width = 800;
    out.height = 600;
    out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0);
    reinterpret_cast<read_buffer_fn>(WIN_gl_get_proc("glReadBuffer"))(GL_BACK);
    reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"))(0, 0, out.width, out.height, GL_RGBA,
                                                                      GL_UNSIGNED_BYTE, out.rgba.data());
    return out;
}

// Whether a shown pixel is picture k's field colour, dimmed by any shade of the tile's turn from the eye.
bool shows_field(const unsigned char* shown, int k)
{
    const unsigned field = nim_art::k_carousel_pictures[k].field;
    const int rgb[3] = {int(field >> 16) & 0xFF, int(field >> 8) & 0xFF, int(field) & 0xFF};
    const double shade = double(shown[0] + shown[1] + shown[2]) / double(rgb[0] + rgb[1] + rgb[2]);
    if (shade < 0.45 || shade > 1.05)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(shown[c] - shade * rgb[c]) > 8.0)
            return false;
    return true;
}

class carousel_window : public gallery_window_suite<>
{
protected:
    static void SetUpTestSuite()
    {
        gallery_window_options options;
        // The carousel keeps its pictures loaded without a reference between frames, as the manager's
        // purge expects; the purge deletes them while their context lives.
        options.purge_textures = true;
        open_window(options);
    }

    void set_up_screen() override
    {
        m_input.move(790, 590);
        show(gallery_make_carousel_screen("carousel"));
        ASSERT_NE(m_screen, nullptr);
        m_carousel = dynamic_cast<gui_carousel_widget_HACK*>(m_screen->find_by_id(gallery_carousel_id));
        ASSERT_NE(m_carousel, nullptr);
        ASSERT_TRUE(gallery_frames_until([&] { return at_rest(); }))
            << "the globe comes to rest on its start";
    }

    float value() { return m_screen->get_control_value(gallery_carousel_id); }
    bool at_rest()
    {
        return !m_carousel->dragging && xtim.elapsed.load() > m_carousel->anim_end + 0.1f &&
               std::fabs(m_carousel->lon - gui_carousel_widget_HACK::sel_to_lon(int(value()))) < 0.08f;
    }
    void globe_matrix(float* matrix)
    {
        float p[16], mv[16];
        m_carousel->get_globe_matrices(p, mv);
        multiplyMatrix(matrix, p, mv);
    }

    gui_carousel_widget_HACK* m_carousel = nullptr;
};

const int k_mid_y = (gallery_carousel_box[1] + gallery_carousel_box[3]) / 2;

TEST_F(carousel_window, EachTileStandsWhereTheProjectionPutsIt)
{
    ASSERT_EQ(value(), float(gallery_carousel_start));
    gallery_frames_for(50);
    const shown_frame shown = read_drawn();
    float matrix[16];
    globe_matrix(matrix);
    const float front = m_carousel->lon;
    int checked = 0;
    for (int k = 0; k < gallery_carousel_count; ++k)
    {
        // A point on the equator 4 degrees inside the tile, on the side towards the front.
        const float centre = gui_carousel_widget_HACK::sel_to_lon(k);
        const float lon = centre + (centre > front ? -4.0f : centre < front ? 4.0f : 0.0f);
        float x = 0;
        ASSERT_TRUE(gui_carousel_widget_HACK::ll_to_bx(lon, matrix, &x));
        if (std::fabs(lon - front) > 60.0f || x < gallery_carousel_box[0] || x > gallery_carousel_box[2])
            continue;
        const unsigned char* px = shown.at(int(std::lround(x)), k_mid_y);
        EXPECT_TRUE(shows_field(px, k)) << "item " << k << " at x " << x << " shows " << int(px[0]) << ","
                                        << int(px[1]) << "," << int(px[2]);
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "the front item and a part of each neighbour";
    // Between two tiles, at a slot's edge, the black window shows through.
    for (float edge : {front - 7.5f, front + 7.5f})
    {
        float x = 0;
        ASSERT_TRUE(gui_carousel_widget_HACK::ll_to_bx(edge, matrix, &x));
        const unsigned char* px = shown.at(int(std::lround(x)), k_mid_y);
        EXPECT_LT(px[0] + px[1] + px[2], 40) << "slot edge at x " << x;
    }
}

// A carousel pushed anew shows its start item centred in its box from its very first frame, rather than
// turning in from item 0.
TEST_F(carousel_window, TheFirstFrameShowsTheStartItemCentred)
{
    gui_widget_controller::pop_widget_controller(m_screen.get(), gui_no_transition);
    show(gallery_make_carousel_screen("carousel"));
    ASSERT_NE(m_screen, nullptr);
    gallery_one_frame();
    const shown_frame shown = read_drawn();
    const int mid_x = (gallery_carousel_box[0] + gallery_carousel_box[2]) / 2;
    for (int x : {mid_x - 50, mid_x, mid_x + 50})
    {
        const unsigned char* px = shown.at(x, k_mid_y);
        EXPECT_TRUE(shows_field(px, gallery_carousel_start))
            << "at x " << x << " shows " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    }
}

TEST_F(carousel_window, OnlyTheTilesInViewAreDrawn)
{
    gallery_frames_for(50);
    const shown_frame shown = read_drawn();
    // Which pictures show anywhere along the equator's row of the box.
    std::set<int> seen;
    for (int x = gallery_carousel_box[0]; x < gallery_carousel_box[2]; ++x)
        for (int k = 0; k < gallery_carousel_count; ++k)
            if (shows_field(shown.at(x, k_mid_y), k))
                seen.insert(k);
    EXPECT_EQ(seen, (std::set<int>{gallery_carousel_start - 1, gallery_carousel_start,
                                   gallery_carousel_start + 1}));
    EXPECT_EQ(m_carousel->tiles_drawn, int(seen.size()));
    // Outside the box nothing is drawn.
    for (int x : {gallery_carousel_box[0] - 3, gallery_carousel_box[2] + 3})
    {
        const unsigned char* px = shown.at(x, k_mid_y);
        EXPECT_EQ(px[0] + px[1] + px[2], 0) << x;
    }
}

TEST_F(carousel_window, ADragTurnsTheGlobeAndItSettlesOnTheSelectedItem)
{
    const float start_lon = m_carousel->lon;
    press_at(650, float(k_mid_y));
    ASSERT_TRUE(gallery_frames_until([&] { return m_carousel->dragging; })) << "the globe took the press";
    gallery_frames_for(110);
    for (int step = 1; step <= 20; ++step)
    {
        m_input.move(650.0f - 25.0f * float(step), float(k_mid_y));
        gallery_frames_for(15);
    }
    EXPECT_GT(m_carousel->lon, start_lon + 3.0f) << "dragging left brings the higher items to the front";
    m_input.button(false);
    ASSERT_TRUE(gallery_frames_until([&] { return !m_carousel->dragging; }));
    ASSERT_TRUE(gallery_frames_until([&] { return at_rest(); })) << "settles on a slot";
    const int chosen = int(value());
    EXPECT_GT(chosen, gallery_carousel_start);
    EXPECT_LT(chosen, gallery_carousel_count);
    EXPECT_EQ(m_carousel->get_cur_sel(), chosen);
    // The chosen picture stands in the middle of the box.
    gallery_frames_for(50);
    const shown_frame shown = read_drawn();
    const int mid_x = (gallery_carousel_box[0] + gallery_carousel_box[2]) / 2;
    EXPECT_TRUE(shows_field(shown.at(mid_x, k_mid_y), chosen));
}

TEST_F(carousel_window, TheBuiltInShaderUsesItsThreeUniforms)
{
    const char* const names[] = {"u_tex", "u_mvp_matrix", "u_modelview_matrix", nullptr};
    OGL_shader program("carousel.glsl", nullptr, "carousel.glsl", nullptr, names, nullptr, k_std_attr_names);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(program.get_uniform_loc(i), -1) << names[i];
    OGL_shader::unbind_shaders();
}

} // namespace
