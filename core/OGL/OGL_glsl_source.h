#pragma once

#include <GL/gl.h>

#include <string>

class xmap_class;

// How the text that the GL compiler receives for one shader stage is put together from the built-in
// shader files. A stage's source is four pieces, handed to glShaderSource in this order: the stage header
// (version line and stage defines), the common defines, the program's prefix, and the file text with its
// `#include "name"` directives expanded. Every piece is built afresh at each build of a program. The
// capability flags come from `glExt`. Main thread (the log stream is written under the log's lock).

// The common defines of one build: the platform lines, then LIMITED, HAS_GSHADER (`has_geometry`: the
// program names a geometry file), HAS_SRGB, HAS_SHADER_LOD, HAS_UBO and HAS_ARRAY_TEX, each
// "#define NAME 0\n" or "#define NAME 1\n".
std::string OGL_glsl_common_defines(bool has_geometry);

// The stage header for GL_VERTEX_SHADER, GL_GEOMETRY_SHADER_EXT or GL_FRAGMENT_SHADER: the version line
// chosen from `core_profile` and `glsl_version` (none below GLSL 1.20), then the VSHADER, GSHADER and
// FSHADER defines with the stage's own set to 1.
std::string OGL_glsl_stage_header(GLenum stage);

// Appends the text of the open file `file` to `out` with every `#include "name"` expanded from the
// built-in file "RESOURCE:name", nested up to `budget` levels. The search is textual: it also expands
// directives inside comments and disabled sections. A directive naming no built-in file stays as it is;
// one met with the budget spent stays too and is logged; a directive without a closing quote is logged and
// ends the expansion of that file's text. Log lines go straight to `xer`.
void do_glsl_substitutions(const xmap_class& file, std::string& out, int budget);

// The include depth budget of a stage file.
constexpr int OGL_GLSL_INCLUDE_BUDGET = 10;
