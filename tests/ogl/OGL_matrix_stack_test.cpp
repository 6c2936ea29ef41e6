// labels: unit
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_transform.h"
#include "core/types/UTL_alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Copies a 16-float matrix into a vector, so EXPECT_EQ can compare whole matrices and print them
// on failure.
std::vector<float> values(const float* m)
{
    return std::vector<float>(m, m + 16);
}

// A fresh record current on this thread for the test's length.
class MatrixStack : public testing::Test
{
protected:
    // The OGL_ calls act on the thread's current record, so the tests can read their effects
    // straight from m_ctx.
    void SetUp() override { m_previous = OGL_swap_ctx_for_thread(&m_ctx); }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
};

TEST_F(MatrixStack, ANewRecordStartsAsDescribed)
{
    float identity[16];
    setIdentityMatrixf(identity);
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_SYNC));
    EXPECT_EQ(values(m_ctx.mv), values(identity));
    EXPECT_EQ(values(m_ctx.proj), values(identity));
    EXPECT_TRUE(m_ctx.cur_matrix == m_ctx.mv && m_ctx.cur_stack == m_ctx.mv_stack &&
                m_ctx.cur_stack_top == &m_ctx.mv_stack_top);
    EXPECT_EQ(m_ctx.cur_stack_limit, 40);
    // The scissor starts as {0, 0, -1, -1}.
    EXPECT_EQ(std::vector<int>(m_ctx.scissor, m_ctx.scissor + 4), (std::vector<int>{0, 0, -1, -1}));
    EXPECT_EQ(values(__g_gl.mv), values(identity));
    // The attribute name table holds "a_texcoord0" at index 8 and a null pointer at index 12.
    EXPECT_STREQ(k_std_attr_names[8], "a_texcoord0");
    EXPECT_EQ(k_std_attr_names[12], nullptr);
}

// Each call on the current matrix, from a known start, against the matrix math it must match.
TEST_F(MatrixStack, CallsOnTheCurrentMatrixMultiplyOnTheRightAndSetTheBit)
{
    // Column-major, with distinct entries and the translation 5, 6, 7 in elements 12 to 14. m is a
    // 90° turn about z followed by a move of (3, 4, 0).
    const float start[16] = {1, 2, 0, 0, -1, 1, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    // The same values as m in double, for the d variants.
    const double md[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    // start x m, worked by hand: columns of start combined by m's columns.
    const float product[16] = {-1, 1, 0, 0, -1, -2, 0, 0, 0, 0, 2, 0, 4, 16, 7, 1};

    struct matrix_case
    {
        const char* name;
        void (*call)();
        std::vector<float> expected;
    };
    // The translate, rotate and scale results come from the library's own helpers applied to a
    // copy of start. These cases therefore check that the wrappers apply those helpers to the
    // current matrix on the right, not the helpers' arithmetic.
    float expect_translate[16], expect_rotate[16], expect_scale[16], expect_ortho[16];
    std::memcpy(expect_translate, start, sizeof start);
    applyTranslationf(expect_translate, 1, 2, 3);
    std::memcpy(expect_rotate, start, sizeof start);
    applyRotationf(expect_rotate, 30, 0, 0, 1);
    std::memcpy(expect_scale, start, sizeof start);
    applyScalef(expect_scale, 2, 3, 4);
    float ortho[16];
    buildOrthoMatrixf(ortho, 0, 800, 0, 600, -1, 1);
    std::memcpy(expect_ortho, ortho, sizeof ortho);
    // start × ortho worked out by hand, using only ortho's diagonal and its elements 12 to 14.
    // Each of the first three columns is a scaled column of start. The translation column is
    // start's own plus start's columns weighted by ortho[12], ortho[13] and ortho[14]; for example
    // x = 5 + 1·o12 − 1·o13.
    expect_ortho[12] = 5 + ortho[12] * 1 + ortho[13] * -1;
    expect_ortho[13] = 6 + ortho[12] * 2 + ortho[13] * 1;
    expect_ortho[0] = ortho[0], expect_ortho[1] = 2 * ortho[0], expect_ortho[4] = -ortho[5];
    expect_ortho[5] = ortho[5], expect_ortho[10] = 2 * ortho[10], expect_ortho[14] = 7 + 2 * ortho[14];

    // Static, so the captureless lambdas can turn into the plain function pointers that
    // matrix_case holds and still reach m and md.
    static const float* s_m = m;
    static const double* s_md = md;
    const matrix_case cases[] = {
        {"identity", [] { OGL_LoadIdentity(); }, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"load float", [] { OGL_LoadMatrixf(s_m); }, values(m)},
        {"load double", [] { OGL_LoadMatrixd(s_md); }, values(m)},
        {"multiply float", [] { OGL_MultMatrixf(s_m); }, values(product)},
        {"multiply double", [] { OGL_MultMatrixd(s_md); }, values(product)},
        {"translate", [] { OGL_Translatef(1, 2, 3); }, values(expect_translate)},
        {"rotate", [] { OGL_Rotatef(30, 0, 0, 1); }, values(expect_rotate)},
        {"scale", [] { OGL_Scalef(2, 3, 4); }, values(expect_scale)},
        {"ortho", [] { OGL_Ortho(0, 800, 0, 600, -1, 1); }, values(expect_ortho)},
    };
    // Every case runs in both modes; the matrix not selected must come through bit for bit
    // unchanged.
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION})
        for (const matrix_case& c : cases)
        {
            SCOPED_TRACE(c.name);
            OGL_MatrixMode(mode);
            // Resetting to start before every case makes each multiply case begin from the same
            // known matrix.
            std::memcpy(m_ctx.cur_matrix, start, sizeof start);
            float* other = mode == GL_MODELVIEW ? m_ctx.proj : m_ctx.mv;
            const std::vector<float> other_before = values(other);
            // Cleared so the check below sees only the bits this one call sets.
            m_ctx.dirty = 0;
            c.call();
            const std::vector<float> got = values(m_ctx.cur_matrix);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << "element " << i;
            EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_MATRIX));
            EXPECT_EQ(values(other), other_before);
        }
}

// A 17° turn about (1, 2, 3) gives irrational entries, so the pop must restore the saved bits
// exactly. Push alone leaves dirty untouched, and pop sets OGL_DIRTY_MATRIX.
TEST_F(MatrixStack, PushTranslatePopRestoresExactly)
{
    OGL_Rotatef(17, 1, 2, 3);
    const std::vector<float> before = values(m_ctx.mv);
    m_ctx.dirty = 0;
    OGL_PushMatrix();
    EXPECT_EQ(m_ctx.dirty, 0u);
    EXPECT_EQ(m_ctx.mv_stack_top, 1);
    OGL_Translatef(0.1f, 0.2f, 0.3f);
    m_ctx.dirty = 0;
    OGL_PopMatrix();
    EXPECT_EQ(values(m_ctx.mv), before);
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_MATRIX));
    EXPECT_EQ(m_ctx.mv_stack_top, 0);
}

TEST_F(MatrixStack, ModesSelectMatrixStackAndLimit)
{
    OGL_MatrixMode(GL_PROJECTION);
    EXPECT_TRUE(m_ctx.cur_matrix == m_ctx.proj && m_ctx.cur_stack == m_ctx.proj_stack &&
                m_ctx.cur_stack_top == &m_ctx.proj_stack_top);
    EXPECT_EQ(m_ctx.cur_stack_limit, 10);
    OGL_MatrixMode(GL_TEXTURE);
    // GL_TEXTURE selects the projection matrix and its limit of 10, and the push below goes onto
    // the projection stack.
    EXPECT_TRUE(m_ctx.cur_matrix == m_ctx.proj && m_ctx.cur_stack_limit == 10);
    OGL_PushMatrix();
    EXPECT_EQ(m_ctx.proj_stack_top, 1);
    EXPECT_EQ(m_ctx.mv_stack_top, 0);
    OGL_MatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(m_ctx.cur_matrix == m_ctx.mv && m_ctx.cur_stack_limit == 40);
}

// The glProj calls act on the projection matrix and stack while the mode stays modelview.
// glProjOrthof replaces the matrix, and glProjLoadMatrixf leaves the modelview as it was.
TEST_F(MatrixStack, ProjectionCallsIgnoreTheMatrixMode)
{
    OGL_Translatef(1, 1, 1);
    const std::vector<float> mv = values(m_ctx.mv);
    glProjOrthof(0, 2, 0, 2, -1, 1);
    float ortho[16];
    buildOrthoMatrixf(ortho, 0, 2, 0, 2, -1, 1);
    EXPECT_EQ(values(m_ctx.proj), values(ortho)); // replaced, not multiplied
    glProjPushMatrix();
    EXPECT_EQ(m_ctx.proj_stack_top, 1);
    EXPECT_EQ(m_ctx.mv_stack_top, 0);
    glProjFrustumf(-1, 1, -1, 1, 1, 10);
    m_ctx.dirty = 0;
    glProjPopMatrix();
    EXPECT_EQ(values(m_ctx.proj), values(ortho));
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_MATRIX));
    m_ctx.dirty = 0;
    glProjLoadMatrixf(mv.data());
    EXPECT_EQ(values(m_ctx.proj), mv);
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_MATRIX));
    EXPECT_EQ(values(m_ctx.mv), mv);
}

// Each pass translates by 1 and then pushes, so stack slot k holds x = k + 1. Popping from depth i
// therefore restores x = i, from 40 down to 1.
TEST_F(MatrixStack, FullDepthsAreUsable)
{
    for (int i = 0; i < 40; ++i)
    {
        OGL_Translatef(1, 0, 0);
        OGL_PushMatrix();
    }
    EXPECT_EQ(m_ctx.mv_stack_top, 40);
    for (int i = 40; i > 0; --i)
    {
        OGL_PopMatrix();
        EXPECT_EQ(m_ctx.mv[12], float(i));
    }
    OGL_MatrixMode(GL_PROJECTION);
    for (int i = 0; i < 10; ++i)
        OGL_PushMatrix();
    EXPECT_EQ(m_ctx.proj_stack_top, 10);
}

// Overflow and underflow are programming errors: the fatal assertion alert, exit status 1, and the stack
// as it was when the alert is raised.
struct overflow_case
{
    const char* name;
    // Runs in the test process and brings the stack to the edge; the EXPECT_EXIT child inherits
    // that state.
    void (*fill)();
    void (*fault)();
    // A regular expression for the death-test matcher, so a literal '*' is escaped.
    const char* condition;
    // The function named in the alert, followed by the modelview and projection depths printed
    // when the alert fires.
    const char* function;
};

// Installed in the death-test child as the alert recorder. It prints the alert's mode, its second
// and third lines and both stack depths, and EXPECT_EXIT matches that text on stderr. The depths
// show that a refused call left the stacks as they were.
void print_alert_and_stack(const alert_record& alert)
{
    const OGL_context* gl = OGL_current_ctx_for_thread();
    fprintf(stderr, "alert %d %s %s depths %d %d\n", alert.mode, alert.line2.c_str(), alert.line3.c_str(),
            gl->mv_stack_top, gl->proj_stack_top);
}

const overflow_case k_overflow_cases[] = {
    {"modelview push",
     []
     {
         for (int i = 0; i < 40; ++i)
             OGL_PushMatrix();
     },
     OGL_PushMatrix, "\\*gl->cur_stack_top < gl->cur_stack_limit", "OGL_PushMatrix depths 40 0"},
    {"projection push",
     []
     {
         OGL_MatrixMode(GL_PROJECTION);
         for (int i = 0; i < 10; ++i)
             OGL_PushMatrix();
     },
     OGL_PushMatrix, "\\*gl->cur_stack_top < gl->cur_stack_limit", "OGL_PushMatrix depths 0 10"},
    {"modelview pop", [] {}, OGL_PopMatrix, "\\*gl->cur_stack_top > 0", "OGL_PopMatrix depths 0 0"},
    {"projection-only push",
     []
     {
         for (int i = 0; i < 10; ++i)
             glProjPushMatrix();
     },
     glProjPushMatrix, "gl->proj_stack_top < OGL_PROJECTION_MATRIX_STACK_DEPTH",
     "glProjPushMatrix depths 0 10"},
    {"projection-only pop", [] { OGL_PushMatrix(); }, glProjPopMatrix, "gl->proj_stack_top > 0",
     "glProjPopMatrix depths 1 0"},
};

TEST_F(MatrixStack, OverflowAndUnderflowAreFatal)
{
    for (const overflow_case& c : k_overflow_cases)
    {
        SCOPED_TRACE(c.name);
        c.fill();
        // The expected text always starts with "alert 3".
        EXPECT_EXIT(
            {
                MACIBM_alert_set_recorder(print_alert_and_stack);
                c.fault();
            },
            testing::ExitedWithCode(1), std::string("alert 3 ") + c.condition + " " + c.function);
        OGL_context fresh;
        OGL_swap_ctx_for_thread(&fresh);
        // m_ctx is made current again after the fresh record has been current.
        OGL_swap_ctx_for_thread(&m_ctx);
        OGL_MatrixMode(GL_MODELVIEW);
        // Every case's fill starts from modelview mode with both stacks empty.
        m_ctx.mv_stack_top = m_ctx.proj_stack_top = 0;
    }
}
} // namespace
