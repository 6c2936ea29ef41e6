/*
 * One window's state lives in file statics. s_open and the s_options kept at open decide what
 * close undoes and how each frame runs. s_capture carries a read-back request from
 * gallery_capture_frame to gallery_capturing_frame, which runs inside a frame and fills s_captured
 * for gallery_captured_at.
 */
#include "tests/gui/gallery_window_fixture.h"

#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/tman.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn_frame.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"

#include <GL/gl.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

// Set only once the first window is made; close tests it, so a failed or absent open leaves close
// nothing to do.
bool s_open = false;
// Copied at open; each frame and the next close read it, so a later open replaces what that close
// does.
gallery_window_options s_options;

// A frame without fetches hands the interface pictures back; then the textures the screens made go
// while their context still lives.
void hand_textures_back()
{
    if (s_options.purge_interface)
    {
        gui_mark_frame();
        gui_purge_unused();
    }
    // Pictures kept loaded without a reference between frames go with the manager's purge.
    if (s_options.purge_textures)
        tman.purge_unused_texes();
    for (int ref : {1, 2, 3, 5})
        tman.unload_texture(ref);
    if (s_options.interface_sheet)
        tman.unload_texture(BTN_SHEET_INTERFACE);
}

} // namespace

bool gallery_window_open(const gallery_window_options& options)
{
    // Without DISPLAY nothing starts and s_open stays false.
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    s_options = options;
    UTL_runloop_init();
    MACIBM_install_shell_hooks();
    // The size asked for goes into wins before the display opens and the first window is made.
    wins.x_res_wind = options.width;
    wins.y_res_wind = options.height;
    MACIBM_open_display();
    s_open = MACIBM_make_first_window();
    // A failed first window returns before the main window, buffers or textures start.
    if (!s_open)
        return false;
    wins.start_win(WIN_MAIN);
    if (options.frame_proc)
        MACIBM_set_frame_proc(options.frame_proc);
    g_vbo.init(131072, 32768);
    g_draw_context.init(1048576, 16384);
    // Without textures the texture manager is never started, and close skips hand_textures_back to
    // match.
    if (!options.textures)
        return true;
    tman.TEX_init();
    if (options.interface_sheet)
        tman.load_texture(tex_fail_alert, BTN_SHEET_INTERFACE, 0x200482, 2, "RESOURCE:interface.png");
    return true;
}

void gallery_window_close()
{
    if (!s_open)
        return;
    s_open = false;
    // The frame procedure is removed before the textures, draw context and buffer go, reversing
    // the order of open.
    if (s_options.frame_proc)
        MACIBM_set_frame_proc(nullptr);
    if (s_options.textures)
        hand_textures_back();
    g_draw_context.kill();
    g_vbo.kill();
    MACIBM_close_windows();
    UTL_runloop_shutdown();
}

void gallery_one_frame()
{
    MACIBM_event_proc_once();
    // Lays out and draws here only when no frame procedure is installed and draw_each_frame is
    // left on.
    if (s_options.frame_proc == nullptr && s_options.draw_each_frame)
        gui_widget_controller::do_widgets_per_frame();
}

void gallery_frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The clock is checked before each frame, so ms of 0 or less runs no frame, and the last frame
    // may start just before the end, running past ms by one frame and a 5 ms rest.
    while (std::chrono::steady_clock::now() < end)
    {
        gallery_one_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool gallery_frames_until(const std::function<bool()>& condition)
{
    // test_eventually calls the lambda repeatedly; each call pumps one frame before testing
    // condition.
    return test_eventually(
        [&]
        {
            gallery_one_frame();
            return condition();
        });
}

// The frame that `gallery_capturing_frame` read back last, rows from the bottom.
static bool s_capture = false;
// RGBA bytes of the last captured frame, 4 a pixel; the width below is kept for indexing into it.
static std::vector<unsigned char> s_captured;
static int s_captured_width = 0;

void gallery_capturing_frame()
{
    // Draws every frame whether or not a capture was asked for, so it can serve as the window's
    // only frame procedure.
    gui_widget_controller::do_widgets_per_frame();
    if (!s_capture)
        return;
    using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // glReadPixels is looked up through the window layer; when the lookup gives null the buffer
    // stays all zero and captured pixels read black.
    auto read_pixels = reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"));
    s_captured_width = wins.scr_w;
    // scr_w times scr_h RGBA bytes: an 800 by 600 window takes 1,920,000.
    s_captured.assign(size_t(wins.scr_w) * size_t(wins.scr_h) * 4, 0);
    if (read_pixels != nullptr)
        read_pixels(0, 0, wins.scr_w, wins.scr_h, GL_RGBA, GL_UNSIGNED_BYTE, s_captured.data());
    // Cleared even when nothing could be read, which is what ends gallery_capture_frame's wait.
    s_capture = false;
}

bool gallery_capture_frame()
{
    s_capture = true;
    // The flag is the hand-off: frames run until gallery_capturing_frame clears it; if that
    // procedure is not the window's frame procedure, nothing clears it and this returns false at
    // the time-out.
    return gallery_frames_until([] { return !s_capture; });
}

const unsigned char* gallery_captured_at(int x, int y)
{
    // x and y must lie inside the last captured frame; before any capture the buffer is empty.
    return &s_captured[(size_t(y) * size_t(s_captured_width) + size_t(x)) * 4];
}

bool gallery_read_png(const std::string& path, gallery_rgba_picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // The negative stride makes libpng write the file's top row last, so rgba starts with the
    // picture's bottom row.
    return png_image_finish_read(&image, nullptr, out.rgba.data(), -int(PNG_IMAGE_ROW_STRIDE(image)),
                                 nullptr) != 0;
}

std::string gallery_sheet_path(const std::string& name)
{
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    // Without NIM_SOURCE_DIR the path is relative to the working directory, starting
    // "./resources/bitmaps/interface/".
    return std::string(dir ? dir : ".") + "/resources/bitmaps/interface/" + name;
}

bool gallery_shows_texel(const unsigned char* shown, const unsigned char* texel)
{
    // The texel's colour is scaled by its alpha, as blending over black gives: a texel channel of
    // 200 with alpha 128 expects 200 * 128 / 255 = 100 in integers, and 97 to 103 pass.
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(shown[c]) - int(texel[c]) * int(texel[3]) / 255) > 3)
            return false;
    return true;
}
