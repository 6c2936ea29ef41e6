// labels: xvfb
// The whole start-up in this process on a real X server with Mesa: the built-in pictures become textures
// at their fixed references, the frame loads the language picture sheet and reloads it in place after a
// language change, and the shutdown releases the streams and the textures while the window still exists.
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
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

    MACIBM_finishup(1);
    for (const fixed_texture& t : english)
        EXPECT_FALSE(tman.tex_exists(t.ref)) << t.ref << " goes with the window";
    EXPECT_EQ(g_vbo.vertex_stream(), nullptr);
    EXPECT_EQ(g_draw_context.vertex_stream(), nullptr);
}
} // namespace
