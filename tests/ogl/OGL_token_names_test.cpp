// labels: unit
#include "core/OGL/OGL_token_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

// Values as the GL registry assigns them, written out here rather than taken from the GL headers.
TEST(GLTokenNames, KnownTokensGiveTheirNames)
{
    struct Case
    {
        unsigned token;
        const char* name;
    };
    const Case cases[] = {
        {0, "GL_POINTS"},
        {4, "GL_TRIANGLES"},
        {9, "GL_POLYGON"},
        {0x1407, "GL_2_BYTES"},
        {0x140A, "GL_DOUBLE"},
        {1280, "GL_INVALID_ENUM"},
        {1282, "GL_INVALID_OPERATION"},
        {1285, "GL_OUT_OF_MEMORY"},
        {0x8056, "GL_RGBA4"},
        {0x8058, "GL_RGBA8"},
        {0x8814, "GL_RGBA32F_ARB"},
        {0x881F, "GL_LUMINANCE_ALPHA16F_ARB"},
        {0x88F0, "GL_DEPTH24_STENCIL8_EXT"},
        {0x81A6, "GL_DEPTH_COMPONENT24_ARB"},
        {0x83F0, "GL_COMPRESSED_RGB_S3TC_DXT1_EXT"},
        {0x83F3, "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT"},
        {0x8CD6, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"},
        {0x8CDD, "GL_FRAMEBUFFER_UNSUPPORTED_EXT"},
        {0x8B5E, "GL_SAMPLER_2D"},
        {0x8B5C, "GL_FLOAT_MAT4"},
        {0x8D70, "GL_RGBA32UI_EXT"},
        {0x8D9E, "GL_RGBA_INTEGER_MODE_EXT"},
        {0x8227, "GL_RG"},
        {0x823C, "GL_RG32UI"},
        {0x8C43, "GL_SRGB8_ALPHA8_EXT"},
        {0x8C4F, "GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT"},
        {0x8622, "GL_VERTEX_ATTRIB_ARRAY_ENABLED"},
        {0x8242, "GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB"},
        {0x9148, "GL_DEBUG_SEVERITY_LOW_ARB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OGL_get_token_name(c.token), c.name) << "token " << c.token;
}

TEST(GLTokenNames, UnknownTokensPrintInEightLowercaseHexDigits)
{
    struct Case
    {
        unsigned token;
        const char* text;
    };
    const Case cases[] = {
        {36053, "0x00008cd5"},                              // the complete framebuffer status is not named
        {65535, "0x0000ffff"},      {0x1908, "0x00001908"}, // GL_RGBA itself is not in the table
        {0xDEADBEEF, "0xdeadbeef"}, {0xFFFFFFFF, "0xffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OGL_get_token_name(c.token), c.text);
}

// Every GL enumerant of the table lies below 0x10000: scanning that range finds each name once.
TEST(GLTokenNames, TheTableNames216DistinctTokens)
{
    std::set<std::string> names;
    int named = 0;
    for (unsigned token = 0; token < 0x10000; ++token)
    {
        std::string name = OGL_get_token_name(token);
        if (name.compare(0, 2, "0x") == 0)
            continue;
        EXPECT_EQ(name.compare(0, 3, "GL_"), 0) << name;
        names.insert(name);
        ++named;
    }
    EXPECT_EQ(named, 216);
    EXPECT_EQ(names.size(), 216u);
}

} // namespace
