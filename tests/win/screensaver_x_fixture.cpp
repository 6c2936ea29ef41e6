/*
 * Prepares an X screen-saver test: it sets the server's screen saver to the given timeout, puts a
 * shell script named xscreensaver-command first on PATH, points the session bus at a missing
 * socket, initializes the window layer and sends stdout into out.txt. The script appends its
 * arguments to calls.txt and exits with version_status for -version, deactivate_status for
 * -deactivate and 2 for anything else. While the thread runs, tests read out() and daemon_calls().
 * TearDown restores stdout and echoes the captured text, then restores PATH, the bus variable and
 * the server's saved screen-saver settings. Each step of TearDown is guarded, so it undoes only
 * what prepare reached.
 */
#include "tests/win/screensaver_x_fixture.h"

#include "external/WIN/WIN_window.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

void screensaver_x_fixture::prepare(int saver_timeout, int version_status, int deactivate_status)
{
    // The connection stays open to the end: the server puts its defaults back when its last client leaves.
    m_display = XOpenDisplay(nullptr);
    ASSERT_NE(m_display, nullptr) << "an X server";
    Display* display = static_cast<Display*>(m_display);
    // Saved so TearDown can restore the server's own settings.
    XGetScreenSaver(display, &m_timeout, &m_interval, &m_blanking, &m_exposures);
    XSetScreenSaver(display, saver_timeout, 0, DontPreferBlanking, AllowExposures);
    XSync(display, False);

    const std::string daemon = m_folder + "xscreensaver-command";
    std::ofstream(daemon) << "#!/bin/sh\n"
                          << "echo \"$*\" >> '" << m_folder + "calls.txt"
                          << "'\n"
                          << "case \"$1\" in\n"
                          << "    -version) exit " << version_status << ";;\n"
                          << "    -deactivate) exit " << deactivate_status << ";;\n"
                          << "esac\nexit 2\n";
    ASSERT_EQ(chmod(daemon.c_str(), 0755), 0);
    // Falls back to a plain PATH when none is set, so the script dir is still prefixed to
    // something usable.
    m_path_before = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (m_folder.path() + ":" + m_path_before).c_str(), 1);
    // No session bus: the bus request fails at once instead of starting one for the display.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);

    ASSERT_TRUE(WIN_initialize(0));
    // Flushed before the redirect so output already buffered goes to the real stdout, not into the
    // file.
    fflush(stdout);
    m_saved_stdout = dup(STDOUT_FILENO);
    const int file = open((m_folder + "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDOUT_FILENO);
    // The duplicate on STDOUT_FILENO keeps the file open after this descriptor is closed.
    close(file);
    ready = true;
}

void screensaver_x_fixture::TearDown()
{
    // Only when stdout was redirected: the captured text is printed after the real stdout is back.
    if (m_saved_stdout >= 0)
    {
        fflush(stdout);
        dup2(m_saved_stdout, STDOUT_FILENO);
        close(m_saved_stdout);
        printf("%s", test_read_file(m_folder + "out.txt").c_str());
    }
    if (!m_path_before.empty())
        setenv("PATH", m_path_before.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (m_display != nullptr)
    {
        Display* display = static_cast<Display*>(m_display);
        XSetScreenSaver(display, m_timeout, m_interval, m_blanking, m_exposures);
        XCloseDisplay(display);
    }
}

std::string screensaver_x_fixture::out()
{
    // Flushed first so lines still buffered by printf reach the file before it is read.
    fflush(stdout);
    return test_read_file(m_folder + "out.txt");
}

int screensaver_x_fixture::count(const std::string& whole, const std::string& text)
{
    int found = 0;
    // Counts matches that do not overlap, resuming after each one: "aa" in "aaaa" counts 2.
    for (size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + text.size()))
        ++found;
    return found;
}

std::string screensaver_x_fixture::daemon_calls()
{
    return test_read_file(m_folder + "calls.txt");
}
