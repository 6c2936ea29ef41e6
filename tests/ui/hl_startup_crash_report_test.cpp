// labels: xvfb
// The whole start-up of a crash reporter in this process on a real X server with Mesa: it opens its window
// and finishes like a normal start, but starts no log file and loads no GL on worker threads.
#include "core/OGL/OGL_context.h"
#include "core/files/UTL_cmdline.h"
#include "core/memory/UTL_stat.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
TEST(CrashReporterStartUp, FinishesWithItsWindowButWithoutLogFileOrThreadedGL)
{
    const std::string log_path = std::string(std::getenv("HOME")) + "/Nimbrel Installer Log.txt";
    const char* const argv[] = {"nimbrel-installer", "--report_crash=/tmp/report.txt",
                                "--dump_file=/tmp/dump.dmp", "--lang=en"};
    MACIBM_init(4, argv);
    ASSERT_TRUE(IsSimACrashReporter());
    EXPECT_EQ(ogl_inited, 1) << "the window and its GL set-up exist; the crash-report window shows nothing";
    EXPECT_EQ(mnw.lang, 0);
    EXPECT_EQ(cmdline.get_option("--report_crash"), "/tmp/report.txt");
    EXPECT_EQ(glExt.threaded_avail.load(), 0);
    EXPECT_TRUE(test_read_file(log_path).empty()) << "a crash reporter writes no log file";
    MACIBM_finishup(1);
}
} // namespace
