#pragma once

// A private application folder whose interface folder holds the pictures a test writes, with a GL state
// record over the render layer tests' stub GL so that the image cache can load them and a draw context
// can record draws; afterwards the image cache is empty and the texture manager's textures are handed back.
// The base of this folder's picture-reading widget tests. Link ogl_test_fixtures and embed the built-in
// shaders.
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
    // `stem` names the temporary application folder.
    explicit interface_image_folder(const char* stem = "gui_layout_images") : m_app(stem) {}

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
        // A frame without a fetch releases every picture the test cached.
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

    // A picture of the given size in the interface folder, every byte of every pixel `value`.
    void filled_picture(const std::string& name, int width, int height, unsigned char value)
    {
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, value);
        ASSERT_TRUE(write_png_to_disk(m_app + (k_interface_folder + name), width, height, 4, pixels.data()))
            << name;
    }
    // A grey picture of the given size in the interface folder.
    void plain_picture(const std::string& name, int width, int height)
    {
        filled_picture(name, width, height, 200);
    }

    // The interface folder below the application folder.
    static constexpr const char* k_interface_folder = "Resources/bitmaps/interface/";

    test_temp_dir m_app;
    std::string m_saved_app_path;
    OGL_context m_gl;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
    OGL_draw_context m_dc;
};
