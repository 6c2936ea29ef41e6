// labels: unit
// The window set on fake window operations and recorded GL calls: where a new window goes and how large it
// is, the standard GL state of a new window, the bookkeeping of the set, the pixel layout, the viewport's
// projections and the end-of-frame swap.
#include "core/OGL/OGL_camera.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_transform.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/colr.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the fake window layer saw.
struct fake_windows
{
    // Each fake hook appends a short event string here, and tests compare whole sequences.
    std::vector<std::string> events;
    // create hands out these windows in order, and their index into this array names them in
    // events.
    WIN_ogl_window made[4];
    int made_count = 0;
    bool stored_when_delegate_made = false;
    // refuse makes create return null and attach fail.
    bool refuse = false;
    int monitor_width = 1920, monitor_height = 1080;
    int fsaa = 0;
    int swap_sleep_ms = 0;
    // Position and size of the last successful create.
    int x = 0, y = 0, width = 0, height = 0;
};
// The hooks are plain functions with no user data, so they share this global; SetUp resets it for
// each test.
fake_windows g_fake;

WIN_ogl_window* fake_create(int x, int y, int width, int height, int, int, int, WIN_ogl_window*)
{
    g_fake.events.push_back("create");
    if (g_fake.refuse)
        return nullptr;
    g_fake.x = x, g_fake.y = y, g_fake.width = width, g_fake.height = height;
    return &g_fake.made[g_fake.made_count++];
}
void fake_destroy(WIN_ogl_window*)
{
    g_fake.events.push_back("destroy");
}
void fake_set_current(WIN_ogl_window* window)
{
    // The window is named by its index, taken as a pointer difference from made.
    g_fake.events.push_back("current " + std::to_string(window - g_fake.made));
}
void fake_swap(WIN_ogl_window* window)
{
    g_fake.events.push_back("swap " + std::to_string(window - g_fake.made));
    // The sleep gives the frame-end test a swap time it can measure.
    if (g_fake.swap_sleep_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_fake.swap_sleep_ms));
}
void fake_vsync(WIN_ogl_window*, int on)
{
    g_fake.events.push_back("vsync " + std::to_string(on));
}
int fake_fsaa()
{
    return g_fake.fsaa;
}
WIN_ogl_context* fake_loader(WIN_ogl_window*)
{
    // The address of g_fake serves as the one context token, and fake_attach accepts only that
    // token.
    return reinterpret_cast<WIN_ogl_context*>(&g_fake);
}
bool fake_attach(WIN_ogl_context* context)
{
    g_fake.events.push_back("attach");
    return !g_fake.refuse && context == reinterpret_cast<WIN_ogl_context*>(&g_fake);
}
nimbrel_window_delegate* fake_make_delegate(WIN_ogl_window* window, int index)
{
    // This records whether the set had already stored the window when its delegate was asked for.
    g_fake.stored_when_delegate_made = cons.windows[index] == window;
    g_fake.events.push_back("delegate " + std::to_string(index));
    return reinterpret_cast<nimbrel_window_delegate*>(window);
}
void fake_delete_delegate(nimbrel_window_delegate*)
{
    g_fake.events.push_back("delete delegate");
}
void fake_res(int& width, int& height)
{
    width = g_fake.monitor_width;
    height = g_fake.monitor_height;
}

// The order of these hooks follows the fields of OGL_window_hooks.
const OGL_window_hooks k_fake_hooks{
    fake_create, fake_destroy,       fake_set_current,     fake_swap, fake_vsync, fake_fsaa, fake_loader,
    fake_attach, fake_make_delegate, fake_delete_delegate, fake_res};

class WindowSet : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fake state, hooks and window globals are all reset, so no test sees another's windows;
        // the screen is set to 800x600.
        g_fake = fake_windows();
        OGL_set_window_hooks(&k_fake_hooks);
        wins = wins_class();
        wins.scr_w = 800;
        wins.scr_h = 600;
    }
    void TearDown() override
    {
        // Window 1 is closed before window 0, which matches the order a second window is closed
        // in.
        cons.cons_nuke(1);
        cons.cons_nuke(0);
        // The programs go with the stand-in GL that made them.
        OGL_destroy_legacy_shader();
        OGL_set_window_hooks(nullptr);
        // The thread context is cleared as well, because the set installed its own.
        OGL_swap_ctx_for_thread(nullptr);
    }

    gl_call_recorder m_gl{false};
    // The render-state reset of a window switch builds and binds the legacy shader.
    gl_shader_fake m_shaders;
};

std::vector<double> matrix_of(const float* m)
{
    // The 16 floats are copied to doubles so that whole matrices compare in one EXPECT_EQ.
    return std::vector<double>(m, m + 16);
}
} // namespace

TEST(WindowPlacement, FitsTheMonitorOrFallsBackToTheOffsets)
{
    struct placement_case
    {
        const char* what;
        OGL_window_request request;
        int x, y, width, height;
        bool refitted;
    };
    // Unnamed arguments default to 0: no offsets, windowed, and no picked full-screen mode.
    auto req = [](int index, int mw, int mh, int w, int h, int ox = 0, int oy = 0, int full = 0, int fw = 0,
                  int fh = 0)
    {
        OGL_window_request r;
        r.index = index, r.monitor_width = mw, r.monitor_height = mh, r.width = w, r.height = h;
        r.offset_x = ox, r.offset_y = oy, r.full_screen = full, r.full_width = fw, r.full_height = fh;
        return r;
    };
    // Worked centring: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. A 0 x 0 monitor counts
    // as unknown: the offsets are used with a 1024x768 size, and window 1 starts at x 800. In full
    // screen without a picked mode the window takes the monitor's size, but it keeps the centred
    // position of the requested 800x600.
    const placement_case cases[] = {
        {"centred on a large monitor", req(0, 1920, 1080, 800, 600), 560, 240, 800, 600, false},
        {"offsets ignored on a known monitor", req(0, 1920, 1080, 800, 600, 50, 70), 560, 240, 800, 600,
         false},
        {"exact fit", req(0, 800, 600, 800, 600), 0, 0, 800, 600, false},
        {"larger than the monitor: clamped to it", req(0, 800, 600, 1024, 768), 0, 0, 800, 600, true},
        {"smaller monitor on one side", req(0, 1920, 500, 800, 600), 560, 0, 800, 500, true},
        {"a 640 x 480 screen", req(0, 640, 480, 800, 600), 0, 0, 640, 480, true},
        {"unknown monitor: offsets, reference size", req(0, 0, 0, 800, 600, 50, 70), 50, 70, 1024, 768, true},
        {"second window beside the first", req(1, 0, 0, 800, 600), 800, 0, 1024, 768, true},
        {"full screen takes the monitor", req(0, 1920, 1080, 800, 600, 0, 0, 1), 560, 240, 1920, 1080, false},
        {"full screen, picked mode", req(0, 1920, 1080, 800, 600, 0, 0, 1, 1280, 720), 560, 240, 1280, 720,
         false},
    };
    for (const placement_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OGL_window_place place = OGL_place_window(c.request);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
        EXPECT_EQ(place.width, c.width);
        EXPECT_EQ(place.height, c.height);
        EXPECT_EQ(place.refitted, c.refitted);
        // A refitted window always has a log line, and a window that was not refitted has none.
        EXPECT_EQ(place.log_line.empty(), !c.refitted);
    }
    // The note names the size the window really gets.
    EXPECT_EQ(OGL_place_window(req(0, 640, 480, 800, 600)).log_line,
              "The window was last: 800,600 and my monitor is 640,480.  Setting window to 640x480 it fits on "
              "screen.\n");
    EXPECT_EQ(OGL_place_window(req(0, 0, 0, 800, 600)).log_line,
              "The window was last: 800,600 and my monitor is 0,0.  Setting window to 1024x768 it fits on "
              "screen.\n");
}

TEST(FrameEndColour, RedTintMonochromeOrWhite)
{
    struct colour_case
    {
        float red_shift;
        int mono;
        float expected[4];
    };
    // As the cases show, a positive red_shift sets green and blue to 1 - 2 * shift, floored at 0
    // (0.25 gives 0.5, and 0.5 or more gives 0), and it wins over mono. mono alone gives pure
    // green, and zero or negative shifts without mono give white.
    const colour_case cases[] = {{0, 0, {1, 1, 1, 1}},           {0, 1, {0, 1, 0, 1}},
                                 {0.25f, 1, {1, 0.5f, 0.5f, 1}}, {0.5f, 0, {1, 0, 0, 1}},
                                 {0.9f, 0, {1, 0, 0, 1}},        {-1, 0, {1, 1, 1, 1}}};
    for (const colour_case& c : cases)
    {
        float out[4];
        OGL_frame_end_color(c.red_shift, c.mono, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.red_shift << " " << c.mono << " channel " << i;
    }
}

TEST_F(WindowSet, FirstWindowGetsTheStandardStateAndIsStoredBeforeDetection)
{
    // An fsaa value of 2 is why GL_MULTISAMPLE appears in the expected state.
    g_fake.fsaa = 2;
    // The window must already be stored in the set when its delegate is made, which is checked on
    // the next line.
    ASSERT_EQ(cons.cons_make(0), 1);
    EXPECT_TRUE(g_fake.stored_when_delegate_made);
    EXPECT_EQ(g_fake.events, (std::vector<std::string>{"create", "delegate 0", "vsync 1"}));
    EXPECT_EQ(g_fake.x, 560);
    EXPECT_EQ(g_fake.y, 240);
    EXPECT_EQ(wins.scr_w, 800);
    EXPECT_EQ(cons.get_num_cons(), 1);
    // Window 0 uses the global context record __g_gl, and that record becomes current for the
    // thread.
    EXPECT_EQ(cons.gl_states[0], &__g_gl);
    EXPECT_EQ(OGL_current_ctx_for_thread(), &__g_gl);
    EXPECT_EQ(cons.current, 0);

    const std::vector<gl_call> expected{
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}},
        {"glPixelStorei", {GL_PACK_ALIGNMENT, 1}},
        {"glLightModelfv", {GL_LIGHT_MODEL_AMBIENT, 0, 0, 0, 0}},
        {"glAlphaFunc", {GL_GREATER, 0}},
        {"glShadeModel", {GL_SMOOTH}},
        {"glEnable", {GL_COLOR_MATERIAL}},
        {"glColorMaterial", {GL_FRONT, GL_AMBIENT_AND_DIFFUSE}},
        {"glFogi", {GL_FOG_MODE, GL_LINEAR}},
        {"glHint", {GL_FOG_HINT, GL_FASTEST}},
        {"glEnable", {GL_DITHER}},
        {"glDisable", {GL_INDEX_LOGIC_OP}},
        {"glLightModeli", {GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR}},
        {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"glDepthFunc", {GL_LEQUAL}},
        {"glFrontFace", {GL_CW}},
        {"glEnable", {GL_CULL_FACE}},
        {"glCullFace", {GL_BACK}},
        {"glDisable", {GL_STENCIL_TEST}},
        {"glDisable", {GL_TEXTURE_1D}},
        {"glDisable", {GL_NORMALIZE}},
        {"glDisable", {GL_SCISSOR_TEST}},
        {"glEnable", {GL_MULTISAMPLE}},
        {"glDepthMask", {GL_FALSE}},
        {"glEnableVertexAttribArray", {0}},
        {"glGenQueries", {OGL_QUERY_COUNT}},
    };
    EXPECT_EQ(m_gl.take(), expected);
    EXPECT_NE(__g_gl.queries[OGL_QUERY_COUNT - 1], 0u) << "the record holds the query names";
    // The state matches the new record's caches: the cache issues nothing for the same values.
    EXPECT_FALSE(__g_gl.blend_on || __g_gl.depth_test_on || __g_gl.depth_write_on || __g_gl.cull_off);
}

TEST_F(WindowSet, RefusedWindowLeavesTheSetEmptyAndLoaderNeedsWindowZero)
{
    // The loader context needs window 0, so none exists before it.
    EXPECT_EQ(cons.cons_make_loader(), nullptr);
    g_fake.refuse = true;
    // A refused create leaves no window, no delegate and no GL calls, and a later create still
    // succeeds.
    EXPECT_EQ(cons.cons_make(0), 0);
    EXPECT_EQ(cons.get_num_cons(), 0);
    EXPECT_EQ(cons.delegates[0], nullptr);
    EXPECT_TRUE(m_gl.take().empty()) << "no GL work without a window";
    g_fake.refuse = false;
    ASSERT_EQ(cons.cons_make(0), 1);
    EXPECT_NE(cons.cons_make_loader(), nullptr);
}

TEST_F(WindowSet, LoaderContextIsAttachedAndGetsTheLoadingStateOrNothingHappens)
{
    ASSERT_EQ(cons.cons_make(0), 1);
    WIN_ogl_context* loader = cons.cons_make_loader();
    ASSERT_NE(loader, nullptr);
    m_gl.take();
    g_fake.events.clear();

    g_fake.refuse = true;
    // A refused attach returns 0. A null context returns 0 too, without reaching the hook: there
    // is only one "attach" event.
    EXPECT_EQ(MACIBM_set_context_loader(loader), 0);
    EXPECT_EQ(MACIBM_set_context_loader(nullptr), 0);
    EXPECT_EQ(g_fake.events, std::vector<std::string>{"attach"}) << "a null context is never handed on";
    EXPECT_TRUE(m_gl.take().empty()) << "no GL work without an attached context";

    g_fake.refuse = false;
    EXPECT_EQ(MACIBM_set_context_loader(loader), 1);
    // The loading state is six calls and keeps depth writes off and back faces culled, as on a
    // window.
    const std::vector<gl_call> expected{
        {"glPixelStorei", {GL_PACK_ALIGNMENT, 1}},
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}},
        {"glDepthMask", {GL_FALSE}},
        {"glFrontFace", {GL_CW}},
        {"glEnable", {GL_CULL_FACE}},
        {"glCullFace", {GL_BACK}},
    };
    EXPECT_EQ(m_gl.take(), expected);
}

TEST_F(WindowSet, SecondWindowOpensClosesAndLeavesWindowZeroCurrent)
{
    ASSERT_EQ(cons.cons_make(0), 1);
    g_fake.events.clear();
    // Growing the set to two makes window 1 with a context record of its own, then makes window 0
    // current again.
    cons.set_num_cons(2);
    EXPECT_EQ(cons.get_num_cons(), 2);
    EXPECT_EQ(cons.current, 0);
    ASSERT_NE(cons.gl_states[1], nullptr);
    EXPECT_NE(cons.gl_states[1], &__g_gl);
    EXPECT_EQ(OGL_current_ctx_for_thread(), &__g_gl);
    EXPECT_EQ(g_fake.events.back(), "current 0");

    m_gl.take();
    cons.switch_to(1);
    EXPECT_EQ(OGL_current_ctx_for_thread(), cons.gl_states[1]);
    // The standard state on the old window and again on the new one: each ends with no program bound.
    std::vector<double> programs;
    // Each reset binds the legacy program and then unbinds it, once on the old window and once on
    // the new one.
    for (const gl_call& call : m_gl.take())
        if (call.name == "glUseProgram")
            programs.push_back(call.args[0]);
    ASSERT_EQ(programs.size(), 4u);
    EXPECT_NE(programs[0], 0);
    EXPECT_EQ(programs[1], 0);
    EXPECT_EQ(programs[2], programs[0]);
    EXPECT_EQ(programs[3], 0);
    g_fake.events.clear();
    // Switching to the window that is already current makes no window call and no GL call.
    cons.switch_to(1);
    EXPECT_TRUE(g_fake.events.empty());
    EXPECT_TRUE(m_gl.take().empty()) << "switching to the current window resets nothing";

    cons.set_vsync_all(0);
    // One vsync event per open window.
    EXPECT_EQ(g_fake.events, (std::vector<std::string>{"vsync 0", "vsync 0"}));

    // Closing the current second window goes back to window 0 first.
    cons.set_num_cons(1);
    EXPECT_EQ(cons.get_num_cons(), 1);
    EXPECT_EQ(cons.current, 0);
    EXPECT_EQ(cons.gl_states[1], nullptr);
    EXPECT_EQ(OGL_current_ctx_for_thread(), &__g_gl);

    cons.cons_nuke(0);
    EXPECT_EQ(cons.get_num_cons(), 0);
    EXPECT_EQ(g_fake.events.back(), "delete delegate");
    // A second nuke of window 0 runs on an empty set.
    cons.cons_nuke(0);
}

TEST_F(WindowSet, PixelLayoutPlacesTheReferenceAreaAndLoadsThePixelProjection)
{
    OGL_context record;
    // A local record is installed so that the projection and modelview loaded by OGL_pix_specs can
    // be read back.
    OGL_swap_ctx_for_thread(&record);
    struct layout_case
    {
        int w, h, open_win;
        float off_x, off_y;
    };
    // 1280x1024 gives reference offsets 128 and 256, and 800x600 gives 0 and 0. With WIN_NONE the
    // window fields are still computed, but nothing is sent to GL.
    const layout_case cases[] = {
        {1280, 1024, 0, 128, 256}, {800, 600, 0, 0, 0}, {1280, 1024, WIN_NONE, 0, 0}};
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " window " +
                     std::to_string(c.open_win));
        wins.scr_w = c.w;
        wins.scr_h = c.h;
        wins.open_win = c.open_win;
        m_gl.take();
        OGL_pix_specs(0);
        EXPECT_EQ(wins.ref_off_x, c.off_x);
        EXPECT_EQ(wins.ref_off_y, c.off_y);
        EXPECT_EQ(wins.half_scr_w, c.w * 0.5f);
        // A reference half height of 384 and a UI scale of 1 are expected for each of the three
        // sizes.
        EXPECT_EQ(wins.ref_half_h, 384.0f);
        EXPECT_EQ(wins.ui_scale, 1.0f);
        EXPECT_EQ(wins.ortho_r, static_cast<float>(c.w));
        EXPECT_EQ(wins.ortho_t, static_cast<float>(c.h));
        const std::vector<gl_call> calls = m_gl.take();
        if (c.open_win == WIN_NONE)
        {
            EXPECT_TRUE(calls.empty()) << "before a legacy window no projection is loaded";
            continue;
        }
        EXPECT_EQ(calls, (std::vector<gl_call>{{"glViewport", {0, 0, double(c.w), double(c.h)}}}));
        float ortho[16];
        buildOrthoMatrixf(ortho, 0, float(c.w), 0, float(c.h), -1, 1);
        EXPECT_EQ(matrix_of(record.proj), matrix_of(ortho));
        float identity[16];
        setIdentityMatrixf(identity);
        EXPECT_EQ(matrix_of(record.mv), matrix_of(identity));
        // The modelview, not the projection, is left as the current matrix.
        EXPECT_EQ(record.cur_matrix, record.mv) << "the modelview stays current";
        EXPECT_EQ(matrix_of(xcam.projection), matrix_of(ortho));
        EXPECT_EQ(xcam.ortho_right, float(c.w));
    }
}

TEST_F(WindowSet, ViewportProjectionsFollowTypeZoomAndAspect)
{
    OGL_context record;
    OGL_swap_ctx_for_thread(&record);
    // A UI scale of 2 doubles the viewport of the perspective cases below.
    wins.ui_scale = 2.0f;
    struct viewport_case
    {
        const char* what;
        int type;
        float l, r, b, t, n, f, zoom;
        int keep_aspect, full;
        float vx1, vy1, vx2, vy2;
        bool frustum;
        float el, er, eb, et, en, ef; // the box handed to the projection
        double vx, vy, vw, vh;        // the viewport
    };
    // Perspective: the sides are multiplied by near and divided by zoom, so -1 becomes -1 * 0.5 /
    // 1 = -0.5 in case 1 and -1 * 2 / 2 = -1 in case 2. Their viewports scale by 2: 50 x 25
    // becomes 100 x 50 at 0,0, then 20,20 with size (60 - 10) * 2 = 100 by (40 - 10) * 2 = 60.
    // Full-window ortho ignores the given box and takes the UI bounds; zoom 2 halves 0..100 to
    // 0..50, and keeping the aspect of the 200x100 viewport makes the top 25.
    const viewport_case cases[] = {
        {"perspective sides per unit of near",
         3,
         -1,
         1,
         -1,
         1,
         0.5f,
         10,
         1,
         0,
         0,
         0,
         0,
         100,
         50,
         true,
         -0.5f,
         0.5f,
         -0.5f,
         0.5f,
         0.5f,
         10,
         0,
         0,
         200,
         100},
        {"full window ignored for type 3",
         3,
         -1,
         1,
         -1,
         1,
         2,
         10,
         2,
         0,
         1,
         10,
         10,
         60,
         40,
         true,
         -1,
         1,
         -1,
         1,
         2,
         10,
         20,
         20,
         100,
         60},
        {"full window ortho takes the UI bounds",
         2,
         9,
         9,
         9,
         9,
         9,
         9,
         1,
         0,
         1,
         5,
         5,
         6,
         6,
         false,
         0,
         800,
         0,
         600,
         -1,
         1,
         0,
         0,
         800,
         600},
        {"ortho zoom and aspect",
         2,
         0,
         100,
         0,
         100,
         -1,
         1,
         2,
         1,
         0,
         0,
         0,
         200,
         100,
         false,
         0,
         50,
         0,
         25,
         -1,
         1,
         0,
         0,
         200,
         100},
    };
    // These UI bounds and this screen size are what the full-window ortho case falls back to.
    wins.ortho_l = 0, wins.ortho_b = 0, wins.ortho_r = 800, wins.ortho_t = 600;
    wins.scr_w = 800, wins.scr_h = 600;
    for (const viewport_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cached width is forced to -1 so that glViewport is sent even when a case repeats a
        // viewport.
        record.viewport[2] = -1; // so that every case reaches GL
        m_gl.take();
        // The arguments interleave the box with the viewport: left, x1, bottom, y1, right, x2,
        // near, top, y2, far.
        OGL_viewport(c.type, c.l, c.vx1, c.b, c.vy1, c.r, c.vx2, c.n, c.t, c.vy2, c.f, c.zoom, c.keep_aspect,
                     c.full);
        float expected[16];
        if (c.frustum)
            buildFrustumMatrixf(expected, c.el, c.er, c.eb, c.et, c.en, c.ef);
        else
            buildOrthoMatrixf(expected, c.el, c.er, c.eb, c.et, c.en, c.ef);
        EXPECT_EQ(matrix_of(record.proj), matrix_of(expected));
        // The windows' camera holds what was loaded: its projection, an identity modelview that is fresh.
        EXPECT_EQ(matrix_of(xcam.projection), matrix_of(expected));
        EXPECT_EQ(xcam.is_ortho, !c.frustum);
        EXPECT_EQ(matrix_of(xcam.modelview), matrix_of(record.mv));
        EXPECT_FALSE(xcam.modelview_stale);
        EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glViewport", {c.vx, c.vy, c.vw, c.vh}}}));
    }

    // With UI scale 2: x 1.5 * 2 = 3, y 2 * 2 = 4, width (11.9 - 1.5) * 2 = 20.8 sent as 20,
    // height (12 - 2) * 2 = 20. Type 2 with the values 9 takes the whole 800x600 screen.
    OGL_screensize(3, 1.5f, 2, 11.9f, 12);
    EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glViewport", {3, 4, 20, 20}}}));
    OGL_screensize(2, 9, 9, 9, 9);
    EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glViewport", {0, 0, 800, 600}}}));
}

TEST_F(WindowSet, FrameEndsWithOneSwapInWhiteAndTimesIt)
{
    // With no window open, ending the frame swaps nothing.
    OGL_sbuff();
    EXPECT_TRUE(g_fake.events.empty()) << "no window, nothing to swap";
    ASSERT_EQ(cons.cons_make(0), 1);
    g_fake.events.clear();
    m_gl.take();
    xtim.swap_time = 0;
    g_fake.swap_sleep_ms = 20;
    colr.red_shift = 0;
    colr.mono_green = 0;
    OGL_sbuff();
    EXPECT_EQ(g_fake.events, (std::vector<std::string>{"swap 0"}));
    // Red shift 0 and mono 0 give white, which is set on attribute 2 as the current colour.
    EXPECT_EQ(m_gl.take(), (std::vector<gl_call>{{"glVertexAttrib4f", {2, 1, 1, 1, 1}}}));
    // The 20 ms sleep in the fake swap must appear in swap_time, counted in seconds.
    EXPECT_GE(xtim.swap_time, 0.019f);
    EXPECT_LT(xtim.swap_time, 1.0f);
}
