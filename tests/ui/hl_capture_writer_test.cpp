// labels: unit tsan
// The movie capture's recording without a window: four tasks handed between the main thread, the thread
// pool and the writer thread; frames written in frame order whatever order they finish in; a stop that
// completes only once every task is back and the file is finished; frames whose JPEG does not fit dropped
// and counted; a file that cannot be made recorded as the writer's error while the frames still drain; a
// link planted in the output folder never written through; and movie sizes from windows of any shape.
#include "core/files/FILE_ops.h"
#include "core/files/UTL_error.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_threadpool.h"
#include "core/ui/hl_capture.h"
#include "external/WIN/WIN_avi_writer.h"
#include "tests/support/test_avi.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// An RGB triple with channels from 0 to 255. mean_colour returns {-1, -1, -1} when a frame does
// not decode, which is more than the tolerance of 8 from every channel of kColours, so a bad frame
// fails expect_near.
struct colour
{
    int r, g, b;
};

// Fills the task's input with `c` as the capture reads it back: BGRA words, blue in the top byte.
void fill(video_compress_task* task, colour c)
{
    // Blue goes to bits 24 to 31, green to 16 to 23, red to 8 to 15 and 0xFF to the low byte, so
    // kColours[0] {230, 20, 20} gives 0x1414E6FF.
    const unsigned word = (static_cast<unsigned>(c.b) << 24) | (static_cast<unsigned>(c.g) << 16) |
                          (static_cast<unsigned>(c.r) << 8) | 0xFFu;
    auto* words = reinterpret_cast<unsigned*>(task->get_input_memory());
    // Only whole words are filled: the byte size is divided by 4, so a remainder of 1 to 3 bytes
    // would keep its old contents.
    std::fill(words, words + task->get_input_size() / 4, word);
}

// The mean colour of a decoded frame.
colour mean_colour(const std::string& jpeg)
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    if (!test_jpeg_decode(jpeg, w, h, rgb))
        return {-1, -1, -1};
    double sum[3] = {};
    // The decoder's output is read as interleaved triples, so byte i adds to channel i % 3.
    for (size_t i = 0; i < rgb.size(); ++i)
        sum[i % 3] += rgb[i];
    // One pixel per triple; each channel sum is divided by this count and rounded to the nearest
    // integer.
    const double n = static_cast<double>(rgb.size() / 3);
    return {static_cast<int>(std::lround(sum[0] / n)), static_cast<int>(std::lround(sum[1] / n)),
            static_cast<int>(std::lround(sum[2] / n))};
}

// The tolerance of 8 per channel absorbs JPEG loss while the four test colours stay far apart;
// `what` names the frame in a failure message.
void expect_near(colour got, colour want, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, 8) << what;
    EXPECT_NEAR(got.g, want.g, 8) << what;
    EXPECT_NEAR(got.b, want.b, 8) << what;
}

class CaptureWriter : public testing::Test
{
protected:
    // The working directory moves into the temporary app folder, so the writer's output folder is
    // made inside it, where movie() looks. A pool of 3 threads is made for the tasks that
    // send_frame hands off.
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_old_cwd = cwd;
        ASSERT_EQ(chdir(m_app.path().c_str()), 0);
        g_threadpool = new UTL_threadpool(3);
    }
    // The pool is deleted and its global pointer is nulled before the directory is restored, so no
    // later test finds a deleted pool.
    void TearDown() override
    {
        delete g_threadpool;
        g_threadpool = nullptr;
        ASSERT_EQ(chdir(m_old_cwd.c_str()), 0);
    }

    // Files are numbered from 1 in the app folder's Nimbrel-System/Output; the name given to the
    // writer does not appear in the path.
    std::string movie(int n) const { return m_app + "Nimbrel-System/Output/_" + std::to_string(n) + ".avi"; }

    // Takes all four idle tasks.
    std::vector<video_compress_task*> take_all(async_avi_writer& writer)
    {
        std::vector<video_compress_task*> tasks;
        for (int i = 0; i < async_avi_writer::TASK_COUNT; ++i)
            tasks.push_back(writer.get_next_empty_buffer(TEST_WAIT_MS));
        return tasks;
    }

    // Joined to relative paths with + and no separator.
    test_temp_dir m_app{"capture_app"};

private:
    std::string m_old_cwd;
};

// Four colours that are far apart in every channel. Frame i is expected to carry kColours[i % 4],
// so a frame out of place shows as a colour mismatch.
const colour kColours[] = {{230, 20, 20}, {20, 200, 30}, {30, 40, 220}, {240, 240, 240}};

TEST_F(CaptureWriter, FramesFinishedOutOfOrderAreWrittenInFrameOrder)
{
    {
        // 20 frames per second must give 1,000,000 / 20 = 50000 microseconds per frame in the
        // header.
        async_avi_writer writer("movie", 64, 48, 20.0, 90);
        // The tasks are taken directly, not through send_frame, so the test sets frame_number and
        // post_queue itself and runs do_it on this thread, which fixes the finishing order.
        std::vector<video_compress_task*> tasks = take_all(writer);
        ASSERT_EQ(std::count(tasks.begin(), tasks.end(), nullptr), 0);
        for (int i = 0; i < 4; ++i)
        {
            fill(tasks[static_cast<size_t>(i)], kColours[i]);
            tasks[static_cast<size_t>(i)]->frame_number = i;
            // Finished tasks post to the writer's compressed_queue, from which the writer thread
            // takes them.
            tasks[static_cast<size_t>(i)]->post_queue = &writer.compressed_queue;
        }
        // The pool finishes frame 3, then 1, then 2, then 0.
        for (int i : {3, 1, 2, 0})
            tasks[static_cast<size_t>(i)]->do_it(1);
        // This only starts the stop; completion is polled because it depends on the writer thread.
        writer.async_start_shutdown();
        ASSERT_TRUE(test_eventually([&] { return writer.did_complete_shutdown(); }));
        EXPECT_EQ(writer.error.load(), 0);
        // The writer goes out of scope before the file is read.
        EXPECT_EQ(writer.frames_written.load(), 4);
    }
    test_avi avi;
    std::string problem;
    ASSERT_TRUE(test_avi_read(movie(1), avi, problem)) << problem;
    ASSERT_EQ(avi.frames.size(), 4u);
    EXPECT_EQ(avi.us_per_frame, 50000u);
    // The frames finished in the order 3, 1, 2, 0, yet frame i must still show kColours[i].
    for (size_t i = 0; i < avi.frames.size(); ++i)
        expect_near(mean_colour(avi.frames[i]), kColours[i], "frame " + std::to_string(i));
}

TEST_F(CaptureWriter, FramesSentThroughThePoolComeOutInOrder)
{
    const int frames = 24;
    {
        // 30 frames per second: 1,000,000 / 30 is 33333.3, which is stored as 33333.
        async_avi_writer writer("movie", 64, 48, 30.0, 55);
        // 24 frames through four tasks means each task is reused six times, so each must come back
        // from the pool before the loop can go on.
        for (int i = 0; i < frames; ++i)
        {
            video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
            ASSERT_NE(task, nullptr);
            fill(task, kColours[i % 4]);
            writer.send_frame(task);
        }
        writer.async_start_shutdown();
        // block_for_shutdown waits, so completion must already be reported on the next line.
        writer.block_for_shutdown();
        EXPECT_TRUE(writer.did_complete_shutdown());
    }
    test_avi avi;
    std::string problem;
    ASSERT_TRUE(test_avi_read(movie(1), avi, problem)) << problem;
    EXPECT_EQ(avi.us_per_frame, 33333u);
    ASSERT_EQ(avi.frames.size(), static_cast<size_t>(frames));
    for (size_t i = 0; i < avi.frames.size(); ++i)
        expect_near(mean_colour(avi.frames[i]), kColours[i % 4], "frame " + std::to_string(i));
}

TEST_F(CaptureWriter, ANearlyFullFileIsFinishedAndTheRecordingGoesOnInTheNext)
{
    const int width = 64, height = 48, frames = 30;
    // Room for the headers, a few flat frames and the 8 frames' worth that must stay free.
    WIN_avi_size_limit = 8LL * width * height + 6000;
    {
        // With 64 x 48 frames the limit is 8 * 3072 + 6000 = 30576 bytes per file.
        async_avi_writer writer("movie", width, height, 20.0, 90);
        for (int i = 0; i < frames; ++i)
        {
            video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
            ASSERT_NE(task, nullptr);
            fill(task, kColours[i % 4]);
            writer.send_frame(task);
        }
        writer.async_start_shutdown();
        writer.block_for_shutdown();
        EXPECT_EQ(writer.error.load(), 0);
        EXPECT_EQ(writer.frames_written.load(), frames);
    }
    // The global limit is restored so later tests write files of the normal size.
    WIN_avi_size_limit = WIN_AVI_SIZE_LIMIT;
    size_t frame = 0;
    int files = 0;
    // Files are read from _1 up to the first missing number, so the split files must be numbered
    // without gaps.
    for (int n = 1; file_exists(movie(n)); ++n, ++files)
    {
        test_avi avi;
        std::string problem;
        ASSERT_TRUE(test_avi_read(movie(n), avi, problem)) << movie(n) << ": " << problem;
        // A header count equal to the number of frames read shows that each split file was
        // finished and not left cut off.
        EXPECT_EQ(avi.total_frames, avi.frames.size());
        EXPECT_LE(test_read_file(movie(n)).size(), static_cast<size_t>(8LL * width * height + 6000));
        for (const std::string& jpeg : avi.frames)
        {
            expect_near(mean_colour(jpeg), kColours[frame % 4], "frame " + std::to_string(frame));
            ++frame;
        }
    }
    EXPECT_GT(files, 2) << "the recording went on in new files";
    // The frame counter runs on across files, so the colour order checks that no frame was lost or
    // moved at a split.
    EXPECT_EQ(frame, static_cast<size_t>(frames)) << "every frame, in order, across the files";
}

TEST_F(CaptureWriter, StoppingCompletesOnlyAfterEveryTaskIsBackAndTheFileIsFinished)
{
    async_avi_writer writer("movie", 32, 32, 20.0, 10);
    // One task is held back, unsent, while the stop begins.
    video_compress_task* held = writer.get_next_empty_buffer(TEST_WAIT_MS);
    ASSERT_NE(held, nullptr);
    fill(held, kColours[2]);
    writer.async_start_shutdown();
    // Twenty checks in a row without waiting; any true result would mean the stop ended while a
    // task was still out.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(writer.did_complete_shutdown()) << "a task is still out";
    // Three of the four tasks are back; the held one is missing.
    EXPECT_EQ(writer.returned, async_avi_writer::TASK_COUNT - 1);
    // A frame sent after the stop has begun is still written.
    writer.send_frame(held);
    ASSERT_TRUE(test_eventually([&] { return writer.did_complete_shutdown(); }));
    test_avi avi;
    std::string problem;
    // The file is read while the writer still exists, so it must be finished by the time shutdown
    // completes, not by the destructor.
    ASSERT_TRUE(test_avi_read(movie(1), avi, problem)) << "complete as soon as the stop is: " << problem;
    EXPECT_EQ(avi.total_frames, 1u);
}

TEST_F(CaptureWriter, AFrameWhoseJpegDoesNotFitIsDroppedAndCounted)
{
    {
        // 8 x 8 pixels leave 192 bytes for the JPEG: less than its own tables.
        async_avi_writer writer("movie", 8, 8, 20.0, 100);
        for (int i = 0; i < 3; ++i)
        {
            video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
            ASSERT_NE(task, nullptr);
            fill(task, kColours[i]);
            // Each dropped frame's message goes to stderr. The capture hides it, and
            // GetCapturedStderr ends each capture before the next one starts.
            testing::internal::CaptureStderr();
            writer.send_frame(task);
            // Waiting for each drop to be counted before sending the next frame keeps the count at
            // exactly i + 1.
            ASSERT_TRUE(test_eventually([&] { return writer.frames_not_written.load() == i + 1; }));
            testing::internal::GetCapturedStderr();
        }
        writer.async_start_shutdown();
        writer.block_for_shutdown();
        EXPECT_EQ(writer.frames_written.load(), 0);
        EXPECT_EQ(writer.error.load(), 0) << "a dropped frame is no file error";
    }
    test_avi avi;
    std::string problem;
    ASSERT_TRUE(test_avi_read(movie(1), avi, problem)) << problem;
    // A recording in which every frame was dropped still leaves a readable file with zero frames.
    EXPECT_EQ(avi.total_frames, 0u);
}

TEST_F(CaptureWriter, AFileThatCannotBeMadeIsTheWritersErrorAndFramesStillDrain)
{
    // The relative path resolves in the app folder that SetUp made current.
    ASSERT_EQ(mkdir("Nimbrel-System", 0755), 0);
    // A regular file sits where the Output folder belongs, so every attempt to make the movie
    // fails with ENOTDIR.
    ASSERT_TRUE(test_write_file(m_app + "Nimbrel-System/Output", "a file where the folder belongs"));
    async_avi_writer writer("movie", 32, 32, 20.0, 10);
    // The error appears before any frame is sent, so the file is attempted as the writer starts.
    ASSERT_TRUE(test_eventually([&] { return writer.error.load() != 0; }));
    EXPECT_EQ(writer.error.load(), err_make(ERR_CAT_ERRNO, ENOTDIR));
    // Six frames are more than the four tasks, so tasks must come back after a failed write;
    // otherwise the fifth wait would time out and return null. The frames are left unfilled
    // because nothing is written.
    for (int i = 0; i < 6; ++i)
    {
        video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
        ASSERT_NE(task, nullptr);
        writer.send_frame(task);
    }
    writer.async_start_shutdown();
    writer.block_for_shutdown();
    EXPECT_EQ(writer.frames_written.load(), 0);
}

TEST_F(CaptureWriter, ALinkPlantedInTheOutputFolderIsNeverWrittenThrough)
{
    test_temp_dir elsewhere("elsewhere");
    ASSERT_EQ(mkdir("Nimbrel-System", 0755), 0);
    ASSERT_EQ(mkdir("Nimbrel-System/Output", 0755), 0);
    const std::string outside = elsewhere + "planted.avi";
    // The link dangles: its target does not exist yet, so any file found at `outside` after the
    // run was made through the link.
    ASSERT_EQ(symlink(outside.c_str(), movie(1).c_str()), 0);
    {
        async_avi_writer writer("movie", 32, 32, 20.0, 50);
        video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
        ASSERT_NE(task, nullptr);
        fill(task, kColours[0]);
        writer.send_frame(task);
        writer.async_start_shutdown();
        writer.block_for_shutdown();
        EXPECT_EQ(writer.error.load(), 0);
        EXPECT_EQ(writer.frames_written.load(), 1);
    }
    // access fails only if `outside` was never created.
    EXPECT_NE(access(outside.c_str(), F_OK), 0) << "a file was made through the link";
    struct stat info;
    ASSERT_EQ(lstat(movie(1).c_str(), &info), 0);
    // lstat looks at the link itself, which is still a link, so the writer skipped number 1 rather
    // than replacing it.
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link keeps its number";
    test_avi avi;
    std::string problem;
    // The movie went to the next free number.
    ASSERT_TRUE(test_avi_read(movie(2), avi, problem)) << problem;
    EXPECT_EQ(avi.total_frames, 1u);
}

TEST_F(CaptureWriter, AMovieSizedForAWindowOfAnyShapeIsRecorded)
{
    struct
    {
        const char* label;
        int width_setting, window_w, window_h;
    } cases[] = {{"very_wide", 320, 16384, 10}, {"one_pixel_wide", 320, 1, 32767}, {"no_window", 320, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        qtim_class settings;
        settings.movie_width = c.width_setting;
        settings.size_movie(c.window_w, c.window_h);
        // A new writer for each case, destroyed at the end of each iteration.
        async_avi_writer writer("movie", settings.movie_width, settings.movie_height, 20.0, 10);
        video_compress_task* task = writer.get_next_empty_buffer(TEST_WAIT_MS);
        ASSERT_NE(task, nullptr);
        fill(task, kColours[1]);
        testing::internal::CaptureStderr();
        writer.send_frame(task);
        writer.async_start_shutdown();
        writer.block_for_shutdown();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(writer.error.load(), 0);
        // Either outcome for the one frame is accepted, written or dropped and counted, but it
        // must be counted and must raise no error.
        EXPECT_EQ(writer.frames_written.load() + writer.frames_not_written.load(), 1);
    }
}

TEST(CaptureColours, TheIntegerConversionFollowsTheJfifOne)
{
    const colour colours[] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},
                              {0, 255, 0}, {0, 0, 255},     {90, 160, 30}};
    for (const colour& c : colours)
    {
        // The same layout as fill, with the low byte left 0.
        const unsigned word = (static_cast<unsigned>(c.b) << 24) | (static_cast<unsigned>(c.g) << 16) |
                              (static_cast<unsigned>(c.r) << 8);
        unsigned char out[3];
        qtim_bgra_to_ycbcr(&word, 1, out);
        // The JFIF formulas in floating point.
        const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        const double cb = 128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
        const double cr = 128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
        const std::string what = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        // Values above 255 are clamped before comparing: pure blue gives cb = 128 + 0.5 * 255 =
        // 255.5 and pure red gives cr = 255.5, and both are expected as 255. For channels from 0
        // to 255 none of the formulas falls below 0.5, so no lower clamp is needed.
        EXPECT_NEAR(out[0], std::min(y, 255.0), 2.5) << what;
        EXPECT_NEAR(out[1], std::min(cb, 255.0), 2.5) << what;
        EXPECT_NEAR(out[2], std::min(cr, 255.0), 2.5) << what;
    }
}

TEST(CaptureSettings, TheMovieSizeFollowsTheWindowAndTheQualityItsSetting)
{
    struct
    {
        // The height is the width times the window's aspect ratio, rounded to the nearest even
        // number: 768 * 322 / 1024 = 241.5 gives 242 and 480 * 102 / 640 = 76.5 gives 76. An odd
        // setting is raised to the next even width, and 100000 is clamped to 4096, giving 4096 *
        // 768 / 1024 = 3072.
        int width_setting, window_w, window_h, movie_w, movie_h;
    } cases[] = {{320, 1024, 768, 320, 240},
                 {321, 1024, 768, 322, 242},
                 {320, 800, 500, 320, 200},
                 {101, 640, 480, 102, 76},
                 // Windows of odd shapes and settings out of range: each side even, within 2..4096.
                 {320, 16384, 10, 320, 2},
                 {320, 1, 32767, 320, 4096},
                 {320, 0, 768, 320, 2},
                 {0, 1024, 768, 2, 2},
                 {100000, 1024, 768, 4096, 3072},
                 {-7, 1024, 768, 2, 2}};
    for (const auto& c : cases)
    {
        qtim_class settings;
        settings.movie_width = c.width_setting;
        settings.size_movie(c.window_w, c.window_h);
        EXPECT_EQ(settings.movie_width, c.movie_w) << c.width_setting;
        EXPECT_EQ(settings.movie_height, c.movie_h) << c.width_setting;
        // Every height is even.
        EXPECT_EQ(settings.movie_height % 2, 0);
    }
    // Quality settings 0, 1 and 2 give JPEG qualities 10, 55 and 100.
    for (int q = 0; q < 3; ++q)
    {
        qtim_class settings;
        settings.quality = q;
        EXPECT_EQ(settings.jpeg_quality(), 10 + 45 * q);
    }
}

} // namespace
