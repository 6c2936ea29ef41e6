// labels: unit
// The main loop on the null platform, the device watches over files of the test's own, and the window
// layer's small services.
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_events.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// One counter per delegate callback, raised each time that callback is called.
struct change_counts
{
    int dvd = 0;
    int joy = 0;
};

// The callbacks capture nothing and reach the counts only through self, so counts must outlive the
// delegate returned here.
nimbrel_app_delegate counting_delegate(change_counts& counts)
{
    nimbrel_app_delegate d;
    d.self = &counts;
    d.got_new_dvd = [](void* self) { ++static_cast<change_counts*>(self)->dvd; };
    d.got_new_joy = [](void* self) { ++static_cast<change_counts*>(self)->joy; };
    return d;
}

// Waits for the watches to report and hands what they found to the delegate, as the event pass does.
bool report_when_ready(WIN_device_watches& watches, const nimbrel_app_delegate& d,
                       const change_counts& counts, const change_counts& wanted)
{
    // Each try polls both descriptors without waiting. A mount-table notice arrives as POLLPRI or
    // POLLERR on mounts_fd and is passed as report's first flag. A readable notify_fd is passed as
    // the second.
    return test_eventually(
        [&]
        {
            pollfd fds[2] = {{watches.notify_fd(), POLLIN, 0}, {watches.mounts_fd(), POLLPRI, 0}};
            if (poll(fds, 2, 0) > 0)
                watches.report(&d, (fds[1].revents & (POLLPRI | POLLERR)) != 0,
                               (fds[0].revents & POLLIN) != 0);
            // At-least rather than equal, because one write can raise more than one notice.
            return counts.dvd >= wanted.dvd && counts.joy >= wanted.joy;
        });
}

// The main-loop callbacks below capture nothing, so they record into this global.
std::vector<std::string> g_trace;
std::string g_logged;

// Keeps the raw format string without formatting it, so the check compares the exact text handed
// to the sink. The EXPECT checks that the sink passes the delegate's self.
int record_log(void* self, const char* format, ...)
{
    EXPECT_NE(self, nullptr);
    g_logged = format;
    return 0;
}
} // namespace

TEST(DeviceWatches, MountTableFileChangesAndReplacementAreReported)
{
    const test_temp_dir dir("watches");
    const std::string mtab = dir + "mtab";
    ASSERT_TRUE(test_write_file(mtab, "one\n"));
    ASSERT_EQ(mkdir((dir + "input").c_str(), 0700), 0);
    change_counts counts;
    const nimbrel_app_delegate d = counting_delegate(counts);
    WIN_device_watches watches;
    // Returns true here because the mount table, the input folder and /proc/mounts all open.
    EXPECT_TRUE(watches.open(mtab.c_str(), (dir + "input").c_str(), "/proc/mounts"));

    // Rewriting the watched file must raise the DVD callback at least once, and the joystick one
    // not at all.
    ASSERT_TRUE(test_write_file(mtab, "two\n"));
    ASSERT_TRUE(report_when_ready(watches, d, counts, {1, 0}));

    // Replacing the file removes its watch; the watch is added again on the new file.
    ASSERT_EQ(std::remove(mtab.c_str()), 0);
    ASSERT_TRUE(test_write_file(mtab, "three\n"));
    // The counts change only inside report_when_ready, so this asks for one report beyond those
    // seen before the removal.
    const int after_replace = counts.dvd + 1;
    ASSERT_TRUE(report_when_ready(watches, d, counts, {after_replace, 0}));
    // Taken after the watch is back, so the next report can only come from the watch on the new
    // file.
    const int before_change = counts.dvd;
    ASSERT_TRUE(test_write_file(mtab, "four\n"));
    EXPECT_TRUE(report_when_ready(watches, d, counts, {before_change + 1, 0}))
        << "a change of the new file is reported";
    EXPECT_EQ(counts.joy, 0);
}

TEST(DeviceWatches, InputFolderChangesAreReported)
{
    const test_temp_dir dir("watches");
    ASSERT_TRUE(test_write_file(dir + "mtab", ""));
    ASSERT_EQ(mkdir((dir + "input").c_str(), 0700), 0);
    change_counts counts;
    const nimbrel_app_delegate d = counting_delegate(counts);
    WIN_device_watches watches;
    watches.open((dir + "mtab").c_str(), (dir + "input").c_str(), "/proc/mounts");
    // A new entry in the input folder raises only the joystick callback.
    ASSERT_TRUE(test_write_file(dir + "input/event7", ""));
    EXPECT_TRUE(report_when_ready(watches, d, counts, {0, 1}));
    EXPECT_EQ(counts.dvd, 0);
}

TEST(DeviceWatches, MissingMountTableIsReportedAndTheOtherWatchesStillWork)
{
    const test_temp_dir dir("watches");
    ASSERT_TRUE(test_write_file(dir + "mtab", ""));
    ASSERT_EQ(mkdir((dir + "input").c_str(), 0700), 0);
    WIN_device_watches watches;
    // A missing mounts path makes open return false and leaves mounts_fd at -1, while the
    // inotify-style descriptor still opens.
    EXPECT_FALSE(watches.open((dir + "mtab").c_str(), (dir + "input").c_str(), (dir + "no-mounts").c_str()));
    EXPECT_EQ(watches.mounts_fd(), -1);
    EXPECT_GE(watches.notify_fd(), 0);
    change_counts counts;
    const nimbrel_app_delegate d = counting_delegate(counts);
    // Both flags false: report calls neither callback.
    watches.report(&d, false, false);
    EXPECT_EQ(counts.dvd + counts.joy, 0) << "nothing found, nothing reported";
}

TEST(WindowServices, LogSinkFallsBackToStandardErrorUntilADelegateIsInstalled)
{
    testing::internal::CaptureStderr();
    // With no delegate installed, the sink formats printf-style onto standard error.
    WIN_get_log_func()(WIN_get_log_self(), "value %d of %s\n", 7, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 7 of x\n");

    nimbrel_app_delegate d;
    d.self = &d;
    d.log_func = record_log;
    // Standard output is captured only to swallow whatever installing the delegate prints.
    testing::internal::CaptureStdout();
    WIN_set_app_deleate(&d);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(WIN_get_log_self(), &d);
    WIN_get_log_func()(WIN_get_log_self(), "through the delegate");
    EXPECT_EQ(g_logged, "through the delegate");
    // Uninstalled so later tests log to standard error again.
    WIN_set_app_deleate(nullptr);
}

TEST(WindowServices, AlertDoubleClickAndHostName)
{
    testing::internal::CaptureStdout();
    WIN_standard_alert("No way.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nimbrel-System Error:\nNo way.\nSorry.\n");
    EXPECT_FLOAT_EQ(WIN_get_double_click_time(), 0.25f);
    // The buffer is zeroed and only 63 bytes are passed to gethostname, so expected stays
    // terminated even if the name is cut short.
    char expected[64] = {};
    ASSERT_EQ(gethostname(expected, sizeof(expected) - 1), 0);
    char* name = WIN_get_computer_name();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, expected);
    // The name comes back in memory the caller frees with free.
    std::free(name);
}

// Last: the quit flag stays set for the rest of the process.
TEST(MainLoop, FramesRunPreEventsPostUntilAFrameQuits)
{
    WIN_use_null_platform();
    ASSERT_TRUE(WIN_initialize(0));
    // A window is needed so the posted press has a native handle to be dispatched to.
    WIN_ogl_window* window = WIN_ogl_window_create(0, 0, 100, 100, 100, 100, 0, nullptr);
    ASSERT_NE(window, nullptr);
    WIN_ogl_window_delegate d;
    d.mouse_down = [](void*, int, int, int) { g_trace.push_back("event"); };
    WIN_ogl_window_set_delegate(window, &d);

    WIN_event press;
    press.type = WIN_event_type::button_press;
    press.window = WIN_ogl_window_get_native_handle(window);
    press.button = 1;
    WIN_null_post_event(press);
    // One pass calls pre, then dispatches every queued event, then calls post.
    WIN_event_loop_once([] { return g_trace.push_back("pre"), 0; }, [] { g_trace.push_back("post"); });
    EXPECT_EQ(g_trace, (std::vector<std::string>{"pre", "event", "post"}));

    g_trace.clear();
    WIN_event_loop(0);
    EXPECT_TRUE(g_trace.empty()) << "a pass with nothing queued calls nothing";

    // Static because the lambdas capture nothing. Post quits on its third call, so pre also runs
    // only three times.
    static int s_pre = 0, s_post = 0;
    WIN_run_app([] { return ++s_pre, 0; },
                []
                {
                    if (++s_post == 3)
                        WIN_quit_app();
                });
    EXPECT_EQ(s_pre, 3) << "no frame starts after the one that quit";
    EXPECT_EQ(s_post, 3) << "the frame that quit completes";
    // The quit flag set above is never cleared, so this loop runs no frame and both counters stay
    // at 3.
    WIN_run_app([] { return ++s_pre, 0; }, [] { ++s_post; });
    EXPECT_EQ(s_pre + s_post, 6) << "a loop started after the quit runs no frame";
    WIN_ogl_window_destroy(window);
}
