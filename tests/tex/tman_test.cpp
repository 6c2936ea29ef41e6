// labels: unit
// The texture manager over a recording GL table: start-up's memory textures, fixed, shared and handed-out
// references with their counts, the grey texture for failed loads, the failure flags and the caller errors
// that end the program.
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"
#include "core/types/hl_wins.h"
#include "tests/tex/TEX_gl_stub_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using TextureManager = TexManagerTest;

// A memory picture of `bytes` bytes that a load may take over (it frees it).
unsigned char* owned_pixels(size_t bytes, unsigned char value)
{
    // Uses malloc, not new, because a load that takes over the picture frees it.
    auto* p = static_cast<unsigned char*>(std::malloc(bytes));
    std::memset(p, value, bytes);
    return p;
}

// Builds the record a glTexImage2D call should leave, with every argument held as a double as the
// recording table stores them; the border is 0, the type is GL_UNSIGNED_BYTE, and the last value
// is 1 when pixels were passed and 0 for a null pointer.
tex_gl_call image_2d(int level, unsigned internal, int w, int h, unsigned format, bool data)
{
    return {"glTexImage2D",
            {GL_TEXTURE_2D, static_cast<double>(level), static_cast<double>(internal), static_cast<double>(w),
             static_cast<double>(h), 0, static_cast<double>(format), GL_UNSIGNED_BYTE, data ? 1.0 : 0.0}};
}

TEST_F(TextureManager, StartUpMakesGreyBlackWhiteAndTheLineTextureInMemory)
{
    tman.TEX_init();
    // Lists the four references that start-up fills: black at 1, white at 2, grey at 3 and the
    // line texture at 5, each with its GL format and scratch-buffer path.
    const struct
    {
        int ref;
        unsigned format;
        const char* path;
    } fixed[] = {{3, GL_RGB, "scratch_array-blank_gray"},
                 {1, GL_RGBA, "scratch_array-black"},
                 {2, GL_RGBA, "scratch_array-white"},
                 {5, GL_ALPHA, "aa-lines"}};
    for (const auto& f : fixed)
    {
        SCOPED_TRACE(f.ref);
        EXPECT_TRUE(tman.tex_loaded(f.ref));
        EXPECT_FALSE(tman.tex_err(f.ref));
        EXPECT_EQ(tman.tex_mode(f.ref), static_cast<int>(f.format));
        EXPECT_EQ(tman.get_path(f.ref), f.path);
    }
    // Grey is 2 by 2 in RGB, so it takes 2*2*3 = 12 bytes; white is RGBA and takes 2*2*4 = 16.
    EXPECT_EQ(tman.tex_dx_tot(3), 2.0f);
    EXPECT_EQ(tman.tex_vram(3), 12);
    EXPECT_EQ(tman.tex_vram(2), 16);
    EXPECT_EQ(g_blank_gray, tman.blank_gray_tex->gl_name);
    EXPECT_NE(g_blank_gray, 0u);
    EXPECT_EQ(tman.white_tex, tman.fetch_ref(2));
    EXPECT_EQ(tman.black_tex, tman.fetch_ref(1));
    // The last picture drawn into the scratch buffer is the white one: opaque white.
    EXPECT_EQ(scratch_array[0], 255);
    EXPECT_EQ(scratch_array[3], 255);

    std::vector<tex_gl_call> images = gl.calls_of("glTexImage2D");
    // Each of the three small pictures makes one upload, and the line texture makes nine; 256 by
    // 128 halves down to 1 by 1, and the height is held at 1 once 128 >> level reaches 0 (at level
    // 8).
    ASSERT_EQ(images.size(), 3u + 9u);
    EXPECT_EQ(images[0], image_2d(0, GL_RGB, 2, 2, GL_RGB, true));
    EXPECT_EQ(images[1], image_2d(0, GL_RGBA, 2, 2, GL_RGBA, true));
    // The line texture: nine levels allocated without contents, then filled level by level.
    for (int level = 0; level < 9; ++level)
        EXPECT_EQ(images[3 + level], image_2d(level, GL_ALPHA, std::max(256 >> level, 1),
                                              std::max(128 >> level, 1), GL_ALPHA, false));
    // With no contents allocated above, every level's pixels arrive by a separate sub-image
    // upload.
    EXPECT_EQ(gl.calls_of("glTexSubImage2D").size(), 9u);
}

// The frame clock's microseconds, moved on by the test; and the start-up lines the manager showed.
int64_t g_microseconds = 0;
std::vector<std::string> g_shown;

// A picture loaded after a second of quiet shows "Loading bitmap <path>." on the start-up screen, unless
// it is a scratch-buffer picture or one of the references the shell draws its own screens with.
TEST_F(TextureManager, APictureLoadedAfterAQuietSecondShowsItsStartUpLine)
{
    // Replacing the frame clock with the test's own counter makes every interval exact.
    xtim_set_microsecond_source([] { return g_microseconds; });
    tman_set_show_init_hook([](const std::string& text) { g_shown.push_back(text); });
    // The clock's origin and the previous call may come from earlier tests: one call starts the count.
    tman.load_texture(tex_fail_silent, 471, 0x402, 2, "RESOURCE:none.png");
    struct load_case
    {
        const char* name;
        int64_t after_us; // since the previous load_texture call
        int ref;
        const char* path;
        bool shown;
    };
    // Shows where the threshold lies: 0.5 s and exactly 1 s stay silent, and 1.5 s or more shows a
    // line. The interval runs from the previous load of any kind, so quiet loads also reset it.
    // Ref 0 (shared paths), ref 3, ref 426, ref 451, refs 454 to 469 and scratch paths never show
    // a line, while ref 452 and ref 1 do.
    const load_case cases[] = {
        {"map after two seconds", 2000000, 470, "RESOURCE:none.png", true},
        {"right after it", 500000, 471, "RESOURCE:none.png", false},
        {"exactly a second later", 1000000, 471, "RESOURCE:none.png", false},
        {"a shared path", 3000000, 0, "textures/late.png", false},
        {"the grey texture", 3000000, 3, "Resources/grey.png", false},
        {"ref 426", 3000000, 426, "Resources/426.png", false},
        {"the interface sheet", 3000000, 451, "Resources/sheet.png", false},
        {"first button sheet", 3000000, 454, "Resources/b454.png", false},
        {"last button sheet", 3000000, 469, "Resources/b469.png", false},
        {"a scratch picture", 3000000, 4, "scratch_array-late", false},
        {"the language sheet", 3000000, 452, "RESOURCE:elements_German.png", true},
        {"ref 1", 1500000, 1, "Resources/bitmaps/black.png", true},
    };
    for (const load_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_shown.clear();
        // The clock moves before each load, so the interval a case tests is measured from the
        // previous case's load.
        g_microseconds += c.after_us;
        tman.load_texture(tex_fail_silent, c.ref, 0x402, 2, c.path);
        const std::vector<std::string> expected =
            c.shown ? std::vector<std::string>{std::string("Loading bitmap ") + c.path + "."}
                    : std::vector<std::string>{};
        EXPECT_EQ(g_shown, expected);
    }
    tman_set_show_init_hook(nullptr);
    g_shown.clear();
    g_microseconds += 5000000;
    // Five seconds of quiet would show a line, so an empty g_shown proves that clearing the hook
    // silences it.
    tman.load_texture(tex_fail_silent, 470, 0x402, 2, "RESOURCE:none.png");
    EXPECT_TRUE(g_shown.empty()) << "no hook, nothing shown";
    xtim_set_microsecond_source(nullptr);
}

TEST_F(TextureManager, SharedPathsShareOneHandedOutRefWithCounts)
{
    // Shared references are handed out from 506 upward, just past the manual range that ends at
    // 505.
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 0, 0x402, 2, "textures/a.png"), 506);
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 0, 0x402, 2, "textures/a.png"), 506);
    // This path becomes textures/a.png after its step back is removed, so it finds the same entry
    // and raises the count to three.
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 0, 0x402, 2, "textures/x/../a.png"), 506);
    EXPECT_EQ(tman.fetch_ref(506)->ref_count.load(), 3);
    // A leading step back is kept, so ../b.png is a distinct path and gets the next reference.
    EXPECT_EQ(tman.load_texture(tex_fail_silent, 0, 0x402, 2, "../b.png"), 507);
    EXPECT_EQ(tman.get_path(507), "../b.png");
    // A missing file gives a failed texture, shared all the same.
    EXPECT_TRUE(tman.tex_err(506));
    EXPECT_EQ(tman.tex_dx_tot(506), 2.0f);
}

TEST_F(TextureManager, PathsLoseStepsBackOnlyBehindAFolder)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"a/b/../c", "a/c"},      {"a/../b", "a/../b"},        {"../b.png", "../b.png"},
                 {"x/a/b/../../c", "x/c"}, {"t/a/../b.png", "t/b.png"}, {"plain.png", "plain.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(TEX_normalize_path(c.in), c.out) << c.in;
}

TEST_F(TextureManager, HandedOutRefsFillTheFirstGap)
{
    TEX_obj* a = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "a");
    TEX_obj* b = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "b");
    TEX_obj* c = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "c");
    ASSERT_EQ(a->ref, 506);
    ASSERT_EQ(c->ref, 508);
    const double name = b->gl_name;
    // Clearing the recorded calls first leaves only the delete caused by the release.
    gl.take();
    b->release_kill();
    EXPECT_FALSE(tman.tex_exists(507));
    EXPECT_EQ(gl.calls_of("glDeleteTextures"), (std::vector<tex_gl_call>{{"glDeleteTextures", {name}}}));
    // The freed 507 is the lowest free reference, so it is reused before 509; e then gets 509
    // because 508 is still held.
    TEX_obj* d = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "d");
    EXPECT_EQ(d->ref, 507);
    EXPECT_EQ(tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "e")->ref, 509);
}

TEST_F(TextureManager, ReleaseKillDeletesOnTheLastReference)
{
    TEX_obj* tex = tman.load_texture_obj(tex_fail_silent, 0x402, 2, "shared.png", 1);
    tman.load_texture_obj(tex_fail_silent, 0x402, 2, "shared.png", 1);
    // Two loads of one path hold two references, so the first release only lowers the count.
    tex->release_kill();
    EXPECT_TRUE(tman.tex_exists(506));
    gl.take();
    tex->release_kill();
    EXPECT_FALSE(tman.tex_exists(506));
    // Deleting the last reference also removes the path entry, so a later load of shared.png reads
    // the file again.
    EXPECT_TRUE(tman.path_map.empty());
}

TEST_F(TextureManager, ReleaseSuspendLeavesTheTextureToThePurge)
{
    TEX_obj* tex = tman.load_texture_obj(tex_fail_silent, 0x402, 2, "kept.png", 1);
    TEX_obj* other = tman.load_texture_obj(tex_fail_silent, 0x402, 2, "other.png", 1);
    // Suspending drops the count to zero but keeps the object, which purge_unused_texes removes
    // later; objects that still hold references, such as `other`, survive the purge.
    tex->release_suspend();
    EXPECT_FALSE(tex->has_refs());
    EXPECT_TRUE(tman.tex_exists(506));
    tman.purge_unused_texes();
    EXPECT_FALSE(tman.tex_exists(506));
    EXPECT_EQ(tman.fetch_ref(507), other);
    EXPECT_EQ(tman.path_map.count("kept.png"), 0u);
}

TEST_F(TextureManager, AFailedTextureBindsTheGreyTexture)
{
    tman.TEX_init();
    // A failed plane load returns 0 yet keeps a failed object at 470 and raises only the plane
    // flag. Muting lowers that flag and keeps got_plane_load_fail from raising it again.
    EXPECT_EQ(tman.load_texture(tex_fail_plane, 470, 0x240482, 2, "Resources/none/missing.png"), 0);
    EXPECT_TRUE(tman.tex_exists(470));
    EXPECT_TRUE(tman.tex_err(470));
    EXPECT_TRUE(tman.has_plane_load_fail());
    EXPECT_FALSE(tman.has_scene_load_fail());
    tman.mute_plane_load_fail();
    EXPECT_FALSE(tman.has_plane_load_fail());
    tman.got_plane_load_fail();
    EXPECT_FALSE(tman.has_plane_load_fail());

    // After the bind state is reset and the calls are cleared, binding the failed texture records
    // exactly one bind, and it is of the grey texture's GL name.
    TEX_reset_bind();
    gl.take();
    tman.bind_ref(470, 0, 0);
    EXPECT_EQ(gl.take(),
              (std::vector<tex_gl_call>{{"glBindTexture", {GL_TEXTURE_2D, double(g_blank_gray)}}}));
}

TEST_F(TextureManager, ANeverLoadedTextureBindsGrey)
{
    // The object below was never loaded, so binding it uses whatever name g_blank_gray holds.
    g_blank_gray = 42;
    TEX_obj tex(9, 77, "never.png", 1, 0x401, tex_fail_silent);
    tex.bind(3, 0);
    EXPECT_EQ(gl.calls_of("glBindTexture"),
              (std::vector<tex_gl_call>{{"glBindTexture", {GL_TEXTURE_2D, 42}}}));
}

TEST_F(TextureManager, TheGreyTexturesNameOutlivesItsObject)
{
    tman.TEX_init();
    const unsigned grey = g_blank_gray;
    gl.take();
    // Unloading ref 3 drops the object but deletes no GL name, and g_blank_gray keeps the old
    // name, so failed textures still bind it.
    tman.unload_texture(3);
    EXPECT_FALSE(tman.tex_exists(3));
    EXPECT_TRUE(gl.calls_of("glDeleteTextures").empty());
    EXPECT_EQ(g_blank_gray, grey);
    // Unloading a loaded manual texture deletes its name; an empty one is nothing.
    tman.unload_texture(2);
    EXPECT_EQ(gl.calls_of("glDeleteTextures").size(), 1u);
    // Ref 400 holds nothing, so this call has to return without ending the program.
    tman.unload_texture(400);
}

TEST_F(TextureManager, MemoryRefThreeSetsTheGreyName)
{
    // The 12 bytes are 2*2 pixels of 3 bytes each; loading into ref 3 points g_blank_gray at the
    // new object's name.
    EXPECT_EQ(tman.load_texture_mem_idx(3, 0x401, owned_pixels(12, 130), 2, 2, 1, "grey"), 3);
    EXPECT_EQ(g_blank_gray, tman.fetch_ref(3)->gl_name);
}

TEST_F(TextureManager, QueriesOfAnEmptyRefAnswerNothing)
{
    EXPECT_FALSE(tman.tex_exists(12));
    EXPECT_FALSE(tman.tex_loaded(12));
    EXPECT_FALSE(tman.tex_err(12));
    EXPECT_EQ(tman.tex_dx_vis(12), 0.0f);
    EXPECT_EQ(tman.tex_dz_tot(12), 0);
    // -1 and 100000 lie outside every table, yet they answer an empty path and a null object
    // instead of failing.
    EXPECT_EQ(tman.get_path(-1), "");
    EXPECT_EQ(tman.get_known_obj(100000), nullptr);
}

TEST_F(TextureManager, AlphaFormatsAndVideoMemory)
{
    wins.scr_w = 800;
    wins.scr_h = 600;
    // With no textures loaded, the total is just 800*600*4 = 1,920,000 bytes for the screen.
    EXPECT_EQ(tman.tot_vram(), 1920000);
    tman.load_texture_mem_idx(10, 0x403, nullptr, 16, 16, 1, "alpha");
    tman.load_texture_mem_idx(11, 0x401, nullptr, 16, 16, 1, "rgb");
    EXPECT_TRUE(tman.has_alpha(10));
    EXPECT_FALSE(tman.has_alpha(11));
    // The 0x403 texture counts one byte per pixel (16*16 = 256) and the 0x401 texture three (768),
    // which matches has_alpha above.
    EXPECT_EQ(tman.tot_vram(), 1920000 + 256 + 768);
}

TEST_F(TextureManager, ScaleRatioFollowsTheResolutionLevel)
{
    // Each level from 0 to 5 doubles the ratio up to 1; level 6, and any level below 0, give 1.
    const float expected[] = {1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f, 1.0f};
    for (int level = 0; level < 7; ++level)
    {
        reno.tex_res = level;
        EXPECT_EQ(tman_class::scale_rat(), expected[level]) << level;
    }
    reno.tex_res = -1;
    EXPECT_EQ(tman_class::scale_rat(), 1.0f);
}

TEST_F(TextureManager, DataFilePathsStayInsideTheirFolder)
{
    // These paths either step out of the folder, are absolute or drive paths, or carry the
    // resource prefix; each set fails, keeps the text in `path`, holds no texture and loads
    // nothing.
    const char* escaping[] = {"../secret.png", "a/../../b.png", "/etc/passwd",
                              "a/..",          "c:\\x.png",     "RESOURCE:map.png"};
    for (const char* path : escaping)
    {
        TEX_field field;
        EXPECT_FALSE(field.set("Custom/", path, 0x402)) << path;
        EXPECT_EQ(field.tex, nullptr);
        EXPECT_EQ(field.path, path);
    }
    EXPECT_TRUE(tman.texes.empty());
}

TEST_F(TextureManager, FieldsShareOneReference)
{
    // A memory load leaves the creator holding one reference, which `first` takes over, so the
    // count starts at 1.
    TEX_obj* tex = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "held");
    {
        TEX_field first;
        first.tex = tex; // the field takes over the creator's reference
        TEX_field second(first);
        EXPECT_EQ(tex->ref_count.load(), 2);
        TEX_field third;
        third = second;
        const TEX_field& same = third;
        third = same; // assigning a field to itself keeps its one reference
        EXPECT_EQ(tex->ref_count.load(), 3);
    }
    // The three fields end with the scope, and the third release deletes the texture at 506.
    EXPECT_FALSE(tman.tex_exists(506));
}

TEST_F(TextureManager, AFieldWithAFailedFileHoldsNothing)
{
    TEX_field field;
    field.tex = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "before");
    // The first set changes the path and returns true, drops the earlier texture and holds nothing
    // because the file fails; the same set again changes nothing and returns false.
    EXPECT_TRUE(field.set("Custom/", "textures/missing.png", 0x402));
    EXPECT_EQ(field.tex, nullptr);
    EXPECT_EQ(field.path, "textures/missing.png");
    EXPECT_FALSE(field.set("Custom/", "textures/missing.png", 0x402));
    // The failed load leaves no path entry behind.
    EXPECT_TRUE(tman.path_map.empty());
}

// ---------------------------------------------------------------------------------------------------
// Caller errors end the program

using TextureManagerDeath = TexManagerTest;

TEST_F(TextureManagerDeath, ManualRefsStopAt505)
{
    // Manual references stop at 505, and load time 3 is refused while 2, used throughout, is
    // accepted; both errors exit with status 1.
    EXPECT_EXIT(tman.load_texture(tex_fail_silent, 506, 0x401, 2, "a.png"), testing::ExitedWithCode(1),
                "Trying to bind too low or high a manual_ref!");
    EXPECT_EXIT(tman.load_texture(tex_fail_silent, 5, 0x401, 3, "a.png"), testing::ExitedWithCode(1),
                "Trying to create an invalid texture load_time!");
}

TEST_F(TextureManagerDeath, BindingAnEmptyRefNamesIt)
{
    // The pattern spans lines, and the reference appears padded after "ref=".
    EXPECT_EXIT(tman.bind_ref(451, 0, 0), testing::ExitedWithCode(1),
                "Null texture - how\\?(.|\n)*ref=   451");
}

TEST_F(TextureManagerDeath, DynamicRefsAreReleasedNotUnloaded)
{
    tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "dyn");
    // A handed-out reference has to be given up by release; unloading it ends the program.
    EXPECT_EXIT(tman.unload_texture(506), testing::ExitedWithCode(1),
                "Error: dynamic textures should be released, not unloaded.");
}

TEST_F(TextureManagerDeath, ReferenceCountsNeverGoNegative)
{
    TEX_obj tex(9, 0, "count.png", 1, 0x401, tex_fail_silent);
    tex.release_suspend();
    // The first release takes the count from 1 to 0; the second would take it below zero.
    EXPECT_EXIT(tex.release_suspend(), testing::ExitedWithCode(1), "Ref count went negative");
}

TEST_F(TextureManagerDeath, MemoryPicturesWithoutFlagsArePowersOfTwo)
{
    // A flags word of 0 requires power-of-two sizes and exits with status 2 otherwise, unlike the
    // status 1 of the other caller errors.
    EXPECT_EXIT(tman.load_texture_mem_obj(0, nullptr, 3, 4, 1, "odd"), testing::ExitedWithCode(2),
                "Error: texture buffer has non-power-of-2 dims");
    // Any flags word lifts the demand.
    EXPECT_NE(tman.load_texture_mem_obj(0x401, nullptr, 3, 4, 1, "odd")->vram, 0);
}

TEST_F(TextureManagerDeath, MemoryPicturesFitTheGLLimit)
{
    // A limit of 64 makes a width of 128 too wide for the GL layer.
    g_tex_gl.max_texture_size = 64;
    EXPECT_EXIT(tman.load_texture_mem_obj(0x401, nullptr, 128, 4, 1, "wide"), testing::ExitedWithCode(1),
                "greater than the hw size!");
}

TEST_F(TextureManagerDeath, AMissingMemoryTextureFileEndsTheProgram)
{
    // A resource file that is not present ends the program with status 2 when loaded with
    // tex_fail_alert.
    EXPECT_EXIT(tman.load_texture(tex_fail_alert, 452, 0x240482, 2, "RESOURCE:elements_None.png"),
                testing::ExitedWithCode(2), "Trying to load a texture that you do not have!");
}
} // namespace
