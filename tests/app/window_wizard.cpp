/*
 * Drives the installer's real window from a test against the local demo's servers. demo_servers
 * runs the demo script in a private work folder and takes the hosts the script wrote to demo.env.
 * installer_window starts the program pointed at those hosts and reads the current step from
 * screen grabs. WindowWizardTest joins them with an X connection and a HOME of its own. The
 * helpers wait for each step to show before they press a key or click, and every script call adds
 * its printed text to `output`.
 */
#include "tests/app/window_wizard.h"

#include "tests/support/server_process.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <sstream>

demo_servers::demo_servers()
{
    // start must exit with 0, and both hosts must then be found in demo.env, before started() says
    // yes; release_dir may stay empty.
    m_started = run({"start"}) == 0;
    std::istringstream lines(test_read_file(work + "demo.env"));
    for (std::string line; std::getline(lines, line);)
    {
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // Key and value are cut before this check, so for a line without '=' the value is the
        // whole line, but the line is skipped.
        if (equals == std::string::npos)
            continue;
        if (key == "LOOKUP_HOST")
            lookup_host = value;
        else if (key == "ANALYTICS_HOST")
            analytics_host = value;
        else if (key == "RELEASE_DIR")
            release_dir = value;
    }
    m_started = m_started && !lookup_host.empty() && !analytics_host.empty();
}

demo_servers::~demo_servers()
{
    // stop runs even when start failed, and its exit status is not looked at.
    run({"stop"});
}

bool demo_servers::publish(int revision)
{
    return run({"publish", std::to_string(revision)}) == 0;
}

int demo_servers::run(const std::vector<std::string>& arguments)
{
    // The subcommand comes before the work folder, and any further arguments follow it: publish(3)
    // runs "bash demo_servers.sh publish <work> 3" under env with PYTHON set. `arguments` must not
    // be empty.
    std::vector<std::string> argv = {"env",        "PYTHON=" + test_python(),
                                     "bash",       test_source_dir() + "/tools/demo/demo_servers.sh",
                                     arguments[0], work.path()};
    argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
    std::string said;
    const int status = test_run_program(argv, &said);
    // Text is appended on every call, so a failed start's text is still there when SetUp reports
    // it.
    output += said;
    return status;
}

// The step list's rows: text from x 30, row i's middle 120 + 20 i pixels from the top; the current step is
// drawn in blue (0x3333cc), the others in a dark grey.
int shown_step(const x_picture& picture)
{
    const unsigned current_colour = 0x3333cc;
    // A row needs more than 12 matching pixels. A later row wins only with a strictly larger
    // count, so ties keep the earlier row, and -1 is left when no row passes.
    int best = -1, best_count = 12;
    for (int row = 0; row < 16; ++row)
    {
        // Row 2, for example, has middle 156 and is counted from y 147 to 165 between x 25 and
        // 190.
        const int middle = 116 + 20 * row;
        const int count = picture.count(25, middle - 9, 190, middle + 9, current_colour, 40);
        if (count > best_count)
        {
            best = row;
            best_count = count;
        }
    }
    return best;
}

installer_window::installer_window(x_checker& x, const demo_servers& servers, const std::string& home,
                                   const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& env, bool english)
    : run(
          [&]
          {
              // "--lang=en" goes first and the caller's arguments last, after the two host
              // preferences.
              std::vector<std::string> all = {"--pref:_lookup_host=" + servers.lookup_host,
                                              "--pref:_analytics_host=" + servers.analytics_host};
              if (english)
                  all.insert(all.begin(), "--lang=en");
              all.insert(all.end(), arguments.begin(), arguments.end());
              return all;
          }(),
          [&]
          {
              // HOME is set first, so an entry of `env` named HOME replaces it.
              std::map<std::string, std::string> all = {{"HOME", home}};
              for (const auto& [name, value] : env)
                  all[name] = value;
              return all;
          }()),
      m_x(x), m_home(home)
{
}

Window installer_window::open()
{
    // Cleared first, so a failed search returns None rather than a window found by an earlier
    // call.
    m_window = None;
    test_eventually(
        [&]
        {
            m_window = m_x.find_window();
            // Polling also stops once the program has exited, so a program that quits before
            // showing a window gives None.
            return m_window != None || !run.running();
        });
    return m_window;
}

bool installer_window::wait_for_step(int row)
{
    return test_eventually([&] { return step() == row; });
}

void installer_window::next()
{
    m_x.press_key(XK_Return);
}

void installer_window::click(float x, float y)
{
    // x is cut to an int as it stands, and y is flipped: AGREE_Y 328 becomes 272 from the top.
    m_x.click(m_window, static_cast<int>(x), window_y(y));
}

std::string installer_window::keep_picture(const std::string& name)
{
    // Kept with the build's test results, since the test's own folders are removed.
    const char* dir = std::getenv("NIM_BINARY_DIR");
    // With NIM_BINARY_DIR unset, the name "wizard_welcome" goes to "./Testing/wizard_welcome.ppm".
    const std::string path = std::string(dir ? dir : ".") + "/Testing/" + name + ".ppm";
    // The text is meant to be streamed into a failed assertion's message.
    return picture().save_ppm(path) ? "(the window is kept in " + path + ")" : "(no picture of the window)";
}

const char* const SESSION_START_HIT = "ec=Session_Control ea=Start_Session";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> text_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WindowWizardTest::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    ASSERT_TRUE(servers.started()) << servers.output;
    ASSERT_NE(x.display(), nullptr);
}

void WindowWizardTest::start_install(installer_window& window, bool send_usage_data)
{
    ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
    ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("wizard_welcome");
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_LICENCE)) << window.keep_picture("wizard_licence");
    window.click(AGREE_X, AGREE_Y);
    if (!send_usage_data)
    {
        // The box is unticked only after the collector has logged the session-start hit, so that
        // hit is in the log whatever the untick changes afterwards.
        ASSERT_TRUE(test_eventually([&] { return contains(servers.hits(), SESSION_START_HIT); }))
            << servers.hits();
        window.click(USAGE_X, USAGE_Y);
    }
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_PICK_DESTINATION)) << window.keep_picture("wizard_pick");
    window.next();
}

void WindowWizardTest::install_fresh(installer_window& window, bool send_usage_data)
{
    // A failed ASSERT inside start_install only leaves that helper, so this check stops the test
    // there too.
    ASSERT_NO_FATAL_FAILURE(start_install(window, send_usage_data));
    ASSERT_TRUE(window.wait_for_step(ROW_FINISH)) << window.keep_picture("wizard_finish") << window.run.out();
}

std::string recording_script(const std::string& record)
{
    // The record is written to "<record>.part" and then moved into place, so a test that sees
    // `record` sees it whole.
    return "#!/bin/sh\n{ printf '%s\\n' \"$0\"; pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
           record + ".part'\nmv '" + record + ".part' '" + record + "'\n";
}

const char* const DEMO_SIMULATOR = "Nimbrel-x86_64";
