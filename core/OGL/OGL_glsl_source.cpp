/*
 * Builds the pieces of a shader stage's source: the platform and capability defines, a version
 * line chosen from glExt's profile and GLSL level, the stage defines, and the stage file's text
 * with its include directives expanded. Expansion recurses through expand_include and
 * do_glsl_substitutions, and each nested level spends one unit of the budget.
 */
#include "core/OGL/OGL_glsl_source.h"

#include "core/OGL/OGL_context.h"
#include "core/files/xmap.h"
#include "core/types/UTL_log_file.h"

#include <GL/glext.h>

// The define is always written, as 1 or 0, and never left out.
static void define_flag(std::string& text, const char* name, bool on)
{
    text += "#define ";
    text += name;
    text += on ? " 1\n" : " 0\n";
}

std::string OGL_glsl_common_defines(bool has_geometry)
{
    std::string text = "#define APL 0\n#define IBM 0\n#define LIN 1\n#define MOBILE 0\n";
    define_flag(text, "LIMITED", glExt.first_gen_shaders != 0);
    define_flag(text, "HAS_GSHADER", has_geometry);
    define_flag(text, "HAS_SRGB", glExt.framebuffer_srgb != 0);
    define_flag(text, "HAS_SHADER_LOD", glExt.shad_lod_avail != 0);
    define_flag(text, "HAS_UBO", glExt.ubo_avail != 0);
    define_flag(text, "HAS_ARRAY_TEX", glExt.array_tex_avail != 0);
    return text;
}

// Only the vertex and fragment stages get the remapping lines; the vertex stage maps varying and
// attribute onto out and in, and the fragment stage routes gl_FragColor to a declared output.
static const char* core_version_line(GLenum stage)
{
    if (stage == GL_VERTEX_SHADER)
        return "#version 150\n#define varying out\n#define attribute in\n#define HAS_CORE 1\n";
    if (stage == GL_FRAGMENT_SHADER)
        return "#version 150\n#define varying in\n#define gl_FragColor out_frag_color\n"
               "out vec4 out_frag_color;\n#define HAS_CORE 1\n";
    return "#version 150\n#define HAS_CORE 1\n";
}

// Thresholds by example: glsl_version 150 gives "150 compatibility", 140 gives "#version 130", 125
// gives "#version 120", and 110 gives no version line, so the compiler's default GLSL level
// applies.
static const char* version_line(GLenum stage)
{
    if (glExt.core_profile)
        return core_version_line(stage);
    if (glExt.glsl_version > 149)
        return "#version 150 compatibility\n";
    if (glExt.glsl_version > 129)
        return "#version 130\n";
    if (glExt.glsl_version > 119)
        return "#version 120\n";
    return "";
}

std::string OGL_glsl_stage_header(GLenum stage)
{
    std::string text = version_line(stage);
    text += "#define VSHADER ";
    text += stage == GL_VERTEX_SHADER ? "1\n" : "0\n";
    text += "#define GSHADER ";
    text += stage == GL_GEOMETRY_SHADER_EXT ? "1\n" : "0\n";
    text += "#define FSHADER ";
    text += stage == GL_FRAGMENT_SHADER ? "1\n" : "0\n";
    return text;
}

static void log_text(const std::string& text)
{
    UTL_log_lock lock;
    xer << text;
}

static const char k_directive[] = "#include \"";
// Ten characters: the length leaves out the terminating NUL.
static constexpr size_t k_directive_length = sizeof(k_directive) - 1;

// The expansion of one directive whose name is `name`: true with the included text in `inserted`, false
// when the directive stays.
static bool expand_include(const std::string& name, int budget, std::string& inserted)
{
    if (budget <= 0)
    {
        log_text("Aborted #include directive because " + name +
                 " is part of an include-infinite loop, or at least too many includes.\n");
        return false;
    }
    xmap_class included;
    // Include names are built-in file names only; a name that could reach the disk is no built-in file.
    if (name.find_first_of(":\\") != std::string::npos || !included.retry("RESOURCE:" + name, 0, 0))
        return false;
    // The included text is expanded with one unit less, so a stage file given
    // OGL_GLSL_INCLUDE_BUDGET (10) expands nested files down to the tenth level, and directives
    // inside that tenth file stay as they are.
    do_glsl_substitutions(included, inserted, budget - 1);
    return true;
}

void do_glsl_substitutions(const xmap_class& file, std::string& out, int budget)
{
    // Works on a copy of the mapped range, so the file itself is not changed.
    std::string text(file.start, file.end);
    size_t search = 0;
    for (;;)
    {
        const size_t directive = text.find(k_directive, search);
        if (directive == std::string::npos)
            break;
        const size_t name_start = directive + k_directive_length;
        const size_t close = text.find('"', name_start);
        if (close == std::string::npos)
        {
            log_text("Aborted #include directive because there was no closign quote.\n");
            // The text up to this point, the unclosed directive and everything after it are still
            // appended unexpanded.
            break;
        }
        std::string inserted;
        if (!expand_include(text.substr(name_start, close - name_start), budget, inserted))
        {
            // Resuming past the closing quote keeps a directive that stays from being found again.
            search = close + 1;
            continue;
        }
        // Replaces the whole directive, closing quote included. For example, in "a#include \"x\"b"
        // the directive starts at 1 and its quote is at 12, so 12 characters become x's text.
        // Scanning resumes after the inserted text, whose own directives were already expanded.
        text.replace(directive, close + 1 - directive, inserted);
        search = directive + inserted.size();
    }
    out += text;
}
