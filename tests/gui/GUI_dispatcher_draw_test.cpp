// labels: unit
// The dispatcher's draw loop: the tree, then the popup and each slot's drag payload over it, recorded
// against the render layer tests' stub GL.
#include "dispatcher_support.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"
#include "tests/ogl/OGL_gl_shader_fixture.h"

using D = gui_event_dispatcher;

// Runs the dispatcher's draw loop with the test's own GL context made current for the thread, so
// the draws of widgets and payloads land on that context.
class draw_loop_test : public dispatcher_test
{
protected:
    void SetUp() override
    {
        dispatcher_test::SetUp();
        // The swap hands back the context that was current before; it is kept so TearDown can put
        // it back.
        m_previous = OGL_swap_ctx_for_thread(&m_gl);
        g_vbo.init(OGL_VBO_VERTEX_BYTES, OGL_VBO_INDEX_BYTES);
        g_draw_context.init(4096, 1024);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order while m_gl is still current, and restores the previous
        // context last.
        g_draw_context.kill();
        OGL_destroy_legacy_shader();
        g_vbo.kill();
        // Zeroes the vbo's format so no format carries over into a later test.
        g_vbo.set_format(0, 0, 0, 0, 0);
        OGL_swap_ctx_for_thread(m_previous);
        dispatcher_test::TearDown();
    }

    OGL_context m_gl;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    gl_shader_fake m_shaders;
};

TEST_F(draw_loop_test, the_popup_and_the_payloads_of_both_slots_are_drawn_over_the_tree)
{
    probe_widget* holder = add("holder", nullptr, 0, 0, 10, 10);
    gui_take_popup_focus(holder);
    probe_payload first(&m_log), second(&m_log);
    // One drag per slot, so both slots carry a payload at once.
    gui_do_drag(&first, 0);
    gui_do_drag(&second, 1);
    add("target", root, 0, 0, 400, 600)->m_accepts = 1;
    // Slot 0's payload ends over the accepting target (0 to 400 wide) and slot 1's at x 600,
    // outside it; the last field of each payload line shows this as 1 and 0.
    D::event_mouse_drag(pointer(120, 80, 0));
    D::event_mouse_drag(pointer(600, 90, 1));
    take();
    const int box[4] = {0, 0, 800, 600};
    // The tree draws first, then the popup holder, then the payloads in slot order.
    D::draw_loop(root, box, true);
    EXPECT_EQ((call_log{"root draw", "target draw", "holder draw_popup", "payload draw 120,80 1",
                        "payload draw 600,90 0"}),
              take());
    // With the last argument false, only the tree draws: no popup and no payloads.
    D::draw_loop(root, box, false);
    EXPECT_EQ((call_log{"root draw", "target draw"}), take());
    // A null root skips the tree but still draws the popup and the payloads.
    D::draw_loop(nullptr, box, true);
    EXPECT_EQ((call_log{"holder draw_popup", "payload draw 120,80 1", "payload draw 600,90 0"}), take());
    D::event_mouse_cancel(pointer(0, 0, 0));
    D::event_mouse_cancel(pointer(0, 0, 1));
    take();
    D::draw_loop(nullptr, box, true);
    EXPECT_EQ((call_log{"holder draw_popup"}), take()) << "no payload once the drags ended";
    // The holder was created without a parent, so the test frees it itself.
    delete holder;
}
