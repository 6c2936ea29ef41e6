/*
 * Wraps the installed window hooks so that one requested buffer swap first copies the window's
 * pixels into a caller's vector. Install saves the real hooks and sets a copy whose swap is
 * reading_swap, arm sets a one-shot flag that the next swap clears after reading, and remove puts
 * the saved hooks back. All state is file-scope, so one reader at a time.
 */
#include "tests/ogl/OGL_swap_reader_fixture.h"

#include "core/OGL/OGL_platform.h"

#include <GL/gl.h>

namespace
{

const OGL_window_hooks* s_real_hooks = nullptr;
OGL_window_hooks s_reading_hooks;
std::vector<unsigned char>* s_into = nullptr;
int s_width = 0, s_height = 0;
bool s_armed = false;

void reading_swap(WIN_ogl_window* window)
{
    if (s_armed)
    {
        s_into->assign(size_t(s_width) * size_t(s_height) * 4, 0);
        // Pack alignment 1 keeps rows tightly packed, so width × 4 bytes per row matches the size
        // assigned above.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, s_width, s_height, GL_RGBA, GL_UNSIGNED_BYTE, s_into->data());
        s_armed = false;
    }
    s_real_hooks->swap(window);
}

} // namespace

void OGL_swap_reader_install(std::vector<unsigned char>* into, int width, int height)
{
    s_into = into;
    s_width = width;
    s_height = height;
    s_armed = false;
    s_real_hooks = OGL_get_window_hooks();
    s_reading_hooks = *s_real_hooks;
    s_reading_hooks.swap = reading_swap;
    OGL_set_window_hooks(&s_reading_hooks);
}

void OGL_swap_reader_remove()
{
    if (s_real_hooks == nullptr)
        return;
    OGL_set_window_hooks(s_real_hooks);
    s_real_hooks = nullptr;
    s_into = nullptr;
    s_armed = false;
}

void OGL_swap_reader_arm()
{
    s_armed = s_into != nullptr;
}

bool OGL_swap_reader_armed()
{
    return s_armed;
}
