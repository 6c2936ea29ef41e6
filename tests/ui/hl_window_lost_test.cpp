// labels: xvfb
// The shell's window destroyed by another X client while frames run: whether the loss shows first as the
// window's DestroyNotify or as an X error of a request that names the window, the frame loop ends as by
// the window's close box, no frame draws onto the gone window afterwards, and the windows close without a
// crash. Each way runs in a fresh process of its own, since the end of the loop holds for the process.
#include "core/OGL/OGL_window_set.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_window.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"
#include "tests/ui/frame_test_support.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern Display* dpy;

namespace
{

enum class first_sign
{
    destroy_notice, // the DestroyNotify is read first, by the frame's event pass
    x_error         // a request on the gone window fails before any event is read
};

// Opens the shell's window, runs frames, has a second connection destroy the window and runs frames until
// the loop is told to end; then a few more, as the loop's last pass and the shutdown draw, and closes the
// windows. Prints what it saw and ends the process: 0 when everything held.
[[noreturn]] void lose_the_window(first_sign sign)
{
    MACIBM_open_display();
    if (!MACIBM_make_first_window())
        _exit(10);
    for (int frame = 0; frame < 5; ++frame)
        MACIBM_event_proc_once();
    WIN_ogl_window* window = cons.windows[0];
    const Window id = WIN_ogl_window_get_native_handle(window);
    bool ok = true;
    {
        x_checker other;
        if (other.display() == nullptr)
            _exit(11);
        XDestroyWindow(other.display(), id);
        XSync(other.display(), False);
    }
    if (sign == first_sign::x_error)
    {
        // The frame's own requests name the window; the notice of its end stays queued, unread.
        WIN_ogl_window_set_size(window, 700, 500);
        XSync(dpy, False);
        if (!WIN_is_app_done())
        {
            std::fprintf(stderr, "the error did not end the loop\n");
            ok = false;
        }
    }
    if (!test_eventually(
            []
            {
                MACIBM_event_proc_once();
                return WIN_is_app_done();
            }))
    {
        std::fprintf(stderr, "the loop was not told to end\n");
        ok = false;
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        MACIBM_event_proc_once();
        if (glXGetCurrentContext() != nullptr && glXGetCurrentDrawable() == id)
        {
            std::fprintf(stderr, "a frame draws onto the gone window\n");
            ok = false;
            break;
        }
    }
    MACIBM_close_windows();
    std::fprintf(stderr, ok ? "ended as closed\n" : "did not end as closed\n");
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

class LostWindow : public testing::TestWithParam<first_sign>
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        // The child process starts afresh from the test program, with no window of the parent's.
        testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
};

TEST_P(LostWindow, TheLoopEndsAsByTheCloseBoxAndNothingDrawsOntoTheGoneWindow)
{
    EXPECT_EXIT(lose_the_window(GetParam()), testing::ExitedWithCode(0), "ended as closed");
}

INSTANTIATE_TEST_SUITE_P(FirstSign, LostWindow, testing::Values(first_sign::destroy_notice, first_sign::x_error),
                         [](const testing::TestParamInfo<first_sign>& row)
                         { return row.param == first_sign::destroy_notice ? "DestroyNotice" : "XError"; });

} // namespace
