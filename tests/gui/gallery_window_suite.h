#pragma once
// The base fixture of the window tests of this folder: a suite's screen behind the shell's real window
// (gallery_window_fixture.h), driven with real X input (XTest).
//
// - The suite opens the window once: `SetUpTestSuite` opens it with the default options; a suite that wants
//   others declares its own SetUpTestSuite and calls `open_window(options)` (or `open_capturing_window`).
//   `TearDownTestSuite` closes it.
// - `SetUp` skips the test without an X server and fails it when the window or the test's X connection
//   could not be made; it hands the event dispatcher its own links with no press pending, aims the input
//   at the window (`m_window`) and then calls `set_up_screen`, where a suite makes and pushes its screen.
// - `show` pushes a screen, which the fixture then owns (`m_screen`); `TearDown` releases the button, lets
//   frames run, pops and deletes the screen and leaves the dispatcher with no press pending.
// - `press_at` moves the pointer to a window point (y up), lets frames run 30 ms and presses; `click_at`
//   then holds the press for `hold_ms` (never less than 100 ms) with frames running, releases and lets
//   frames run for `after_ms`;
//   `press_key` holds a key the same way. `rest_pointer` moves the pointer and lets frames run.
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_window_set.h"
#include "external/WIN/WIN_window.h"
#include "tests/gui/gallery_window_fixture.h"
#include "tests/support/x_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

template <class Screen = gui_widget_controller> class gallery_window_suite : public testing::Test
{
protected:
    static void open_window(const gallery_window_options& options) { s_made = gallery_window_open(options); }
    // Opens the window with the default options, each frame drawn by `gallery_capturing_frame`, so that
    // `capture` can read frames back.
    static void open_capturing_window()
    {
        gallery_window_options options;
        options.frame_proc = gallery_capturing_frame;
        open_window(options);
    }
    static void SetUpTestSuite() { open_window({}); }
    static void TearDownTestSuite() { gallery_window_close(); }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_input.ok());
        gui_event_dispatcher::set_links(gui_dispatcher_default_links());
        gui_event_dispatcher::reset_state();
        m_window = WIN_ogl_window_get_native_handle(cons.windows[0]);
        m_input.aim_at(m_window);
        set_up_screen();
    }
    void TearDown() override
    {
        if (!s_made)
            return;
        m_input.button(false);
        gallery_frames_for(30);
        if (m_screen)
        {
            gui_widget_controller::pop_widget_controller(m_screen.get(), gui_no_transition);
            gallery_frames_for(10);
            m_screen.reset();
        }
        gui_event_dispatcher::reset_state();
    }
    // Makes and pushes the suite's screen; assertions here end the test's set-up.
    virtual void set_up_screen() {}

    // Pushes `screen` (null: nothing) and keeps it until the test ends.
    Screen* show(Screen* screen)
    {
        m_screen.reset(screen);
        if (screen != nullptr)
            gui_widget_controller::push_widget_controller(screen, nullptr, nullptr);
        return screen;
    }
    void rest_pointer(float x, float y, int ms)
    {
        m_input.move(x, y);
        gallery_frames_for(ms);
    }
    // Moves the pointer to window point (x, y), lets frames run 30 ms and presses the button.
    void press_at(float x, float y)
    {
        m_input.move(x, y);
        gallery_frames_for(30);
        m_input.button(true);
    }
    void click_at(float x, float y, int hold_ms = 120, int after_ms = 30)
    {
        press_at(x, y);
        gallery_frames_for(hold_ms < 100 ? 100 : hold_ms);
        m_input.button(false);
        gallery_frames_for(after_ms);
    }
    void press_key(unsigned long keysym, int hold_ms = 120, int after_ms = 60)
    {
        m_input.key(keysym, true);
        gallery_frames_for(hold_ms < 100 ? 100 : hold_ms);
        m_input.key(keysym, false);
        gallery_frames_for(after_ms);
    }
    // Reads the next frame back, for a suite whose window draws with `gallery_capturing_frame`.
    void capture() { ASSERT_TRUE(gallery_capture_frame()); }

    inline static bool s_made = false;
    x_input m_input;
    unsigned long m_window = 0;
    std::unique_ptr<Screen> m_screen;
};
