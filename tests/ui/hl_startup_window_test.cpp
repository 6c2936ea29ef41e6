// labels: xvfb
// The shell's first window brought up alone, as tools, tests and benchmarks bring it up: the window at
// the size asked for with the shared GL buffers, the texture manager when asked for, and none of the
// program's own steps.
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_shared_buffers.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/files/UTL_cmdline.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_log_file.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// In this order: the texture manager, once started, stays started for the rest of the process. Each case
// has a language of its own, so that a frame that loads the language's sheet would have one to load.
struct window_only_case
{
    bool textures;
    int lang;
};
const window_only_case s_cases[] = {{false, 2}, {true, 3}};

TEST(WindowOnlyStartUp, MakesTheWindowAndTheSharedBuffersAndLeavesTheProgramsStepsAlone)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    for (const window_only_case& c : s_cases)
    {
        SCOPED_TRACE(c.textures ? "with textures" : "without textures");
        mnw.lang = c.lang;
        hl_startup_desc desc;
        desc.program = false;
        desc.width = 640;
        desc.height = 480;
        desc.textures = c.textures;
        ASSERT_TRUE(MACIBM_start(desc));
        EXPECT_EQ(wins.x_res_wind, 640);
        EXPECT_EQ(wins.y_res_wind, 480);
        EXPECT_NE(g_vbo.vertex_stream(), nullptr) << "the streaming buffer is made with the window";
        EXPECT_EQ(g_vbo.max_indices(), 32768 / 4) << "at the size start-up gives it";
        EXPECT_NE(g_draw_context.vertex_stream(), nullptr) << "so is the draw context";
        EXPECT_EQ(g_blank_gray != 0, c.textures) << "the texture manager starts only when asked for";
        EXPECT_EQ(ogl_inited, 0) << "no legacy window -1: alerts still print";
        EXPECT_FALSE(xer.is_open()) << "no log file";
        std::map<std::string, std::string> options;
        cmdline.get_options(options);
        EXPECT_TRUE(options.empty()) << "no command line";
        EXPECT_EQ(mnw.lang, c.lang) << "the language is left as it was";
        UTL_runloop_init();
        MACIBM_event_proc_once();
        UTL_runloop_shutdown();
        EXPECT_FALSE(tman.tex_exists(BTN_SHEET_ELEMENTS))
            << "no frame loads the language sheet, though the program's is at hand";
        for (int ref : {1, 2, 3, 5})
            tman.unload_texture(ref);
        OGL_kill_shared_buffers();
        MACIBM_close_windows();
    }
}
} // namespace
