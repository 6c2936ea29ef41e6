// labels: xvfb
// A worker thread's loader context on a real driver (Mesa under Xvfb): attached on the worker, it answers
// GL calls there with the loading state set, and what the worker makes is seen by the window's context.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_window_set.h"
#include "external/WIN/WIN_window.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace
{
// Looks up a GL entry point by name through WIN_gl_get_proc and casts it to the function-pointer
// type F, so the caller must name the right signature. Each call looks the name up again, and the
// worker does its lookups only after its own context is attached.
template <typename F> F gl(const char* name)
{
    return reinterpret_cast<F>(WIN_gl_get_proc(name));
}
using get_integer_fn = void(GLAPIENTRY*)(GLenum, GLint*);
using is_enabled_fn = GLboolean(GLAPIENTRY*)(GLenum);
using gen_textures_fn = void(GLAPIENTRY*)(GLsizei, GLuint*);
using bind_texture_fn = void(GLAPIENTRY*)(GLenum, GLuint);
using tex_image_fn = void(GLAPIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                       const void*);
using get_tex_image_fn = void(GLAPIENTRY*)(GLenum, GLint, GLenum, GLenum, void*);
using is_texture_fn = GLboolean(GLAPIENTRY*)(GLuint);
using finish_fn = void(GLAPIENTRY*)();
using get_error_fn = GLenum(GLAPIENTRY*)();

// Opens one window before any test runs and closes it after all of them, so both tests share that
// window's context. The first test relies on this by asserting that exactly one context exists.
class MesaWindow : public testing::Environment
{
public:
    void SetUp() override { mesa_window_open(false, false); }
    void TearDown() override { mesa_window_close(); }
};

// Registering at static initialisation puts the environment in place before main runs the tests,
// and gtest then owns the object.
testing::Environment* const s_window = testing::AddGlobalTestEnvironment(new MesaWindow);

// What the worker saw of its context.
struct worker_view
{
    // Stays -1 until the worker's attach call reports. 1 means attached, and any other value makes
    // the worker return before it makes a GL call, so the other fields keep their defaults.
    int attached = -1;
    // depth_writes starts at -1, which is not a GL boolean, so a query that never wrote it cannot
    // pass as GL_FALSE.
    GLint pack = 0, unpack = 0, depth_writes = -1, front_face = 0, cull_mode = 0;
    GLboolean culling = GL_FALSE;
    GLuint texture = 0;
    GLenum error = GL_NO_ERROR;
};

// Three pixels of RGB in a 3 x 1 texture: rows of 9 bytes, which only alignment 1 uploads as given.
const std::array<unsigned char, 9> k_texels{200, 10, 20, 30, 210, 40, 50, 60, 220};

// Runs the attach and every GL call on a fresh thread and joins before returning. The by-reference
// capture of `view` is valid only because of that join, and the main thread's current context is
// never touched.
worker_view run_loader_on_a_worker(WIN_ogl_context* loader)
{
    worker_view view;
    std::thread worker(
        [&]
        {
            view.attached = MACIBM_set_context_loader(loader);
            if (view.attached != 1)
                return;
            auto get_integer = gl<get_integer_fn>("glGetIntegerv");
            get_integer(GL_PACK_ALIGNMENT, &view.pack);
            get_integer(GL_UNPACK_ALIGNMENT, &view.unpack);
            get_integer(GL_DEPTH_WRITEMASK, &view.depth_writes);
            get_integer(GL_FRONT_FACE, &view.front_face);
            get_integer(GL_CULL_FACE_MODE, &view.cull_mode);
            view.culling = gl<is_enabled_fn>("glIsEnabled")(GL_CULL_FACE);
            gl<gen_textures_fn>("glGenTextures")(1, &view.texture);
            gl<bind_texture_fn>("glBindTexture")(GL_TEXTURE_2D, view.texture);
            // The upload happens on the worker's context, so the texture name and its storage
            // belong to the loader's object space.
            gl<tex_image_fn>("glTexImage2D")(GL_TEXTURE_2D, 0, GL_RGB8, 3, 1, 0, GL_RGB, GL_UNSIGNED_BYTE,
                                             k_texels.data());
            // glFinish waits until the upload is done before the thread ends, so the main thread's
            // later read does not depend on work still queued on another context. glGetError then
            // collects any error left by the calls above.
            gl<finish_fn>("glFinish")();
            view.error = gl<get_error_fn>("glGetError")();
        });
    worker.join();
    return view;
}

TEST(LoaderContextOnMesa, WorkerGetsTheLoadingStateAndItsTextureIsSharedWithTheWindow)
{
    ASSERT_EQ(cons.get_num_cons(), 1) << "the window is open";
    WIN_ogl_context* loader = cons.cons_make_loader();
    ASSERT_NE(loader, nullptr);
    const worker_view view = run_loader_on_a_worker(loader);
    ASSERT_EQ(view.attached, 1);
    EXPECT_EQ(view.pack, 1);
    EXPECT_EQ(view.unpack, 1);
    // Pack 1, unpack 1, depth writes off, GL_CW and culling on all differ from the GL defaults (4,
    // 4, on, GL_CCW, off), so each of them shows the loader set that state. Cull mode GL_BACK
    // matches the default.
    EXPECT_EQ(view.depth_writes, GL_FALSE);
    EXPECT_EQ(view.front_face, GL_CW);
    EXPECT_EQ(view.culling, GL_TRUE);
    EXPECT_EQ(view.cull_mode, GL_BACK);
    EXPECT_EQ(view.error, static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_NE(view.texture, 0u);

    // The window's context on the main thread shares the worker's objects.
    EXPECT_EQ(gl<is_texture_fn>("glIsTexture")(view.texture), GL_TRUE);
    std::array<unsigned char, 9> read{};
    // The read goes through the main thread's context, so a match shows that the texels are shared
    // and not just the name. Binding 0 afterwards leaves no texture bound.
    gl<bind_texture_fn>("glBindTexture")(GL_TEXTURE_2D, view.texture);
    gl<get_tex_image_fn>("glGetTexImage")(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, read.data());
    gl<bind_texture_fn>("glBindTexture")(GL_TEXTURE_2D, 0);
    EXPECT_EQ(read, k_texels);
}

TEST(LoaderContextOnMesa, NullContextIsRefusedOnTheWorker)
{
    // A null loader is refused with 0, so the worker makes no GL call.
    EXPECT_EQ(run_loader_on_a_worker(nullptr).attached, 0);
}
} // namespace
