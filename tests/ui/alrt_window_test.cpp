// labels: xvfb
// The alert box in the program's real window under an X server with Mesa: an alert raised from a frame
// procedure opens legacy window 994 and draws its panel over the frame; Return pressed on the keyboard
// (XTest) answers it; a warning then gives the frame back to the window that was open before, and a fatal
// alert ends the program with the fatal status, its text in the log and not on standard error (the window
// showed it).
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_window_set.h"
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
#include "tests/ui/window_pixel_support.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>

namespace
{
using clock_type = std::chrono::steady_clock;

// The box: 420 by 260 units centred in the 800 by 600 window (one unit is one pixel), so its lower left
// corner is at pixel (190, 170). Its text frame starts 10 units in, the text 20 units in: between the two,
// above the button row, is the frame's panel only. The window's lower left corner is outside the box.
constexpr int k_box_left = (MAIN_WINDOW_WIDTH - 420) / 2, k_box_bottom = (MAIN_WINDOW_HEIGHT - 260) / 2;
constexpr int k_panel_x = k_box_left + 15, k_panel_y = k_box_bottom + 130;
constexpr int k_outside_x = 20, k_outside_y = 20;

// What the frames showed, and the Return key the test presses once the box is on screen. It runs in the
// frame's swap (every frame, the box's own frames too), on the main thread, with the test's own connection
// to the X server.
struct box_driver
{
    Display* display = nullptr;
    int frames_without_box = 0; // frames of window 0 before the box, its panel place looking like the rest
    int frames_with_box = 0;    // frames in which window 994 was current
    int box_frames_drawn = 0;   // of those, frames in which the panel differed from outside the box
    int frames_after_box = 0;   // frames of the window before the box, once the box went
    int panel_after_box = 0;    // of those after the first, frames in which the box's place looked like
                                // the rest again (the first ends the frame that raised the alert, whose
                                // drawing is the box's last)
    int window_after_box = -2;  // the legacy window current in the first frame after the box
    bool key_down = false, key_up = false, timed_out = false;
    clock_type::time_point first_box_frame{}, pressed_at{};
    void (*on_time_out)() = nullptr;

    void key(bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Return), down ? True : False, CurrentTime);
        XFlush(display);
    }

    void frame()
    {
        const bool box = wins.current_id() == WIN_ALERT;
        const bool differs =
            !(window_pixel_at(k_panel_x, k_panel_y) == window_pixel_at(k_outside_x, k_outside_y));
        const auto now = clock_type::now();
        if (box)
        {
            if (frames_with_box++ == 0)
                first_box_frame = now;
            box_frames_drawn += differs;
            // Return goes down once the box shows, and is held at least 100 ms of frames.
            if (!key_down && box_frames_drawn > 0)
            {
                key(true);
                key_down = true;
                pressed_at = now;
            }
            if (now - first_box_frame > std::chrono::milliseconds(TEST_WAIT_MS) && !timed_out)
            {
                timed_out = true;
                if (on_time_out)
                    on_time_out();
                escape_hit = 1; // the box's next frame ends it, so that the test reports instead of hanging
            }
        }
        else if (frames_with_box == 0)
            frames_without_box += !differs;
        else
        {
            if (frames_after_box++ == 0)
                window_after_box = wins.current_id();
            else
                panel_after_box += !differs;
        }
        if (key_down && !key_up && now - pressed_at >= std::chrono::milliseconds(110))
        {
            key(false);
            key_up = true;
        }
    }
};

box_driver g_driver;
const OGL_window_hooks* g_real_hooks = nullptr;

void watching_swap(WIN_ogl_window* window)
{
    g_driver.frame();
    g_real_hooks->swap(window);
}

// The whole start-up in this process, then the swap watched by the driver and the keyboard focus on the
// program's window. False when the window or the test's connection to the X server is missing.
bool start_shell_with_driver()
{
    const char* const argv[] = {"nimbrel-installer", "--lang=en"};
    MACIBM_init(2, argv);
    if (ogl_inited != 1 || cons.get_num_cons() < 1)
        return false;
    if (!test_eventually([] { return (g_driver.display = XOpenDisplay(nullptr)) != nullptr; }))
        return false;
    XSetInputFocus(g_driver.display, WIN_ogl_window_get_native_handle(cons.windows[0]), RevertToParent,
                   CurrentTime);
    XFlush(g_driver.display);
    g_real_hooks = OGL_get_window_hooks();
    static OGL_window_hooks watching = *g_real_hooks;
    watching.swap = watching_swap;
    OGL_set_window_hooks(&watching);
    return true;
}

// A frame procedure that draws the plain background and, in its tenth frame, raises the alert.
void raise_in_tenth_frame(MACIBM_alert_mode_t mode, const char* line1)
{
    static int s_frames = 0;
    static MACIBM_alert_mode_t s_mode;
    static const char* s_line1;
    s_frames = 0;
    s_mode = mode;
    s_line1 = line1;
    MACIBM_set_frame_proc(
        []
        {
            OGL_plot_back_col();
            if (++s_frames == 10)
                MACIBM_alert(s_line1, "The second line.", "The third line.", "", s_mode);
        });
}

const char* const k_warning_text = "A warning shown in its box.";
const char* const k_fatal_text = "A fatal error shown in its box.";

std::string log_path()
{
    return test_home_dir() + "/Nimbrel Installer Log.txt";
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Standard error of a child that must not carry `text`.
class lacks_text : public testing::MatcherInterface<const std::string&>
{
public:
    explicit lacks_text(std::string text) : m_text(std::move(text)) {}
    bool MatchAndExplain(const std::string& err, testing::MatchResultListener*) const override
    {
        return !contains(err, m_text);
    }
    void DescribeTo(std::ostream* os) const override { *os << "does not contain \"" << m_text << "\""; }

private:
    std::string m_text;
};

class AlertUnderX : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
    }
};

// Run in a child process of its own (the fatal alert ends it): the shell, a fatal alert in its tenth frame,
// frames until the program ends. Ending otherwise is a fault, told on standard error with its own status.
void run_until_fatal_alert_ends_the_program()
{
    if (!start_shell_with_driver())
    {
        fprintf(stderr, "the shell did not start\n");
        _exit(3);
    }
    g_driver.on_time_out = []
    {
        fprintf(stderr, "Return did not answer the box\n");
        _exit(4);
    };
    raise_in_tenth_frame(alert_mode_fatal, k_fatal_text);
    test_eventually(
        []
        {
            MACIBM_event_proc_once();
            return false;
        });
    fprintf(stderr, "no box within the wait: %d frames showed it\n", g_driver.frames_with_box);
    _exit(5);
}
} // namespace

TEST_F(AlertUnderX, WarningShowsAsWindow994AndReturnAnswersIt)
{
    ASSERT_TRUE(start_shell_with_driver());
    int recorded = 0;
    MACIBM_alert_set_recorder([&recorded](const alert_record& r) { recorded += r.line1 == k_warning_text; });
    wins.start_win(WIN_MAIN);
    raise_in_tenth_frame(alert_mode_warning, k_warning_text);
    // The alert returns inside a frame once the box is answered; the frames after it are the main window's.
    EXPECT_TRUE(test_eventually(
        []
        {
            MACIBM_event_proc_once();
            return g_driver.frames_after_box >= 3 && g_driver.key_up;
        }))
        << g_driver.frames_with_box << " frames of the box";
    MACIBM_set_frame_proc({});
    MACIBM_alert_set_recorder({});

    EXPECT_FALSE(g_driver.timed_out) << "Return did not reach the box";
    EXPECT_GE(g_driver.frames_without_box, 5) << "before the alert the box's place looks like the rest";
    EXPECT_GT(g_driver.frames_with_box, 0) << "window 994 was current";
    EXPECT_EQ(g_driver.box_frames_drawn, g_driver.frames_with_box) << "every frame of the box drew its panel";
    EXPECT_EQ(g_driver.window_after_box, WIN_MAIN) << "the window open before the box is back";
    EXPECT_EQ(g_driver.panel_after_box, g_driver.frames_after_box - 1) << "and the panel is gone";
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(return_hit, 0) << "the answer does not reach the frames after it";
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, std::string("| ") + k_warning_text + "\n")) << log;

    XCloseDisplay(g_driver.display);
    OGL_set_window_hooks(g_real_hooks);
    MACIBM_finishup(1);
}

TEST_F(AlertUnderX, FatalAlertShowsItsBoxAndReturnEndsTheProgramWithTheFatalStatus)
{
    std::remove(log_path().c_str());
    // The window shows the text, so standard error does not carry it.
    EXPECT_EXIT(run_until_fatal_alert_ends_the_program(), testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS),
                testing::MakeMatcher(new lacks_text(k_fatal_text)));
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, std::string("| ") + k_fatal_text + "\n")) << log;
    EXPECT_TRUE(contains(log, "| The second line.\n")) << log;
}
