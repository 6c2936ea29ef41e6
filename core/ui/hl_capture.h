#pragma once

#include "core/thread/UTL_message_queue.h"
#include "core/thread/UTL_threadpool.h"

#include <atomic>
#include <string>
#include <vector>

struct WIN_avi_compressor;

// Screenshots (PNG) and Motion-JPEG movies (AVI) of what the window shows. A movie is captured at a fixed
// frame rate from the finished frames: each captured frame is copied into a texture, drawn scaled to the
// movie size, read back, converted to YCbCr and JPEG-compressed by tasks on the thread pool, and written in
// frame order by a writer thread of its own, which starts a new file when one nears 2 GiB. Output files are
// "Nimbrel-System/Output/_<n>.<extension>" under the application folder, n the first number without a
// file. Movie messages go to the log under the tag "MOV".
//
// Threads: the capture, its counters, its state and every GL call run on the main thread. A frame's task
// (its buffers) belongs to whoever holds it, in the order main thread -> pool -> writer thread -> free
// queue -> main thread, so no lock guards the buffers. Only the writer thread touches the AVI file.

// The first free output path with `extension` (".png", ".avi"), relative to the application folder: a
// number whose name holds anything, a link that leads nowhere included, is taken. The output folder is
// made when it is missing. Any thread. Screenshots and movies are written under a temporary name and
// renamed to the path, never through a link.
std::string gimme_png_mov_paths(const std::string& extension);

// The capture's colour conversion of `pixels` BGRA words (blue in bits 24-31, green 16-23, red 8-15) into
// Y, Cb, Cr bytes: Y = (77 R + 150 G + 29 B) >> 8, Cb = ((128 B - 43 R - 84 G) >> 8) + 128,
// Cr = ((128 R - 107 G - 20 B) >> 8) + 128, flooring shifts, each modulo 256.
void qtim_bgra_to_ycbcr(const unsigned* words, int pixels, unsigned char* out);

class async_avi_writer;

// One frame's buffers and its compression, a task of the thread pool.
class video_compress_task : public UTL_pool_task
{
public:
    // Buffers for frames of width x height, 16-byte aligned; JPEG quality 1 to 100.
    video_compress_task(int width, int height, int quality, int ycbcr_input);
    ~video_compress_task() override;
    video_compress_task(const video_compress_task&) = delete;
    video_compress_task& operator=(const video_compress_task&) = delete;

    // Converts the input to YCbCr, compresses it, posts the task on `queue` and answers 0 (the pool keeps
    // it). A JPEG that would not fit leaves `output_size` at -1: the frame is not written.
    int do_it(int thread_index) override;
    const char* get_debug_name() override { return "Video Compression"; }

    // Queues the task on the thread pool (`g_threadpool`; without a pool it runs at once) to compress the
    // input as frame `frame_number`, then to be posted on `queue`.
    void compress_async(int number, UTL_message_queue<video_compress_task*>* queue);

    unsigned char* get_input_memory() { return input_memory; }
    int get_input_size() const { return input_size; }
    unsigned char* get_output_memory() { return output_memory; }
    int get_output_size() const { return output_size; }
    int get_frame_number() const { return frame_number; }
    void clear() { state = 0; }

    WIN_avi_compressor* compressor;
    unsigned char* input_memory;  // width x height BGRA words
    unsigned char* ycbcr_memory;  // width x height x 3 + 2 bytes
    unsigned char* output_memory; // width x height x 3 bytes: the JPEG
    int input_size;
    int ycbcr_size;
    int output_size = -1;
    int frame_number = 0;
    UTL_message_queue<video_compress_task*>* post_queue = nullptr;
    std::atomic<int> state{0}; // 0 idle, 1 compressing, 2 compressed
};

// One recording: four tasks, the queues between the main thread, the pool and the writer thread, and the
// writer thread. Made and destroyed by the main thread.
class async_avi_writer
{
public:
    static constexpr int TASK_COUNT = 4;

    // Makes the four tasks (on the free queue) and starts the writer thread, which creates the first file.
    async_avi_writer(const char* name, int width, int height, double frame_rate, int quality);
    // Destroys the tasks and joins the writer thread: only after the shutdown has completed.
    ~async_avi_writer();
    async_avi_writer(const async_avi_writer&) = delete;
    async_avi_writer& operator=(const async_avi_writer&) = delete;

    // Queues a filled task for compression as the next frame.
    void send_frame(video_compress_task* task);
    // An idle task within `timeout_ms` (-1 forever, 0 no wait), or null.
    video_compress_task* get_next_empty_buffer(int timeout_ms);
    // Begins the shutdown: every task must come back to the free queue, then the writer thread finishes.
    void async_start_shutdown();
    // One step of the shutdown without waiting; true once the writer thread has finished its file.
    bool did_complete_shutdown();
    // The shutdown, waiting for each step.
    void block_for_shutdown();

    std::string name;
    int width, height;
    double frame_rate;
    std::vector<video_compress_task*> tasks;
    // Compressed tasks for the writer thread; a null item ends it.
    UTL_message_queue<video_compress_task*> compressed_queue;
    // Idle tasks, and at the very end the writer thread's closing item (not a task).
    UTL_message_queue<void*> free_queue;
    int next_frame_number = 0;
    int returned = -1; // -1 while recording; while stopping, the items back on the free queue
    // The first error, an errno value in category 4 (0 none); set once, by the writer thread.
    std::atomic<int> error{0};
    // Frames whose JPEG did not fit its buffer: dropped, not written. Written by the writer thread.
    std::atomic<int> frames_not_written{0};
    // Frames written into files. Written by the writer thread.
    std::atomic<int> frames_written{0};
    unsigned long thread = 0, thread_id_a = 0, thread_id_b = 0;

private:
    static void* writer_thread(void* self);
    void write_frames();
    bool take_returned(int timeout_ms);
};

// The largest side of a movie in pixels (and the smallest is 2).
constexpr int QTIM_MOVIE_SIDE_MAX = 4096;

class qtim_class
{
public:
    float fps = 20.0f;       // frames per second of playback
    int movie_width = 320;   // made even when a recording starts
    int movie_height = 0;    // from the window's aspect when a recording starts
    int quality = 0;         // 0 low, 1 medium, 2 high
    int time_multiplier = 1; // capture one frame every `time_multiplier` frame periods
    int background = 0;      // read frames back through a pixel-pack buffer one frame late
    int record_state = 0;    // 0 idle, 1 recording, 2 stopping
    int frames_offered = 0;  // frames due for capture since the recording started
    int frames_in_a_row = 0; // frames captured since the last dropped one
    int frames_dropped = 0;  // frames due while no task was idle, since the recording started
    int captured_width = 0, captured_height = 0;
    int screenshot_requested = 0;
    std::string name;

    // The end of every frame: a requested screenshot; the recording's stop step or error halt; a captured
    // frame when one is due; and exactly one buffer swap (OGL_sbuff).
    void mov_per_frame();

    // Writes the window's image, centred and at most 4096 x 4096 pixels, to the next free PNG file.
    void take_screenshot();

    void try_start_record_movie(); // starts a recording when idle
    void try_stop_record_movie();  // begins to stop when recording
    void mov_toggle();             // starts when idle, begins to stop when recording, else nothing
    // Sizes the movie, makes the writer and its tasks, state 1; with background capture, (re)makes the
    // pixel-pack buffer, whose first capture of the recording only fills it.
    void mov_startrecord();
    void mov_stoprecord();  // state 2; the writer is told to drain; the capture texture goes
    void mov_stop_thread(); // stops at once, waiting for the writer, and returns to idle
    void draw_stuff_after_qt_capture_and_sbuff(); // swaps the buffers

    // Draws the movie settings window in the current legacy window (inside the frame's drawing): stops a
    // recording in progress, waiting for it, then offers the frame rate (10 to 99), the movie width (32 to
    // 1920), the quality, the time multiplier (1 to 99) and, with pixel-buffer support, background capture.
    void qtim_wind();

    // The movie size for a window of the given pixel size: the width made even, the height from the
    // window's aspect, made even; each side kept within 2..QTIM_MOVIE_SIDE_MAX, so that a window of any
    // shape gives a movie that can be encoded and whose buffers are bounded.
    void size_movie(int window_width, int window_height);
    // The JPEG quality of `quality`: 10, 55 or 100.
    int jpeg_quality() const;

    // The recording's writer while the state is 1 or 2, else null.
    async_avi_writer* writer() const;

private:
    void mov_memorize_screen();
    void mov_compress_screen();
    void halt_on_writer_error();
};

extern qtim_class qtim;
