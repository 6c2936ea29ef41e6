/*
 * Compiles and links GLSL programs from resource files and tracks which program GL is using. Each
 * OGL_shader joins a process-wide set while it lives, so reload_all_shaders and the remote reload
 * command can rebuild every live program. A build reads each stage file and prepends a stage
 * header, the common defines and the shader's prefix; it retries after an alert until every stage
 * compiles and the program links. After each link, attribute and uniform locations are looked up
 * again by the index of their names. Uniform blocks are then rebound, either to buffer binding
 * points or through legacy descriptors when uniform buffers are unavailable. bind, unbind_shaders,
 * push and pop compare against current_shader to skip redundant program switches, and dump writes
 * stage sources to the log and to files.
 */
#include "core/OGL/OGL_shader.h"

#include "core/OGL/OGL_glsl_source.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_token_names.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_translate.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_stat.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"

#include <cstdio>
#include <cstdlib>

// The program last made current through this class; bind compares against it rather than querying
// GL.
OGL_shader* OGL_shader::current_shader = nullptr;
// Current programs saved by push and restored by pop; a null entry means none was current.
std::vector<OGL_shader*> OGL_shader::stack;
// Every constructed shader not yet destroyed.
std::set<OGL_shader*> OGL_shader::shaders;

// Counts live shaders: raised in init and lowered in the destructor.
static UTL_stat g_num_shaders("shader/total_shaders", STAT_CURRENT, 0.0f);
// Reloads every shader as a user request, so a failed build warns instead of being fatal.
static UTL_remote_cmd s_reload_cmd("Reload Pixel Shaders...", do_reload);

// Used as the prefix when none is given, so the prefix piece of each stage and the logged prefix
// always have text.
static const char k_no_prefix[] = "// no prefix\n";

// A null list gives an empty vector; names are taken up to the first null entry.
static std::vector<std::string> string_list(const char* const* names)
{
    std::vector<std::string> list;
    for (int i = 0; names != nullptr && names[i] != nullptr; ++i)
        list.emplace_back(names[i]);
    return list;
}

// Entries are taken up to the first one with a null name; a null array gives none.
static std::vector<OGL_buniform_t> block_list(const OGL_buniform_t* blocks)
{
    std::vector<OGL_buniform_t> list;
    for (int i = 0; blocks != nullptr && blocks[i].name != nullptr; ++i)
        list.push_back(blocks[i]);
    return list;
}

// The name lists must be filled before init, which sizes the location and cache arrays from them.
OGL_shader::OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                       const char* prefix, const std::vector<std::string>& uniforms,
                       const std::vector<OGL_buniform_t>& blocks, const std::vector<std::string>& attributes)
    : m_uniform_names(uniforms), m_attribute_names(attributes), m_blocks(blocks)
{
    init(vertex, geometry, fragment, prefix);
}

OGL_shader::OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix,
                       const char* const* uniforms, const OGL_buniform_t* blocks,
                       const char* const* attributes)
    : m_uniform_names(string_list(uniforms)), m_attribute_names(string_list(attributes)),
      m_blocks(block_list(blocks))
{
    // A null stage name becomes empty; for the geometry stage, that means no geometry shader.
    init(vertex ? vertex : "", geometry ? geometry : "", fragment ? fragment : "", prefix);
}

void OGL_shader::init(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                      const char* prefix)
{
    g_num_shaders.value += 1.0f;
    shaders.insert(this);
    m_vertex_path = "RESOURCE:" + vertex;
    if (!geometry.empty())
        m_geometry_path = "RESOURCE:" + geometry;
    m_fragment_path = "RESOURCE:" + fragment;
    m_prefix = prefix != nullptr && prefix[0] != '\0' ? prefix : k_no_prefix;
    // The program object is created once and kept across reloads; only the stage objects are
    // replaced.
    m_program = glExt.glCreateProgram();
    // One slot per name or block, in the same order: locations start at -1 and descriptors at null
    // until the first build fills them.
    m_uniform_locations.assign(m_uniform_names.size(), -1);
    m_uniform_cache.assign(m_uniform_names.size(), uniform_cache_t());
    m_attribute_locations.assign(m_attribute_names.size(), -1);
    m_last_generations.assign(m_blocks.size(), 0);
    m_block_descs.assign(m_blocks.size(), nullptr);
    // 0 is not a user request, so a build failure during construction raises a fatal alert.
    reload(0);
}

OGL_shader::~OGL_shader()
{
    shaders.erase(this);
    g_num_shaders.value -= 1.0f;
    // No record may name a program that is gone: a later program at the same address would be taken as
    // current and never made so.
    if (current_shader == this)
        current_shader = nullptr;
    // Slots still null are fine for free.
    for (uni_desc_for_shader_t* desc : m_block_descs)
        std::free(desc);
    // At process exit without a GL there is nothing to delete.
    if (glExt.glDeleteProgram == nullptr)
        return;
    // Stages are deleted before the program; zero handles were never created.
    for (unsigned object : {m_fragment, m_geometry, m_vertex})
        if (object != 0)
            glExt.glDeleteShader(object);
    glExt.glDeleteProgram(m_program);
}

// ---- Build ----

void OGL_shader::reload(int user_request)
{
    // Linking resets a program's uniforms in GL, so every cache entry's kind is set to 0 before
    // the rebuild.
    for (uniform_cache_t& cached : m_uniform_cache)
        cached.kind = 0;
    // The common defines differ by whether the shader has a geometry stage.
    const std::string common_defines = OGL_glsl_common_defines(!m_geometry_path.empty());
    // Each pass reads every stage file again, and a failure is reported before the next pass. The
    // loop ends only once all stages compile and the program links.
    while (!build_once(common_defines))
        report_failure(user_request);
}

void OGL_shader::reload_all_shaders(int user_request)
{
    // A copy: a failed build's alert runs frames, which must not see the set change under the loop.
    const std::set<OGL_shader*> live = shaders;
    for (OGL_shader* shader : live)
        shader->reload(user_request);
}

void do_reload()
{
    OGL_shader::reload_all_shaders(1);
}

static void set_parameter(unsigned program, GLenum name, GLint value)
{
    // Skipped when the extension entry point was not loaded.
    if (glExt.glProgramParameteriEXT != nullptr)
        glExt.glProgramParameteriEXT(program, name, value);
}

// One attempt: every stage is compiled and attached and the link tried whatever failed before.
bool OGL_shader::build_once(const std::string& common_defines)
{
    // geometry_ok starts true so that a shader without a geometry stage does not fail on it.
    bool vertex_ok = false, geometry_ok = true, fragment_ok = false;
    m_vertex = build_stage(m_vertex, GL_VERTEX_SHADER, m_vertex_path, common_defines, &vertex_ok);
    // A geometry stage is built when a path was given or an earlier object exists to be replaced.
    if (m_geometry != 0 || !m_geometry_path.empty())
        m_geometry =
            build_stage(m_geometry, GL_GEOMETRY_SHADER_EXT, m_geometry_path, common_defines, &geometry_ok);
    m_fragment = build_stage(m_fragment, GL_FRAGMENT_SHADER, m_fragment_path, common_defines, &fragment_ok);
    if (m_geometry != 0)
    {
        // Three vertices out, triangles in, a triangle strip out; set before the link so that they
        // apply to it.
        set_parameter(m_program, GL_GEOMETRY_VERTICES_OUT_EXT, 3);
        set_parameter(m_program, GL_GEOMETRY_INPUT_TYPE_EXT, GL_TRIANGLES);
        set_parameter(m_program, GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_TRIANGLE_STRIP);
    }
    // Attribute i is bound to location i, so the order of the name list fixes the locations. The
    // bindings take effect at the link below.
    for (size_t i = 0; i < m_attribute_names.size(); ++i)
        glExt.glBindAttribLocation(m_program, static_cast<GLuint>(i), m_attribute_names[i].c_str());
    // In the core profile, the fragment output named out_frag_color writes to draw buffer 0.
    if (glExt.core_profile)
        glExt.glBindFragDataLocationEXT(m_program, 0, "out_frag_color");
    glExt.glLinkProgram(m_program);
    GLint linked = GL_FALSE;
    glExt.glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        GLint length = 0;
        glExt.glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
        std::string text;
        // The reported length counts the closing null, so 1 or less means an empty log. A buffer
        // size of length - 1 holds at most length - 2 characters, dropping the log's last one:
        // length 10 gives at most 8.
        if (length > 1)
        {
            std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
            GLsizei got = 0;
            glExt.glGetProgramInfoLog(m_program, length - 1, &got, buffer.data());
            text.assign(buffer.data(), static_cast<size_t>(got > length ? length - 1 : got));
        }
        // Link failures are logged under the vertex and fragment paths joined by +.
        log_info(m_vertex_path + "+" + m_fragment_path, common_defines, text);
    }
    // Locations and blocks are refreshed even after a failed link, so the arrays stay filled;
    // names the program lacks get -1.
    read_locations();
    bind_blocks();
    return vertex_ok && geometry_ok && fragment_ok && linked;
}

// The info log of a stage object, without its last character (normally a line end).
static std::string shader_info_log(unsigned object)
{
    GLint length = 0;
    glExt.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    GLsizei got = 0;
    glExt.glGetShaderInfoLog(object, length - 1, &got, buffer.data());
    // The same length handling as the link log in build_once.
    return std::string(buffer.data(), static_cast<size_t>(got > length ? length - 1 : got));
}

unsigned OGL_shader::build_stage(unsigned old_object, GLenum stage, const std::string& path,
                                 const std::string& common_defines, bool* compiled)
{
    // The previous object is detached and deleted first, so each stage has one object attached at
    // a time.
    if (old_object != 0)
    {
        glExt.glDetachShader(m_program, old_object);
        glExt.glDeleteShader(old_object);
    }
    const unsigned object = glExt.glCreateShader(stage);
    xmap_class file(path);
    // A missing file raises a fatal alert. An empty object is still attached, so the program keeps
    // one object per stage, and the stage counts as failed.
    if (file.start == nullptr)
    {
        MACIBM_alert(UTL_translate_string("We were unable to load the shader file:"), path, "",
                     UTL_translate_string("Re-run the Nimbrel installer/updater to correct this problem."),
                     alert_mode_fatal);
        *compiled = false;
        glExt.glAttachShader(m_program, object);
        return object;
    }
    std::string text;
    // Includes and substitutions are expanded into text within OGL_GLSL_INCLUDE_BUDGET; the mapped
    // file is closed once its text is copied.
    do_glsl_substitutions(file, text, OGL_GLSL_INCLUDE_BUDGET);
    file.close();
    const std::string header = OGL_glsl_stage_header(stage);
    // The four pieces go in this order: stage header, common defines, prefix, file text. Their
    // lengths are given explicitly, so no piece needs a closing null.
    const GLchar* pieces[4] = {header.c_str(), common_defines.c_str(), m_prefix.c_str(), text.c_str()};
    const GLint lengths[4] = {GLint(header.size()), GLint(common_defines.size()), GLint(m_prefix.size()),
                              GLint(text.size())};
    glExt.glShaderSource(object, 4, pieces, lengths);
    glExt.glCompileShader(object);
    GLint status = GL_FALSE;
    glExt.glGetShaderiv(object, GL_COMPILE_STATUS, &status);
    *compiled = status != GL_FALSE;
    if (!*compiled)
        log_shader_obj(object, path, common_defines);
    // Attached even when compilation failed; the link then fails, and reload tries again.
    glExt.glAttachShader(m_program, object);
    return object;
}

void OGL_shader::log_shader_obj(unsigned object, const std::string& name, const std::string& common_defines)
{
    log_info(name, common_defines, shader_info_log(object));
}

void OGL_shader::log_info(const std::string& name, const std::string& common_defines, const std::string& text)
{
    {
        // The log lock is held only for the write, and the block ends before printing to standard
        // output.
        UTL_log_lock lock;
        xer << "=====" << name << "=====\n"
            << "   (prefix:\n"
            << common_defines << m_prefix << "end prefix)\n"
            << text << "\n";
    }
    std::printf("%s: %s\n", name.c_str(), text.c_str());
    std::fflush(stdout);
    // Taken again just for the flush.
    UTL_log_lock lock;
    xer.flush();
}

void OGL_shader::read_locations()
{
    for (size_t i = 0; i < m_attribute_names.size(); ++i)
        m_attribute_locations[i] = glExt.glGetAttribLocation(m_program, m_attribute_names[i].c_str());
    for (size_t i = 0; i < m_uniform_names.size(); ++i)
        m_uniform_locations[i] = glExt.glGetUniformLocation(m_program, m_uniform_names[i].c_str());
}

void OGL_shader::bind_blocks()
{
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        // With uniform buffers, the GLSL block named "ubo_" plus the block's name is bound to the
        // block's binding point. A block the program lacks is skipped.
        if (glExt.ubo_avail)
        {
            const GLuint index =
                glExt.glGetUniformBlockIndex(m_program, (std::string("ubo_") + m_blocks[i].name).c_str());
            if (index != GL_INVALID_INDEX)
                glExt.glUniformBlockBinding(m_program, index, m_blocks[i].binding_point);
            continue;
        }
        // Without uniform buffers, the descriptor from the previous link is freed and replaced by
        // one built for the new program.
        std::free(m_block_descs[i]);
        m_block_descs[i] = OGL_apply_desc_to_shader(m_program, m_blocks[i].name, m_blocks[i].desc);
    }
}

void OGL_shader::report_failure(int user_request)
{
    // Reads one pending GL error flag, which clears it.
    g_gl11.glGetError();
    // Leaves no program current while the alert is shown.
    unbind_shaders();
    // A user-requested reload warns; otherwise the alert is fatal.
    MACIBM_alert("There was a problem processing a GLSL pixel shader.",
                 "You may need to rerun the installer or update your graphics drivers.", m_vertex_path,
                 m_fragment_path, user_request ? alert_mode_warning : alert_mode_fatal);
}

// ---- Current program ----

static void make_current(OGL_shader* shader)
{
    // Marks the calling thread's context record, which must exist, with OGL_DIRTY_PROGRAM.
    OGL_current_ctx_for_thread()->dirty |= OGL_DIRTY_PROGRAM;
    glExt.glUseProgram(shader->get_gl_id());
    OGL_shader::current_shader = shader;
}

void OGL_shader::bind()
{
    if (current_shader != this)
        make_current(this);
}

void OGL_shader::unbind_shaders()
{
    // Nothing is called when no program is current through this class.
    if (current_shader == nullptr)
        return;
    glExt.glUseProgram(0);
    current_shader = nullptr;
}

void OGL_shader::push()
{
    // Saves the pointer, which may be null.
    stack.push_back(current_shader);
}

void OGL_shader::pop()
{
    // pop must follow a matching push; the stack must not be empty.
    OGL_shader* saved = stack.back();
    stack.pop_back();
    // A null entry unbinds. Otherwise bind runs, which does nothing when that program is already
    // current.
    if (saved == nullptr)
        unbind_shaders();
    else
        saved->bind();
}

int OGL_shader::get_uniform_loc(int index) const
{
    // at() throws std::out_of_range for an index outside the uniform names.
    return m_uniform_locations.at(static_cast<size_t>(index));
}

void OGL_shader::apply_ubo(int block, OGL_ubo* ubo)
{
    // With uniform buffers, the buffer is bound to the block's binding point. Otherwise the legacy
    // path gets the block's descriptor and this shader's generation slot for it.
    if (glExt.ubo_avail)
        OGL_bind_ubo(m_blocks[block].binding_point, ubo);
    else
        OGL_legacy_apply(m_block_descs[block], ubo, &m_last_generations[block]);
}

void OGL_set_shader_transforms(OGL_shader* shader, int combined, int modelview, int projection,
                               int inverse_modelview)
{
    // An index of -1 passes through as location -1; other indices are looked up, and at() rejects
    // bad ones.
    auto location = [shader](int index) { return index == -1 ? -1 : shader->get_uniform_loc(index); };
    OGL_set_transform_uniforms(shader, location(combined), location(modelview), location(projection),
                               location(inverse_modelview));
}

// ---- Dump ----

static std::string get_shader_src(unsigned object)
{
    // GL_SHADER_SOURCE_LENGTH counts the closing null. The extra byte and the clamping of got turn
    // an empty or failed query into an empty string.
    GLint length = 0;
    glExt.glGetShaderiv(object, GL_SHADER_SOURCE_LENGTH, &length);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    GLsizei got = 0;
    glExt.glGetShaderSource(object, length, &got, buffer.data());
    return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

static void dump_stage(unsigned object, const char* title, const std::string& path, const char* file_name)
{
    // Stages with handle 0 are skipped.
    if (object == 0)
        return;
    const std::string source = get_shader_src(object);
    {
        UTL_log_lock lock;
        xer << title << path << "\n" << source << "\n";
    }
    // The copy goes to a fixed file name under RESOURCE: and is overwritten by each dump. If the
    // file cannot be opened, only the log gets the source.
    std::string out_path = std::string("RESOURCE:") + file_name;
    set_path_to_full(out_path);
    // The e in the mode is the glibc close-on-exec flag.
    if (FILE* out = std::fopen(out_path.c_str(), "we"))
    {
        std::fwrite(source.data(), 1, source.size(), out);
        std::fclose(out);
    }
}

void OGL_shader::dump()
{
    dump_stage(m_vertex, "SHADER SOURCE FOR VERTEX SHADER: ", m_vertex_path, "broken_vshad.glsl");
    dump_stage(m_geometry, "SHADER SOURCE FOR GEOMETRY SHADER: ", m_geometry_path, "broken_gshad.glsl");
    dump_stage(m_fragment, "SHADER SOURCE FOR FRAGMENT SHADER: ", m_fragment_path, "broken_fshad.glsl");
    // Geometry parameters are logged only for a shader with a geometry stage, and only when the
    // program query is loaded.
    if (m_geometry == 0 || glExt.glGetProgramiv == nullptr)
        return;
    GLint vertices = 0, input = 0, output = 0;
    glExt.glGetProgramiv(m_program, GL_GEOMETRY_VERTICES_OUT_EXT, &vertices);
    glExt.glGetProgramiv(m_program, GL_GEOMETRY_INPUT_TYPE_EXT, &input);
    glExt.glGetProgramiv(m_program, GL_GEOMETRY_OUTPUT_TYPE_EXT, &output);
    UTL_log_lock lock;
    xer << "Prog: " << m_program << "\n"
        << "GL_GEOMETRY_VERTICES_OUT_EXT: " << vertices << "\n"
        << "GL_GEOMETRY_INPUT_TYPE_EXT: " << OGL_get_token_name(input) << "\n"
        << "GL_GEOMETRY_OUTPUT_TYPE_EXT: " << OGL_get_token_name(output) << "\n";
}
