#pragma once
// The installer's wizard in the real program's window, driven from outside against the local demo's
// servers (tools/demo/demo_servers.sh: the demo release and lookup pages from nginx on 127.0.0.1 and the
// analytics collector). What the tests see is what a user sees: the step list, the files on disk, the hits
// the collector logged and what the program prints.
#include "tests/support/x_program.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The local demo's servers in a private work folder; stopped when destroyed.
class demo_servers
{
public:
    demo_servers();
    ~demo_servers();
    demo_servers(const demo_servers&) = delete;
    demo_servers& operator=(const demo_servers&) = delete;

    // Whether both servers answered at start; `output` says why not.
    bool started() const { return m_started; }
    // Publishes revision `revision` of the demo tree as the next release (a few files change, one is added).
    bool publish(int revision);

    // The release's files as published last ("<work>/tree/").
    std::string tree() const { return work + "tree/"; }
    // The hits the collector logged, one line each.
    std::string hits() const { return test_read_file(work + "analytics.log"); }

    test_temp_dir work{"demo"};
    std::string lookup_host, analytics_host, release_dir;
    std::string output;

private:
    int run(const std::vector<std::string>& arguments);
    bool m_started = false;
};

// The wizard's step list: the row (0 the first step) drawn in the current step's colour; -1 when no row is.
int shown_step(const x_picture& picture);

// Window positions of legacy UI units (800 by 600, y upwards).
constexpr int window_y(float ui_y)
{
    return 600 - static_cast<int>(ui_y);
}

// One run of the installer pointed at `servers`, with `home` as HOME (its registry of installed copies,
// preferences and log) and English as its language unless `english` is false (the language then comes from
// the environment, and start-up asks with its language box when none does); `arguments` and `env` add to or
// change the run's.
class installer_window
{
public:
    installer_window(x_checker& x, const demo_servers& servers, const std::string& home,
                     const std::vector<std::string>& arguments = {},
                     const std::map<std::string, std::string>& env = {}, bool english = true);

    // Waits for the window; None when it did not open.
    Window open();
    x_picture picture() { return m_x.grab(m_window); }
    int step() { return shown_step(picture()); }
    // Waits until the step list shows row `row` as the current step.
    bool wait_for_step(int row);
    // Return, which acts as Next.
    void next();
    // A click at (x, y) in legacy UI units.
    void click(float x, float y);
    // The window manager's close request.
    void close() { m_x.request_close(m_window); }
    // What the window shows now, kept at `path` (a PPM) for a failure's message.
    std::string keep_picture(const std::string& name);

    std::string log() const { return test_read_file(program_log_path(m_home)); }

    program_run run;

private:
    x_checker& m_x;
    std::string m_home;
    Window m_window = None;
};

// The demo wizard's rows in the step list.
enum demo_row
{
    ROW_WELCOME = 0,
    ROW_LICENCE = 1,
    ROW_CHECK_SERVERS = 2,
    ROW_PICK_DESTINATION = 3,
    ROW_INSTALL = 4,
    ROW_FINISH = 5
};

// The licence step's agreement and usage-data boxes, in legacy UI units.
constexpr float AGREE_X = 250, AGREE_Y = 328;
constexpr float USAGE_X = 250, USAGE_Y = 189;

// What the collector logs of the session-start hit.
extern const char* const SESSION_START_HIT;

bool contains(const std::string& text, const std::string& part);
// The lines of `text`, without their line ends.
std::vector<std::string> text_lines(const std::string& text);

// A script that stands in for a program the installer starts: it writes how it was called ($0), its
// working folder and its arguments, one a line, to `record`, which appears whole.
std::string recording_script(const std::string& record);

// The stand-in simulator of the demo release, in an installed copy.
extern const char* const DEMO_SIMULATOR;

// Base of the window tests: the demo's servers, the test's X connection and a HOME of the test's own.
class WindowWizardTest : public testing::Test
{
protected:
    void SetUp() override;

    // HOME as users have it, without a closing "/".
    std::string home_path() const { return home.path().substr(0, home.path().size() - 1); }
    // The demo's default installation folder in that HOME.
    std::string copy() const { return home + "Nimbrel 10 Demo/"; }

    // From a first start to the press of Next that starts the install, with the default destination:
    // ticks the licence box; without `send_usage_data` it unticks the usage-data box once the
    // session-start hit has arrived.
    void start_install(installer_window& window, bool send_usage_data = true);
    // The same, on to the finish screen.
    void install_fresh(installer_window& window, bool send_usage_data = true);

    demo_servers servers;
    x_checker x;
    test_temp_dir home{"home"};
};
