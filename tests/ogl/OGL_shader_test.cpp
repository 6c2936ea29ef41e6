// labels: unit
// Shader programs over a stand-in GL: the build's GL calls and the four source pieces of each stage, the
// prefix rule, the current-program record with its dirty bit and save stack, the uniform-value cache, the
// transform upload, uniform blocks, and the failures: a stage that does not build (logged, then the alert)
// and a stage file that is not built in (the fatal alert).
#include "core/OGL/OGL_shader.h"

#include "core/OGL/OGL_glsl_source.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These names are bound in order to attribute locations 0 and 1 before the link.
const std::vector<std::string> k_attributes{"a_vertex", "a_color"};

// The fixture turns uniform buffers off by default and saves the extension flag, so the tests that
// turn them on leave no trace. It also clears the current program and the save stack.
class ShaderProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        m_saved_ubo = glExt.ubo_avail;
        glExt.ubo_avail = 0;
        OGL_shader::current_shader = nullptr;
        OGL_shader::stack.clear();
    }
    void TearDown() override
    {
        glExt.ubo_avail = m_saved_ubo;
        OGL_shader::current_shader = nullptr;
        OGL_swap_ctx_for_thread(m_previous);
    }

    // take() hands back the recorded calls and empties the recorder, so each call sees only the GL
    // work done since the one before.
    std::vector<gl_call> calls() { return m_recorder.take(); }
    // The fake gives every name its own location; it is returned as a double to match the recorded
    // arguments.
    static double loc(const char* name) { return gl_shader_fake::location_of(name); }

    // The same file serves as both stages and the geometry file is empty. The calls made by
    // construction are dropped before the shader is returned.
    std::unique_ptr<OGL_shader> make(const char* prefix, std::vector<std::string> uniforms = {"u_a", "u_b"})
    {
        auto shader = std::make_unique<OGL_shader>("inc_leaf.glsl", "", "inc_leaf.glsl", prefix, uniforms,
                                                   std::vector<OGL_buniform_t>{}, k_attributes);
        m_recorder.take();
        return shader;
    }

    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    int m_saved_ubo = 0;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_fake;
};

TEST_F(ShaderProgram, ConstructionBuildsEachStageFromFourPiecesAndLinks)
{
    OGL_shader shader("inc_leaf.glsl", "", "inc_leaf.glsl", "#define X 1\n", std::vector<std::string>{"u_a"},
                      std::vector<OGL_buniform_t>{}, k_attributes);
    // The fake numbers objects one after another, so the vertex and fragment stages follow the
    // program's id.
    const double program = shader.get_gl_id(), vs = program + 1, fs = program + 2;
    // Each stage is created, given four source strings, compiled, checked and attached. The
    // attributes are bound before the link, and the attribute and uniform locations are read only
    // after it.
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glCreateProgram", {}},
                                             {"glCreateShader", {GL_VERTEX_SHADER}},
                                             {"glShaderSource", {vs, 4}},
                                             {"glCompileShader", {vs}},
                                             {"glGetShaderiv", {vs, GL_COMPILE_STATUS}},
                                             {"glAttachShader", {program, vs}},
                                             {"glCreateShader", {GL_FRAGMENT_SHADER}},
                                             {"glShaderSource", {fs, 4}},
                                             {"glCompileShader", {fs}},
                                             {"glGetShaderiv", {fs, GL_COMPILE_STATUS}},
                                             {"glAttachShader", {program, fs}},
                                             {"glBindAttribLocation", {program, 0, loc("a_vertex")}},
                                             {"glBindAttribLocation", {program, 1, loc("a_color")}},
                                             {"glLinkProgram", {program}},
                                             {"glGetProgramiv", {program, GL_LINK_STATUS}},
                                             {"glGetAttribLocation", {program, loc("a_vertex")}},
                                             {"glGetAttribLocation", {program, loc("a_color")}},
                                             {"glGetUniformLocation", {program, loc("u_a")}}}));
    const std::vector<std::string> vertex = gl_shader_fake::last_pieces[GL_VERTEX_SHADER];
    const std::vector<std::string> fragment = gl_shader_fake::last_pieces[GL_FRAGMENT_SHADER];
    ASSERT_EQ(vertex.size(), 4u);
    ASSERT_EQ(fragment.size(), 4u);
    // Piece 0 is the header of each stage, so it differs between the vertex and the fragment
    // stage.
    EXPECT_EQ(vertex[0], OGL_glsl_stage_header(GL_VERTEX_SHADER));
    EXPECT_EQ(fragment[0], OGL_glsl_stage_header(GL_FRAGMENT_SHADER));
    // No geometry file: the common defines say so, and they are the same for both stages.
    EXPECT_EQ(vertex[1], OGL_glsl_common_defines(false));
    EXPECT_NE(vertex[1].find("#define HAS_GSHADER 0\n"), std::string::npos);
    EXPECT_EQ(fragment[1], vertex[1]);
    // Piece 2 is the prefix, passed through unchanged, and piece 3 is the text the fake serves for
    // the file.
    EXPECT_EQ(vertex[2], "#define X 1\n");
    EXPECT_EQ(vertex[3], "leaf text");
    // Uniform index 0 maps to the location read for its name after the link.
    EXPECT_EQ(shader.get_uniform_loc(0), loc("u_a"));
}

TEST_F(ShaderProgram, AnEmptyOrNullPrefixBecomesTheNoPrefixLine)
{
    // A null prefix and an empty one give the same placeholder line.
    for (const char* prefix : {static_cast<const char*>(nullptr), ""})
    {
        make(prefix);
        EXPECT_EQ(gl_shader_fake::last_pieces[GL_VERTEX_SHADER][2], "// no prefix\n");
    }
}

TEST_F(ShaderProgram, AProgramWithoutUniformsBlocksOrAttributesBuilds)
{
    // Null lists of uniforms, blocks and attributes are accepted, and the program still links
    // exactly once.
    OGL_shader shader("inc_leaf.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shader.uniform_count(), 0);
    const std::vector<gl_call> made = calls();
    EXPECT_EQ(
        std::count_if(made.begin(), made.end(), [](const gl_call& c) { return c.name == "glLinkProgram"; }),
        1);
}

TEST_F(ShaderProgram, BindChangesTheProgramOnlyWhenItDiffers)
{
    auto a = make(nullptr);
    auto b = make(nullptr);
    // The dirty bits are cleared so that only the marks made by the bind are seen.
    m_ctx.dirty = 0;
    a->bind();
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glUseProgram", {double(a->get_gl_id())}}}));
    EXPECT_EQ(m_ctx.dirty, OGL_DIRTY_PROGRAM);
    EXPECT_EQ(OGL_shader::current_shader, a.get());
    m_ctx.dirty = 0;
    // Binding the current program again makes no GL call and leaves the dirty bits alone.
    a->bind();
    EXPECT_EQ(calls(), std::vector<gl_call>{});
    EXPECT_EQ(m_ctx.dirty, 0u);
    b->bind();
    // The second unbind finds no current program and makes no call.
    OGL_shader::unbind_shaders();
    OGL_shader::unbind_shaders();
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{{"glUseProgram", {double(b->get_gl_id())}}, {"glUseProgram", {0}}}));
    EXPECT_EQ(m_ctx.dirty, OGL_DIRTY_PROGRAM);
    EXPECT_EQ(OGL_shader::current_shader, nullptr);
}

TEST_F(ShaderProgram, PopRestoresTheSavedProgramOrNone)
{
    auto a = make(nullptr);
    auto b = make(nullptr);
    // The saved entry is 'none', since nothing is bound yet.
    OGL_shader::push(); // none
    a->bind();
    OGL_shader::push(); // a
    b->bind();
    calls();
    OGL_shader::pop();
    EXPECT_EQ(OGL_shader::current_shader, a.get());
    m_ctx.dirty = 0;
    // Popping back to no program issues glUseProgram(0) but leaves the dirty bits as they were.
    OGL_shader::pop();
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{{"glUseProgram", {double(a->get_gl_id())}}, {"glUseProgram", {0}}}));
    EXPECT_EQ(OGL_shader::current_shader, nullptr);
    EXPECT_EQ(m_ctx.dirty, 0u);
}

TEST_F(ShaderProgram, SettersSendOnlyChangedValuesAndAgainAfterAReload)
{
    // The fake reports location -1 for u_b, as if the compiler had removed it.
    gl_shader_fake::missing = {"u_b"};
    auto shader = make(nullptr);
    shader->bind();
    calls();
    const double a = loc("u_a");
    shader->set_uniform_1i(0, 3);
    // The same value sent again to the same uniform is held back by the value cache.
    shader->set_uniform_1i(0, 3);
    // A setter of another kind is sent even with the same slot and same first value.
    shader->set_uniform_2f(0, 1.5f, 2.0f); // another kind: sent
    shader->set_uniform_2f(0, 1.5f, 2.0f);
    shader->set_uniform_2f(0, 1.5f, 2.5f);
    // A uniform at location -1 is skipped without a GL call.
    shader->set_uniform_1i(1, 4); // the program lacks it
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{
                  {"glUniform1i", {a, 3}}, {"glUniform2f", {a, 1.5, 2.0}}, {"glUniform2f", {a, 1.5, 2.5}}}));
    EXPECT_EQ(shader->get_uniform_loc(1), -1);
    // The reload clears the value cache, so the value sent last is sent once more afterwards.
    shader->reload(0);
    calls();
    shader->set_uniform_2f(0, 1.5f, 2.5f);
    EXPECT_EQ(calls(), (std::vector<gl_call>{{"glUniform2f", {a, 1.5, 2.5}}}));
}

TEST_F(ShaderProgram, ReloadReplacesTheStageObjectsOfTheSameProgram)
{
    auto shader = make(nullptr);
    // The reload detaches and deletes the old vertex stage before it creates the new one. It
    // deletes the old fragment stage as well and keeps the program object.
    const double program = shader->get_gl_id(), old_vs = program + 1, old_fs = program + 2;
    shader->reload(0);
    const std::vector<gl_call> made = calls();
    ASSERT_GE(made.size(), 4u);
    EXPECT_EQ(made[0], (gl_call{"glDetachShader", {program, old_vs}}));
    EXPECT_EQ(made[1], (gl_call{"glDeleteShader", {old_vs}}));
    EXPECT_EQ(made[2].name, "glCreateShader");
    EXPECT_NE(std::find(made.begin(), made.end(), gl_call{"glDeleteShader", {old_fs}}), made.end());
    EXPECT_EQ(
        std::count_if(made.begin(), made.end(), [](const gl_call& c) { return c.name == "glCreateProgram"; }),
        0);
}

TEST_F(ShaderProgram, TransformUploadGoesToTheUniformsNamedAndSkipsMinusOne)
{
    gl_shader_fake::missing = {"u_b"};
    auto shader = make(nullptr, {"u_mvp", "u_b", "u_mv"});
    shader->bind();
    // The combined matrix, a uniform the compiler removed, and none for the last two.
    OGL_set_shader_transforms(shader.get(), 0, 1, -1, -1);
    calls();
    // The matrix upload waits for the draw and is sent just before glDrawArrays.
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    const std::vector<gl_call> made = calls();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].name, "glUniformMatrix4fv");
    EXPECT_EQ(made[0].args[0], loc("u_mvp"));
    EXPECT_EQ(made[1].name, "glDrawArrays");

    auto other = make(nullptr, {"u_mvp", "u_b", "u_mv"});
    other->bind();
    // Index 2 names u_mv, which exists, so two matrices go out ahead of the draw.
    OGL_set_shader_transforms(other.get(), 0, 2, -1, -1);
    calls();
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    const std::vector<gl_call> both = calls();
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].args[0], loc("u_mvp"));
    EXPECT_EQ(both[1].args[0], loc("u_mv"));
}

// The block's fields take one and four floats; the null entry ends the list.
const uni_desc_entry_t k_light[] = {{1, "scale"}, {4, "colour"}, {0, nullptr}};
// Block "light" uses binding point 4.
const OGL_buniform_t k_blocks[] = {{"light", 4, k_light}, {nullptr, 0, nullptr}};

TEST_F(ShaderProgram, BlocksBindToTheirPointOrBecomeEmulatedUniforms)
{
    glExt.ubo_avail = 1;
    OGL_shader with_ubo("inc_leaf.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, k_blocks, nullptr);
    const double program = with_ubo.get_gl_id();
    std::vector<gl_call> made = calls();
    // With uniform buffers, the block's index is looked up by its name with a "ubo_" prefix and
    // tied to point 4 right after the link.
    EXPECT_EQ(std::vector<gl_call>(made.end() - 2, made.end()),
              (std::vector<gl_call>{{"glGetUniformBlockIndex", {program, loc("ubo_light")}},
                                    {"glUniformBlockBinding", {program, loc("ubo_light"), 4}}}));
    OGL_ubo* ubo = OGL_ubo_create(k_light);
    calls();
    // Applying a buffer binds it to the block's point and uploads nothing.
    with_ubo.apply_ubo(0, ubo);
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{{"glBindBufferBase", {GL_UNIFORM_BUFFER, 4, double(ubo->buffer)}}}));
    OGL_ubo_destroy(ubo);

    glExt.ubo_avail = 0;
    // Without uniform buffers, each field becomes a uniform named "block.field".
    OGL_shader without("inc_leaf.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, k_blocks, nullptr);
    without.bind();
    ubo = OGL_ubo_create(k_light);
    static_cast<float*>(OGL_ubo_map(ubo))[0] = 0.5f;
    OGL_ubo_unmap(ubo);
    calls();
    without.apply_ubo(0, ubo);
    // A second apply of an unchanged buffer sends nothing, so the two applies make only two calls.
    without.apply_ubo(0, ubo);
    made = calls();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], (gl_call{"glUniform1fv", {loc("light.scale"), 1, 0.5}}));
    EXPECT_EQ(made[1].name, "glUniform4fv");
    OGL_ubo_destroy(ubo);
}

// The log stream and standard output of the test, captured into files for the life of the object.
class captured_output
{
public:
    // The log stream is reopened on a file under its lock. Standard output is flushed first, so
    // text buffered before the capture goes to the old target, and then its descriptor is pointed
    // at a file. The FILE can be closed because dup2 has already copied its descriptor.
    captured_output() : m_dir("shader_output")
    {
        {
            UTL_log_lock lock;
            xer.open(m_dir + "log.txt");
        }
        std::fflush(stdout);
        m_saved_stdout = dup(fileno(stdout));
        std::FILE* out = std::fopen((m_dir + "out.txt").c_str(), "w");
        dup2(fileno(out), fileno(stdout));
        std::fclose(out);
    }
    // Flushing before the restore makes sure captured text reaches the file and not the terminal.
    ~captured_output()
    {
        std::fflush(stdout);
        dup2(m_saved_stdout, fileno(stdout));
        close(m_saved_stdout);
        UTL_log_lock lock;
        xer.close();
    }
    // The stream is flushed under the lock so the file holds everything written so far.
    std::string log()
    {
        {
            UTL_log_lock lock;
            xer.flush();
        }
        return test_read_file(m_dir + "log.txt");
    }
    std::string out()
    {
        std::fflush(stdout);
        return test_read_file(m_dir + "out.txt");
    }

private:
    test_temp_dir m_dir;
    int m_saved_stdout = -1;
};

TEST_F(ShaderProgram, AFailedUserReloadLogsEveryStageThenWarnsAndRetriesUntilItBuilds)
{
    auto shader = make("#define P 1\n");
    shader->bind();
    gl_shader_fake::failing_stages = {GL_VERTEX_SHADER};
    // The vertex stage fails once only, so the retry that follows the alert builds.
    gl_shader_fake::failures_left = 1;
    gl_shader_fake::compile_log = "0:3(1): error: syntax error\n";
    gl_shader_fake::link_fails = true;
    gl_shader_fake::link_log = "error: linking with uncompiled shader\n";
    std::vector<alert_record> alerts;
    std::string log_at_alert;
    // Reading the log inside the recorder shows what was written before the alert was raised.
    captured_output output;
    MACIBM_alert_set_recorder(
        [&](const alert_record& record)
        {
            alerts.push_back(record);
            log_at_alert = output.log();
        });
    calls();
    // Argument 1 makes the failure raise a warning rather than the fatal alert seen at
    // construction.
    shader->reload(1);
    MACIBM_alert_set_recorder(nullptr);

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].line1, "There was a problem processing a GLSL pixel shader.");
    EXPECT_EQ(alerts[0].line2, "You may need to rerun the installer or update your graphics drivers.");
    EXPECT_EQ(alerts[0].line3, "RESOURCE:inc_leaf.glsl");
    EXPECT_EQ(alerts[0].line4, "RESOURCE:inc_leaf.glsl");
    EXPECT_EQ(alerts[0].mode, alert_mode_warning);
    // Both logs, without their last character, each under the common defines and the prefix.
    const std::string preamble =
        "   (prefix:\n" + OGL_glsl_common_defines(false) + "#define P 1\nend prefix)\n";
    EXPECT_EQ(log_at_alert, "=====RESOURCE:inc_leaf.glsl=====\n" + preamble +
                                "0:3(1): error: syntax error\n" +
                                "=====RESOURCE:inc_leaf.glsl+RESOURCE:inc_leaf.glsl=====\n" + preamble +
                                "error: linking with uncompiled shader\n");
    EXPECT_EQ(output.out(),
              "RESOURCE:inc_leaf.glsl: 0:3(1): error: syntax error\n"
              "RESOURCE:inc_leaf.glsl+RESOURCE:inc_leaf.glsl: error: linking with uncompiled shader\n");

    // The fragment stage was compiled and attached and the link tried; the error flag read, the program
    // unbound, then a second attempt that builds.
    const std::vector<gl_call> made = calls();
    auto count = [&made](const char* name)
    { return std::count_if(made.begin(), made.end(), [name](const gl_call& c) { return c.name == name; }); };
    // Two attempts give two compiles and two attaches per attempt and one link each.
    EXPECT_EQ(count("glCompileShader"), 4);
    EXPECT_EQ(count("glAttachShader"), 4);
    EXPECT_EQ(count("glLinkProgram"), 2);
    EXPECT_EQ(count("glGetError"), 1);
    // After the failed attempt the program is unbound, and the record of the current program stays
    // empty.
    EXPECT_NE(std::find(made.begin(), made.end(), gl_call{"glUseProgram", {0}}), made.end());
    EXPECT_EQ(OGL_shader::current_shader, nullptr);
}

// In a death test: prints the alert's mode and lines on standard error, where the parent reads them.
void print_alerts()
{
    // Death tests match their pattern against standard error, so the alert is printed there.
    MACIBM_alert_set_recorder(
        [](const alert_record& record)
        {
            std::fprintf(stderr, "alert mode %d: %s|%s|%s|%s\n", int(record.mode), record.line1.c_str(),
                         record.line2.c_str(), record.line3.c_str(), record.line4.c_str());
        });
}

// Any normal exit passes, whatever its status code.
bool exited(int status)
{
    return WIFEXITED(status);
}

// A stage that fails during construction raises the alert with mode 2, and the process exits.
TEST_F(ShaderProgram, AFailedBuildAtConstructionIsFatal)
{
    gl_shader_fake::failing_stages = {GL_FRAGMENT_SHADER};
    gl_shader_fake::failures_left = 1;
    gl_shader_fake::compile_log = "0:1(1): error: bad\n";
    EXPECT_EXIT(
        {
            print_alerts();
            make(nullptr);
        },
        exited,
        "alert mode 2: There was a problem processing a GLSL pixel shader\\.\\|You may need to rerun the "
        "installer or update your graphics drivers\\.\\|RESOURCE:inc_leaf\\.glsl\\|RESOURCE:inc_leaf\\.glsl");
}

// A stage file that is not built in is reported by its resource name before the process exits.
TEST_F(ShaderProgram, AStageFileThatIsNotBuiltInIsFatal)
{
    EXPECT_EXIT(
        {
            print_alerts();
            OGL_shader("no_such_shader.glsl", nullptr, "inc_leaf.glsl", nullptr, nullptr, nullptr, nullptr);
        },
        exited,
        "alert mode 2: We were unable to load the shader file:\\|RESOURCE:no_such_shader\\.glsl\\|\\|Re-run "
        "the "
        "Nimbrel installer/updater to correct this problem\\.");
}
} // namespace
