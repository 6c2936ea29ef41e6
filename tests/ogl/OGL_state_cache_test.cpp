// labels: unit
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// What the suite runs on. The stub has no GL beneath the recorder; a backend with a real driver forwards
// each recorded call to it and makes its context current in `open`.
struct gl_backend
{
    // Shown as the suffix of each instantiated test's name by the generator passed to
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // Passed to the gl_call_recorder constructor in SetUp; the stub passes false.
    bool forward;
    // Called in SetUp before the test's context is swapped in; `close` runs in TearDown after the
    // previous context is back, so the two calls bracket everything else.
    void (*open)();
    void (*close)();
};

// No-op used as both `open` and `close` of the stub backend.
void nothing() {}

const gl_backend k_stub_backend{"stub", false, nothing, nothing};

// A fresh state record, current on this thread, with every GL call it makes recorded.
class GLStateCache : public testing::TestWithParam<gl_backend>
{
protected:
    // Order matters: the backend opens first, then m_ctx becomes current, and only then does the
    // recorder start, so no set-up call is recorded.
    void SetUp() override
    {
        GetParam().open();
        // The context that was current before is kept so TearDown can put it back.
        m_previous = OGL_swap_ctx_for_thread(&m_ctx);
        m_recorder = std::make_unique<gl_call_recorder>(GetParam().forward);
    }
    void TearDown() override
    {
        // The recorder goes first, reversing SetUp, so restoring the previous context is not
        // recorded.
        m_recorder.reset();
        OGL_swap_ctx_for_thread(m_previous);
        GetParam().close();
    }
    // Drains the recorder. Later tests call it several times and expect only the calls made since
    // the last call.
    std::vector<gl_call> calls() { return m_recorder->take(); }

    // A default-constructed record; ADrawWithoutCallbackClearsTheBitsAndDraws relies on it
    // starting with exactly OGL_DIRTY_SYNC set.
    OGL_context m_ctx;
    OGL_context* m_previous = nullptr;
    std::unique_ptr<gl_call_recorder> m_recorder;
};

// Arguments are doubles so enums, integers, floats and pointer offsets compare in one list.
gl_call call(const char* name, std::vector<double> args)
{
    return {name, std::move(args)};
}

// `steps` runs against a brand-new record, and `expected` is the exact, ordered list of GL calls
// it must produce.
struct state_case
{
    const char* name;
    std::function<void()> steps;
    std::vector<gl_call> expected;
};

// GL type enums as doubles, for the type argument in the expected glVertexAttribPointer lists.
const double F = GL_FLOAT, UB = GL_UNSIGNED_BYTE, S = GL_SHORT, US = GL_UNSIGNED_SHORT;

// Worked strides: (3,0,0,2,2) floats gives 28 bytes with coordinates at 12 and 20; the short
// layout (3,3,2) pads position and normal to 4 shorts each, so the normal sits at 8, the
// coordinates at 16 and the stride is 20. With mask 0x5, bits 0 and 2 enable attributes 8 and 10,
// while 9 and 11 are disabled.
const state_case k_state_cases[] = {
    {"blending on twice is one enable",
     [] { OGL_set_blending(true), OGL_set_blending(true); },
     {call("glEnable", {GL_BLEND})}},
    {"blending off on a fresh record is no call", [] { OGL_set_blending(false); }, {}},
    {"blending on then off",
     [] { OGL_set_blending(true), OGL_set_blending(false), OGL_set_blending(false); },
     {call("glEnable", {GL_BLEND}), call("glDisable", {GL_BLEND})}},
    {"depth test follows its own cache",
     [] {
         // The comma operator sequences these calls left to right, so the cache sees them in the
         // written order.
         OGL_set_blending(true), OGL_set_depth_read(true), OGL_set_depth_read(true),
             OGL_set_depth_read(false);
     },
     {call("glEnable", {GL_BLEND}), call("glEnable", {GL_DEPTH_TEST}), call("glDisable", {GL_DEPTH_TEST})}},
    {"depth writes",
     [] { OGL_set_depth_write(true), OGL_set_depth_write(true), OGL_set_depth_write(false); },
     {call("glDepthMask", {1}), call("glDepthMask", {0})}},
    {"same viewport twice is one call",
     [] { OGL_Viewport(0, 0, 800, 600), OGL_Viewport(0, 0, 800, 600), OGL_Viewport(0, 0, 800, 599); },
     {call("glViewport", {0, 0, 800, 600}), call("glViewport", {0, 0, 800, 599})}},
    {"a zero viewport equals the fresh record's", [] { OGL_Viewport(0, 0, 0, 0); }, {}},
    {"current attributes are not cached",
     []
     { OGL_Color4f(1, 0.5f, 0, 1), OGL_Color4f(1, 0.5f, 0, 1), OGL_TexCoord2f(2, 3), OGL_Normal3f(0, 0, 1); },
     {call("glVertexAttrib4f", {2, 1, 0.5, 0, 1}), call("glVertexAttrib4f", {2, 1, 0.5, 0, 1}),
      call("glVertexAttrib2f", {8, 2, 3}), call("glVertexAttrib3f", {1, 0, 0, 1})}},
    {"client state off leaves attribute 0",
     [] { OGL_setclientstate_BAD(ogl_nrm_off, ogl_col_off, 0); },
     {call("glDisableVertexAttribArray", {1}), call("glDisableVertexAttribArray", {2}),
      call("glDisableVertexAttribArray", {8}), call("glDisableVertexAttribArray", {9}),
      call("glDisableVertexAttribArray", {10}), call("glDisableVertexAttribArray", {11})}},
    {"client state mode 2 keeps the colour array",
     [] { OGL_setclientstate_BAD(ogl_nrm_on, ogl_col_keep, 0x5); },
     {call("glEnableVertexAttribArray", {1}), call("glEnableVertexAttribArray", {8}),
      call("glDisableVertexAttribArray", {9}), call("glEnableVertexAttribArray", {10}),
      call("glDisableVertexAttribArray", {11})}},
    {"two coordinates on unit 0 spread to units 0 and 1",
     [] { __OGL_set_pointers_uncached(0, 0, nullptr, 3, 0, 0, 2, 2, 0, 0); },
     {call("glVertexAttribPointer", {0, 3, F, 0, 28, 0}), call("glDisableVertexAttribArray", {1}),
      call("glDisableVertexAttribArray", {2}), call("glVertexAttribPointer", {8, 2, F, 0, 28, 12}),
      call("glVertexAttribPointer", {9, 2, F, 0, 28, 20}), call("glEnableVertexAttribArray", {8}),
      call("glEnableVertexAttribArray", {9}), call("glDisableVertexAttribArray", {10}),
      call("glDisableVertexAttribArray", {11})}},
    {"one coordinate on unit 2 with normal and packed colour",
     [] { __OGL_set_pointers_uncached(0, 0, nullptr, 3, 4, 1, 2, 0, 2, 0); },
     {call("glVertexAttribPointer", {0, 3, F, 0, 40, 0}), call("glVertexAttribPointer", {1, 3, F, 1, 40, 12}),
      call("glEnableVertexAttribArray", {1}), call("glVertexAttribPointer", {2, 4, UB, 0, 40, 28}),
      call("glEnableVertexAttribArray", {2}), call("glVertexAttribPointer", {10, 2, F, 0, 40, 32}),
      call("glDisableVertexAttribArray", {8}), call("glDisableVertexAttribArray", {9}),
      call("glEnableVertexAttribArray", {10}), call("glDisableVertexAttribArray", {11})}},
    {"only the second coordinate goes on attribute 8",
     [] { __OGL_set_pointers_uncached(0, 0, nullptr, 2, 0, 4, 0, 2, 0, 0); },
     {call("glVertexAttribPointer", {0, 2, F, 0, 32, 0}), call("glDisableVertexAttribArray", {1}),
      call("glVertexAttribPointer", {2, 4, F, 0, 32, 8}), call("glEnableVertexAttribArray", {2}),
      call("glVertexAttribPointer", {8, 2, F, 0, 32, 24}), call("glEnableVertexAttribArray", {8}),
      call("glDisableVertexAttribArray", {9}), call("glDisableVertexAttribArray", {10}),
      call("glDisableVertexAttribArray", {11})}},
    {"short layout: odd position and normal counts are spaced to even",
     [] { __OGL_set_pointers_short_uncached(0, 0, nullptr, 3, 3, 2); },
     {call("glVertexAttribPointer", {0, 3, S, 0, 20, 0}), call("glVertexAttribPointer", {1, 3, S, 1, 20, 8}),
      call("glEnableVertexAttribArray", {1}), call("glDisableVertexAttribArray", {2}),
      call("glVertexAttribPointer", {8, 2, US, 0, 20, 16}), call("glEnableVertexAttribArray", {8}),
      call("glDisableVertexAttribArray", {9}), call("glDisableVertexAttribArray", {10}),
      call("glDisableVertexAttribArray", {11})}},
    {"short layout: position alone switches every other array off",
     [] { __OGL_set_pointers_short_uncached(0, 0, nullptr, 2, 0, 0); },
     {call("glVertexAttribPointer", {0, 2, S, 0, 4, 0}), call("glDisableVertexAttribArray", {1}),
      call("glDisableVertexAttribArray", {2}), call("glDisableVertexAttribArray", {8}),
      call("glDisableVertexAttribArray", {9}), call("glDisableVertexAttribArray", {10}),
      call("glDisableVertexAttribArray", {11})}},
    {"short layout: coordinates follow the position when there is no normal",
     [] { __OGL_set_pointers_short_uncached(0, 0, nullptr, 1, 0, 2); },
     {call("glVertexAttribPointer", {0, 1, S, 0, 8, 0}), call("glDisableVertexAttribArray", {1}),
      call("glDisableVertexAttribArray", {2}), call("glVertexAttribPointer", {8, 2, US, 0, 8, 4}),
      call("glEnableVertexAttribArray", {8}), call("glDisableVertexAttribArray", {9}),
      call("glDisableVertexAttribArray", {10}), call("glDisableVertexAttribArray", {11})}},
};

// Each case gets its own fresh record so caches filled by earlier cases cannot suppress the calls
// a case expects.
TEST_P(GLStateCache, StateChangesIssueOnlyWhatChanged)
{
    for (const state_case& c : k_state_cases)
    {
        // Names the failing case in any assertion message.
        SCOPED_TRACE(c.name);
        OGL_context fresh;
        OGL_swap_ctx_for_thread(&fresh);
        c.steps();
        // calls() also empties the recorder, so the next case starts with nothing recorded.
        EXPECT_EQ(calls(), c.expected);
        // m_ctx goes back before `fresh` is destroyed at the end of the iteration.
        OGL_swap_ctx_for_thread(&m_ctx);
    }
}

// Checks that the cached values land in the record's fields. Colour is stored too, though the case
// table shows it is not used to skip calls.
TEST_P(GLStateCache, CachedEnablesAreStoredInTheRecord)
{
    OGL_set_blending(true);
    OGL_set_depth_read(true);
    OGL_set_depth_write(true);
    OGL_Viewport(1, 2, 3, 4);
    OGL_Color4f(0.25f, 0.5f, 0.75f, 1);
    EXPECT_TRUE(m_ctx.blend_on && m_ctx.depth_test_on && m_ctx.depth_write_on);
    EXPECT_EQ(std::vector<int>(m_ctx.viewport, m_ctx.viewport + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(m_ctx.color, m_ctx.color + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

// The owner is set to a local address only to see it reset. Both the client-state call and the
// uncached pointer setup must leave it null.
TEST_P(GLStateCache, ClientStateForgetsTheAttributeOwner)
{
    int layout_owner = 0;
    m_ctx.attrib_owner = &layout_owner;
    OGL_setclientstate_BAD(ogl_nrm_keep, ogl_col_keep, 0);
    EXPECT_EQ(m_ctx.attrib_owner, nullptr);
    __OGL_set_pointers_uncached(0, 0, nullptr, 3, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m_ctx.attrib_owner, nullptr);
}

// The shader-sync callback records the modes it was run with and the dirty bits it saw.
std::vector<std::pair<GLenum, uint32_t>> g_syncs;
// The argument seen by the latest callback run.
void* g_sync_arg = nullptr;
void recording_sync(GLenum mode, void* arg)
{
    // Reads the dirty bits while the callback runs, so it sees them before the draw clears them.
    g_syncs.push_back({mode, OGL_current_ctx_for_thread()->dirty});
    g_sync_arg = arg;
}
void other_sync(GLenum, void*) {}

// Expected trace: the first draw sees the fresh record's OGL_DIRTY_SYNC, and the second sees no
// bits, so the callback is skipped. The program bit triggers one run for GL_POINTS, and Translatef
// marks the matrix for the instanced element draw. The last draw runs no callback: three runs for
// five draws.
TEST_P(GLStateCache, DirtyBitsRunTheCallbackOnceBeforeTheDraw)
{
    g_syncs.clear();
    int program = 0;
    OGL_set_shader_sync_cb(recording_sync, &program);
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    OGL_DrawElements(GL_LINES, 4, GL_UNSIGNED_INT, nullptr);
    EXPECT_EQ(m_ctx.dirty, 0u);
    // Set directly on the record to mimic a program change.
    m_ctx.dirty |= OGL_DIRTY_PROGRAM;
    OGL_DrawArraysInstanced(GL_POINTS, 1, 2, 5);
    OGL_Translatef(1, 0, 0);
    // The index argument is a byte offset passed as a pointer; the recorder logs it as 64.
    OGL_DrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(64), 2);
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);

    EXPECT_EQ(g_syncs, (std::vector<std::pair<GLenum, uint32_t>>{{GL_TRIANGLES, OGL_DIRTY_SYNC},
                                                                 {GL_POINTS, OGL_DIRTY_PROGRAM},
                                                                 {GL_TRIANGLES, OGL_DIRTY_MATRIX}}));
    EXPECT_EQ(g_sync_arg, &program);
    EXPECT_EQ(calls(), (std::vector<gl_call>{
                           call("glDrawArrays", {GL_TRIANGLES, 0, 3}),
                           call("glDrawElements", {GL_LINES, 4, GL_UNSIGNED_INT, 0}),
                           call("glDrawArraysInstancedARB", {GL_POINTS, 1, 2, 5}),
                           call("glDrawElementsInstancedARB", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 64, 2}),
                           call("glDrawArrays", {GL_TRIANGLES, 0, 3})}));
}

// Only a change of function or argument marks OGL_DIRTY_SYNC. Reinstalling the identical pair does
// not.
TEST_P(GLStateCache, InstallingTheSamePairLeavesTheBitsAlone)
{
    int first = 0, second = 0;
    OGL_set_shader_sync_cb(recording_sync, &first);
    // Clears whatever bits the first install and the fresh record left, so the next expectation
    // tests the reinstall alone.
    m_ctx.dirty = 0;
    OGL_set_shader_sync_cb(recording_sync, &first);
    EXPECT_EQ(m_ctx.dirty, 0u);
    OGL_set_shader_sync_cb(recording_sync, &second);
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_SYNC));
    m_ctx.dirty = 0;
    OGL_set_shader_sync_cb(other_sync, &second);
    EXPECT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_SYNC));
    EXPECT_TRUE(m_ctx.sync_cb == other_sync && m_ctx.sync_arg == &second);
}

// With no callback installed, the draw still goes through and the bits still clear.
TEST_P(GLStateCache, ADrawWithoutCallbackClearsTheBitsAndDraws)
{
    ASSERT_EQ(m_ctx.dirty, uint32_t(OGL_DIRTY_SYNC));
    OGL_DrawArrays(GL_LINES, 0, 2);
    EXPECT_EQ(m_ctx.dirty, 0u);
    EXPECT_EQ(calls(), (std::vector<gl_call>{call("glDrawArrays", {GL_LINES, 0, 2})}));
}

// Widens a matrix to doubles to match the recorded glLoadMatrixf arguments.
std::vector<double> values(const float m[16])
{
    return std::vector<double>(m, m + 16);
}

// Expected upload: location, a count of 1, transpose 0, then the 16 column-major values.
gl_call uniform(int location, const float m[16])
{
    std::vector<double> args{double(location), 1, 0};
    for (int i = 0; i < 16; ++i)
        args.push_back(m[i]);
    return {"glUniformMatrix4fv", args};
}

// Locations 3 to 6 receive, in that order, modelview-projection, modelview, projection and the
// modelview inverse.
TEST_P(GLStateCache, StandardSyncUploadsOnlyAfterAMatrixOrSyncChange)
{
    int program = 0;
    OGL_set_transform_uniforms(&program, 3, 4, 5, 6);
    OGL_Translatef(2, -3, 5);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_Scalef(2, 2, 1);
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);

    // Column-major, so elements 12 to 14 hold the translation (2, -3, 5).
    const float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, -3, 5, 1};
    const float proj[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Projection times modelview: scaling by (2, 2, 1) turns the translation into (4, -6, 5).
    const float mvp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 4, -6, 5, 1};
    // A pure translation inverts to its negation, (-2, 3, -5).
    const float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, 3, -5, 1};
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{uniform(3, mvp), uniform(4, mv), uniform(5, proj), uniform(6, inverse),
                                    call("glDrawArrays", {GL_TRIANGLES, 0, 3})}));

    // A change of program alone uploads nothing; the callback still runs and the bits clear.
    m_ctx.dirty = OGL_DIRTY_PROGRAM;
    // Only OGL_DIRTY_PROGRAM is set, so the draw is issued with no uniform uploads.
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(calls(), (std::vector<gl_call>{call("glDrawArrays", {GL_TRIANGLES, 0, 3})}));
    EXPECT_EQ(m_ctx.dirty, 0u);

    // Locations of -1 are skipped; installing again for the same program keeps the bits clear.
    OGL_set_transform_uniforms(&program, -1, 7, -1, -1);
    EXPECT_EQ(m_ctx.dirty, 0u);
    // The earlier test steps left projection mode current, and LoadIdentity must hit the
    // modelview.
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(calls(),
              (std::vector<gl_call>{uniform(7, identity), call("glDrawArrays", {GL_TRIANGLES, 0, 3})}));
}

// Only the inverse location is set, so one upload precedes the draw.
TEST_P(GLStateCache, RotatedModelviewHasARigidInverse)
{
    int program = 0;
    OGL_set_transform_uniforms(&program, -1, -1, -1, 1);
    OGL_Rotatef(90, 0, 0, 1);
    OGL_Translatef(1, 2, 3);
    OGL_DrawArrays(GL_POINTS, 0, 1);
    std::vector<gl_call> seen = calls();
    // The uniform upload and the draw.
    ASSERT_EQ(seen.size(), 2u);
    // Applying the inverse to the modelview's image of (1, 2, 3) gives back (1, 2, 3).
    const std::vector<double>& inv = seen[0].args;
    // The record's own modelview, rotation then translation, is used to map the point forward.
    const float* mv = m_ctx.mv;
    const double p[3] = {1, 2, 3};
    for (int r = 0; r < 3; ++r)
    {
        double image[3];
        for (int i = 0; i < 3; ++i)
            image[i] = mv[i] * p[0] + mv[4 + i] * p[1] + mv[8 + i] * p[2] + mv[12 + i];
        const double back =
            inv[3 + r] * image[0] + inv[3 + 4 + r] * image[1] + inv[3 + 8 + r] * image[2] + inv[3 + 12 + r];
        EXPECT_NEAR(back, p[r], 1e-5);
    }
}

TEST_P(GLStateCache, NativeModelviewLoadsTheContextMatrix)
{
    OGL_Translatef(4, 5, 6);
    // Expected to select GL_MODELVIEW and then load the record's matrix, with no uniform involved.
    OGL_sync_native_mv();
    EXPECT_EQ(calls(), (std::vector<gl_call>{call("glMatrixMode", {GL_MODELVIEW}),
                                             call("glLoadMatrixf", values(m_ctx.mv))}));
    // Element 12 is the x translation, 4, in column-major order.
    EXPECT_EQ(m_ctx.mv[12], 4.0f);
}

// Only the stub backend is instantiated; its name becomes the parameter suffix.
INSTANTIATE_TEST_SUITE_P(Backends, GLStateCache, testing::Values(k_stub_backend),
                         [](const testing::TestParamInfo<gl_backend>& param_info)
                         { return std::string(param_info.param.name); });
} // namespace
