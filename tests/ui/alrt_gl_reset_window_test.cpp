// labels: xvfb
// The alert box drawn over whatever GL state the code that raised it left behind, in the program's real
// window under an X server with Mesa: a framebuffer bound, a nested scissor, outline polygons, an odd blend
// and a pending GL error; and a toolkit screen half drawn. Each box is read back whole from the frame before
// it is shown, then answered the way a pressed Return answers it.
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tools/gallery/gallery_screens.h"
#include "tools/gallery/gallery_widgets.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The box: 420 by 260 units centred in the 800 by 600 window, one unit a pixel. Its first line of text
// starts 20 units in and sits below y 215.
constexpr int k_box_w = 420, k_box_h = 260;
constexpr int k_box_left = (MAIN_WINDOW_WIDTH - k_box_w) / 2,
              k_box_bottom = (MAIN_WINDOW_HEIGHT - k_box_h) / 2;
constexpr int k_text_left = k_box_left + 20, k_text_right = k_box_left + 400;
constexpr int k_text_bottom = k_box_bottom + 190, k_text_top = k_box_bottom + 218;

template <typename F> F gl(const char* name)
{
    return reinterpret_cast<F>(WIN_gl_get_proc(name));
}
using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
using clear_color_fn = void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
using clear_fn = void(GLAPIENTRY*)(GLbitfield);
using polygon_mode_fn = void(GLAPIENTRY*)(GLenum, GLenum);
using get_integer_fn = void(GLAPIENTRY*)(GLenum, GLint*);
using enable_fn = void(GLAPIENTRY*)(GLenum);
using gen_textures_fn = void(GLAPIENTRY*)(GLsizei, GLuint*);
using bind_texture_fn = void(GLAPIENTRY*)(GLenum, GLuint);
using tex_image_fn = void(GLAPIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                       const void*);
using blend_func_fn = void(GLAPIENTRY*)(GLenum, GLenum);

// The first frame of the box as it was about to be shown: the window's pixels, rows from the bottom.
struct box_capture
{
    int box_frames = 0;
    std::vector<unsigned char> rgba;
    GLint bound_framebuffer = -1;

    const unsigned char* at(int x, int y) const
    {
        return &rgba[(size_t(y) * MAIN_WINDOW_WIDTH + size_t(x)) * 4];
    }
};

box_capture g_capture;
const OGL_window_hooks* g_real_hooks = nullptr;

// Runs in the frame's swap, before the frame is shown: reads the box's first frame back and answers the
// box as Return would, so that no run waits on it.
// Told of the first box once it is read back; and whether every later box's frame is answered too (a fatal
// alert after the warning), not only the first.
void (*g_on_first_box)(const box_capture&) = nullptr;
bool g_answer_every_box = false;

void capturing_swap(WIN_ogl_window* window)
{
    if (wins.current_id() == WIN_ALERT)
    {
        if (g_capture.box_frames++ == 0)
        {
            gl<get_integer_fn>("glGetIntegerv")(GL_FRAMEBUFFER_BINDING_EXT, &g_capture.bound_framebuffer);
            g_capture.rgba.assign(size_t(MAIN_WINDOW_WIDTH) * MAIN_WINDOW_HEIGHT * 4, 0);
            gl<read_pixels_fn>("glReadPixels")(0, 0, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, GL_RGBA,
                                               GL_UNSIGNED_BYTE, g_capture.rgba.data());
            return_hit = 1;
            if (g_on_first_box)
                g_on_first_box(g_capture);
        }
        else if (g_answer_every_box)
            return_hit = 1;
    }
    g_real_hooks->swap(window);
}

bool near(const unsigned char* pixel, const float rgb[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(rgb[c] * 255.0f + 0.5f)) > tolerance)
            return false;
    return true;
}

// What the captured box shows: its pixels that are not black, and those of its first line's band that
// have the text colour (52).
struct box_census
{
    int lit = 0, text = 0;
};

box_census count_box_pixels(const box_capture& capture)
{
    box_census census;
    for (int y = k_box_bottom; y < k_box_bottom + k_box_h; ++y)
        for (int x = k_box_left; x < k_box_left + k_box_w; ++x)
        {
            const unsigned char* p = capture.at(x, y);
            census.lit += (p[0] | p[1] | p[2]) != 0;
            if (x >= k_text_left && x < k_text_right && y >= k_text_bottom && y < k_text_top)
                census.text += near(p, colr.rgb[52], 24);
        }
    return census;
}

void expect_box_drawn_with_text(const box_capture& capture)
{
    ASSERT_GT(capture.box_frames, 0) << "the box never showed";
    EXPECT_EQ(capture.bound_framebuffer, 0) << "the box draws into the window";
    const box_census census = count_box_pixels(capture);
    EXPECT_GT(census.lit, k_box_w * k_box_h * 3 / 4) << "the box's panel covers its place";
    EXPECT_GT(census.text, 40) << "its first line shows in the text colour";
}

class AlertOverGLState : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* const argv[] = {"nimbrel-installer", "--lang=en"};
        MACIBM_init(2, argv);
        g_real_hooks = OGL_get_window_hooks();
        static OGL_window_hooks capturing = *g_real_hooks;
        capturing.swap = capturing_swap;
        OGL_set_window_hooks(&capturing);
    }
    static void TearDownTestSuite()
    {
        OGL_set_window_hooks(g_real_hooks);
        MACIBM_finishup(1);
    }
    void SetUp() override
    {
        ASSERT_EQ(ogl_inited, 1);
        g_capture = box_capture();
        wins.start_win(WIN_MAIN);
    }
    void TearDown() override { MACIBM_set_frame_proc({}); }

    // Runs frames until the frame procedure has raised its alert and the box is answered.
    static void frames_until_answered()
    {
        EXPECT_TRUE(test_eventually(
            []
            {
                MACIBM_event_proc_once();
                return g_capture.box_frames > 0 && wins.current_id() == WIN_MAIN;
            }))
            << "the box was not shown and answered";
    }
};

// A framebuffer with a colour texture, bound through the GL state record's cache as drawing code binds it.
unsigned bind_offscreen_framebuffer()
{
    GLuint texture = 0, framebuffer = 0;
    gl<gen_textures_fn>("glGenTextures")(1, &texture);
    gl<bind_texture_fn>("glBindTexture")(GL_TEXTURE_2D, texture);
    gl<tex_image_fn>("glTexImage2D")(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     nullptr);
    gl<bind_texture_fn>("glBindTexture")(GL_TEXTURE_2D, 0);
    glExt.glGenFramebuffersEXT(1, &framebuffer);
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    OGL_current_ctx_for_thread()->cur_fbo = framebuffer;
    return framebuffer;
}

TEST_F(AlertOverGLState, BoxRaisedInsideAFramebufferAndNestedScissorsIsDrawnWhole)
{
    static bool s_raised = false;
    static unsigned s_fbo_after_box = 1;
    s_raised = false;
    MACIBM_set_frame_proc(
        []
        {
            gl<clear_color_fn>("glClearColor")(0, 0, 0, 1);
            gl<clear_fn>("glClear")(GL_COLOR_BUFFER_BIT);
            if (s_raised)
                return;
            s_raised = true;
            bind_offscreen_framebuffer();
            OGL_nest_scissors outer(0, 0, 40, 40);
            OGL_nest_scissors inner(10, 10, 5, 5);
            gl<polygon_mode_fn>("glPolygonMode")(GL_FRONT_AND_BACK, GL_LINE);
            gl<blend_func_fn>("glBlendFunc")(GL_ZERO, GL_ZERO);
            gl<enable_fn>("glEnable")(0xFFFF); // leaves GL_INVALID_ENUM pending
            MACIBM_alert("A warning over a bound framebuffer.", "The second line.", "", "",
                         alert_mode_warning);
            s_fbo_after_box = OGL_current_ctx_for_thread()->cur_fbo;
            // What the framebuffer's own end of rendering would do, had the box left it bound.
            glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            OGL_current_ctx_for_thread()->cur_fbo = 0;
        });
    frames_until_answered();
    expect_box_drawn_with_text(g_capture);
    GLint polygon_mode[2] = {};
    gl<get_integer_fn>("glGetIntegerv")(GL_POLYGON_MODE, polygon_mode);
    EXPECT_EQ(polygon_mode[0], GL_FILL);
    EXPECT_EQ(s_fbo_after_box, 0u) << "the record knows the framebuffer went";
}

// A damaged picture (a PNG signature and a header cut short) as the mask of a depth-framed widget: the
// toolkit loads it while it draws the mask with colour writes off, libpng's error raises a warning, and the
// failed load then ends the program with the fatal alert of a missing texture.
std::string write_damaged_picture()
{
    const std::string path = test_home_dir() + "/damaged.png";
    const unsigned char cut_short[] = {0x89, 'P', 'N', 'G', 13,  10,  26,  10, 0,
                                       0,    0,   13,  'I', 'H', 'D', 'R', 0,  0};
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return path;
    std::fwrite(cut_short, 1, sizeof cut_short, file);
    std::fclose(file);
    return path;
}

gui_widget_controller* make_depth_framed_screen(const std::string& mask)
{
    auto* controller = new gui_widget_controller("depth framed");
    auto* root = new gallery_panel(400, nullptr);
    auto* framed = new gallery_swatch(401, root, 0.2f, 0.4f, 0.9f);
    framed->add_decorator(new gui_decorator_depth_frame(mask, mask));
    root->place(framed, 100, 100, 300, 500);
    controller->set_this_as_my_root_widget(root);
    return controller;
}

// In the child of the death test: the screen's frames until the fatal alert ends the program; the first
// box (the warning) is judged on standard error.
void run_depth_framed_screen_until_the_program_ends()
{
    const std::string mask = write_damaged_picture();
    gui_widget_controller::push_widget_controller(make_depth_framed_screen(mask), nullptr, nullptr);
    MACIBM_set_frame_proc(
        []
        {
            gl<clear_color_fn>("glClearColor")(0, 0, 0, 1);
            gl<clear_fn>("glClear")(GL_COLOR_BUFFER_BIT);
            gui_widget_controller::do_widgets_per_frame();
        });
    g_answer_every_box = true;
    g_on_first_box = [](const box_capture& capture)
    {
        const box_census census = count_box_pixels(capture);
        std::fprintf(stderr, "first box: panel %d, text %d\n", census.lit > k_box_w * k_box_h * 3 / 4 ? 1 : 0,
                     census.text > 40 ? 1 : 0);
    };
    test_eventually(
        []
        {
            MACIBM_event_proc_once();
            return false;
        });
    std::fprintf(stderr, "the program went on\n");
    std::_Exit(5);
}

TEST_F(AlertOverGLState, WarningRaisedWhileAToolkitScreenDrawsItsMaskShowsItsText)
{
    EXPECT_EXIT(run_depth_framed_screen_until_the_program_ends(),
                testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS), "first box: panel 1, text 1\n");
}
} // namespace
