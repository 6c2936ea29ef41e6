/*
 * Opens, sets up and closes one real GL window for drawing tests, and gives them helpers to clear
 * and read back its frame. mesa_window_open returns false before touching anything when DISPLAY is
 * unset. Otherwise it opens the display and main window, makes __g_gl current, starts the texture
 * manager, streaming buffer and draw context as asked, and records its choices in file-scope
 * flags. mesa_window_close reads those flags to shut down only what was started, before the
 * windows close, then clears them. The clear and read helpers call GL entry points looked up by
 * name through WIN_gl_get_proc.
 */
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/tman.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_window.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

namespace
{
using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
using clear_color_fn = void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
using clear_fn = void(GLAPIENTRY*)(GLbitfield);

bool s_open = false, s_textures = false, s_stream = false, s_draw_context = false;
} // namespace

bool mesa_window_open(bool textures, bool stream, bool draw_context)
{
    // Returning here leaves the alert recorder and every flag untouched, so a later close does
    // nothing.
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    MACIBM_alert_set_recorder(
        [](const alert_record& record)
        {
            std::fprintf(stderr, "alert: %s | %s | %s | %s\n", record.line1.c_str(), record.line2.c_str(),
                         record.line3.c_str(), record.line4.c_str());
            // std::_Exit ends the process at once with status 1, without running destructors or
            // atexit handlers.
            std::_Exit(1);
        });
    MACIBM_open_display();
    MACIBM_open_main_window();
    OGL_setup_ctx_for_thread(&__g_gl);
    if (textures)
        tman.TEX_init();
    if (stream)
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
    if (draw_context)
        g_draw_context.init(OGL_DRAW_CONTEXT_VERTEX_BYTES, OGL_DRAW_CONTEXT_INDEX_BYTES);
    s_open = true;
    s_textures = textures;
    s_stream = stream;
    s_draw_context = draw_context;
    return true;
}

void mesa_window_close()
{
    if (!s_open)
        return;
    if (s_draw_context)
        g_draw_context.kill();
    if (s_textures)
        for (int ref : {1, 2, 3, 5})
            tman.unload_texture(ref);
    if (s_stream)
        g_vbo.kill();
    MACIBM_close_windows();
    // Cleared so a second close, or a close after a failed open, returns at once.
    s_open = s_textures = s_stream = s_draw_context = false;
}

void mesa_window_2d()
{
    wins.win_x = 0;
    wins.win_y = 0;
    OGL_Viewport(0, 0, MESA_W, MESA_H);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadIdentity();
    OGL_Ortho(0, MESA_W, 0, MESA_H, -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
}

void mesa_window_clear(float grey)
{
    // Both entry points are fetched through WIN_gl_get_proc and cast to their GL signatures at
    // each call.
    reinterpret_cast<clear_color_fn>(WIN_gl_get_proc("glClearColor"))(grey, grey, grey, 1);
    reinterpret_cast<clear_fn>(WIN_gl_get_proc("glClear"))(GL_COLOR_BUFFER_BIT);
}

std::vector<unsigned char> mesa_window_read()
{
    // 800 × 600 × 4 = 1,920,000 zeroed bytes, one RGBA quadruple per pixel.
    std::vector<unsigned char> rgba(size_t(MESA_W) * MESA_H * 4, 0);
    reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"))(0, 0, MESA_W, MESA_H, GL_RGBA,
                                                                      GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
