// labels: xvfb
// The whole start-up in this process on a real X server with Mesa: the built-in pictures become textures
// at their fixed references, the frame loads the language picture sheet and reloads it in place after a
// language change, and the shutdown releases the streams and the textures while the window still exists.
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/OGL/OGL_window_set.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
struct fixed_texture
{
    int ref;
    const char* path;
    float width, height;
};

int64_t g_microseconds = 0;
int g_swaps = 0;
const OGL_window_hooks* g_real_hooks = nullptr;

void counting_swap(WIN_ogl_window* window)
{
    ++g_swaps;
    g_real_hooks->swap(window);
}

// A picture that loads a second after the previous one shows its line through the shell's hook: one
// start-up progress frame, swapped to the screen. One that loads at once shows nothing.
void expect_a_late_picture_shows_a_start_up_frame()
{
    ASSERT_EQ(plot_init_lights, 1);
    g_real_hooks = OGL_get_window_hooks();
    static OGL_window_hooks counting = *g_real_hooks;
    counting.swap = counting_swap;
    OGL_set_window_hooks(&counting);
    xtim_set_microsecond_source([] { return g_microseconds; });
    const struct
    {
        int64_t after_us;
        int frames;
    } loads[] = {{0, 0}, {2000000, 1}, {100000, 0}, {1500000, 1}};
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.after_us);
        g_microseconds += load.after_us;
        g_swaps = 0;
        EXPECT_EQ(tman.load_texture(tex_fail_alert, 470, 0x240482, 2, "RESOURCE:map.png"), 470);
        EXPECT_EQ(g_swaps, load.frames);
    }
    xtim_set_microsecond_source(nullptr);
    OGL_set_window_hooks(g_real_hooks);
}

TEST(StartUpUnderX, BuiltInPicturesBecomeTexturesAndTheLanguageSheetFollowsTheLanguage)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    const char* const argv[] = {"nimbrel-installer", "--lang=en"};
    MACIBM_init(2, argv);
    ASSERT_EQ(ogl_inited, 1);
    ASSERT_EQ(mnw.lang, 0);
    EXPECT_NE(g_vbo.vertex_stream(), nullptr) << "the streaming buffer is sized at start-up";
    EXPECT_EQ(g_vbo.max_indices(), 32768 / 4);
    EXPECT_NE(g_draw_context.vertex_stream(), nullptr) << "so is the draw context";
    EXPECT_NE(g_blank_gray, 0u) << "the texture manager has started";

    // The first frame loads the language sheet of the start-up language.
    MACIBM_event_proc_once();
    const fixed_texture english[] = {
        {451, "scratch_array-interface", 512, 512},
        {452, "RESOURCE:elements_English.png", 1024, 128},
        {470, "RESOURCE:map.png", 0, 0},
        {471, "RESOURCE:background.png", 0, 0},
        {472, "RESOURCE:banner.png", 512, 64},
    };
    for (const fixed_texture& t : english)
    {
        SCOPED_TRACE(t.ref);
        ASSERT_TRUE(tman.tex_loaded(t.ref));
        EXPECT_FALSE(tman.tex_err(t.ref)) << "a failed load binds the grey texture";
        EXPECT_EQ(tman.get_path(t.ref), t.path);
        EXPECT_GT(tman.tex_vram(t.ref), 0);
        if (t.width > 0)
        {
            EXPECT_EQ(tman.tex_dx_vis(t.ref), t.width);
            EXPECT_EQ(tman.tex_dy_vis(t.ref), t.height);
        }
    }

    // A language change reaches the sheet in the next frame, in place at the same reference.
    const unsigned english_name = tman.get_known_obj(452)->gl_name;
    for (const int lang : {2, 5, 0})
    {
        SCOPED_TRACE(lang);
        mnw.lang = lang;
        MACIBM_event_proc_once();
        EXPECT_EQ(tman.get_path(452), MACIBM_language_sheet_path(lang));
        EXPECT_TRUE(tman.tex_loaded(452));
        EXPECT_FALSE(tman.tex_err(452));
        EXPECT_EQ(tman.get_known_obj(452)->gl_name, english_name)
            << "the same-size sheet replaces its texels";
    }

    expect_a_late_picture_shows_a_start_up_frame();

    MACIBM_finishup(1);
    for (const fixed_texture& t : english)
        EXPECT_FALSE(tman.tex_exists(t.ref)) << t.ref << " goes with the window";
    EXPECT_EQ(g_vbo.vertex_stream(), nullptr);
    EXPECT_EQ(g_draw_context.vertex_stream(), nullptr);
}
} // namespace
