// labels: unit
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_window_set.h"

#include "core/ui/alrt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The thread record is per thread. A second thread starts with none even while the main thread has
// one. Cleaning up there after installing a borrowed pointer must leave the main thread's record
// alive and still current.
TEST(GLThreadState, OnlyTheOwningThreadDeletesItsRecord)
{
    EXPECT_EQ(OGL_current_ctx_for_thread(), nullptr);
    OGL_context* own = OGL_setup_ctx_for_thread(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(OGL_current_ctx_for_thread(), own);

    OGL_context* seen_elsewhere = own;
    std::thread other(
        [&]
        {
            seen_elsewhere = OGL_current_ctx_for_thread();
            // Borrowed, not owned: cleaning up leaves it alone.
            OGL_setup_ctx_for_thread(own);
            OGL_cleanup_ctx_for_thread();
        });
    other.join();
    EXPECT_EQ(seen_elsewhere, nullptr);
    EXPECT_EQ(OGL_current_ctx_for_thread(), own);

    OGL_cleanup_ctx_for_thread();
    EXPECT_EQ(OGL_current_ctx_for_thread(), nullptr);
}

// With threaded GL unavailable, no loader is made and attaching nullptr returns 0.
// threaded_ogl_failed clears the flag on each call but alerts only once across two calls.
// kill_threaded_avail_for_quorv then clears the flag again with no further alert.
TEST(GLThreadState, NoLoaderContextAndFailureIsReportedOnce)
{
    EXPECT_EQ(glExt.threaded_avail.load(), 0);
    EXPECT_EQ(cons.cons_make_loader(), nullptr);
    EXPECT_EQ(MACIBM_set_context_loader(nullptr), 0);

    std::vector<alert_record> shown;
    // The recorder collects alerts instead of showing them. It is reset to nullptr at the end so
    // that later tests show alerts normally.
    MACIBM_alert_set_recorder([&](const alert_record& record) { shown.push_back(record); });
    glExt.threaded_avail.store(1);
    glExt.threaded_ogl_failed();
    glExt.threaded_ogl_failed();
    EXPECT_EQ(glExt.threaded_avail.load(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, alert_mode_warning);
    EXPECT_EQ(shown[0].line1, "There was a problem setting up OpenGL.");
    EXPECT_EQ(shown[0].line3, "");
    // The box names the log file this program actually writes.
    EXPECT_EQ(shown[0].line4,
              "(Please send your Nimbrel Installer Log.txt file to Corvane Research for debugging purposes.)");

    glExt.threaded_avail.store(1);
    glExt.kill_threaded_avail_for_quorv();
    EXPECT_EQ(glExt.threaded_avail.load(), 0);
    EXPECT_EQ(shown.size(), 1u);
    MACIBM_alert_set_recorder(nullptr);
}
