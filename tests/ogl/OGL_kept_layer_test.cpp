// When a kept copy may stand in for drawing a layer: only where the copy is exact and nobody records the
// frame's calls.
#include "core/OGL/OGL_kept_layer.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table: the conditions handed to OGL_kept_layer_allowed, the answer expected, and
// a label printed when they differ.
struct allowed_case
{
    const char* label;
    OGL_kept_layer_conditions conditions;
    bool allowed;
};

// Takes the five conditions in a fixed order (blit, fsaa, fbo, recording, scissored); with(true,
// false, false, false, false) is the only row expected to allow a copy.
OGL_kept_layer_conditions with(bool blit, bool fsaa, bool fbo, bool recording, bool scissored)
{
    OGL_kept_layer_conditions c;
    c.blit_avail = blit;
    c.window_fsaa = fsaa;
    c.into_framebuffer = fbo;
    c.recording = recording;
    c.scissored = scissored;
    return c;
}

TEST(KeptLayerAllowed, OnlyABlitIntoAPlainUnrecordedWindow)
{
    // Each refused row flips one condition away from the first row, and the last flips all five,
    // so any single blocker must be enough to veto the copy.
    const allowed_case cases[] = {
        {"blits into a single-sampled window", with(true, false, false, false, false), true},
        {"no framebuffer blits", with(false, false, false, false, false), false},
        {"multisampled window", with(true, true, false, false, false), false},
        {"a framebuffer object is drawn into", with(true, false, true, false, false), false},
        {"a draw recorder is installed", with(true, false, false, true, false), false},
        {"the scissor test is on", with(true, false, false, false, true), false},
        {"everything against it", with(false, true, true, true, true), false},
    };
    for (const allowed_case& c : cases)
        EXPECT_EQ(OGL_kept_layer_allowed(c.conditions), c.allowed) << c.label;
}
} // namespace
