#pragma once

#include <string>

// The symbolic name of a GL enumerant, for log messages: texture formats, framebuffer status codes,
// primitive modes, data and uniform types, vertex attribute queries, error codes and debug-output
// enumerants. A token outside that set gives "0x" and eight lowercase hexadecimal digits. Since the
// primitive GL_POINTS is 0, the no-error code also reads "GL_POINTS". No state; any thread.
std::string OGL_get_token_name(unsigned token);
