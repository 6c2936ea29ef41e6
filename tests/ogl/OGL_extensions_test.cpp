// labels: unit
#include "core/OGL/OGL_extensions.h"

#include "core/types/UTL_log_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
void stub_entry_point() {}

int g_use_program_calls = 0;
GLuint g_last_program = 0;
void GLAPIENTRY counting_use_program(GLuint program)
{
    ++g_use_program_calls;
    g_last_program = program;
}

// A driver whose lookup finds every name except `missing` and records what was asked for.
struct fake_driver
{
    OGL_driver_identity identity;
    UTL_cmdline options;
    std::set<std::string> missing;
    std::vector<std::string> asked;

    fake_driver()
    {
        identity.vendor = "Mesa";
        identity.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
        identity.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
        identity.extensions =
            "GL_ARB_multisample GL_EXT_texture_filter_anisotropic GL_ARB_shader_texture_lod "
            "GL_NV_fog_distance GL_APPLE_fence GL_AMD_pinned_memory";
        identity.client_extensions = "GLX_ARB_multisample GLX_SGIX_fbconfig GLX_SGIX_pbuffer";
        identity.glsl_version = "4.50";
        identity.max_vertex_attribs = 16;
        identity.max_vertex_uniform_components = 4096;
        identity.max_varying_floats = 128;
        identity.max_combined_texture_image_units = 32;
        identity.max_vertex_texture_image_units = 16;
        identity.max_fragment_uniform_components = 4096;
        identity.max_texture_image_units = 16;
        identity.max_texture_units = 8;
        identity.max_texture_coords = 8;
        identity.max_texture_size = 16384;
        identity.max_anisotropy = 16.0f;
        identity.max_point_size = 255.0f;
        identity.samples = 0;
        identity.fsaa_level = 0;
    }

    void set_options(std::vector<const char*> args)
    {
        args.insert(args.begin(), "nimbrel-installer");
        options.parse_unix(static_cast<int>(args.size()), args.data());
    }

    OGL_detection detect(OGL_extensions& record)
    {
        identity.options = &options;
        identity.lookup = [this](const char* name) -> void*
        {
            asked.push_back(name);
            if (missing.count(name) != 0)
                return nullptr;
            if (std::string(name) == "glUseProgram")
                return reinterpret_cast<void*>(&counting_use_program);
            return reinterpret_cast<void*>(&stub_entry_point);
        };
        return record.detect(identity);
    }

    bool was_asked(const std::string& name) const
    {
        return std::find(asked.begin(), asked.end(), name) != asked.end();
    }
};

bool has_line(const OGL_detection& result, const std::string& line)
{
    return std::find(result.log.begin(), result.log.end(), line) != result.log.end();
}

std::string missing_line(const char* name)
{
    return std::string("WARNING: extension missing proc ") + name +
           ".  This is a problem with your video driver.";
}

const char* const NO_UBO_NOTE = "No UBOs if GLSL < 1.5.";
const char* const GL2_REQUIRED = "Nimbrel requires at least an OpenGL 2.0 driver to run.";
} // namespace

// ---------------------------------------------------------------------------------------------------
// Version texts and the entry-point lookup

TEST(GLDetectVersions, GlVersionNumberAndRelease)
{
    struct row
    {
        const char* text;
        int number, release;
    } rows[] = {
        {"2.1.2", 210, 2},
        {"4.5.0", 450, 0},
        {"1.10", 200, 0},
        {"3.0 Mesa 10.1.3", 300, 0},
        {"4.2.11931 Compatibility Profile Context", 420, 11931},
        {"1.5", 150, 0},
        {"OpenGL ES 2.0", 100, 0},
        {"", 100, 0},
    };
    for (const row& r : rows)
    {
        int number = -1, release = -1;
        OGL_parse_gl_version(r.text, &number, &release);
        EXPECT_EQ(number, r.number) << r.text;
        EXPECT_EQ(release, r.release) << r.text;
    }
}

TEST(GLDetectVersions, GlslVersionNumber)
{
    struct row
    {
        const char* text;
        int number;
    } rows[] = {{"1.20", 120}, {"1.2", 120},  {"1.30 NVIDIA via Cg compiler", 130},
                {"4.50", 450}, {"1.50", 150}, {"<null string>", 100},
                {"n/a", 100}};
    for (const row& r : rows)
        EXPECT_EQ(OGL_parse_glsl_version(r.text), r.number) << r.text;
}

TEST(GLDetectVersions, CoreLookupTriesTheNameWithoutItsSuffixFirst)
{
    int core_function = 0, suffixed_function = 0;
    std::set<std::string> present;
    OGL_proc_lookup lookup = [&](const char* name) -> void*
    {
        if (present.count(name) == 0)
            return nullptr;
        return std::string(name) == "glDrawArraysInstanced" ? &core_function : &suffixed_function;
    };
    present = {"glDrawArraysInstanced", "glDrawArraysInstancedARB"};
    EXPECT_EQ(OGL_find_entry_point(lookup, "glDrawArraysInstancedARB", true), &core_function);
    EXPECT_EQ(OGL_find_entry_point(lookup, "glDrawArraysInstancedARB", false), &suffixed_function);
    present = {"glDrawArraysInstancedARB"};
    EXPECT_EQ(OGL_find_entry_point(lookup, "glDrawArraysInstancedARB", true), &suffixed_function);
    present = {};
    EXPECT_EQ(OGL_find_entry_point(lookup, "glDrawArraysInstancedARB", true), nullptr);
    // No hooks installed: nothing is found.
    EXPECT_EQ(glGetProcAddress("glUseProgram", false), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Feature flags from the version and the extensions

TEST(GLDetectFeatures, EachFlagComesFromItsVersionOrItsExtension)
{
    struct row
    {
        int OGL_extensions::*flag;
        const char* version_below; // just under the version that turns it on ("" when none does)
        const char* version_from;
        const char* extension;
    } rows[] = {
        {&OGL_extensions::pbo_avail, "2.0", "2.1", "GL_ARB_pixel_buffer_object"},
        {&OGL_extensions::gpu_shad4_avail, "2.1", "3.0", "GL_EXT_gpu_shader4"},
        {&OGL_extensions::frameblit_avail, "2.1", "3.0", "GL_EXT_framebuffer_blit"},
        {&OGL_extensions::frameblit_avail, "2.1", "3.0", "GL_ARB_framebuffer_object"},
        {&OGL_extensions::drawbuf2_avail, "2.1", "3.0", "GL_EXT_draw_buffers2"},
        {&OGL_extensions::packed_stencil, "2.1", "3.0", "GL_EXT_packed_depth_stencil"},
        {&OGL_extensions::tex_float_avail, "2.1", "3.0", "GL_ARB_texture_float"},
        {&OGL_extensions::texture_rg, "2.1", "3.0", "GL_ARB_texture_rg"},
        {&OGL_extensions::framebuffer_srgb, "2.1", "3.0", "GL_ARB_framebuffer_sRGB"},
        {&OGL_extensions::framebuffer_srgb, "2.1", "3.0", "GL_EXT_framebuffer_sRGB"},
        {&OGL_extensions::copy_buf_avail, "3.0", "3.1", "GL_ARB_copy_buffer"},
        {&OGL_extensions::array_tex_avail, "3.0", "3.1", "GL_EXT_texture_array"},
        {&OGL_extensions::ubo_avail, "3.0", "3.1", "GL_ARB_uniform_buffer_object"},
        {&OGL_extensions::sync_avail, "3.1", "3.2", "GL_ARB_sync"},
        {&OGL_extensions::seamless_avail, "3.1", "3.2", "GL_ARB_seamless_cube_map"},
        {&OGL_extensions::gshader_avail, "3.1", "3.2", "GL_ARB_geometry_shader4"},
        {&OGL_extensions::gshader_avail, "3.1", "3.2", "GL_EXT_geometry_shader4"},
        {&OGL_extensions::timer_avail, "3.2", "3.3", "GL_EXT_timer_query"},
        {&OGL_extensions::timer_avail, "3.2", "3.3", "GL_ARB_timer_query"},
        {&OGL_extensions::instance_avail, "3.3", "4.0", "GL_ARB_instanced_arrays"},
        {&OGL_extensions::debug_avail, "4.2", "4.3", "GL_ARB_debug_output"},
        {&OGL_extensions::shad_lod_avail, "4.6", "", "GL_ARB_shader_texture_lod"},
        {&OGL_extensions::aniso_avail, "4.6", "", "GL_EXT_texture_filter_anisotropic"},
        {&OGL_extensions::dis_fog_avail, "4.6", "", "GL_NV_fog_distance"},
        {&OGL_extensions::apple_fence_avail, "4.6", "", "GL_APPLE_fence"},
        {&OGL_extensions::pinned_avail, "4.6", "", "GL_AMD_pinned_memory"},
    };
    for (const row& r : rows)
    {
        struct variant
        {
            const char* version;
            const char* extensions;
            int expected;
        } variants[] = {{r.version_below, "GL_ARB_multisample", 0},
                        {r.version_below, r.extension, 1},
                        {r.version_from, "GL_ARB_multisample", 1}};
        for (const variant& v : variants)
        {
            if (*v.version == '\0')
                continue;
            fake_driver driver;
            driver.identity.version = v.version;
            driver.identity.extensions = v.extensions;
            OGL_extensions record;
            driver.detect(record);
            EXPECT_EQ(record.*r.flag, v.expected)
                << r.extension << " with " << v.version << ", " << v.extensions;
        }
    }
}

TEST(GLDetectFeatures, OldMesaVersionUsesTheVersionForFramebuffersAndTheExtensionForUniformBlocks)
{
    fake_driver driver;
    driver.identity.version = "3.0 Mesa 10.1.3";
    driver.identity.extensions = "GL_ARB_multisample";
    driver.identity.glsl_version = "1.50";
    OGL_extensions without;
    OGL_detection result = driver.detect(without);
    EXPECT_EQ(result.version_number, 300);
    EXPECT_EQ(result.release, 0);
    EXPECT_TRUE(result.framebuffer_objects);
    EXPECT_EQ(without.framebuffer_srgb, 1);
    EXPECT_EQ(without.gpu_shad4_avail, 1);
    EXPECT_NE(without.glBindVertexArray, nullptr);
    EXPECT_EQ(without.ubo_avail, 0);
    EXPECT_EQ(without.glBindBufferBase, nullptr);

    driver.identity.extensions = "GL_ARB_uniform_buffer_object";
    OGL_extensions with;
    driver.detect(with);
    EXPECT_EQ(with.ubo_avail, 1);
    EXPECT_NE(with.glBindBufferBase, nullptr);
}

TEST(GLDetectFeatures, UniformBlocksNeedGlsl150)
{
    struct row
    {
        std::optional<std::string> glsl;
        int ubo;
        int glsl_version;
    } rows[] = {{std::string("1.40"), 0, 140}, {std::nullopt, 0, 100}, {std::string("1.50"), 1, 150}};
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.identity.version = "3.1";
        driver.identity.glsl_version = r.glsl;
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        EXPECT_EQ(record.ubo_avail, r.ubo) << result.glsl_text;
        EXPECT_EQ(record.glsl_version, r.glsl_version);
        EXPECT_EQ(has_line(result, NO_UBO_NOTE), r.ubo == 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// Vendor quirks and the client-extension check

TEST(GLDetectQuirks, OldAtiReleasesLoseSrgbAndPinnedMemory)
{
    const char* const srgb_note = "Disabling sRGB for ATI Catalyst 12-10 and older drivers.";
    const char* const pinned_note = "Disabling pinned memory for Linux ATI Catalyst drivers.";
    struct row
    {
        const char* vendor;
        const char* version;
        std::vector<const char*> options;
        int srgb, pinned;
    } rows[] = {
        {"ATI Technologies Inc.", "4.2.11931 Compatibility Profile Context", {}, 0, 0},
        {"ATI Technologies Inc.", "4.2.1 Compatibility Profile Context", {}, 0, 0},
        {"ATI Technologies Inc.", "4.2.11932 Compatibility Profile Context", {}, 1, 0},
        {"ATI Technologies Inc.", "4.2.0 Compatibility Profile Context", {}, 1, 0},
        {"ATI Technologies Inc.",
         "4.2.11931 Compatibility Profile Context",
         {"--use_srgb", "--use_pinned"},
         1,
         1},
        {"ATI Technologies Inc. (beta)", "4.2.11931 Compatibility Profile Context", {}, 1, 1},
    };
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.identity.vendor = r.vendor;
        driver.identity.version = r.version;
        driver.set_options(r.options);
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        EXPECT_EQ(record.framebuffer_srgb, r.srgb) << r.vendor << " " << r.version;
        EXPECT_EQ(record.pinned_avail, r.pinned) << r.vendor << " " << r.version;
        EXPECT_EQ(has_line(result, srgb_note), r.srgb == 0);
        EXPECT_EQ(has_line(result, pinned_note), r.pinned == 0);
    }
}

TEST(GLDetectQuirks, NvidiaWithoutFragmentProgram2GetsFirstGenerationShaders)
{
    struct row
    {
        const char* vendor;
        const char* extensions;
        int first_gen;
    } rows[] = {{"NVIDIA Corporation", "GL_ARB_multisample", 1},
                {"NVIDIA Corporation", "GL_NV_fragment_program2", 0},
                {"Mesa", "GL_ARB_multisample", 0}};
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.identity.version = "2.1.2";
        driver.identity.vendor = r.vendor;
        driver.identity.extensions = r.extensions + std::string(" GL_EXT_framebuffer_object");
        OGL_extensions record;
        driver.detect(record);
        EXPECT_EQ(record.first_gen_shaders, r.first_gen) << r.vendor << " " << r.extensions;
        EXPECT_EQ(record.card_class, r.first_gen ? 0 : 1);
    }
}

TEST(GLDetectQuirks, ThreadedGlIsOffOnEveryDriver)
{
    const char* const note = "Disabling threaded OGL - we need pbuffer support for this.";
    for (const char* client :
         {"GLX_SGIX_fbconfig GLX_SGIX_pbuffer", "GLX_SGIX_fbconfig", "GLX_SGIX_pbuffer", ""})
    {
        fake_driver driver;
        driver.identity.client_extensions = client;
        OGL_extensions record;
        record.threaded_avail.store(1);
        OGL_detection result = driver.detect(record);
        EXPECT_EQ(record.threaded_avail.load(), 0) << client;
        EXPECT_EQ(has_line(result, note), std::string(client) != "GLX_SGIX_fbconfig GLX_SGIX_pbuffer")
            << client;
        EXPECT_TRUE(has_line(result, "threaded_avail   : 0\taniso_avail      : 1\ttimer_avail      : 1\t"
                                     "sync/fence       : 1"));
    }
}

// ---------------------------------------------------------------------------------------------------
// Entry points

TEST(GLDetectEntryPoints, MissingCoreEntryPointsWarnEachAndRaiseOneAssertion)
{
    fake_driver driver;
    driver.missing = {"glUniformMatrix4x3fv", "glDrawBuffers", "glUseProgram", "glMapBuffer", "glIsQuery"};
    OGL_extensions record;
    OGL_detection result = driver.detect(record);
    for (const std::string& name : driver.missing)
        EXPECT_TRUE(has_line(result, missing_line(name.c_str()))) << name;
    EXPECT_EQ(result.log.size(), 5u);
    ASSERT_EQ(result.alerts.size(), 1u);
    const alert_record& alert = result.alerts[0].alert;
    EXPECT_EQ(alert.mode, alert_mode_assert);
    EXPECT_EQ(alert.line1, GL2_REQUIRED);
    EXPECT_EQ(alert.line2 + alert.line3 + alert.line4, "");
    EXPECT_NE(alert.source.find("core/OGL/OGL_extensions"), std::string::npos);
    EXPECT_EQ(result.alerts[0].after_log_lines, 5u);
    // Every core entry point is still looked up after the first failure.
    EXPECT_TRUE(driver.was_asked("glUniformMatrix4x3fv"));
    EXPECT_NE(record.glUniformMatrix4x2fv, nullptr);
}

TEST(GLDetectEntryPoints, VertexArraysAreRequiredFromGl30Only)
{
    fake_driver gl3;
    gl3.missing = {"glIsVertexArray"};
    OGL_extensions record3;
    OGL_detection result3 = gl3.detect(record3);
    ASSERT_EQ(result3.alerts.size(), 1u);
    EXPECT_EQ(result3.alerts[0].alert.line1, GL2_REQUIRED);

    fake_driver gl2;
    gl2.identity.version = "2.1.2";
    gl2.identity.extensions = "GL_EXT_framebuffer_object";
    gl2.missing = {"glIsVertexArray"};
    OGL_extensions record2;
    OGL_detection result2 = gl2.detect(record2);
    EXPECT_TRUE(result2.alerts.empty());
    EXPECT_FALSE(gl2.was_asked("glIsVertexArray"));
    EXPECT_EQ(record2.glBindVertexArray, nullptr);
}

TEST(GLDetectEntryPoints, AMissingOptionalEntryPointSwitchesItsFeatureOff)
{
    struct row
    {
        std::set<std::string> missing;
        int OGL_extensions::*flag;
    } rows[] = {
        {{"glProgramParameteriEXT", "glProgramParameteri"}, &OGL_extensions::gshader_avail},
        {{"glBindBufferBase"}, &OGL_extensions::ubo_avail},
        {{"glBlitFramebufferEXT"}, &OGL_extensions::frameblit_avail},
        {{"glColorMaski"}, &OGL_extensions::drawbuf2_avail},
        {{"glUniform4uivEXT", "glUniform4uiv"}, &OGL_extensions::gpu_shad4_avail},
        {{"glGetSynciv"}, &OGL_extensions::sync_avail},
        {{"glCopyBufferSubData"}, &OGL_extensions::copy_buf_avail},
        {{"glFramebufferTextureLayerEXT", "glFramebufferTextureLayer"}, &OGL_extensions::array_tex_avail},
        {{"glVertexAttribDivisorARB", "glVertexAttribDivisor"}, &OGL_extensions::instance_avail},
        {{"glGetDebugMessageLogARB", "glGetDebugMessageLog"}, &OGL_extensions::debug_avail},
    };
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.missing = r.missing;
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        const std::string& name = *r.missing.rbegin();
        EXPECT_EQ(record.*r.flag, 0) << name;
        EXPECT_TRUE(has_line(result, missing_line(name.c_str()))) << name;
        EXPECT_TRUE(result.alerts.empty()) << name;
        int card_class = r.flag == &OGL_extensions::instance_avail ? 2 : 3;
        if (r.flag == &OGL_extensions::gpu_shad4_avail)
            card_class = 1;
        EXPECT_EQ(record.card_class, card_class) << name;
    }
}

TEST(GLDetectEntryPoints, MissingFramebufferObjectsRefuseTheHardware)
{
    fake_driver driver;
    driver.missing = {"glGenerateMipmapEXT"};
    OGL_extensions record;
    OGL_detection result = driver.detect(record);
    EXPECT_FALSE(result.framebuffer_objects);
    EXPECT_TRUE(has_line(result, missing_line("glGenerateMipmapEXT")));
    // Framebuffer objects are looked up by their suffixed names only.
    EXPECT_FALSE(driver.was_asked("glGenerateMipmap"));
    ASSERT_EQ(result.alerts.size(), 1u);
    EXPECT_EQ(result.alerts[0].alert.mode, alert_mode_fatal);
    EXPECT_EQ(result.alerts[0].alert.line1,
              "Your graphics hardware cannot support Nimbrel. Nimbrel requires a "
              "DX9-class graphics card or newer.");
}

TEST(GLDetectEntryPoints, IndexedDrawBuffersUseCoreNamesFromGl30AndExtensionNamesBefore)
{
    const char* const core_names[] = {"glColorMaski", "glGetBooleani_v", "glGetIntegeri_v",
                                      "glEnablei",    "glDisablei",      "glIsEnabledi"};
    const char* const extension_names[] = {"glColorMaskIndexedEXT",   "glGetBooleanIndexedvEXT",
                                           "glGetIntegerIndexedvEXT", "glEnableIndexedEXT",
                                           "glDisableIndexedEXT",     "glIsEnabledIndexedEXT"};
    fake_driver modern;
    OGL_extensions modern_record;
    modern.detect(modern_record);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(modern.was_asked(core_names[i])) << core_names[i];
        EXPECT_FALSE(modern.was_asked(extension_names[i])) << extension_names[i];
    }
    EXPECT_FALSE(modern.was_asked("glColorMaskIndexed"));
    EXPECT_NE(modern_record.glIsEnabledi, nullptr);

    fake_driver old;
    old.identity.version = "2.1.2";
    old.identity.extensions = "GL_EXT_framebuffer_object GL_EXT_draw_buffers2";
    OGL_extensions old_record;
    old.detect(old_record);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(old.was_asked(extension_names[i])) << extension_names[i];
        EXPECT_FALSE(old.was_asked(core_names[i])) << core_names[i];
    }
    EXPECT_EQ(old_record.drawbuf2_avail, 1);
    EXPECT_NE(old_record.glColorMaski, nullptr);
}

TEST(GLDetectEntryPoints, OptionalGroupsAreLookedUpOnlyWhenTheDriverOffersThem)
{
    // A lookup that finds every name (as Mesa's does) must not turn features on.
    fake_driver driver;
    driver.identity.version = "2.1.2";
    driver.identity.extensions = "GL_EXT_framebuffer_object";
    OGL_extensions record;
    OGL_detection result = driver.detect(record);
    for (const char* name : {"glFenceSync", "glBindBufferBase", "glColorMaski", "glColorMaskIndexedEXT",
                             "glProgramParameteriEXT", "glDrawArraysInstancedARB", "glDebugMessageControlARB",
                             "glCopyBufferSubData", "glUniform1uiEXT", "glBlitFramebufferEXT",
                             "glFramebufferTextureLayerEXT", "glBindVertexArray", "glMapBufferRange"})
        EXPECT_FALSE(driver.was_asked(name)) << name;
    EXPECT_EQ(record.sync_avail + record.ubo_avail + record.drawbuf2_avail + record.instance_avail, 0);
    EXPECT_EQ(record.glFenceSync, nullptr);
    EXPECT_EQ(record.glMapBufferRange, nullptr);
    EXPECT_TRUE(result.alerts.empty());
}

TEST(GLDetectEntryPoints, CallsGoThroughTheRecordsSlots)
{
    fake_driver driver;
    OGL_extensions record;
    driver.detect(record);
    g_use_program_calls = 0;
    record.glUseProgram(7);
    record.glUseProgram(9);
    EXPECT_EQ(g_use_program_calls, 2);
    EXPECT_EQ(g_last_program, 9u);
}

// ---------------------------------------------------------------------------------------------------
// Command-line switches and the card class

TEST(GLDetectSwitches, EachSwitchSetsItsFlag)
{
    struct row
    {
        const char* option;
        bool capable_driver; // a driver with every feature, else a GL 2.1 driver with none
        int OGL_extensions::*flag;
        int expected;
    } rows[] = {
        {"--limited_glsl", false, &OGL_extensions::first_gen_shaders, 1},
        {"--no_pbos", true, &OGL_extensions::pbo_avail, 0},
        {"--no_idx_vram", true, &OGL_extensions::idx_in_vram, 0},
        {"--no_subtex", true, &OGL_extensions::subtex_avail, 0},
        {"--no_aniso_filtering", true, &OGL_extensions::aniso_avail, 0},
        {"--no_shader_lod", true, &OGL_extensions::shad_lod_avail, 0},
        {"--no_gpu_shader4", true, &OGL_extensions::gpu_shad4_avail, 0},
        {"--use_shader_lod", false, &OGL_extensions::shad_lod_avail, 1},
        {"--no_fbo_blit", true, &OGL_extensions::frameblit_avail, 0},
        {"--no_instancing", true, &OGL_extensions::instance_avail, 0},
        {"--no_tex_rg", true, &OGL_extensions::texture_rg, 0},
        {"--no_srgb", true, &OGL_extensions::framebuffer_srgb, 0},
        {"--no_fence", true, &OGL_extensions::apple_fence_avail, 0},
        {"--no_fence", true, &OGL_extensions::sync_avail, 0},
        {"--no_pinned", true, &OGL_extensions::pinned_avail, 0},
        {"--no_ubos", true, &OGL_extensions::ubo_avail, 0},
        {"--no_timer", true, &OGL_extensions::timer_avail, 0},
        {"--use_array_tex", false, &OGL_extensions::array_tex_avail, 1},
        {"--no_array_tex", true, &OGL_extensions::array_tex_avail, 0},
    };
    for (const row& r : rows)
    {
        for (bool given : {false, true})
        {
            fake_driver driver;
            if (!r.capable_driver)
            {
                driver.identity.version = "2.1.2";
                driver.identity.extensions = "GL_EXT_framebuffer_object";
            }
            if (given)
                driver.set_options({r.option});
            OGL_extensions record;
            driver.detect(record);
            EXPECT_EQ(record.*r.flag, given ? r.expected : 1 - r.expected)
                << r.option << (given ? "" : " absent");
        }
    }
}

TEST(GLDetectSwitches, ForcingAFlagLoadsNothingAndClearingOneKeepsItsEntryPoints)
{
    fake_driver forced;
    forced.identity.version = "2.1.2";
    forced.identity.extensions = "GL_EXT_framebuffer_object";
    forced.set_options({"--use_array_tex"});
    OGL_extensions forced_record;
    forced.detect(forced_record);
    EXPECT_EQ(forced_record.array_tex_avail, 1);
    EXPECT_EQ(forced_record.glFramebufferTextureLayerEXT, nullptr);

    fake_driver cleared;
    cleared.set_options({"--no_fence", "--no_aniso_filtering"});
    OGL_extensions cleared_record;
    OGL_detection result = cleared.detect(cleared_record);
    EXPECT_EQ(cleared_record.sync_avail, 0);
    EXPECT_NE(cleared_record.glFenceSync, nullptr);
    EXPECT_EQ(cleared_record.max_aniso, 1.0f);
    EXPECT_TRUE(has_line(result, "max iso filtering: 1"));
}

TEST(GLDetectSwitches, LaterSwitchesWinOverEarlierOnes)
{
    struct row
    {
        std::vector<const char*> options;
        int OGL_extensions::*flag;
        int expected;
    } rows[] = {
        {{"--limited_glsl", "--unlimited_glsl"}, &OGL_extensions::first_gen_shaders, 0},
        {{"--use_array_tex", "--no_array_tex"}, &OGL_extensions::array_tex_avail, 0},
        {{"--no_shader_lod", "--use_shader_lod"}, &OGL_extensions::shad_lod_avail, 1},
        // The order of the command line does not matter, only the switches' own order.
        {{"--no_array_tex", "--use_array_tex"}, &OGL_extensions::array_tex_avail, 0},
    };
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.set_options(r.options);
        OGL_extensions record;
        driver.detect(record);
        EXPECT_EQ(record.*r.flag, r.expected) << r.options[0] << " " << r.options[1];
    }
}

TEST(GLDetectSwitches, NumUnitsSetsTheReportedUnitsAndTheImageUnitsWinAfterwards)
{
    struct row
    {
        const char* option;
        const char* report_line;
    } rows[] = {{"--num_units=2", "max tex units    : 2 (16/8)"},
                {"--num_units=abc", "max tex units    : 0 (16/8)"},
                {"--num_units", "max tex units    : 0 (16/8)"},
                {"--no_pbos", "max tex units    : 8 (16/8)"}};
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.set_options({r.option});
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        EXPECT_TRUE(has_line(result, r.report_line)) << r.option;
        EXPECT_EQ(record.max_tex_units, 16) << r.option;
    }

    fake_driver no_units;
    no_units.identity.max_texture_units = 0;
    no_units.identity.max_texture_image_units = 0;
    OGL_extensions record;
    OGL_detection result = no_units.detect(record);
    EXPECT_TRUE(has_line(result, "max tex units    : 1 (0/8)"));
    EXPECT_EQ(record.max_tex_units, 1);
}

TEST(GLDetectSwitches, CardClassFollowsShaderFeaturesAndInstancing)
{
    struct row
    {
        const char* version;
        const char* extensions;
        std::vector<const char*> options;
        int card_class;
    } rows[] = {
        {"4.5", "", {}, 3},
        {"4.5", "", {"--no_instancing"}, 2},
        {"3.3", "", {}, 2},
        {"3.3", "GL_ARB_instanced_arrays", {}, 3},
        {"4.5", "", {"--no_tex_rg"}, 1},
        {"4.5", "", {"--no_gpu_shader4", "--limited_glsl"}, 0},
        {"2.1", "GL_EXT_framebuffer_object", {}, 1},
    };
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.identity.version = r.version;
        driver.identity.extensions = r.extensions;
        driver.set_options(r.options);
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        EXPECT_EQ(record.card_class, r.card_class) << r.version << " " << r.extensions;
        EXPECT_EQ(result.log.back(), std::string("This video card is: ") + bucket_names[r.card_class]);
    }
}

// ---------------------------------------------------------------------------------------------------
// The hardware report

TEST(GLDetectReport, ReportLinesOfACapableDriver)
{
    fake_driver driver;
    driver.identity.extensions += " GL_ARB_instanced_arrays";
    OGL_extensions record;
    OGL_detection result = driver.detect(record);
    const std::vector<std::string> expected = {
        "",
        "OpenGL Vendor    : Mesa",
        "OpenGL Render    : llvmpipe (LLVM 15.0.6, 256 bits)",
        "OpenGL Version   : 4.5 (Compatibility Profile) Mesa 22.3.6 (450/0)",
        "OpenGL Extensions: " + driver.identity.extensions,
        "GLX Extensions: GLX_ARB_multisample GLX_SGIX_fbconfig GLX_SGIX_pbuffer",
        "",
        "threaded_avail   : 0\taniso_avail      : 1\ttimer_avail      : 1\tsync/fence       : 1",
        "pbo_avail        : 1\tframeblit_avail  : 1",
        "gpu_shad4_avail  : 1\tshad_lod_avail   : 1\tarray_tex_avail  : 1\ttexture_rg       : 1",
        "tex_float_avail  : 1\tseamless_avail   : 1\tdrawbuf2_avail   : 1\tpacked_stencil   : 1",
        "framebuffer_srgb : 1\tcopy_buf_avail   : 1\tubo_avail        : 1\tgshader_avail    : 1",
        "instance_avail   : 1\tdis_fog_avail    : 1\tpinned_avail     : 1\tdebug_avail      : 1",
        "max tex units    : 8 (16/8)",
        "max iso filtering: 16",
        "max texture size : 16384 (hardware limit)",
        "max point size   : 255",
        "idx in vram      : 1",
        "GLSL Version     :4.50/450",
        "first-gen shaders: 0",
        "(16/4096/128/32/16/4096)",
        "This video card is: DX10 or 11 - With instancing",
    };
    EXPECT_EQ(result.log, expected);
    EXPECT_TRUE(result.alerts.empty());
}

TEST(GLDetectReport, FenceEntryAndFractionsAndAMissingGlslText)
{
    fake_driver driver;
    driver.identity.version = "2.1.2";
    driver.identity.extensions = "GL_EXT_framebuffer_object GL_APPLE_fence GL_EXT_texture_filter_anisotropic";
    driver.identity.glsl_version = std::nullopt;
    driver.identity.max_anisotropy = 2.5f;
    driver.identity.max_point_size = 63.375f;
    OGL_extensions record;
    OGL_detection result = driver.detect(record);
    EXPECT_TRUE(has_line(result, "threaded_avail   : 0\taniso_avail      : 1\ttimer_avail      : 0\t"
                                 "sync/fence       : apple"));
    EXPECT_TRUE(has_line(result, "OpenGL Version   : 2.1.2 (210/2)"));
    EXPECT_TRUE(has_line(result, "max iso filtering: 2.5"));
    EXPECT_TRUE(has_line(result, "max point size   : 63.375"));
    EXPECT_TRUE(has_line(result, "GLSL Version     :<null string>/100"));
    EXPECT_TRUE(has_line(result, "This video card is: Later-generation DX9"));
}

// ---------------------------------------------------------------------------------------------------
// Requirement check, software renderer, FSAA

TEST(GLDetectRequirements, RefusalAndWarningDecisions)
{
    const std::string vram =
        "Your graphics hardware cannot support Nimbrel. Nimbrel requires a graphics card with "
        "128 MB of VRAM and pixel shaders.";
    const std::string dx9 =
        "Your graphics hardware cannot support Nimbrel. Nimbrel requires a DX9-class graphics "
        "card or newer.";
    const std::string no_drivers = "You do not have OpenGL drivers installed!";
    const std::string gallium = "Nimbrel does not support the Gallium driver stack.";
    const std::string software =
        "I can not find a 3-D accelerator card that can handle OpenGL that has correctly "
        "installed drivers.";
    struct row
    {
        const char* renderer;
        const char* version;
        const char* extensions;
        bool force_run;
        std::vector<std::pair<std::string, MACIBM_alert_mode_t>> alerts;
    } rows[] = {
        {"Gallium 0.4 on llvmpipe", "3.0", "", false, {{gallium, alert_mode_fatal}}},
        {"Gallium 0.4 on llvmpipe", "3.0", "", true, {{gallium, alert_mode_warning}}},
        {"GDI Generic", "1.1.0", "", false, {{no_drivers, alert_mode_fatal}}},
        {"Some card", "1.5", "", false, {{vram, alert_mode_fatal}}},
        {"Some card", "1.5", "", true, {{vram, alert_mode_warning}}},
        {"Some card", "2.1", "", false, {{dx9, alert_mode_fatal}}},
        {"Some card", "2.1", "GL_ARB_framebuffer_object", false, {}},
        {"Mesa GLX Indirect", "4.5", "", false, {{software, alert_mode_warning}}},
        {"GENERIC", "4.5", "", false, {{software, alert_mode_warning}}},
        {"generic", "4.5", "", false, {{software, alert_mode_warning}}},
        {"Generic renderer", "4.5", "", false, {}},
        {"Generic", "1.4", "", true, {{vram, alert_mode_warning}, {software, alert_mode_warning}}},
        {"Generic", "1.4", "", false, {{vram, alert_mode_fatal}}},
    };
    for (const row& r : rows)
    {
        fake_driver driver;
        driver.identity.renderer = r.renderer;
        driver.identity.version = r.version;
        driver.identity.extensions = r.extensions;
        driver.identity.samples = 4;
        if (r.force_run)
            driver.set_options({"--force_run"});
        OGL_extensions record;
        OGL_detection result = driver.detect(record);
        std::string label = std::string(r.renderer) + " " + r.version + (r.force_run ? " forced" : "");
        ASSERT_EQ(result.alerts.size(), r.alerts.size()) << label;
        for (size_t i = 0; i < r.alerts.size(); ++i)
        {
            EXPECT_EQ(result.alerts[i].alert.line1, r.alerts[i].first) << label;
            EXPECT_EQ(result.alerts[i].alert.mode, r.alerts[i].second) << label;
        }
        // A fatal refusal ends detection after the report; anything else goes on to the FSAA check.
        bool fatal = !r.alerts.empty() && r.alerts.back().second == alert_mode_fatal;
        EXPECT_EQ(result.fsaa_level, fatal ? 0 : 2) << label;
        EXPECT_EQ(result.log.back().rfind("This video card is: ", 0) == 0, fatal) << label;
        if (!r.alerts.empty())
        {
            EXPECT_EQ(result.alerts[0].after_log_lines, fatal ? result.log.size() : result.log.size() - 1);
        }
    }
}

TEST(GLDetectRequirements, AdviceLinesOfTheRefusalAndTheWarning)
{
    UTL_cmdline plain, forced;
    const char* args[] = {"nimbrel-installer", "--force_run"};
    forced.parse_unix(2, args);
    auto fatal = OGL_requirement_alert("Gallium 0.4 on llvmpipe", 300, true, plain);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->line2, "First, try updating or re-installing your graphics drivers.");
    EXPECT_EQ(fatal->line3, "If this does not help, check your graphics card specifications.");
    EXPECT_EQ(fatal->line4, "For tech support, email support@nimbrel.example");

    auto warning = OGL_requirement_alert("Gallium 0.4 on llvmpipe", 300, true, forced);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->line2, "Your system does not meet Nimbrel's hardware requirements.");
    EXPECT_EQ(warning->line3,
              "You have used the force-run command inline option to run Nimbrel anyway, but it may crash.");
    EXPECT_EQ(warning->line4,
              "Go to http://lookup.nimbrel.example for system requirements and tech support information.");

    auto software = OGL_software_renderer_alert("Generic");
    ASSERT_TRUE(software);
    EXPECT_EQ(
        software->line2,
        "I will still let you run the simulator, but the frame rate will NOT allow for a good simulation.");
    EXPECT_EQ(software->line3,
              "For you to fly realistically, you must use Nimbrel version Classic, or get a 3-D "
              "accelerator card that can handle OpenGL.");
    EXPECT_EQ(software->line4,
              "See http://lookup.nimbrel.example for a list of the currently-compatible 3-D video cards.");
}

TEST(GLDetectRequirements, FsaaLevelFollowsTheDriversSamples)
{
    const std::string enabled_note =
        "Note: Nimbrel preferences are set to enable FSAA, but it is disabled by the driver control panel.";
    const std::string disabled_note =
        "Note: Nimbrel preferences are set to disable FSAA, but it is enabled by the driver control panel.";
    struct row
    {
        int samples, level, expected;
        const std::string* note;
    } rows[] = {
        {0, 2, 0, &enabled_note},  {1, 1, 0, &enabled_note},   {0, 0, 0, nullptr},
        {2, 0, 1, &disabled_note}, {4, 0, 2, &disabled_note},  {6, 0, 1, &disabled_note},
        {8, 0, 3, &disabled_note}, {16, 0, 4, &disabled_note}, {4, 3, 3, nullptr},
    };
    for (const row& r : rows)
    {
        std::vector<std::string> log;
        EXPECT_EQ(OGL_reconcile_fsaa(r.samples, r.level, log), r.expected) << r.samples << " " << r.level;
        EXPECT_EQ(log, r.note ? std::vector<std::string>{*r.note} : std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------------------------------
// The real path over a window layer's hooks

namespace
{
int g_window_fsaa = 0;
int g_set_fsaa_calls = 0;

const GLubyte* GLAPIENTRY fake_get_string(GLenum name)
{
    switch (name)
    {
    case GL_VENDOR:
        return reinterpret_cast<const GLubyte*>("Mesa");
    case GL_RENDERER:
        return reinterpret_cast<const GLubyte*>("Mesa GLX Indirect");
    case GL_VERSION:
        return reinterpret_cast<const GLubyte*>("2.1 Mesa 22.3.6");
    case GL_EXTENSIONS:
        return reinterpret_cast<const GLubyte*>("GL_EXT_framebuffer_object");
    default:
        return nullptr; // no GLSL version text
    }
}

void GLAPIENTRY fake_get_integer(GLenum name, GLint* value)
{
    switch (name)
    {
    case GL_MAX_TEXTURE_IMAGE_UNITS:
        *value = 16;
        break;
    case GL_MAX_TEXTURE_UNITS:
        *value = 4;
        break;
    case GL_MAX_TEXTURE_SIZE:
        *value = 8192;
        break;
    case GL_SAMPLES:
        *value = 8;
        break;
    default:
        break; // left as it was: 0
    }
}

void GLAPIENTRY fake_get_float(GLenum name, GLfloat* value)
{
    if (name == GL_POINT_SIZE_RANGE)
    {
        value[0] = 1.0f;
        value[1] = 64.0f;
    }
}

void* fake_get_proc(const char* name)
{
    std::string text = name;
    if (text == "glGetString")
        return reinterpret_cast<void*>(&fake_get_string);
    if (text == "glGetIntegerv")
        return reinterpret_cast<void*>(&fake_get_integer);
    if (text == "glGetFloatv")
        return reinterpret_cast<void*>(&fake_get_float);
    return reinterpret_cast<void*>(&stub_entry_point);
}

const char* fake_client_extensions()
{
    return "GLX_SGIX_fbconfig GLX_SGIX_pbuffer";
}

int fake_get_fsaa()
{
    return g_window_fsaa;
}

void fake_set_fsaa(int level)
{
    ++g_set_fsaa_calls;
    g_window_fsaa = level;
}
} // namespace

TEST(GLDetectRealPath, ReadsTheDriverThroughTheHooksLogsAndRaisesTheWarning)
{
    test_temp_dir dir("gldetect");
    const std::string log_path = dir + "log.txt";
    {
        UTL_log_lock lock;
        xer.open(log_path);
    }
    std::vector<alert_record> shown;
    MACIBM_alert_set_recorder([&](const alert_record& record) { shown.push_back(record); });
    static const OGL_platform_hooks hooks{fake_get_proc, fake_client_extensions, fake_get_fsaa,
                                          fake_set_fsaa};
    OGL_set_platform_hooks(&hooks);

    OGL_extensions record;
    record.init_extensions();

    OGL_set_platform_hooks(nullptr);
    MACIBM_alert_set_recorder(nullptr);
    {
        UTL_log_lock lock;
        xer.close();
    }
    EXPECT_EQ(record.renderer, "Mesa GLX Indirect");
    EXPECT_EQ(record.max_texture_size, 8192);
    EXPECT_EQ(record.max_tex_units, 16);
    EXPECT_NE(record.glUseProgram, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, alert_mode_warning);
    EXPECT_EQ(g_set_fsaa_calls, 1);
    EXPECT_EQ(g_window_fsaa, 3);

    std::string log = test_read_file(log_path);
    EXPECT_NE(log.find("\nOpenGL Vendor    : Mesa\nOpenGL Render    : Mesa GLX Indirect\n"),
              std::string::npos);
    EXPECT_NE(log.find("OpenGL Version   : 2.1 Mesa 22.3.6 (210/0)\n"), std::string::npos);
    EXPECT_NE(log.find("GLSL Version     :<null string>/100\n"), std::string::npos);
    EXPECT_NE(log.find("max tex units    : 4 (16/0)\nmax iso filtering: 1\n"), std::string::npos);
    EXPECT_NE(log.find("max point size   : 64\n"), std::string::npos);
    // The note of the reconciliation follows the report.
    size_t report_end = log.find("This video card is: Later-generation DX9\n");
    size_t note =
        log.find("Note: Nimbrel preferences are set to disable FSAA, but it is enabled by the driver "
                 "control panel.\n");
    ASSERT_NE(report_end, std::string::npos);
    ASSERT_NE(note, std::string::npos);
    EXPECT_LT(report_end, note);
}
