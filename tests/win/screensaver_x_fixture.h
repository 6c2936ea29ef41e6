#pragma once
// What the screen-saver thread's tests under X share: the window layer's display, the X server's
// screen-saver time-out set for the test (and put back after it), a recording "xscreensaver-command" of
// ours first on the PATH, no session bus, and the program's standard output caught in a file that can be
// read while the thread writes to it.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

class screensaver_x_fixture : public testing::Test
{
protected:
    // `saver_timeout` seconds of the X server's screen saver; the stand-in daemon answers "-version" with
    // `version_status` and "-deactivate" with `deactivate_status`.
    void prepare(int saver_timeout, int version_status, int deactivate_status);
    void TearDown() override;

    // Everything written to standard output since prepare.
    std::string out();
    // How many times `text` occurs in `whole`.
    static int count(const std::string& whole, const std::string& text);
    // The lines the stand-in daemon recorded, one per run: its arguments.
    std::string daemon_calls();

    bool ready = false;

private:
    test_temp_dir m_folder{"screensaver"};
    std::string m_path_before;
    int m_saved_stdout = -1;
    void* m_display = nullptr; // the test's own connection, which sets the server's screen saver
    int m_timeout = 0, m_interval = 0, m_blanking = 0, m_exposures = 0;
};
