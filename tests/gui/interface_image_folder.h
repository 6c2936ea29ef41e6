#pragma once

// A private application folder whose interface folder holds the pictures a test writes, with a GL state
// record over the render layer tests' stub GL so that the image cache can load them and a draw context
// can record draws. Link ogl_test_fixtures and embed the built-in shaders.
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_ops.h"
#include "core/types/hl_globals.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class interface_image_folder : public testing::Test
{
protected:
    void SetUp() override
    {
        m_saved_app_path = app_path;
        app_path = m_app.path();
        for (const char* folder : {"Resources", "Resources/bitmaps", "Resources/bitmaps/interface"})
            ASSERT_EQ(make_folder(m_app + folder), 0);
        m_previous = OGL_swap_ctx_for_thread(&m_gl);
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        tman.TEX_init();
        m_dc.init(4096 * 16, 4096 * 4);
    }
    void TearDown() override
    {
        m_dc.kill();
        gui_mark_frame();
        gui_purge_unused();
        for (int ref : {1, 2, 3, 5})
            tman.unload_texture(ref);
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        g_vbo.set_format(0, 0, 0, 0, 0);
        OGL_swap_ctx_for_thread(m_previous);
        app_path = m_saved_app_path;
    }

    // A grey picture of the given size in the interface folder.
    void plain_picture(const std::string& name, int width, int height)
    {
        std::vector<unsigned char> pixels(size_t(width) * height * 4, 200);
        ASSERT_TRUE(write_png_to_disk(m_app + ("Resources/bitmaps/interface/" + name), width, height, 4,
                                      pixels.data()));
    }

    test_temp_dir m_app{"gui_layout_images"};
    std::string m_saved_app_path;
    OGL_context m_gl;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    OGL_draw_context m_dc;
};
