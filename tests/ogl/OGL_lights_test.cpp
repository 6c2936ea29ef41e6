// labels: unit
#include "core/OGL/OGL_lights.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Makes m_ctx the thread's current record for each test and puts the previous one back afterwards.
class Lights : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        // Each of the sixteen modelview elements is distinct, 1 to 16, so a transposed or partial
        // load would show in the recorded glLoadMatrixf arguments.
        for (int i = 0; i < 16; ++i)
            m_ctx.mv[i] = float(i + 1);
    }
    void TearDown() override { OGL_swap_ctx_for_thread(m_previous); }
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_gl{false};
};

// Each wrapper loads the program's modelview into GL's, then passes its arguments on unchanged.
TEST_F(Lights, LoadTheProgramsModelviewFirst)
{
    // The arrays are static so the captureless lambdas below can read them.
    static const float position[4] = {1, 2, 3, 0};
    static const int ambient[4] = {4, 5, 6, 7};
    struct light_case
    {
        std::function<void()> call;
        gl_call expected;
    };
    const std::vector<light_case> cases = {
        {[] { OGL_Lightf(GL_LIGHT1, GL_SPOT_CUTOFF, 45); }, {"glLightf", {GL_LIGHT1, GL_SPOT_CUTOFF, 45}}},
        {[] { OGL_Lightfv(GL_LIGHT0, GL_POSITION, position); },
         {"glLightfv", {GL_LIGHT0, GL_POSITION, 1, 2, 3, 0}}},
        {[] { OGL_Lighti(GL_LIGHT2, GL_SPOT_EXPONENT, 3); }, {"glLighti", {GL_LIGHT2, GL_SPOT_EXPONENT, 3}}},
        {[] { OGL_Lightiv(GL_LIGHT3, GL_AMBIENT, ambient); },
         {"glLightiv", {GL_LIGHT3, GL_AMBIENT, 4, 5, 6, 7}}}};
    // The expected glLoadMatrixf arguments are the modelview values widened to double, the type
    // the recorded argument list holds.
    std::vector<double> mv(m_ctx.mv, m_ctx.mv + 16);
    for (const light_case& c : cases)
    {
        c.call();
        const std::vector<gl_call> expected = {
            {"glMatrixMode", {GL_MODELVIEW}}, {"glLoadMatrixf", mv}, c.expected};
        // take() runs after every case, so each comparison sees exactly three calls:
        // glMatrixMode(GL_MODELVIEW), then glLoadMatrixf, then the light call.
        EXPECT_EQ(m_gl.take(), expected);
    }
}

// A non-zero division count comes back unchanged at any radius. With 0, the count follows the
// radius: 6 for radii 0 to 4, then 7 at 5, 10 at 10, 31 at 100 and 99 at 1000. It is 444 both at
// 20000 and at 1e7, so large radii stop there.
TEST(ArcDivisions, SegmentsForARadius)
{
    struct divs_case
    {
        int divs;
        float radius;
        int expected;
    };
    for (const divs_case c :
         {divs_case{12, 0.5f, 12}, divs_case{12, 1000, 12}, divs_case{0, 0.5f, 6}, divs_case{0, 0, 6},
          divs_case{0, 4, 6}, divs_case{0, 5, 7}, divs_case{0, 10, 10}, divs_case{0, 100, 31},
          divs_case{0, 1000, 99}, divs_case{0, 20000, 444}, divs_case{0, 1e7f, 444}})
        EXPECT_EQ(detail::calcDivs(c.divs, c.radius), c.expected) << c.divs << " " << c.radius;
}

} // namespace
