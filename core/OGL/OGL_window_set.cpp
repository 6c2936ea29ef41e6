/*
 * Manages up to two GL windows (slots 0 and 1) through the platform window hooks, together with
 * the 2-D camera, viewport and frame-swap helpers that act on the current window. Window 0 comes
 * first: it fixes the screen size, runs extension detection and uses the global context record.
 * Window 1 is created with window 0 passed as its share and gets its own OGL_context, which
 * switch_to swaps in as the thread's current one. The viewport calls set up `xcam` and load its
 * matrices into GL. OGL_place_window is arithmetic on a request, so cons_make can log and store a
 * refitted size.
 */
#include "core/OGL/OGL_window_set.h"

#include "core/OGL/OGL_camera.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_scissors.h"
#include "core/TEX/colr.h"
#include "core/files/UTL_cmdline.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/hl_wins.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

cons_class cons;

static WIN_ogl_context* make_loader_of_first_window()
{
    return cons.cons_make_loader();
}

// Worker threads get their loader contexts from the first window from program load on.
[[maybe_unused]] static const bool s_loader_maker_installed =
    (OGL_set_loader_maker(make_loader_of_first_window), true);

// ---- The 2-D camera of the windows ----

// Loads `xcam`'s projection and an identity modelview; the modelview stays current.
static void load_camera()
{
    xcam.Identity();
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadMatrixf(xcam.projection);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadMatrixf(xcam.modelview);
    // The loaded matrices now match xcam, so the flag marking them out of date is cleared.
    xcam.modelview_stale = false;
}

static void reset_projection()
{
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadIdentity();
}

// ---- Viewport and pixel layout ----

void OGL_screensize(int type, float x1, float y1, float x2, float y2)
{
    // Type 2 covers the whole screen and ignores the coordinates.
    if (type == 2)
    {
        OGL_Viewport(0, 0, wins.scr_w, wins.scr_h);
        return;
    }
    // Type 3 coordinates are in UI units: with ui_scale 2, (10,20)-(110,220) gives a viewport at
    // (20,40) of 200 by 400 pixels; any other type uses them as pixels.
    if (type == 3)
    {
        x1 *= wins.ui_scale;
        y1 *= wins.ui_scale;
        x2 *= wins.ui_scale;
        y2 *= wins.ui_scale;
    }
    // The floats are truncated toward zero, not rounded.
    OGL_Viewport(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
                 static_cast<int>(y2 - y1));
}

void OGL_viewport(int type, float left, float vx1, float bottom, float vy1, float right, float vx2,
                  float near_z, float top, float vy2, float far_z, float zoom, int keep_aspect,
                  int full_window)
{
    // A full-window type 2 call drops every bound passed in and takes the ortho bounds, the whole
    // screen and a depth range of -1 to 1.
    if (full_window && type == 2)
    {
        left = wins.ortho_l;
        bottom = wins.ortho_b;
        right = wins.ortho_r;
        top = wins.ortho_t;
        vx1 = 0;
        vy1 = 0;
        vx2 = static_cast<float>(wins.scr_w);
        vy2 = static_cast<float>(wins.scr_h);
        near_z = -1;
        far_z = 1;
    }
    else if (type == 3)
    {
        // Frustum bounds are multiplied by near_z: with near_z 0.5 a left of -1 becomes -0.5.
        left *= near_z;
        right *= near_z;
        bottom *= near_z;
        top *= near_z;
        vx1 *= wins.ui_scale;
        vy1 *= wins.ui_scale;
        vx2 *= wins.ui_scale;
        vy2 *= wins.ui_scale;
    }
    const float width = vx2 - vx1;
    const float height = vy2 - vy1;
    // Only the vertical bounds are scaled, by height over width: an 800 by 600 viewport turns -1
    // to 1 into -0.75 to 0.75.
    if (keep_aspect)
    {
        bottom *= height / width;
        top *= height / width;
    }
    reset_projection();
    // Every side bound is divided by zoom, so zoom 2 halves the visible width and height; the
    // depth limits are left alone.
    if (type == 2)
        xcam.SetupOrtho(left / zoom, right / zoom, bottom / zoom, top / zoom, near_z, far_z);
    else if (type == 3)
        xcam.SetupFrustum(left / zoom, right / zoom, bottom / zoom, top / zoom, near_z, far_z);
    OGL_Viewport(static_cast<int>(vx1), static_cast<int>(vy1), static_cast<int>(width),
                 static_cast<int>(height));
    // For a type other than 2 or 3, xcam is not set up here and the projection it already holds is
    // loaded.
    load_camera();
}

void OGL_pix_specs(int)
{
    // The parameter is not read.
    const int w = wins.scr_w;
    const int h = wins.scr_h;
    wins.pix_ratio = 1.0f;
    wins.ui_scale = 1.0f;
    wins.ortho_l = 0;
    wins.ortho_b = 0;
    wins.ortho_r = static_cast<float>(w);
    wins.ortho_t = static_cast<float>(h);
    // The 1024 x 768 reference area is centred across and placed against the top.
    const bool opened = wins.open_win != WIN_NONE;
    // With 1280 by 1024 the offsets are (1280 - 1024) / 2 = 128 and 1024 - 768 = 256; a smaller
    // screen gives 0, and so does a state with no window open.
    wins.ref_off_x = opened ? std::max(0.0f, (w - 1024) * 0.5f) : 0.0f;
    wins.ref_off_y = opened ? static_cast<float>(std::max(0, h - 768)) : 0.0f;
    wins.half_scr_w = w * 0.5f;
    wins.ref_half_h = 384.0f;
    // A negative open_win stops before any GL call; the layout values above are stored either way.
    if (wins.open_win < 0)
        return;
    reset_projection();
    xcam.SetupOrtho(0, static_cast<float>(w), 0, static_cast<float>(h), -1, 1);
    OGL_Viewport(0, 0, w, h);
    load_camera();
}

// ---- The end of a frame ----

void OGL_frame_end_color(float red_shift, int mono_green, float out[4])
{
    if (red_shift > 0)
    {
        // Red shift fades green and blue: 0.25 gives 0.5, and 0.5 or more gives 0, pure red.
        const float g = std::clamp(1.0f - 2.0f * red_shift, 0.0f, 1.0f);
        out[0] = 1, out[1] = g, out[2] = g, out[3] = 1;
    }
    else if (mono_green)
        out[0] = 0, out[1] = 1, out[2] = 0, out[3] = 1;
    else
        out[0] = 1, out[1] = 1, out[2] = 1, out[3] = 1;
}

static bool read_monotonic_usec(int64_t* usec)
{
    // Microseconds from the monotonic clock, which changes to the wall clock do not move; false
    // when the clock cannot be read.
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    *usec = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    return true;
}

// Without a GL context (the window layer's null platform) detection never ran and the slots newer than
// GL 1.1 are empty: there is nothing to call.
static bool have_gl_entry_points()
{
    return glExt.glVertexAttrib4f != nullptr;
}

void OGL_sbuff()
{
    WIN_ogl_window* window = cons.windows[cons.current];
    // Without hooks or a window for the current slot there is no swap and no timing.
    if (OGL_get_window_hooks() == nullptr || window == nullptr)
        return;
    int64_t start = 0, end = 0;
    const bool started = read_monotonic_usec(&start);
    float color[4];
    OGL_frame_end_color(colr.red_shift, colr.mono_green, color);
    // The colour becomes the current GL colour before the swap; the call is skipped when no GL
    // entry points are loaded.
    if (have_gl_entry_points())
        OGL_Color4f(color[0], color[1], color[2], color[3]);
    OGL_get_window_hooks()->swap(window);
    // Only a swap timed on both sides counts; the difference is added in seconds, so 16000
    // microseconds add 0.016.
    if (started && read_monotonic_usec(&end))
        xtim.swap_time += static_cast<float>(static_cast<int32_t>(end - start)) / 1000000.0f;
}

// ---- Placement of a new window ----

OGL_window_place OGL_place_window(const OGL_window_request& r)
{
    OGL_window_place place;
    int w = r.width, h = r.height;
    const int mw = r.monitor_width, mh = r.monitor_height;
    // On a known monitor the window is centred, at least at 0: 1280 by 720 on 1920 by 1080 goes to
    // (320, 180). Without a monitor width, window 0 takes the command-line offset and another
    // window takes the window width (full screen: the monitor width) as its x.
    if (mw > 0)
        place.x = std::max(0, (mw - w) / 2);
    else if (r.index == 0)
        place.x = r.offset_x;
    else
        place.x = r.full_screen ? mw : w;
    place.y = mh > 0 ? std::max(0, (mh - h) / 2) : r.offset_y;
    // The position above uses the requested size. With a monitor size of 0 any positive size lands
    // here and becomes 1024 by 768; a known monitor clips each side, so 2560 by 1440 on 1920 by
    // 1080 becomes 1920 by 1080.
    if (w > mw || h > mh)
    {
        // A known monitor bounds the window; an unknown one gets the reference size.
        const bool known = mw > 0 && mh > 0;
        const int new_w = known ? std::min(w, mw) : 1024;
        const int new_h = known ? std::min(h, mh) : 768;
        place.log_line = "The window was last: " + std::to_string(w) + "," + std::to_string(h) +
                         " and my monitor is " + std::to_string(mw) + "," + std::to_string(mh) +
                         ".  Setting window to " + std::to_string(new_w) + "x" + std::to_string(new_h) +
                         " it fits on screen.\n";
        place.refitted = true;
        w = new_w;
        h = new_h;
    }
    // The windowed size is stored before the full-screen size replaces it, so cons_make can keep
    // the refitted windowed size.
    place.windowed_width = w;
    place.windowed_height = h;
    if (r.full_screen)
    {
        // A full-screen size of 0 falls back to the monitor size.
        w = r.full_width != 0 ? r.full_width : mw;
        h = r.full_height != 0 ? r.full_height : mh;
    }
    place.width = w;
    place.height = h;
    return place;
}

// ---- Making and removing windows ----

static int option_int(const char* key)
{
    // atoi gives 0 for an option that is absent or not a number.
    return std::atoi(cmdline.get_option(key).c_str());
}

static void write_log_text(const std::string& text)
{
    UTL_log_lock lock;
    xer << text;
    xer.flush();
}

// The state every window starts with; it matches the caches of a new OGL_context.
static void set_standard_gl_state()
{
    static const GLfloat no_ambient[4] = {0, 0, 0, 0};
    g_gl11.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl11.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
    g_gl11.glAlphaFunc(GL_GREATER, 0.0f);
    g_gl11.glShadeModel(GL_SMOOTH);
    g_gl11.glEnable(GL_COLOR_MATERIAL);
    g_gl11.glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    g_gl11.glFogi(GL_FOG_MODE, GL_LINEAR);
    g_gl11.glHint(GL_FOG_HINT, GL_FASTEST);
    g_gl11.glEnable(GL_DITHER);
    g_gl11.glDisable(GL_INDEX_LOGIC_OP);
    g_gl11.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_gl11.glDepthFunc(GL_LEQUAL);
    g_gl11.glFrontFace(GL_CW);
    g_gl11.glEnable(GL_CULL_FACE);
    g_gl11.glCullFace(GL_BACK);
    for (GLenum off : {GL_STENCIL_TEST, GL_TEXTURE_1D, GL_NORMALIZE, GL_SCISSOR_TEST})
        g_gl11.glDisable(off);
    // Multisampling is switched on only when the window hooks report a non-zero actual FSAA level.
    if (OGL_get_window_hooks()->get_actual_fsaa() != 0)
        g_gl11.glEnable(GL_MULTISAMPLE);
    // Depth writes start off.
    g_gl11.glDepthMask(GL_FALSE);
    // Seamless cube maps are enabled only when detection found them; for window 0, detection ran
    // just before this call.
    if (glExt.seamless_avail)
        g_gl11.glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

static OGL_window_request request_for(int i)
{
    OGL_window_request r;
    r.index = i;
    r.offset_x = option_int("--monitor_offset_x");
    r.offset_y = option_int("--monitor_offset_y");
    // The monitor size is read from the hooks at the moment of the call.
    OGL_get_window_hooks()->get_res_now(r.monitor_width, r.monitor_height);
    r.width = wins.x_res_wind;
    r.height = wins.y_res_wind;
    r.full_screen = wins.is_full;
    r.full_width = wins.x_res_full;
    r.full_height = wins.y_res_full;
    return r;
}

int cons_class::cons_make(int i)
{
    // Returns 0 without hooks, for an index other than 0 or 1, or when that slot already has a
    // window.
    if (OGL_get_window_hooks() == nullptr || i < 0 || i > 1 || windows[i] != nullptr)
        return 0;
    const OGL_window_place place = OGL_place_window(request_for(i));
    // Only a refitted size is logged and kept as the windowed resolution.
    if (place.refitted)
    {
        write_log_text(place.log_line);
        wins.x_res_wind = place.windowed_width;
        wins.y_res_wind = place.windowed_height;
    }
    WIN_ogl_window* share = nullptr;
    if (i == 0)
    {
        // Only window 0 sets the screen size; window 1 leaves wins.scr_w and scr_h alone.
        wins.scr_w = place.width;
        wins.scr_h = place.height;
    }
    else
    {
        // Called on the context still current (window 0's) before the second window is made;
        // window 1 then passes window 0 to create as its share.
        OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
        share = windows[0];
    }
    WIN_ogl_window* window = OGL_get_window_hooks()->create(place.x, place.y, place.width, place.height,
                                                            place.width, place.height, 0, share);
    if (window == nullptr)
        return 0;
    // Stored before detection, so that a refusal raised there shuts this window down with the set.
    windows[i] = window;
    delegates[i] = OGL_get_window_hooks()->make_delegate(window, i);
    OGL_get_window_hooks()->set_vsync(window, 1);
    // Detection runs once, for the first window, and before set_standard_gl_state, which reads
    // seamless_avail.
    if (i == 0)
        glExt.init_extensions();
    set_standard_gl_state();
    // Window 0 uses the global context record; window 1 gets a new one, made the thread's current
    // one and deleted by cons_nuke.
    if (i == 0)
        gl_states[0] = OGL_setup_ctx_for_thread(&__g_gl);
    else
    {
        gl_states[1] = new OGL_context;
        OGL_swap_ctx_for_thread(gl_states[1]);
    }
    if (have_gl_entry_points())
    {
        glExt.glEnableVertexAttribArray(0);
        // Each context gets attribute array 0 enabled and its own OGL_QUERY_COUNT query names.
        glExt.glGenQueries(OGL_QUERY_COUNT, gl_states[i]->queries);
    }
    // The new window is left current.
    current = i;
    return 1;
}

void cons_class::switch_to(int i)
{
    if (i == current || i < 0 || i > 1 || windows[i] == nullptr)
        return;
    // Called before leaving the current window and again on the new one after its context is
    // swapped in.
    standard_ogl_state();
    current = i;
    OGL_get_window_hooks()->set_current(windows[i]);
    OGL_swap_ctx_for_thread(gl_states[i]);
    // Full-window orthographic set-up for the window switched to, at zoom 1 and without aspect
    // correction.
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    standard_ogl_state();
}

int cons_class::get_num_cons() const
{
    // Each non-null slot counts 1, so the result is 0, 1 or 2.
    return (windows[0] != nullptr) + (windows[1] != nullptr);
}

void cons_class::set_vsync_all(int on)
{
    for (WIN_ogl_window* window : windows)
        if (window != nullptr)
            OGL_get_window_hooks()->set_vsync(window, on);
}

void cons_class::set_num_cons(int n)
{
    if (n == 2 && windows[1] == nullptr)
    {
        // cons_make leaves window 1 current, so window 0 is made current again; any n other than 1
        // or 2 changes nothing.
        if (cons_make(1))
            switch_to(0);
    }
    else if (n == 1 && windows[1] != nullptr)
        cons_nuke(1);
}

void cons_class::cons_nuke(int i)
{
    if (OGL_get_window_hooks() == nullptr || i < 0 || i > 1 || windows[i] == nullptr)
        return;
    // Closing the current second window leaves window 0 current, never a record of a closed window.
    if (i == 1 && current == 1 && windows[0] != nullptr)
        switch_to(0);
    OGL_get_window_hooks()->destroy(windows[i]);
    OGL_get_window_hooks()->delete_delegate(delegates[i]);
    windows[i] = nullptr;
    delegates[i] = nullptr;
    if (i == 0)
        return;
    // Window 0's context record is the global one and is never deleted here.
    delete gl_states[i];
    gl_states[i] = nullptr;
    // After window 1 goes, window 0 is made current on the platform side.
    if (windows[0] != nullptr)
        OGL_get_window_hooks()->set_current(windows[0]);
}

WIN_ogl_context* cons_class::cons_make_loader()
{
    if (OGL_get_window_hooks() == nullptr || windows[0] == nullptr)
        return nullptr;
    // Loader contexts are made against window 0; the result is null without hooks or before window
    // 0 exists.
    return OGL_get_window_hooks()->context_create_with_window(windows[0]);
}
