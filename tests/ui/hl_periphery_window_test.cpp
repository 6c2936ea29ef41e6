// labels: xvfb
// The shell's dormant periphery in its real window under an X server: real X input (XTest) presses a
// legacy button while the interaction recorder records, and playing the recording back presses the button
// again without any X input; the movie settings window stops a recording in progress, keeps its fields in
// their ranges and flips background capture with a press on its check box.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_threadpool.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_capture.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_recorder.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_focus.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_avi.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"
#include "tests/ui/frame_test_support.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
// The same point is used both to place the button in the frame procedure and to aim the pointer,
// so the real press lands on it.
constexpr float k_button_x = 300, k_button_y = 300;
// s_presses adds up what BTN_action reports on every frame. SetUp zeroes it after its warm-up
// frames.
int s_presses = 0;

// Runs frames for at least `ms` milliseconds.
void frames_for(int ms)
{
    // Runs by wall clock rather than by a number of frames. The 5 ms sleep between frames gives X
    // events time to arrive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MACIBM_event_proc_once();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs one frame before each check, so the condition always sees the state after a frame.
bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            return condition();
        });
}

// The display, the first window, the buffers and the two picture sheets are set up once for the
// suite and shared by its tests.
class PeripheryWindow : public testing::Test
{
protected:
    // The shell as start-up brings it up with a window, with the picture sheets the buttons are drawn from.
    static void SetUpTestSuite()
    {
        // Without DISPLAY, s_made stays false. SetUp then skips each test before asserting on it.
        if (std::getenv("DISPLAY") == nullptr)
            return;
        MACIBM_install_shell_hooks();
        wins.x_res_wind = MAIN_WINDOW_WIDTH;
        wins.y_res_wind = MAIN_WINDOW_HEIGHT;
        mnw.lang = 0;
        MACIBM_open_display();
        // Each later step is chained onto s_made, so one failed step marks the whole setup as
        // failed.
        s_made = MACIBM_make_first_window();
        if (!s_made)
            return;
        MACIBM_fill_lookup_tables();
        s_made = MACIBM_take_interface_colours("RESOURCE:interface.png");
        wins.start_win(WIN_NONE);
        ogl_inited = 1;
        g_vbo.init(131072, 32768);
        g_draw_context.init(1048576, 16384);
        tman.TEX_init();
        // Both sheets load with the same flags and with tex_fail_silent. A failed load shows up
        // only as a zero result.
        const int sheet_flags = 2 | TEX_CLAMP_ST | TEX_RES_IGNORE;
        s_made = s_made &&
                 tman.load_texture(tex_fail_silent, BTN_SHEET_INTERFACE, sheet_flags, 0,
                                   "RESOURCE:interface.png") != 0 &&
                 tman.load_texture(tex_fail_silent, BTN_SHEET_ELEMENTS, sheet_flags, 0,
                                   "RESOURCE:elements_English.png") != 0;
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        MACIBM_set_frame_proc({});
        // The textures are unloaded before the draw context, the buffers and the shader are
        // killed, and the windows close last.
        for (int ref : {1, 2, 3, 5, BTN_SHEET_INTERFACE, BTN_SHEET_ELEMENTS})
            tman.unload_texture(ref);
        g_draw_context.kill();
        g_vbo.kill();
        OGL_destroy_legacy_shader();
        MACIBM_close_windows();
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_input.ok());
        // Focus is cleared so a button focused in one test does not carry over to the next.
        BTN_unfocus_any();
        wins.start_win(WIN_MAIN);
        MACIBM_set_frame_proc(
            []
            {
                OGL_plot_back_col();
                s_presses += BTN_action(k_button_x, k_button_y, 0, 0, 1, "Press me", "-");
            });
        // One frame runs first so the window's native handle exists before the input is aimed at
        // it.
        MACIBM_event_proc_once();
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
        // The pointer is parked in a corner away from the button. After 50 ms of frames the
        // counter is zeroed, so warm-up frames count no press.
        m_input.move(790, 10);
        frames_for(50);
        s_presses = 0;
    }
    void TearDown() override
    {
        // The button is released even when a test fails partway, so no press is left held for the
        // next test.
        m_input.button(false);
        MACIBM_set_frame_proc({});
    }

    static bool s_made;
    x_input m_input;
    test_temp_dir m_dir{"recorder_window"};
};
bool PeripheryWindow::s_made = false;

TEST_F(PeripheryWindow, ClicksOnALegacyButtonAreRecordedAndPlayedBack)
{
    interaction_recorder* recorder = interaction_recorder::instance();
    const std::string path = m_dir + "clicks.txt";
    recorder->start_recording_internal(path);
    m_input.move(k_button_x, k_button_y);
    // The pointer is waited for until the frame loop reports it within 2 pixels, so the press is
    // not sent early.
    ASSERT_TRUE(frames_until([] { return std::abs(mnw.mouse_x - k_button_x) < 2; })) << "the pointer arrived";
    m_input.button(true);
    frames_for(120);
    m_input.button(false);
    ASSERT_TRUE(frames_until([] { return s_presses == 1; })) << "the live click";
    frames_for(60);
    m_input.move(790, 10);
    frames_for(60);
    recorder->finish_recording();
    const std::string recording = test_read_file(path);
    // The recording is plain text. These checks look for the fragments the messages name as the
    // press and the release.
    EXPECT_NE(recording.find("\n3 "), std::string::npos) << recording;
    EXPECT_NE(recording.find(" 0 3 ("), std::string::npos) << "a press was recorded:\n" << recording;
    EXPECT_NE(recording.find(" 1 3 ("), std::string::npos) << "a release was recorded:\n" << recording;

    // The counter is zeroed so only the press made by playback, with no X input, is counted.
    s_presses = 0;
    recorder->start_playback(path);
    EXPECT_TRUE(recorder->playback_in_progress());
    const bool ended = frames_until([recorder] { return !recorder->playback_in_progress(); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(s_presses, 1) << "the playback pressed the button again";
}

TEST_F(PeripheryWindow, TheMovieSettingsWindowStopsARecordingAndKeepsItsFieldsInRange)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The test moves into its temporary folder because the movie is written under a relative path
    // there. The folder it started in is restored at the end.
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    g_threadpool = new UTL_threadpool(2);
    // The movie state starts fresh. fps, width and time multiplier are then set outside the ranges
    // the window keeps: 5, 4000 and 0.
    qtim = qtim_class();
    qtim.try_start_record_movie();
    ASSERT_EQ(qtim.record_state, 1);
    qtim.fps = 5;
    qtim.movie_width = 4000;
    qtim.time_multiplier = 0;
    MACIBM_set_frame_proc([] { qtim.qtim_wind(); });
    frames_for(50);
    // 50 ms of frames with the settings window open must stop the recording. They must also bring
    // the fields back to 10, 1920 and 1, and leave a readable AVI file.
    EXPECT_EQ(qtim.record_state, 0) << "the window stops the recording";
    test_avi avi;
    std::string problem;
    EXPECT_TRUE(test_avi_read(m_dir + "Nimbrel-System/Output/_1.avi", avi, problem)) << problem;
    EXPECT_FLOAT_EQ(qtim.fps, 10.0f);
    EXPECT_EQ(qtim.movie_width, 1920);
    EXPECT_EQ(qtim.time_multiplier, 1);
    // The background check box is pressed only when PBO support is available.
    if (glExt.pbo_avail)
    {
        EXPECT_EQ(qtim.background, 0);
        m_input.move(500, 365);
        ASSERT_TRUE(frames_until([] { return std::abs(mnw.mouse_x - 500) < 2; }));
        m_input.button(true);
        frames_for(120);
        m_input.button(false);
        EXPECT_TRUE(frames_until([] { return qtim.background == 1; })) << "the check box";
    }
    delete g_threadpool;
    g_threadpool = nullptr;
    ASSERT_EQ(chdir(cwd), 0);
}

} // namespace
