// labels: xvfb
// The save-changes question in the program's real window under an X server with Mesa: raised from a frame
// procedure it opens legacy window 995 and draws its panel over the frame; a click made with XTest on its
// "Don't Save" button answers 2 and gives the frame back to the main window.
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/wins_table.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"
#include "tests/ui/window_pixel_support.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>

namespace
{
using clock_type = std::chrono::steady_clock;

// The question's window, centred in the main window (one unit is one pixel there).
struct box_place
{
    int left = 0, bottom = 0, height = 0;
};

box_place question_box()
{
    const wins_window_entry* entry = wins_table_entry(995);
    box_place box;
    box.left = static_cast<int>((MAIN_WINDOW_WIDTH - entry->width) / 2);
    box.bottom = static_cast<int>((MAIN_WINDOW_HEIGHT - entry->height) / 2);
    box.height = static_cast<int>(entry->height);
    return box;
}

// Watches every frame in the swap and, once the question shows, clicks its "Don't Save" button, holding
// the press at least 100 ms of frames.
struct question_driver
{
    Display* display = nullptr;
    int frames_with_box = 0, box_frames_drawn = 0;
    bool pressed = false, released = false;
    clock_type::time_point pressed_at{};

    void frame()
    {
        if (wins.current_id() != 995)
            return;
        ++frames_with_box;
        const box_place box = question_box();
        // Inside the box, left of the question's text, is the panel; the main window's corner is not.
        box_frames_drawn +=
            !(window_pixel_at(box.left + 10, box.bottom + box.height / 2) == window_pixel_at(5, 5));
        const Window window = WIN_ogl_window_get_native_handle(cons.windows[0]);
        if (!pressed && box_frames_drawn > 0)
        {
            const int x = box.left + static_cast<int>(OGL_measure_string("Don't Save") / 2 + 20);
            const int y = MAIN_WINDOW_HEIGHT - (box.bottom + 25);
            XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XFlush(display);
            pressed = true;
            pressed_at = clock_type::now();
        }
        if (pressed && !released && clock_type::now() - pressed_at >= std::chrono::milliseconds(110))
        {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            released = true;
        }
    }
};

question_driver g_driver;
const OGL_window_hooks* g_real_hooks = nullptr;

void watching_swap(WIN_ogl_window* window)
{
    g_driver.frame();
    g_real_hooks->swap(window);
}

int g_frames = 0;
int g_answer = 0;
} // namespace

TEST(SaveQuestionUnderX, DrawsItsBoxAndAClickOnDontSaveAnswersIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    const char* const argv[] = {"nimbrel-installer", "--lang=en"};
    MACIBM_init(2, argv);
    ASSERT_EQ(ogl_inited, 1);
    ASSERT_TRUE(test_eventually([] { return (g_driver.display = XOpenDisplay(nullptr)) != nullptr; }));
    g_real_hooks = OGL_get_window_hooks();
    static OGL_window_hooks watching = *g_real_hooks;
    watching.swap = watching_swap;
    OGL_set_window_hooks(&watching);
    wins.start_win(WIN_MAIN);
    MACIBM_set_frame_proc(
        []
        {
            OGL_plot_back_col();
            if (++g_frames == 5)
                g_answer = MACIBM_nuke_alert("Flight 1", 1);
        });
    EXPECT_TRUE(test_eventually(
        []
        {
            MACIBM_event_proc_once();
            return g_answer != 0;
        }))
        << g_driver.frames_with_box << " frames of the question";
    MACIBM_set_frame_proc({});
    EXPECT_EQ(g_answer, 2);
    EXPECT_GT(g_driver.frames_with_box, 0);
    EXPECT_EQ(g_driver.box_frames_drawn, g_driver.frames_with_box)
        << "every frame of the question drew its panel";
    EXPECT_EQ(wins.current_id(), WIN_MAIN);

    XCloseDisplay(g_driver.display);
    OGL_set_window_hooks(g_real_hooks);
    MACIBM_finishup(1);
}
