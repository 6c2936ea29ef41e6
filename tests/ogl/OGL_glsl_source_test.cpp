// labels: unit
// Assembly of a stage's source: the common defines from the capability record, the stage header from the
// GLSL version, and the textual expansion of `#include "name"` from built-in files.
#include "core/OGL/OGL_glsl_source.h"

#include "core/OGL/OGL_context.h"
#include "core/files/xmap.h"
#include "core/types/UTL_log_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <string>

namespace
{
// Sets capability fields of `glExt` for one test and puts them back.
class capabilities
{
public:
    capabilities()
        : m_saved{glExt.first_gen_shaders, glExt.framebuffer_srgb, glExt.shad_lod_avail, glExt.ubo_avail,
                  glExt.array_tex_avail,   glExt.glsl_version,     glExt.core_profile}
    {
    }
    ~capabilities()
    {
        glExt.first_gen_shaders = m_saved[0];
        glExt.framebuffer_srgb = m_saved[1];
        glExt.shad_lod_avail = m_saved[2];
        glExt.ubo_avail = m_saved[3];
        glExt.array_tex_avail = m_saved[4];
        glExt.glsl_version = m_saved[5];
        glExt.core_profile = m_saved[6];
    }

private:
    int m_saved[7];
};

TEST(GlslCommonDefines, EachCapabilityTurnsOnItsOwnMacroInTheFixedOrder)
{
    capabilities saved;
    glExt.first_gen_shaders = 0;
    glExt.framebuffer_srgb = 1;
    glExt.shad_lod_avail = 0;
    glExt.ubo_avail = 1;
    glExt.array_tex_avail = 0;
    EXPECT_EQ(OGL_glsl_common_defines(false),
              "#define APL 0\n#define IBM 0\n#define LIN 1\n#define MOBILE 0\n"
              "#define LIMITED 0\n#define HAS_GSHADER 0\n#define HAS_SRGB 1\n"
              "#define HAS_SHADER_LOD 0\n#define HAS_UBO 1\n"
              "#define HAS_ARRAY_TEX 0\n");
    glExt.first_gen_shaders = 1;
    glExt.framebuffer_srgb = 0;
    glExt.shad_lod_avail = 1;
    glExt.ubo_avail = 0;
    glExt.array_tex_avail = 1;
    // The geometry macro follows the program, not the driver.
    EXPECT_EQ(OGL_glsl_common_defines(true), "#define APL 0\n#define IBM 0\n#define LIN 1\n#define MOBILE 0\n"
                                             "#define LIMITED 1\n#define HAS_GSHADER 1\n#define HAS_SRGB 0\n"
                                             "#define HAS_SHADER_LOD 1\n#define HAS_UBO 0\n"
                                             "#define HAS_ARRAY_TEX 1\n");
}

struct header_case
{
    int glsl_version;
    int core_profile;
    GLenum stage;
    const char* expected;
};

class GlslStageHeader : public testing::TestWithParam<header_case>
{
};

TEST_P(GlslStageHeader, VersionLineThenTheStageDefines)
{
    capabilities saved;
    glExt.glsl_version = GetParam().glsl_version;
    glExt.core_profile = GetParam().core_profile;
    EXPECT_EQ(OGL_glsl_stage_header(GetParam().stage), GetParam().expected);
}

#define VERTEX_DEFINES "#define VSHADER 1\n#define GSHADER 0\n#define FSHADER 0\n"
#define GEOMETRY_DEFINES "#define VSHADER 0\n#define GSHADER 1\n#define FSHADER 0\n"
#define FRAGMENT_DEFINES "#define VSHADER 0\n#define GSHADER 0\n#define FSHADER 1\n"

INSTANTIATE_TEST_SUITE_P(
    Versions, GlslStageHeader,
    testing::Values(
        header_case{450, 0, GL_VERTEX_SHADER, "#version 150 compatibility\n" VERTEX_DEFINES},
        header_case{150, 0, GL_FRAGMENT_SHADER, "#version 150 compatibility\n" FRAGMENT_DEFINES},
        header_case{149, 0, GL_GEOMETRY_SHADER_EXT, "#version 130\n" GEOMETRY_DEFINES},
        header_case{130, 0, GL_FRAGMENT_SHADER, "#version 130\n" FRAGMENT_DEFINES},
        header_case{129, 0, GL_VERTEX_SHADER, "#version 120\n" VERTEX_DEFINES},
        header_case{120, 0, GL_VERTEX_SHADER, "#version 120\n" VERTEX_DEFINES},
        // GLSL 1.10: no version line, the compiler's default.
        header_case{110, 0, GL_VERTEX_SHADER, VERTEX_DEFINES},
        header_case{
            110, 1, GL_VERTEX_SHADER,
            "#version 150\n#define varying out\n#define attribute in\n#define HAS_CORE 1\n" VERTEX_DEFINES},
        header_case{450, 1, GL_GEOMETRY_SHADER_EXT, "#version 150\n#define HAS_CORE 1\n" GEOMETRY_DEFINES},
        header_case{450, 1, GL_FRAGMENT_SHADER,
                    "#version 150\n#define varying in\n#define gl_FragColor out_frag_color\n"
                    "out vec4 out_frag_color;\n#define HAS_CORE 1\n" FRAGMENT_DEFINES}));

// The log stream goes to a file of the test for the life of the object; text() reads what it got.
class captured_log
{
public:
    captured_log() : m_dir("glsl_log")
    {
        UTL_log_lock lock;
        xer.open(m_dir + "log.txt");
    }
    ~captured_log()
    {
        UTL_log_lock lock;
        xer.close();
    }
    std::string text()
    {
        {
            UTL_log_lock lock;
            xer.flush();
        }
        return test_read_file(m_dir + "log.txt");
    }

private:
    test_temp_dir m_dir;
};

std::string expand(const char* name, int budget = OGL_GLSL_INCLUDE_BUDGET)
{
    xmap_class file(std::string("RESOURCE:") + name);
    EXPECT_NE(file.start, nullptr) << name;
    std::string out = "kept|";
    if (file.start != nullptr)
        do_glsl_substitutions(file, out, budget);
    return out;
}

struct include_case
{
    const char* label;
    const char* file;
    const char* expected;
    const char* log;
};

class GlslIncludes : public testing::TestWithParam<include_case>
{
};

TEST_P(GlslIncludes, ExpandsBuiltInFilesTextually)
{
    captured_log log;
    EXPECT_EQ(expand(GetParam().file), GetParam().expected);
    EXPECT_EQ(log.text(), GetParam().log);
}

const char k_loop_message[] =
    "Aborted #include directive because self_include.glsl is part of an include-infinite "
    "loop, or at least too many includes.\n";
const char k_unclosed_message[] = "Aborted #include directive because there was no closign quote.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, GlslIncludes,
    testing::Values(
        include_case{"plain_file_unchanged", "inc_leaf.glsl", "kept|leaf text", ""},
        // Every occurrence is expanded, in comments and disabled sections too; the rest of a line stays.
        include_case{"every_occurrence", "inc_twice.glsl",
                     "kept|before leaf text after\n// leaf text\n#if 0\nleaf text\n#endif\n", ""},
        // Two blanks, angle brackets or a blank after the number sign are ordinary text; a name that is
        // no built-in file stays silently.
        include_case{
            "not_directives", "inc_not_directives.glsl",
            "kept|#include  \"inc_leaf.glsl\"\n#include <inc_leaf.glsl>\n# include \"inc_leaf.glsl\"\n"
            "#include \"tone_map.glsl\" stays\n",
            ""},
        // The first directive is expanded; the one without a closing quote ends the file's expansion.
        include_case{"unclosed_quote", "inc_unclosed.glsl",
                     "kept|start leaf text middle #include \"inc_leaf.glsl tail\n", k_unclosed_message},
        // The file that included it goes on normally.
        include_case{"unclosed_inside_an_include", "inc_outer_of_unclosed.glsl",
                     "kept|A[start leaf text middle #include \"inc_leaf.glsl tail\n]B leaf text\n",
                     k_unclosed_message},
        // Ten levels deep, the innermost copy keeps its directive and is logged once.
        include_case{"self_include_ten_levels", "self_include.glsl",
                     "kept|<<<<<<<<<<<#include \"self_include.glsl\">>>>>>>>>>>", k_loop_message}),
    [](const testing::TestParamInfo<include_case>& param) { return std::string(param.param.label); });

TEST(GlslIncludes, BudgetCountsTheLevelsBelowTheStageFile)
{
    captured_log log;
    EXPECT_EQ(expand("self_include.glsl", 2), "kept|<<<#include \"self_include.glsl\">>>");
    EXPECT_EQ(expand("inc_twice.glsl", 0),
              "kept|before #include \"inc_leaf.glsl\" after\n// #include \"inc_leaf.glsl\"\n#if 0\n"
              "#include \"inc_leaf.glsl\"\n#endif\n");
}

TEST(GlslIncludes, LegacyShaderKeepsTheToneMapDirectiveInsideItsDisabledSection)
{
    captured_log log;
    const std::string text = expand("legacy.glsl");
    xmap_class prefix("RESOURCE:prefix.glsl");
    ASSERT_NE(prefix.start, nullptr);
    // The prelude replaces the first line; the missing tone-map file stays silently in its section.
    EXPECT_EQ(text.rfind("kept|" + std::string(prefix.start, prefix.end), 0), 0u);
    EXPECT_NE(text.find("#if TONE_MAPPING\n#include \"tone_map.glsl\"\n#endif\n#line 6\n"),
              std::string::npos);
    EXPECT_EQ(log.text(), "");
}
} // namespace
