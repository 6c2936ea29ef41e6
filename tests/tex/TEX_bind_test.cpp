// labels: unit
// The texture bind cache over a recording GL table: repeated binds reach GL once, other units switch the
// active unit and back, the caches are per target and forgotten by TEX_reset_bind, and "perf/kill_tex"
// replaces every name but 451 by the grey texture.
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/memory/UTL_stat.h"
#include "tests/tex/TEX_gl_stub_fixture.h"

#include <gtest/gtest.h>

namespace
{
tex_gl_call bind(unsigned target, unsigned name)
{
    return {"glBindTexture", {static_cast<double>(target), static_cast<double>(name)}};
}

tex_gl_call active(int unit)
{
    return {"glActiveTexture", {static_cast<double>(GL_TEXTURE0 + unit)}};
}

class BindCache : public testing::Test
{
protected:
    void SetUp() override { TEX_reset_bind(); }
    void TearDown() override
    {
        TEX_reset_bind();
        gKillTex.value = 0.0f;
        g_blank_gray = 0;
    }

    tex_gl_stub gl;
};

TEST_F(BindCache, ARepeatedBindReachesGLOnce)
{
    TEX_bind_ref(7, 0, 0, GL_TEXTURE_2D);
    TEX_bind_ref(7, 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(gl.take(), std::vector<tex_gl_call>{bind(GL_TEXTURE_2D, 7)});
}

TEST_F(BindCache, AnotherUnitIsMadeActiveAndUnitZeroRestored)
{
    TEX_bind_ref(7, 2, 0, GL_TEXTURE_2D);
    EXPECT_EQ(gl.take(), (std::vector<tex_gl_call>{active(2), bind(GL_TEXTURE_2D, 7), active(0)}));
    TEX_bind_ref(7, 2, 0, GL_TEXTURE_2D);
    TEX_bind_ref(7, 0, 0, GL_TEXTURE_2D); // unit 0 has its own entry
    EXPECT_EQ(gl.take(), std::vector<tex_gl_call>{bind(GL_TEXTURE_2D, 7)});
}

TEST_F(BindCache, CachesArePerTarget)
{
    TEX_bind_ref(5, 0, 0, GL_TEXTURE_2D);
    TEX_bind_ref(5, 0, 0, GL_TEXTURE_3D);
    TEX_bind_ref(5, 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(gl.take(), (std::vector<tex_gl_call>{bind(GL_TEXTURE_2D, 5), bind(GL_TEXTURE_3D, 5)}));
}

TEST_F(BindCache, ResetForgetsEveryTargetAndUnit)
{
    const unsigned targets[] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY};
    for (unsigned target : targets)
        TEX_bind_ref(9, 15, 0, target);
    gl.take();
    TEX_reset_bind();
    for (unsigned target : targets)
    {
        SCOPED_TRACE(target);
        TEX_bind_ref(9, 15, 0, target);
        EXPECT_EQ(gl.take(), (std::vector<tex_gl_call>{active(15), bind(target, 9), active(0)}));
    }
}

TEST_F(BindCache, KillTexBindsGreyForEveryNameButTheInterfaceSheet)
{
    g_blank_gray = 33;
    gKillTex.value = 1.0f;
    TEX_bind_ref(451, 0, 0, GL_TEXTURE_2D);
    TEX_bind_ref(12, 1, 0, GL_TEXTURE_2D);
    EXPECT_EQ(gl.take(), (std::vector<tex_gl_call>{bind(GL_TEXTURE_2D, 451), active(1),
                                                   bind(GL_TEXTURE_2D, 33), active(0)}));
}
} // namespace
