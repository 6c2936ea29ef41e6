#pragma once

#include "core/OGL/OGL_context.h"

#include <ostream>
#include <string>
#include <vector>

// One GL call as the state cache made it: the function's name and its arguments as numbers (a pointer
// argument as its address, which is a byte offset for attribute pointers from a null base; a matrix as
// its 16 values).
struct gl_call
{
    std::string name;
    std::vector<double> args;
    bool operator==(const gl_call& other) const { return name == other.name && args == other.args; }
};

void PrintTo(const gl_call& call, std::ostream* out);

// A pointer argument as a recorded call holds it.
double gl_call_address(const void* p);
// The calls of one name, in order.
std::vector<gl_call> gl_calls_named(const std::vector<gl_call>& calls, const std::string& name);

// While it lives, every GL call that the state cache, the matrix calls and the drawing code make (the GL 1.1
// table `g_gl11` and the slots of `glExt` they use, glGenQueries among them) is recorded. With `forward` each
// call then goes on to the function that was installed before (a real driver); without it nothing lies
// beneath (the stub). The destructor puts the previous pointers back. Main thread; one recorder at a time.
class gl_call_recorder
{
public:
    explicit gl_call_recorder(bool forward);
    ~gl_call_recorder();
    gl_call_recorder(const gl_call_recorder&) = delete;
    gl_call_recorder& operator=(const gl_call_recorder&) = delete;

    // The calls recorded since the last take, oldest first; clears the record.
    std::vector<gl_call> take();

    // What the stub answers when nothing lies beneath. glGenBuffers hands out names 1, 2, 3, ... per
    // recorder; glMapBuffer maps a zeroed copy of the storage last given to the target with glBufferData
    // (null when `refuse` is set); glGetQueryObjectiv answers `result`.
    void refuse_mapping(bool refuse);
    void set_query_result(int result);
    // The bytes of the storage that glMapBuffer of `target` hands out.
    size_t mapped_size(GLenum target) const;
};

// Adds a call to the record of the live recorder (for other fakes of the suite that answer GL calls
// themselves).
void gl_call_record(gl_call call);
