// labels: unit
// The texture code's GL table as the render layer fills it from a capability record: GL 1.x entry points
// through the lookup, the compressed upload from the record, and the limits and flags.
#include "core/OGL/OGL_extensions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
void compressed_upload(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) {}

TEST(TexGLTable, FilledFromTheRecordAndTheLookup)
{
    std::map<std::string, int> addresses;
    OGL_proc_lookup lookup = [&](const char* name) -> void*
    {
        int& slot = addresses[name];
        return &slot;
    };
    OGL_extensions record;
    record.max_texture_size = 1024;
    record.aniso_avail = 1;
    record.texture_rg = 1;
    record.framebuffer_srgb = 1;
    record.subtex_avail = 0;
    record.extensions = "GL_ARB_foo GL_EXT_texture_compression_s3tc GL_ARB_bar";
    record.glCompressedTexImage2D = compressed_upload;

    TEX_gl_table table = OGL_tex_gl_table(record, lookup);
    EXPECT_EQ(reinterpret_cast<void*>(table.glBindTexture), &addresses["glBindTexture"]);
    EXPECT_EQ(reinterpret_cast<void*>(table.glTexImage2D), &addresses["glTexImage2D"]);
    EXPECT_EQ(reinterpret_cast<void*>(table.glActiveTexture), &addresses["glActiveTexture"]);
    EXPECT_EQ(reinterpret_cast<void*>(table.glTexImage3D), &addresses["glTexImage3D"]);
    EXPECT_EQ(reinterpret_cast<void*>(table.glGetTexImage), &addresses["glGetTexImage"]);
    EXPECT_EQ(table.glCompressedTexImage2D, compressed_upload);
    EXPECT_EQ(table.max_texture_size, 1024);
    EXPECT_EQ(table.aniso_avail, 1);
    EXPECT_EQ(table.texture_rg, 1);
    EXPECT_EQ(table.srgb_avail, 1);
    EXPECT_EQ(table.subtex_avail, 0);
    EXPECT_EQ(table.s3tc_avail, 1);
    EXPECT_EQ(addresses.size(), 13u); // every GL 1.x entry point was asked for
}

TEST(TexGLTable, WithoutEntryPointsOrLimitsTheStandInsStay)
{
    OGL_extensions record;
    TEX_gl_table table = OGL_tex_gl_table(record, [](const char*) -> void* { return nullptr; });
    TEX_gl_table defaults;
    EXPECT_EQ(table.glBindTexture, defaults.glBindTexture);
    EXPECT_EQ(table.glCompressedTexImage2D, defaults.glCompressedTexImage2D);
    EXPECT_EQ(table.max_texture_size, 4096);
    EXPECT_EQ(table.s3tc_avail, 0);
    table.glBindTexture(GL_TEXTURE_2D, 1); // does nothing, and does not crash
}
} // namespace
