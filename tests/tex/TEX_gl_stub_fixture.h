#pragma once

#include "core/TEX/TEX_gl.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// One GL call of the texture code: the function's name and its arguments as numbers (pointers as 0 for
// null and 1 otherwise).
struct tex_gl_call
{
    std::string name;
    std::vector<double> args;
    bool operator==(const tex_gl_call& other) const { return name == other.name && args == other.args; }
};

void PrintTo(const tex_gl_call& call, std::ostream* out);

// While it lives, the texture code's GL table `g_tex_gl` is a set of recording stubs with the capability
// values of `g_tex_gl` as it found them (tests change them on `g_tex_gl` directly). glGenTextures hands out
// 100, 101, ... ; glGetTexLevelParameteriv answers from `level_parameters`. The destructor puts the saved
// table back. Main thread; one at a time.
class tex_gl_stub
{
public:
    tex_gl_stub();
    ~tex_gl_stub();
    tex_gl_stub(const tex_gl_stub&) = delete;
    tex_gl_stub& operator=(const tex_gl_stub&) = delete;

    // The calls recorded since the last take, oldest first; clears the record.
    std::vector<tex_gl_call> take();
    // The recorded calls of one function (without clearing).
    std::vector<tex_gl_call> calls_of(const std::string& name) const;

    // What glGetTexLevelParameteriv answers for GL_TEXTURE_COMPRESSED and
    // GL_TEXTURE_COMPRESSED_IMAGE_SIZE.
    int compressed = 0;
    int compressed_size = 0;
    // What glGetTexImage writes: `readback` is copied into the destination.
    std::vector<unsigned char> readback;
    // The bytes of every glTexSubImage2D of GL_UNSIGNED_BYTE data, in call order.
    std::vector<std::vector<unsigned char>> sub_images;

private:
    TEX_gl_table m_saved;
};

// The texture manager emptied before and after each test, with the recording stub in place and the thread
// layer's main-thread state as the test process has it.
class TexManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    tex_gl_stub gl;
};

// Empties the texture manager: deletes every texture object in its table and clears the map, the cached
// objects, the failure flags, g_blank_gray and the bind cache.
void tex_reset_manager();
