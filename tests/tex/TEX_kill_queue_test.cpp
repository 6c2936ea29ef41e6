// labels: unit tsan
// GL names of textures destroyed on other threads reach the main thread through the kill queue and are
// deleted there; a load on the main thread with the thread layer running binds through the cache.
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/thread/THREAD_layer.h"
#include "tests/tex/TEX_gl_stub_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class KillQueue : public TexManagerTest
{
protected:
    void SetUp() override
    {
        THREAD_init();
        TexManagerTest::SetUp();
    }
    void TearDown() override
    {
        TexManagerTest::TearDown();
        THREAD_shutdown();
    }
};

TEST_F(KillQueue, NamesFromOtherThreadsAreDeletedOnTheMainThread)
{
    TEX_obj* first = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "first");
    TEX_obj* second = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "second");
    const double names[] = {double(first->gl_name), double(second->gl_name)};
    tman.bind_ref(second->ref, 0, 0);
    gl.take();

    std::thread worker(
        [&]
        {
            first->release_kill();
            second->release_kill();
        });
    worker.join();
    EXPECT_FALSE(tman.tex_exists(506));
    EXPECT_FALSE(tman.tex_exists(507));
    EXPECT_TRUE(gl.take().empty()); // no GL call off the main thread

    TEX_obj::delete_some_texes();
    EXPECT_EQ(gl.take(),
              (std::vector<tex_gl_call>{{"glDeleteTextures", {names[0]}}, {"glDeleteTextures", {names[1]}}}));
    // The cache was forgotten: the same name binds again.
    TEX_bind_ref(static_cast<int>(names[1]), 0, 0, GL_TEXTURE_2D);
    EXPECT_EQ(gl.take().size(), 1u);
    // An empty queue costs nothing.
    TEX_obj::delete_some_texes();
    EXPECT_TRUE(gl.take().empty());
}

TEST_F(KillQueue, DestroyingOnTheMainThreadDeletesAtOnce)
{
    TEX_obj* tex = tman.load_texture_mem_obj(0x402, nullptr, 4, 4, 1, "main");
    const double name = tex->gl_name;
    gl.take();
    tex->release_kill();
    EXPECT_EQ(gl.take(), (std::vector<tex_gl_call>{{"glDeleteTextures", {name}}}));
}
} // namespace
