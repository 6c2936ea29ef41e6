// labels: xvfb
// The first window on a real X server with Mesa: it starts with the standard GL state, every frame ends
// with exactly one buffer swap, and a resize made from outside reaches the legacy window state.
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>

namespace
{
int g_swaps = 0;
const OGL_window_hooks* g_real_hooks = nullptr;

void counting_swap(WIN_ogl_window* window)
{
    ++g_swaps;
    g_real_hooks->swap(window);
}

int gl_integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

class FirstWindow : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        MACIBM_open_display();
        s_made = MACIBM_make_first_window();
    }
    static void TearDownTestSuite() { MACIBM_close_windows(); }
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
    }
    static bool s_made;
};
bool FirstWindow::s_made = false;
} // namespace

TEST_F(FirstWindow, StartsWithTheStandardGlState)
{
    EXPECT_EQ(cons.get_num_cons(), 1);
    EXPECT_EQ(wins.scr_w, 800);
    EXPECT_EQ(wins.scr_h, 600);
    EXPECT_EQ(gl_integer(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(gl_integer(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(gl_integer(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(gl_integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(gl_integer(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(gl_integer(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(gl_integer(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
    EXPECT_EQ(gl_integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(gl_integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl_integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(gl_integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(gl_integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(gl_integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    for (GLenum off :
         {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_NORMALIZE, GL_TEXTURE_1D})
        EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FirstWindow, EveryFrameEndsWithExactlyOneSwap)
{
    g_real_hooks = OGL_get_window_hooks();
    OGL_window_hooks counting = *g_real_hooks;
    counting.swap = counting_swap;
    OGL_set_window_hooks(&counting);
    g_swaps = 0;
    for (int frame = 1; frame <= 3; ++frame)
    {
        MACIBM_event_proc_once();
        EXPECT_EQ(g_swaps, frame);
    }
    OGL_set_window_hooks(g_real_hooks);
}

TEST_F(FirstWindow, OutsideResizeReachesTheLegacyState)
{
    const std::string command = "xdotool windowsize " +
                                std::to_string(WIN_ogl_window_get_native_handle(cons.windows[0])) +
                                " 700 520";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(test_eventually(
        []
        {
            MACIBM_event_proc_once();
            return wins.scr_w == 700 && wins.scr_h == 520;
        }))
        << wins.scr_w << "x" << wins.scr_h;
    EXPECT_EQ(wins.x_res_wind, 700);
    EXPECT_EQ(wins.ortho_t, 520.0f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 700) << "the pixel layout set the viewport again";
    EXPECT_EQ(viewport[3], 520);
}

TEST_F(FirstWindow, WarpedPointerReachesTheFramesPointerRecord)
{
    wins.start_win(0);
    MACIBM_movemouse(150, 210, 0);
    EXPECT_FLOAT_EQ(mnw.mouse_x, 150);
    EXPECT_FLOAT_EQ(mnw.mouse_y, 210);
    // Spoil the record, so that only the warp's motion coming back through the event pass can set it.
    mnw.mouse_x = mnw.mouse_y = -1;
    const float scale = wins.ui_scale > 0 ? wins.ui_scale : 1.0f;
    const float want_x = 150 / scale - wins.win_x, want_y = 210 / scale - wins.win_y;
    EXPECT_TRUE(test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            return mnw.mouse_x == want_x && mnw.mouse_y == want_y;
        }))
        << mnw.mouse_x << "," << mnw.mouse_y;
}
