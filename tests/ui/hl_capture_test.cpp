// labels: xvfb tsan
// Screenshots and movie capture in the test's own window (Mesa under Xvfb): a screenshot of a known
// picture has its pixels the right way up, and screenshots take the first free numbers; a recording of
// moving colour bands at the default settings is a 320 x 240, 20 frames-a-second AVI whose frame count is
// the frames due minus the dropped ones and whose decoded frames show the bands in order; every frame ends
// with exactly one buffer swap; a file that cannot be made halts the recording with the warning alert; a
// link planted in the output folder is never written through.
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_window_set.h"
#include "core/files/UTL_error.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_threadpool.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_capture.h"
#include "tests/ogl/OGL_mesa_window_fixture.h"
#include "tests/support/test_avi.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct colour
{
    int r, g, b;
};

const colour kBands[] = {{230, 30, 30}, {30, 200, 40}, {40, 50, 230}, {240, 240, 240}};
const colour kBlack = {0, 0, 0};
const int kTopStrip = 60; // window pixels of black across the top

int s_swaps = 0;
OGL_window_hooks s_counting_hooks;
void (*s_real_swap)(WIN_ogl_window*) = nullptr;

void counting_swap(WIN_ogl_window* window)
{
    ++s_swaps;
    s_real_swap(window);
}

// A rectangle in window pixels, y up.
void fill_rect(float x0, float y0, float x1, float y1, colour c)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    OGL_glBegin(GL_QUADS);
    OGL_Vertex2f(x0, y0);
    OGL_Vertex2f(x0, y1);
    OGL_Vertex2f(x1, y1);
    OGL_Vertex2f(x1, y0);
    OGL_glEnd();
}

// Four vertical bands, moved right by `shift` pixels (wrapping), under a black strip at the top.
void draw_bands(int shift)
{
    mesa_window_2d();
    const float band = MESA_W / 4.0f;
    for (int i = -1; i < 4; ++i)
    {
        const float x0 = static_cast<float>(shift) + band * static_cast<float>(i);
        fill_rect(x0, 0, x0 + band, MESA_H, kBands[(i + 4) % 4]);
    }
    fill_rect(0, MESA_H - kTopStrip, MESA_W, MESA_H, kBlack);
}

// A PNG as RGB rows, top row first.
bool read_png(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

void expect_pixel(const std::vector<unsigned char>& rgb, int width, int x, int y, colour want, int tolerance,
                  const std::string& what)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    ASSERT_LT(at + 2, rgb.size()) << what;
    EXPECT_NEAR(rgb[at], want.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(rgb[at + 1], want.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(rgb[at + 2], want.b, tolerance) << what << " at " << x << "," << y;
}

class Capture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Mesa's software rasterizer then draws on the calling thread: its own threads are not instrumented
        // for the ThreadSanitizer build, which would report their locking as races.
        setenv("LP_NUM_THREADS", "0", 0);
        if (!mesa_window_open(true, true))
            return;
        s_counting_hooks = *OGL_get_window_hooks();
        s_real_swap = s_counting_hooks.swap;
        s_counting_hooks.swap = counting_swap;
        OGL_set_window_hooks(&s_counting_hooks);
        g_threadpool = new UTL_threadpool(4);
    }
    static void TearDownTestSuite()
    {
        delete g_threadpool;
        g_threadpool = nullptr;
        mesa_window_close();
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_old_cwd = cwd;
        ASSERT_EQ(chdir(m_app.path().c_str()), 0);
        wins.scr_w = MESA_W;
        wins.scr_h = MESA_H;
        qtim = qtim_class();
    }
    void TearDown() override
    {
        if (m_old_cwd.empty())
            return;
        qtim.mov_stop_thread();
        ASSERT_EQ(chdir(m_old_cwd.c_str()), 0);
    }

    std::string output(const std::string& name) const { return m_app + "Nimbrel-System/Output/" + name; }

    // One frame of the bands, ended by the capture; exactly one swap.
    void frame(int shift)
    {
        draw_bands(shift);
        xtim.frame_time = 0.05f;
        const int before = s_swaps;
        qtim.mov_per_frame();
        EXPECT_EQ(s_swaps, before + 1) << "every frame ends with one swap";
    }

    // Frames until the recording is back to idle.
    bool stop_recording(int& shift)
    {
        qtim.try_stop_record_movie();
        return test_eventually(
            [&]
            {
                frame(shift++ % 40);
                return qtim.record_state == 0;
            });
    }

    test_temp_dir m_app{"capture_gl"};

private:
    std::string m_old_cwd;
};

TEST_F(Capture, AScreenshotHasThePictureTheRightWayUpAndTakesTheFirstFreeNumbers)
{
    ASSERT_EQ(gimme_png_mov_paths(".png"), "Nimbrel-System/Output/_1.png") << "and the folder is made";
    ASSERT_TRUE(test_write_file(output("_1.png"), "taken"));
    ASSERT_TRUE(test_write_file(output("_3.png"), "taken"));
    for (int shot = 0; shot < 2; ++shot)
    {
        draw_bands(0);
        qtim.screenshot_requested = 1;
        const int before = s_swaps;
        qtim.mov_per_frame();
        EXPECT_EQ(s_swaps, before + 1);
        EXPECT_EQ(qtim.screenshot_requested, 0);
    }
    EXPECT_EQ(test_read_file(output("_1.png")), "taken");
    EXPECT_EQ(test_read_file(output("_3.png")), "taken");
    for (const char* name : {"_2.png", "_4.png"})
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(read_png(output(name), width, height, rgb)) << name;
        EXPECT_EQ(width, MESA_W);
        EXPECT_EQ(height, MESA_H);
        const int band = MESA_W / 4;
        for (int i = 0; i < 4; ++i)
            expect_pixel(rgb, width, band * i + band / 2, MESA_H / 2, kBands[i], 2, name);
        expect_pixel(rgb, width, MESA_W / 2, kTopStrip / 2, kBlack, 2, std::string(name) + " top strip");
    }
}

TEST_F(Capture, AScreenshotIsNeverWrittenThroughALinkPlantedInTheOutputFolder)
{
    test_temp_dir elsewhere("elsewhere");
    ASSERT_EQ(gimme_png_mov_paths(".png"), "Nimbrel-System/Output/_1.png");
    const std::string outside = elsewhere + "planted.png";
    ASSERT_EQ(symlink(outside.c_str(), output("_1.png").c_str()), 0);
    draw_bands(0);
    qtim.screenshot_requested = 1;
    qtim.mov_per_frame();
    EXPECT_NE(access(outside.c_str(), F_OK), 0) << "a file was made through the link";
    struct stat info;
    ASSERT_EQ(lstat(output("_1.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link keeps its number";
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    EXPECT_TRUE(read_png(output("_2.png"), width, height, rgb));
}

// Read straight back, and read back through the pixel-pack buffer one frame late (background capture,
// when the driver offers the buffer; the first capture of each recording only fills the buffer, so no
// movie frame is empty or left over from an earlier recording).
TEST_F(Capture, ARecordingOfMovingBandsIsA320By240MovieOfEveryFrameNotDropped)
{
    for (int background = 0; background <= 1; ++background)
    {
        SCOPED_TRACE(background ? "background capture" : "direct read-back");
        if (background && !glExt.pbo_avail)
            continue;
        qtim = qtim_class();
        qtim.background = background;
        qtim.try_start_record_movie();
        ASSERT_EQ(qtim.record_state, 1);
        EXPECT_EQ(qtim.movie_width, 320);
        EXPECT_EQ(qtim.movie_height, MESA_H * 320 / MESA_W);
        const int frames = 40;
        int shift = 0;
        for (int f = 0; f < frames; ++f)
            frame(shift++ % 40);
        const int offered = qtim.frames_offered, dropped = qtim.frames_dropped;
        // 40 frames of 0.05 s at 20 frames a second: every frame is due, but for the process's first
        // opportunity, which only starts the clock of the capture, and the first background capture.
        EXPECT_GE(offered, frames - 1 - background);
        EXPECT_LE(offered, frames);
        ASSERT_TRUE(stop_recording(shift));

        test_avi avi;
        std::string problem;
        ASSERT_TRUE(test_avi_read(output("_" + std::to_string(1 + background) + ".avi"), avi, problem))
            << problem;
        EXPECT_EQ(avi.width, 320u);
        EXPECT_EQ(avi.height, static_cast<uint32_t>(qtim.movie_height));
        EXPECT_EQ(avi.us_per_frame, 50000u);
        EXPECT_EQ(avi.handler, "mjpg");
        EXPECT_EQ(avi.total_frames, static_cast<uint32_t>(offered - dropped));
        ASSERT_EQ(avi.frames.size(), static_cast<size_t>(offered - dropped));
        ASSERT_GT(avi.frames.size(), 0u);
        const int movie_band = 320 / 4, strip = kTopStrip * qtim.movie_height / MESA_H;
        for (size_t f = 0; f < avi.frames.size(); ++f)
        {
            int width = 0, height = 0;
            std::vector<unsigned char> rgb;
            ASSERT_TRUE(test_jpeg_decode(avi.frames[f], width, height, rgb)) << "frame " << f;
            ASSERT_EQ(width, 320);
            const std::string what = "frame " + std::to_string(f);
            // The bands move by at most a fifth of their width; their middles keep their colours.
            for (int i = 0; i < 4; ++i)
                expect_pixel(rgb, width, movie_band * i + movie_band / 2 + 8, height * 2 / 3, kBands[i], 24,
                             what);
            expect_pixel(rgb, width, 160, strip / 2, kBlack, 24, what + " top strip");
        }
    }
}

TEST_F(Capture, AFileThatCannotBeMadeHaltsTheRecordingWithTheWarningAlert)
{
    ASSERT_EQ(mkdir("Nimbrel-System", 0755), 0);
    ASSERT_TRUE(test_write_file(m_app + "Nimbrel-System/Output", "a file where the folder belongs"));
    std::vector<alert_record> alerts;
    MACIBM_alert_set_recorder([&alerts](const alert_record& record) { alerts.push_back(record); });
    testing::internal::CaptureStderr();
    qtim.try_start_record_movie();
    int shift = 0;
    const bool halted = test_eventually(
        [&]
        {
            frame(shift++ % 40);
            return !alerts.empty();
        });
    testing::internal::GetCapturedStderr();
    MACIBM_alert_set_recorder(nullptr);
    ASSERT_TRUE(halted);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mode, alert_mode_warning);
    EXPECT_EQ(alerts[0].line1, "Video recording has been halted due to an error:");
    EXPECT_EQ(alerts[0].line2, error_str(err_make(ERR_CAT_ERRNO, ENOTDIR)));
    EXPECT_EQ(alerts[0].line3, "The video that was being recorded is damaged and cannot be used.");
    EXPECT_EQ(alerts[0].line4, "");
    EXPECT_EQ(alerts[0].source, "source_code/core/ui/qtim");
    EXPECT_EQ(alerts[0].line, 1081);
    EXPECT_EQ(qtim.record_state, 2) << "stopping";
    EXPECT_TRUE(test_eventually(
        [&]
        {
            frame(shift++ % 40);
            return qtim.record_state == 0;
        }));
}

} // namespace
