// labels: xvfb
// The shell's first window brought up alone, as tools, tests and benchmarks bring it up: the window at
// the size asked for with the shared GL buffers, and none of the program's own steps.
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_shared_buffers.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_bind.h"
#include "core/files/UTL_cmdline.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
TEST(WindowOnlyStartUp, MakesTheWindowAndTheSharedBuffersAndLeavesTheProgramsStepsAlone)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    mnw.lang = 3;
    hl_startup_desc desc;
    desc.program = false;
    desc.width = 640;
    desc.height = 480;
    desc.textures = false;
    ASSERT_TRUE(MACIBM_start(desc));
    EXPECT_EQ(wins.x_res_wind, 640);
    EXPECT_EQ(wins.y_res_wind, 480);
    EXPECT_NE(g_vbo.vertex_stream(), nullptr) << "the streaming buffer is made with the window";
    EXPECT_EQ(g_vbo.max_indices(), 32768 / 4) << "at the size start-up gives it";
    EXPECT_NE(g_draw_context.vertex_stream(), nullptr) << "so is the draw context";
    EXPECT_EQ(g_blank_gray, 0u) << "no texture manager was asked for";
    EXPECT_EQ(ogl_inited, 0) << "no legacy window -1: alerts still print";
    EXPECT_FALSE(xer.is_open()) << "no log file";
    std::map<std::string, std::string> options;
    cmdline.get_options(options);
    EXPECT_TRUE(options.empty()) << "no command line";
    EXPECT_EQ(mnw.lang, 3) << "the language is left as it was";
    OGL_kill_shared_buffers();
    MACIBM_close_windows();
}
} // namespace
