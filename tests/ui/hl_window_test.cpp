// labels: xvfb
// The program's window under a real X server: without a display it stops before any GL work; with one it
// opens its window, writes the driver's hardware report to the log and runs until the window is closed;
// a GL version below the requirement is refused unless "--force_run" is given; a screen that cannot show
// GL ends with the visual error, and a screen smaller than the window gets a window clamped to it.
#include "core/types/UTL_alert.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string log_path()
{
    return program_log_path();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ProgramWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
    }
};

// A private X server with the given screens; by default a depth-8 screen (0) and a small true-colour
// screen (1).
class small_x_server
{
public:
    explicit small_x_server(const char* screen0 = "640x480x8", const char* screen1 = "640x400x24")
    {
        for (int number = 171; number < 190 && m_pid < 0; ++number)
        {
            if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
                continue;
            m_name = ":" + std::to_string(number);
            m_pid = fork();
            if (m_pid == 0)
            {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
                execlp("Xvfb", "Xvfb", m_name.c_str(), "-screen", "0", screen0, "-screen", "1", screen1,
                       "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
        }
    }
    ~small_x_server()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready()
    {
        return m_pid > 0 && test_eventually(
                                [&]
                                {
                                    Display* d = XOpenDisplay(m_name.c_str());
                                    if (d != nullptr)
                                        XCloseDisplay(d);
                                    return d != nullptr;
                                });
    }
    std::string screen(int number) const { return m_name + "." + std::to_string(number); }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
} // namespace

TEST(ProgramWithoutDisplay, SaysSoOnStandardErrorAndStopsBeforeGl)
{
    for (const char* display : {"", ":199"})
    {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        program_run run({}, {{"DISPLAY", display}});
        EXPECT_EQ(run.wait(), 1);
        EXPECT_TRUE(contains(run.err(), "cannot open display")) << run.err();
        const std::string log = test_read_file(log_path());
        EXPECT_TRUE(contains(log, "Installer started on ")) << "start-up got as far as the log:\n" << log;
        EXPECT_FALSE(contains(log, "OpenGL Vendor")) << "no GL work without a display";
    }
}

TEST_F(ProgramWindow, OpensReportsTheDriverAndEndsWhenClosed)
{
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    program_run run({}, {});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    // The report is written while the window is made, before the loop starts.
    EXPECT_TRUE(test_eventually([] { return contains(test_read_file(log_path()), "This video card is: "); }));
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, "OpenGL Vendor    : Mesa")) << log;
    EXPECT_TRUE(contains(log, "OpenGL Render    : llvmpipe")) << log;
    EXPECT_TRUE(contains(log, "GLX Extensions: GLX_")) << log;
    EXPECT_TRUE(run.running()) << "the program waits for its window to close";

    x.request_close(window);
    EXPECT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_TRUE(contains(test_read_file(log_path()), " I/SYS: "))
        << "the start was logged once the window was up";
}

TEST_F(ProgramWindow, AWindowDestroyedFromOutsideEndsTheProgramCleanly)
{
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    program_run run({"--lang=en"}, {});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
    ASSERT_TRUE(test_eventually([] { return contains(test_read_file(log_path()), "This video card is: "); }))
        << "the window's GL set-up is done";
    // What a tool or an ending session does: no request to close, the window is simply gone, and the
    // frame's swap and the shutdown still name it.
    XDestroyWindow(x.display(), window);
    XFlush(x.display());
    EXPECT_EQ(run.wait(), 0) << run.out() << run.err();
}

TEST_F(ProgramWindow, OldGlVersionIsRefusedUnlessForced)
{
    const std::string refusal = "Your graphics hardware cannot support Nimbrel.";
    {
        program_run refused({}, {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
        const int status = refused.wait();
        EXPECT_EQ(status, ALERT_FATAL_EXIT_STATUS) << "the refusal ends the program";
        EXPECT_TRUE(contains(refused.err(), refusal)) << "no window shows it yet:\n" << refused.err();
        const std::string log = test_read_file(log_path());
        EXPECT_TRUE(contains(log, "OpenGL Version   : 1.5")) << log;
        EXPECT_TRUE(contains(log, refusal)) << log;
    }
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    program_run forced({"--force_run"}, {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None));
    EXPECT_TRUE(test_eventually([] { return contains(test_read_file(log_path()), "This video card is: "); }));
    EXPECT_TRUE(forced.running()) << "with --force_run the program goes on";
    x.request_close(window);
    EXPECT_EQ(forced.wait(), 0) << forced.out() << forced.err();
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, "force-run")) << "the refusal became a warning:\n" << log;
}

TEST_F(ProgramWindow, DepthEightScreenEndsWithTheVisualErrorAndSmallScreenClampsTheWindow)
{
    small_x_server server;
    ASSERT_TRUE(server.ready());

    program_run depth8({}, {{"DISPLAY", server.screen(0)}});
    EXPECT_EQ(depth8.wait(), ALERT_FATAL_EXIT_STATUS) << "the graphics alert is fatal";
    EXPECT_TRUE(contains(depth8.err(), "I could not set up the graphics for Nimbrel!")) << depth8.err();
    EXPECT_TRUE(contains(depth8.out(), "failed to get a GLX visual")) << depth8.out();
    EXPECT_TRUE(contains(depth8.err(), "failed to get a GLX visual")) << depth8.err();

    x_checker x(server.screen(1).c_str());
    ASSERT_NE(x.display(), nullptr);
    program_run small({}, {{"DISPLAY", server.screen(1)}});
    // The program's window is on screen 1; the checker's default screen is that one.
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << small.out() << small.err();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 400);
    x.request_close(window);
    EXPECT_EQ(small.wait(), 0);
}

TEST_F(ProgramWindow, ScreenSmallerThanTheWindowGivesAClampedWindowAndSaysSo)
{
    small_x_server server("640x480x24", "320x240x24");
    ASSERT_TRUE(server.ready());
    x_checker x(server.screen(0).c_str());
    ASSERT_NE(x.display(), nullptr);
    program_run run({}, {{"DISPLAY", server.screen(0)}});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    x.request_close(window);
    EXPECT_EQ(run.wait(), 0);
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, "The window was last: 800,600 and my monitor is 640,480.  Setting window to "
                              "640x480 it fits on screen.\n"))
        << log;
}

// The whole start-up under X with a fresh home folder: the log holds the header, the machine description,
// the folder line, the option block and the hardware report, the language's table is loaded, and closing
// the window ends the program cleanly (the log's last lines reach the file at the end).
TEST_F(ProgramWindow, StartUpWritesItsLogAndTheProgramEndsCleanlyWhenClosed)
{
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    program_run run({"--lang=de"}, {});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
    x.request_close(window);
    EXPECT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::string log = test_read_file(log_path());
    const char* const parts[] = {
        "Installer log.txt for Nimbrel Demo Installer 3.34r1 compiled on ",
        "\nInstaller started on ",
        "please send us this file. NOTE: this file is rewritten every time",
        "\nprocessor\t: 0\n",
        "\nMemTotal:",
        "\nNimbrel-System folder:'', case sensitive=1\n\n",
        "Application was launched with the following command line options...\n\t'--lang'='de'\n",
        "OpenGL Vendor    : Mesa",
        " ==== CHANGING LANGUAGE TO: Deutsch. ====\n",
        "Nimbrel Demo Installer 3.34r1 started.\n",
    };
    size_t at = 0;
    for (const char* part : parts)
    {
        const size_t found = log.find(part, at);
        EXPECT_NE(found, std::string::npos) << "in order: " << part << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
}

// With no language known, start-up asks with the language-choice box (window 994, 420 by 260 units, centred
// in the 800 by 600 window: its bottom-left corner 190 units right and 170 up) and waits: the third
// language's radio button (Deutsch, its box centred 25 units left of the box's middle and 180 - 2 * 20 units
// up, answering from 4 units below to 12 above that) and "Accept" (centred at half the box's width, 18 units
// up) choose German, and start-up goes on:
// it loads the table and the program logs its start. A terminating signal then ends the program, and its log
// reaches the file on the way.
TEST_F(ProgramWindow, LanguageChoiceBoxAsksAndStartUpTakesTheAnswer)
{
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    program_run run({}, {{"LANG", "C"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    const Window window = x.wait_for_program_window();
    ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
    // The box flushes the log before it shows.
    EXPECT_TRUE(test_eventually([] { return contains(test_read_file(log_path()), "This video card is: "); }));
    const int box_x = (800 - 420) / 2, box_y = (600 - 260) / 2;
    // Clicks count only once the box has been drawn, and the signal only once the answer has closed it: on
    // a loaded machine either can take much longer than a frame. The box's panel, 15 units in from its
    // left edge and 130 up, differs from the window's corner while the box shows.
    const int panel_x = box_x + 15, panel_y = 600 - 1 - (box_y + 130);
    unsigned panel = 0;
    const auto box_shows = [&] {
        const x_picture picture = x.grab(window);
        panel = picture.pixel(panel_x, panel_y);
        return picture.width > 0 && panel != picture.pixel(20, 600 - 1 - 20);
    };
    ASSERT_TRUE(test_eventually(box_shows)) << "the language box is drawn";
    const unsigned box_panel = panel;
    x.click(window, box_x + 420 / 2 - 25, 600 - (box_y + 180 - 2 * 20 + 4));
    x.click(window, box_x + 420 / 2, 600 - (box_y + 18));
    EXPECT_TRUE(test_eventually([&] { return x.grab(window).pixel(panel_x, panel_y) != box_panel; }))
        << "the answer closes the box";
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait(), -1) << "ended by the signal";
    const std::string log = test_read_file(log_path());
    EXPECT_TRUE(contains(log, " ==== CHANGING LANGUAGE TO: Deutsch. ====\n")) << log;
    EXPECT_TRUE(contains(log, "Nimbrel Demo Installer 3.34r1 started.\n")) << log;
    EXPECT_FALSE(contains(log, "| -\n")) << "the language choice is not logged:\n" << log;
}

namespace
{
std::string prefs_path()
{
    return test_home_dir() + "/.nim-brel/Nimbrel Installer.prf";
}

struct prefs_case
{
    const char* name;
    std::vector<std::string> arguments;
    const char* file; // null: no file is written
};
} // namespace

// A clean exit writes the installer's preference file in the per-user folder, mode 0600 in a 0700 folder,
// with an override given on the command line stored; a scripted run writes none.
TEST_F(ProgramWindow, CleanExitWritesThePreferenceFile)
{
    const prefs_case cases[] = {
        {"plain", {"--lang=en"}, "I\n10 version\n_get_beta 0\n"},
        {"override", {"--lang=en", "--pref:_get_beta=1"}, "I\n10 version\n_get_beta 1\n"},
        {"scripted", {"--lang=en", "--qa_script=none.txt"}, nullptr},
    };
    x_checker x;
    ASSERT_NE(x.display(), nullptr);
    for (const prefs_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(prefs_path().c_str());
        program_run run(c.arguments, {});
        const Window window = x.wait_for_program_window();
        ASSERT_NE(window, static_cast<Window>(None)) << run.out() << run.err();
        x.request_close(window);
        ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
        struct stat file_info, folder_info;
        if (c.file == nullptr)
        {
            EXPECT_NE(stat(prefs_path().c_str(), &file_info), 0) << "a scripted run writes no preferences";
            continue;
        }
        EXPECT_EQ(test_read_file(prefs_path()), c.file);
        ASSERT_EQ(stat(prefs_path().c_str(), &file_info), 0);
        ASSERT_EQ(stat((test_home_dir() + "/.nim-brel").c_str(), &folder_info), 0);
        EXPECT_EQ(file_info.st_mode & 0777, 0600u);
        EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
    }
}

// A program that lacks one of its built-in pictures ends during start-up, before any window can show an
// alert: the alert's text is on standard error and in the log, and the status is the fatal one.
TEST_F(ProgramWindow, MissingBuiltInPictureIsAFatalErrorOnStandardError)
{
    const struct
    {
        const char* program;
        const char* first_line;
        const char* detail;
    } cases[] = {
        {"nimbrel-installer-without-map", "Trying to load a texture that you do not have!",
         "RESOURCE:map.png"},
        {"nimbrel-installer-without-interface", "I cannot open the graphics interface file!",
         "Resources/bitmaps/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        program_run run({"--lang=en"}, {}, program_path(c.program));
        EXPECT_EQ(run.wait(), ALERT_FATAL_EXIT_STATUS) << run.out() << run.err();
        EXPECT_TRUE(contains(run.err(), c.first_line)) << run.err();
        EXPECT_TRUE(contains(run.err(), c.detail)) << run.err();
        EXPECT_TRUE(contains(test_read_file(log_path()), c.first_line)) << "the alert is logged";
    }
}
