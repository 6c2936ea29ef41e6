#pragma once

#include "core/OGL/OGL_context.h"

#include "tests/support/test_support.h"

#include <string>
#include <vector>

// A stand-in for GL buffer objects under the live gl_call_recorder (made first, outliving this): buffers
// are named 1, 2, ... and keep their bytes; glBufferData, glBufferSubData, glGetBufferSubData, glMapBuffer,
// glMapBufferRange and glUnmapBuffer act on the buffer bound to their target, so what a test reads back is
// what the code under test sent. Every call is recorded in the recorder with its numbers (a data pointer
// as its address). It also records glVertexAttribDivisorARB and glVertexAttrib4fv (with the four values),
// and glGetError answers GL_OUT_OF_MEMORY once after a refused mapping. The destructor puts the previous
// slots back. Main thread; one at a time.
class gl_fake_buffers
{
public:
    gl_fake_buffers();
    ~gl_fake_buffers();
    gl_fake_buffers(const gl_fake_buffers&) = delete;
    gl_fake_buffers& operator=(const gl_fake_buffers&) = delete;

    // Makes every later glMapBuffer and glMapBufferRange answer null (or map again).
    void refuse_mapping(bool refuse);
    // Loads or removes glMapBufferRange in `glExt`.
    void offer_map_range(bool offer);

    // The bytes of buffer `name` (empty when it has no storage).
    std::vector<unsigned char> bytes(unsigned name) const;
    // Buffers made and not deleted.
    size_t live_buffers() const;
    // Whether buffer `name` is mapped now.
    bool mapped(unsigned name) const;
};

// Sends the log file stream `xer` into a private file while it lives.
class xer_log_capture
{
public:
    xer_log_capture();
    ~xer_log_capture();
    xer_log_capture(const xer_log_capture&) = delete;
    xer_log_capture& operator=(const xer_log_capture&) = delete;
    // What was logged so far.
    std::string text();

private:
    const test_temp_dir m_folder{"xer"};
    const std::string m_path = m_folder + "log.txt";
};
