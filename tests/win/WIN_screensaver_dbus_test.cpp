// labels: unit tsan
// The screen-saver inhibition's requests on the session bus, against stand-in services of ours
// (fake_session_services.py, Debian's python3-dbus) on a private bus of dbus-run-session: the GNOME
// session manager first with its check, the freedesktop screen saver when GNOME is absent or does not
// inhibit, the arguments of each request, and no bus name of the program's own. No display is open, so
// the X method does not start and the answer is the bus's alone.
#include "external/WIN/WIN_screensaver.h"

#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::string k_gnome = "org.gnome.SessionManager";
const std::string k_freedesktop = "org.freedesktop.ScreenSaver";

// A record line of the stand-in: the call and the names that other clients owned during it (none).
std::string call(const std::string& service, const std::string& method, const std::string& args)
{
    return "{\"service\": \"" + service + "\", \"method\": \"" + method + "\", \"args\": [" + args +
           "], \"names\": []}";
}

std::string gnome_inhibit()
{
    return call(k_gnome, "Inhibit",
                "\"Screensaver Inhibitor\", 0, \"Disable screensaver when Nimbrel runs.\", 12");
}

std::string gnome_check()
{
    return call(k_gnome, "IsInhibited", "12");
}

std::string freedesktop_inhibit()
{
    return call(k_freedesktop, "Inhibit",
                "\"Screensaver Inhibitor\", \"Disable screensaver while Nimbrel runs.\"");
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stand-in services on a private bus, with the test process pointed at that bus.
class session_bus
{
public:
    session_bus(const std::string& gnome, const std::string& freedesktop) : m_folder("bus")
    {
        std::string error;
        m_pid = test_spawn({"dbus-run-session", "--", "/usr/bin/python3",
                            test_source_dir() + "/tests/win/fake_session_services.py", record(), address(),
                            m_folder + "stop", "--gnome", gnome, "--freedesktop", freedesktop},
                           -1, m_folder + "output.txt", &error);
        EXPECT_GT(m_pid, 0) << error;
        ready = m_pid > 0 && test_eventually([this] { return access(address().c_str(), F_OK) == 0; });
        EXPECT_TRUE(ready) << test_read_file(m_folder + "output.txt");
        if (ready)
            setenv("DBUS_SESSION_BUS_ADDRESS", test_read_file(address()).c_str(), 1);
    }
    ~session_bus()
    {
        std::ofstream(m_folder + "stop") << "stop";
        if (m_pid > 0)
        {
            EXPECT_TRUE(test_eventually([this] { return !test_process_running(m_pid); }, 5000))
                << "the services end when asked";
            if (test_process_running(m_pid))
                test_stop_process(m_pid, 1000);
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    std::string record() const { return m_folder + "record.txt"; }
    std::string address() const { return m_folder + "address.txt"; }
    bool ready = false;

private:
    test_temp_dir m_folder;
    pid_t m_pid = -1;
};

struct bus_case
{
    const char* name;
    const char* gnome;       // absent, inhibits, refuses
    const char* freedesktop; // absent, present
    bool answer;
    std::vector<std::string> calls;
    const char* said; // the line that says which request took effect; empty when none did
};

class ScreensaverBus : public testing::TestWithParam<bus_case>
{
};

TEST_P(ScreensaverBus, AsksGnomeFirstThenFreedesktop)
{
    const bus_case& c = GetParam();
    session_bus bus(c.gnome, c.freedesktop);
    ASSERT_TRUE(bus.ready);
    testing::internal::CaptureStdout();
    const bool answer = inhibit_screensaver();
    WIN_enable_screensaver();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, c.answer) << out;
    EXPECT_EQ(read_lines(bus.record()), c.calls) << out;
    EXPECT_NE(out.find("Can't open display!\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Xorg screensaver inhibited"), std::string::npos) << out;
    for (const char* line : {"Gnome Screensaver inhibited.\n", "Freedesktop screensaver inhibited.\n"})
    {
        const bool expected = std::string(line) == c.said;
        EXPECT_EQ(out.find(line) != std::string::npos, expected) << line << " in\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Services, ScreensaverBus,
    testing::Values(
        bus_case{"GnomeInhibits",
                 "inhibits",
                 "present",
                 true,
                 {gnome_inhibit(), gnome_check()},
                 "Gnome Screensaver inhibited.\n"},
        bus_case{"GnomeAbsent",
                 "absent",
                 "present",
                 true,
                 {freedesktop_inhibit()},
                 "Freedesktop screensaver inhibited.\n"},
        bus_case{"GnomeDoesNotInhibit",
                 "refuses",
                 "present",
                 true,
                 {gnome_inhibit(), gnome_check(), freedesktop_inhibit()},
                 "Freedesktop screensaver inhibited.\n"},
        bus_case{
            "GnomeDoesNotInhibitAlone", "refuses", "absent", false, {gnome_inhibit(), gnome_check()}, ""},
        bus_case{"NeitherService", "absent", "absent", false, {}, ""}),
    [](const testing::TestParamInfo<bus_case>& row) { return std::string(row.param.name); });

// A request that took effect holds the connection until the inhibition ends; a second bus then gets the
// requests again, since the library was released and loads afresh.
TEST(ScreensaverBusLifetime, TheConnectionIsReleasedAndMadeAgain)
{
    for (int round = 0; round < 2; ++round)
    {
        session_bus bus("absent", "present");
        ASSERT_TRUE(bus.ready);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(inhibit_screensaver());
        EXPECT_TRUE(inhibit_screensaver()) << "a held request still holds";
        WIN_enable_screensaver();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(read_lines(bus.record()), std::vector<std::string>{freedesktop_inhibit()})
            << "round " << round;
    }
}

TEST(ScreensaverBusLifetime, NoSessionBusGivesFalse)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(inhibit_screensaver());
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_NE(out.find("Error '"), std::string::npos) << out;
    EXPECT_NE(out.find("Can't initialize DBUS connection.\n"), std::string::npos) << out;
    WIN_enable_screensaver();
}
} // namespace
