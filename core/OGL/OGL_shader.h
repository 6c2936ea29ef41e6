#pragma once

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_uniform_block.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// One linked GLSL program built from built-in shader files (OGL_glsl_source.h): a vertex file, an optional
// geometry file and a fragment file (as a rule the same file), a prefix text, uniform names (addressed by
// their index in the list), uniform blocks and vertex-attribute names (the attribute at index i is bound to
// attribute index i; users pass `k_std_attr_names`). It owns its GL program and stage objects, keeps the
// uniform values last sent, and holds its uniform blocks' per-program state (OGL_uniform_block.h).
//
// The class keeps the one process-wide record of the current program, with a save stack, and a registry of
// every live program. Everything runs on the main thread with the GL context current; nothing is locked.
class OGL_shader
{
public:
    // The value last sent to one uniform: kind 0 nothing since the last build, 1 one integer (stored as a
    // float), 6 two floats.
    struct uniform_cache_t
    {
        int32_t kind = 0;
        float values[4] = {};
    };

    // Builds the program at once. A name is a built-in file name without "RESOURCE:"; an empty (or null)
    // geometry name means no geometry stage; an empty (or null) prefix gives "// no prefix\n". The C-string
    // form takes null-terminated name arrays and a block array ended by a null name; each may be null. A
    // stage file that is not built in, a stage that does not compile or a program that does not link is the
    // fatal alert: the process ends.
    OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
               const char* prefix, const std::vector<std::string>& uniforms,
               const std::vector<OGL_buniform_t>& blocks, const std::vector<std::string>& attributes);
    OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix,
               const char* const* uniforms, const OGL_buniform_t* blocks, const char* const* attributes);
    // Deletes the GL objects. The current-program record is left as it is.
    ~OGL_shader();
    OGL_shader(const OGL_shader&) = delete;
    OGL_shader& operator=(const OGL_shader&) = delete;

    // Rebuilds the program from its files: same program name, new stage objects, locations read anew, the
    // uniform-value cache emptied. `user_request` 0 is a build that must succeed (a failure is the fatal
    // alert); 1 a rebuild the user asked for: a failure is a warning alert, after which the build is tried
    // again until it succeeds, with no program current in between.
    void reload(int user_request);
    // reload(user_request) on every live program, in registry order.
    static void reload_all_shaders(int user_request);

    // Makes this program current: glUseProgram and the calling thread's OGL_DIRTY_PROGRAM bit, only when
    // it is not current already.
    void bind();
    // Makes no program current (glUseProgram(0) only when one was); no dirty bit.
    static void unbind_shaders();
    // Saves the current program (or none) on the save stack; pop makes the last saved one current again
    // (as bind does, or as unbind_shaders for none). pop only after a matching push.
    static void push();
    static void pop();

    unsigned get_gl_id() const { return m_program; }
    // The location of uniform `index` (below the number of uniform names), -1 when the program lacks it.
    int get_uniform_loc(int index) const;

    // Sends the value when the uniform exists and its cache entry differs in kind or value; otherwise
    // nothing. The program must be current.
    void set_uniform_1i(int index, int value)
    {
        uniform_cache_t& cached = m_uniform_cache[index];
        if (m_uniform_locations[index] == -1 || (cached.kind == 1 && cached.values[0] == float(value)))
            return;
        cached.kind = 1;
        cached.values[0] = float(value);
        glExt.glUniform1i(m_uniform_locations[index], value);
    }
    void set_uniform_2f(int index, float x, float y)
    {
        uniform_cache_t& cached = m_uniform_cache[index];
        if (m_uniform_locations[index] == -1 ||
            (cached.kind == 6 && cached.values[0] == x && cached.values[1] == y))
            return;
        cached.kind = 6;
        cached.values[0] = x;
        cached.values[1] = y;
        glExt.glUniform2f(m_uniform_locations[index], x, y);
    }

    // Gives block `block`'s current values to this program: with uniform buffer objects by binding the
    // buffer to the block's binding point, otherwise as plain uniforms (the program must be current).
    void apply_ubo(int block, OGL_ubo* ubo);

    // Writes the stage sources GL holds to the log and to files "RESOURCE:broken_vshad.glsl" (and gshad,
    // fshad) in the application folder.
    void dump();

    int uniform_count() const { return static_cast<int>(m_uniform_names.size()); }

    static OGL_shader* current_shader;
    static std::vector<OGL_shader*> stack;
    static std::set<OGL_shader*> shaders;

private:
    void init(const std::string& vertex, const std::string& geometry, const std::string& fragment,
              const char* prefix);
    bool build_once(const std::string& common_defines);
    unsigned build_stage(unsigned old_object, GLenum stage, const std::string& path,
                         const std::string& common_defines, bool* compiled);
    void read_locations();
    void bind_blocks();
    void report_failure(int user_request);
    // A stage object's compile log (its info log without the last character) written as log_info does.
    void log_shader_obj(unsigned object, const std::string& name, const std::string& common_defines);
    void log_info(const std::string& name, const std::string& common_defines, const std::string& text);

    unsigned m_program = 0;
    unsigned m_vertex = 0, m_geometry = 0, m_fragment = 0;
    std::string m_vertex_path, m_geometry_path, m_fragment_path;
    std::string m_prefix;
    std::vector<std::string> m_uniform_names;
    std::vector<std::string> m_attribute_names;
    std::vector<int32_t> m_uniform_locations;
    std::vector<int32_t> m_attribute_locations;
    std::vector<uniform_cache_t> m_uniform_cache;
    std::vector<OGL_buniform_t> m_blocks;
    std::vector<uint64_t> m_last_generations;
    std::vector<uni_desc_for_shader_t*> m_block_descs;
};

// The function of the debug command "Reload Pixel Shaders...": reload(1) on every live program.
void do_reload();

// Installs the standard transform upload (OGL_matrix_stack.h) for `shader`: each index into its uniform
// names (or -1 for none) becomes that uniform's location, and the next draw uploads the combined
// model-view-projection, modelview, projection and inverse-modelview matrices to the locations that are not
// -1. The program must be current when that draw runs.
void OGL_set_shader_transforms(OGL_shader* shader, int combined, int modelview, int projection,
                               int inverse_modelview);
