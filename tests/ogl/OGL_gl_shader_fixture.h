#pragma once

#include "core/OGL/OGL_context.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// A stand-in GL for the shader entry points of `glExt`: it hands out program, shader and buffer names,
// keeps each shader's source as glShaderSource received it, answers compile and link status and info logs
// as the test sets them, and gives every uniform and attribute a location unless the test marks it
// missing. Every call is recorded in the live gl_call_recorder (which must be made first and outlive it)
// with its numeric arguments; a name argument is recorded through `names` (its index there). The
// destructor puts the previous slots back. Main thread; one at a time.
class gl_shader_fake
{
public:
    gl_shader_fake();
    ~gl_shader_fake();
    gl_shader_fake(const gl_shader_fake&) = delete;
    gl_shader_fake& operator=(const gl_shader_fake&) = delete;

    // The text of each shader object as the four pieces (or however many) joined, by shader name.
    static std::map<unsigned, std::string> sources;
    // The pieces of the last glShaderSource per stage type.
    static std::map<GLenum, std::vector<std::string>> last_pieces;
    // The kind (GL_VERTEX_SHADER ...) of each shader name.
    static std::map<unsigned, GLenum> shader_types;
    // Stage types whose compiles fail while `failures_left` is above 0 (each failed build attempt uses one)
    // and the log they give.
    static std::set<GLenum> failing_stages;
    static int failures_left;
    static std::string compile_log;
    static bool link_fails;
    static std::string link_log;
    // Uniform (and attribute) names the program lacks: location -1.
    static std::set<std::string> missing;
    // The location given to each name: its index here (added on first sight), plus 1.
    static std::vector<std::string> names;

    static int location_of(const std::string& name);
};
