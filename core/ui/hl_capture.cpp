/*
 * Captures the window as PNG screenshots and as Motion-JPEG recordings. Once per frame,
 * mov_per_frame decides whether a movie frame is due. A due frame is copied into a texture, drawn
 * at movie size, and read back into an idle video_compress_task, which the thread pool converts
 * and compresses and then posts on the writer's compressed queue. The writer thread puts frames
 * back in number order, writes them through writer_file and returns each task to the free queue,
 * where the main thread picks it up again. Stopping counts items back off the free queue; once
 * every task is home, a null item ends the writer thread, whose closing item marks the end.
 */
#include "core/ui/hl_capture.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_translate.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/butn_number.h"
#include "core/legacy_widgets/butn_textlist.h"
#include "external/WIN/WIN_avi_compressor.h"
#include "external/WIN/WIN_avi_writer.h"

#include <GL/glext.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

// The single instance the header declares extern; mov_per_frame reads its settings every frame.
qtim_class qtim;

// The capture texture's fixed reference.
static const int CAPTURE_TEX_REF = 489;
// Relative to the application folder; each use passes it through set_path_to_full before touching
// the file system.
static const char* const OUTPUT_FOLDER = "Nimbrel-System/Output/";

// The recording's writer, made by mov_startrecord and deleted and nulled once its shutdown
// completes; mov_per_frame uses it only under record_state 1 or 2.
static async_avi_writer* s_avi_writer = nullptr;
// Pixel-pack buffer name, generated once and kept across recordings; each background recording
// gives it fresh storage of the movie's size.
static unsigned s_pbo_id = 0;
// Nonzero once the pixel-pack buffer holds a captured frame, so the next capture may copy that
// frame out before reading a new one into it.
static int s_pbo_has_data = 0;

// The writer thread's last item on the free queue: not a task, not null.
static char s_closing_item;

// ---- Buffers and paths ----

static unsigned char* aligned_buffer(size_t bytes)
{
    // Memory from posix_memalign is released with std::free, as the task destructor does. Failure
    // throws instead of returning null, so a task never holds a null buffer.
    void* memory = nullptr;
    if (posix_memalign(&memory, 16, bytes) != 0)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(memory);
}

static void make_output_folder()
{
    std::string folder = OUTPUT_FOLDER;
    set_path_to_full(folder);
    // Errors are ignored here; a folder that cannot be made shows up later as the failure to
    // create a file inside it.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

std::string gimme_png_mov_paths(const std::string& extension)
{
    make_output_folder();
    // Counts up from 1 and takes the first free number, so gaps are refilled: with _1 and _3
    // present, _2 is returned. The loop ends only when a name is free or cannot be looked up.
    for (int n = 1;; ++n)
    {
        // The returned path stays relative; only the copy that is checked is made full.
        const std::string path = OUTPUT_FOLDER + std::string("_") + std::to_string(n) + extension;
        std::string full = path;
        set_path_to_full(full);
        // Anything there, a link that leads nowhere included, keeps its number. A name that cannot be
        // looked up is taken: making the file there then fails with the reason.
        struct stat info;
        if (lstat(full.c_str(), &info) != 0)
            return path;
    }
}

void qtim_bgra_to_ycbcr(const unsigned* words, int pixels, unsigned char* out)
{
    // Worked values: white (r = g = b = 255) gives Y = 256 * 255 >> 8 = 255 and Cb = Cr = (255 >>
    // 8) + 128 = 128. Pure red gives Y = 19635 >> 8 = 76, Cb = (-10965 >> 8) + 128 = -43 + 128 =
    // 85 and Cr = (32640 >> 8) + 128 = 255.
    for (int i = 0; i < pixels; ++i)
    {
        const unsigned p = words[i];
        // This byte order is what glReadPixels produces with GL_BGRA and GL_UNSIGNED_INT_8_8_8_8,
        // which packs blue into the top byte of each word.
        const int b = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xFF);
        const int r = static_cast<int>((p >> 8) & 0xFF);
        out[0] = static_cast<unsigned char>((77 * r + 150 * g + 29 * b) >> 8);
        out[1] = static_cast<unsigned char>(((128 * b - 43 * r - 84 * g) >> 8) + 128);
        out[2] = static_cast<unsigned char>(((128 * r - 107 * g - 20 * b) >> 8) + 128);
        out += 3;
    }
}

// ---- video_compress_task ----

video_compress_task::video_compress_task(int width, int height, int quality, int ycbcr_input)
    : compressor(WIN_avi_compressor_create(width, height, quality, ycbcr_input)),
      input_size(width * height * 4), ycbcr_size(width * height * 3)
{
    // The input is zeroed so that a task whose input is never written on its first use converts as
    // black (Y 0, Cb and Cr 128) rather than as unset memory.
    input_memory = aligned_buffer(static_cast<size_t>(input_size));
    ycbcr_memory = aligned_buffer(static_cast<size_t>(ycbcr_size) + 2);
    output_memory = aligned_buffer(static_cast<size_t>(ycbcr_size));
    std::memset(input_memory, 0, static_cast<size_t>(input_size));
}

video_compress_task::~video_compress_task()
{
    WIN_avi_compressor_destroy(compressor);
    std::free(input_memory);
    std::free(ycbcr_memory);
    std::free(output_memory);
}

int video_compress_task::do_it(int)
{
    // Runs on a pool thread, or on the main thread when there is no pool. After the write on
    // post_queue, the writer thread owns the task, so state is set before that write and nothing
    // touches the task afterwards.
    qtim_bgra_to_ycbcr(reinterpret_cast<const unsigned*>(input_memory), input_size / 4, ycbcr_memory);
    output_size = WIN_avi_compressor_compress(compressor, ycbcr_memory, output_memory);
    state = 2;
    post_queue->write(this);
    return 0;
}

void video_compress_task::compress_async(int number, UTL_message_queue<video_compress_task*>* queue)
{
    // Every field is set before queue_task, because a pool thread may start do_it as soon as the
    // task is queued.
    frame_number = number;
    post_queue = queue;
    output_size = -1;
    state = 1;
    if (g_threadpool)
        g_threadpool->queue_task(this, 0);
    else
        do_it(-1);
}

// ---- async_avi_writer ----

async_avi_writer::async_avi_writer(const char* writer_name, int w, int h, double rate, int quality)
    : name(writer_name), width(w), height(h), frame_rate(rate)
{
    // The tasks go onto the free queue before the writer thread starts, so the main thread's first
    // get_next_empty_buffer can succeed at once.
    for (int i = 0; i < TASK_COUNT; ++i)
    {
        tasks.push_back(new video_compress_task(w, h, quality, 1));
        free_queue.write(tasks.back());
    }
    UTL_thread_create(writer_thread, this, &thread, &thread_id_a, &thread_id_b);
}

async_avi_writer::~async_avi_writer()
{
    // returned < 0 means no shutdown was begun, and returned <= TASK_COUNT means the closing item
    // has not yet been counted. Both are finished here, with waiting, before the join, because the
    // writer thread returns only after ending its file.
    if (returned < 0)
        async_start_shutdown();
    if (returned <= TASK_COUNT)
        block_for_shutdown();
    UTL_thread_join(&thread, &thread_id_a);
    for (video_compress_task* task : tasks)
        delete task;
}

void async_avi_writer::send_frame(video_compress_task* task)
{
    // Frame numbers count from 0 for each writer and set the writer thread's write order, whatever
    // order the pool finishes tasks in.
    task->compress_async(next_frame_number++, &compressed_queue);
}

video_compress_task* async_avi_writer::get_next_empty_buffer(int timeout_ms)
{
    void* item = nullptr;
    // While recording, every item on the free queue is a task; the closing item appears only after
    // shutdown, when take_returned reads the queue instead.
    if (!free_queue.read(item, timeout_ms))
        return nullptr;
    return static_cast<video_compress_task*>(item);
}

void async_avi_writer::async_start_shutdown()
{
    // Switches returned from -1 to a count of zero. From here on, the free queue is read through
    // take_returned.
    returned = 0;
}

bool async_avi_writer::take_returned(int timeout_ms)
{
    // Each item taken counts one. The tasks bring the count to TASK_COUNT and the writer thread's
    // closing item brings it to TASK_COUNT + 1. With four tasks, the fourth sends the null end
    // item; the writer then finishes its file and posts the closing item, which is the fifth.
    void* item = nullptr;
    if (!free_queue.read(item, timeout_ms))
        return false;
    ++returned;
    // Every task is back: none can reach the writer thread any more, so it may finish.
    if (returned == TASK_COUNT)
        compressed_queue.write(nullptr);
    return true;
}

bool async_avi_writer::did_complete_shutdown()
{
    // After completion, the queue is not read again.
    if (returned > TASK_COUNT)
        return true;
    // Takes at most one item per call, so a stop that is polled once per frame completes no sooner
    // than the fifth call.
    take_returned(0);
    return returned == TASK_COUNT + 1;
}

void async_avi_writer::block_for_shutdown()
{
    while (returned <= TASK_COUNT)
        take_returned(-1);
}

void* async_avi_writer::writer_thread(void* self)
{
    static_cast<async_avi_writer*>(self)->write_frames();
    return nullptr;
}

namespace
{
// The writer thread's open file and what it does with one frame. A file is written under a temporary name
// beside its output path, made exclusively and never through a link, and renamed to the path once
// finished, so nothing is ever written through a link planted in the output folder.
struct writer_file
{
    async_avi_writer& owner;
    // Null when no file is open: before open succeeds, after a failure, or after the last finish.
    WIN_avi_writer* file = nullptr;
    // Held while a file is being written, and released by finish or by a failed open.
    std::unique_ptr<FILE_replacement> replacement;

    void open()
    {
        // Each file gets a fresh output number, so a recording that is split into several files
        // goes to successive free numbers.
        std::string path = gimme_png_mov_paths(".avi");
        set_path_to_full(path);
        // Made absolute, so that AT_FDCWD (the current directory) plays no part in where the
        // replacement is created.
        path = std::filesystem::absolute(path).string();
        replacement = std::make_unique<FILE_replacement>(AT_FDCWD, path);
        err_code_t code = replacement->create_file(0666);
        // The AVI writer is handed its own close-on-exec duplicate of the descriptor, separate
        // from the one the replacement keeps.
        const int fd = code == 0 ? fcntl(replacement->fd(), F_DUPFD_CLOEXEC, 0) : -1;
        if (code == 0 && fd < 0)
            code = FILE_errno_or_eio();
        // On failure, file stays null: write() then drops frames silently while the recorded error
        // halts the recording on the main thread.
        if (code != 0)
        {
            fail(code);
            replacement.reset();
            return;
        }
        int error = 0;
        file = WIN_avi_writer_create_fd(fd, owner.width, owner.height, 1, &error,
                                        static_cast<float>(owner.frame_rate));
        // A creation failure passes its error to commit (EIO when none was reported), and whatever
        // commit answers is recorded.
        if (!file)
            fail(replacement->commit(err_make(ERR_CAT_ERRNO, error != 0 ? error : EIO)));
    }
    void fail(err_code_t code)
    {
        // Only the first error is kept, because the exchange succeeds only while error is still 0.
        err_code_t none = 0;
        owner.error.compare_exchange_strong(none, code);
    }
    void finish()
    {
        // Precondition: a file is open; write_frames and write call this only then. The AVI
        // writer's own error goes to commit together with the file, and a nonzero result of commit
        // is recorded.
        const int error = WIN_avi_writer_finish_and_destroy(file);
        file = nullptr;
        const err_code_t code = replacement->commit(error != 0 ? err_make(ERR_CAT_ERRNO, error) : 0);
        replacement.reset();
        if (code != 0)
            fail(code);
    }
    void write(video_compress_task* task)
    {
        if (!file)
            return;
        // A frame with no JPEG (output_size -1) is counted as not written and skipped; the task is
        // still recycled by the caller.
        if (task->get_output_size() < 0)
        {
            ++owner.frames_not_written;
            return;
        }
        // Result 0 means the frame was written. A positive result is an errno, which is recorded
        // and closes the file. A negative result means the frame was added and the file is to be
        // closed; the next output number is then opened unless an error is already recorded.
        const int result = WIN_avi_writer_add_frame(file, task->get_output_memory(), task->get_output_size());
        if (result == 0)
        {
            ++owner.frames_written;
            return;
        }
        if (result > 0)
        {
            fail(err_make(ERR_CAT_ERRNO, result));
            finish();
            return;
        }
        ++owner.frames_written;
        finish();
        if (owner.error == 0)
            open();
    }
};
} // namespace

void async_avi_writer::write_frames()
{
    writer_file out{*this, nullptr, nullptr};
    out.open();
    // Holds compressed tasks that arrived ahead of their turn. A free slot always exists, because
    // there are only TASK_COUNT tasks and each sits in pending at most once.
    std::vector<video_compress_task*> pending(TASK_COUNT, nullptr);
    int next_to_write = 0;
    video_compress_task* task = nullptr;
    // Ends on the null item sent by take_returned, or when a read fails.
    while (compressed_queue.read(task, -1) && task != nullptr)
    {
        *std::find(pending.begin(), pending.end(), nullptr) = task;
        // After each write the scan restarts from the beginning, so a run of held frames is
        // flushed in one go: if frame 1 arrives before frame 0, frame 1 waits, and when frame 0
        // arrives both are written, 0 then 1.
        for (auto slot = pending.begin(); slot != pending.end();)
        {
            if (*slot == nullptr || (*slot)->get_frame_number() != next_to_write)
            {
                ++slot;
                continue;
            }
            video_compress_task* ready = *slot;
            *slot = nullptr;
            out.write(ready);
            // Cleared before going back on the free queue; from that write on, the main thread may
            // take the task and refill it.
            ready->clear();
            free_queue.write(ready);
            ++next_to_write;
            slot = pending.begin();
        }
    }
    if (out.file)
        out.finish();
    // Posted last, after the file is finished, so its arrival tells the main thread the writer
    // thread has nothing left to do.
    free_queue.write(&s_closing_item);
}

// ---- qtim_class ----

async_avi_writer* qtim_class::writer() const
{
    return s_avi_writer;
}

void qtim_class::draw_stuff_after_qt_capture_and_sbuff()
{
    OGL_sbuff();
}

void qtim_class::halt_on_writer_error()
{
    // The error is read before mov_stoprecord moves the state to 2, so the alert is raised once
    // per recording.
    const int code = s_avi_writer->error.load();
    mov_stoprecord();
    nimbrel_log_write(3, "MOV", "Recording halted due to error: %d\n", code);
    __MACIBM_alert(0, UTL_translate_string("Video recording has been halted due to an error:"),
                   error_str(code),
                   UTL_translate_string("The video that was being recorded is damaged and cannot be used."),
                   "", alert_mode_warning, "source_code/core/ui/qtim", 1081);
}

void qtim_class::mov_per_frame()
{
    // Time since the last captured frame. It is summed every frame, even while idle, so the first
    // due frame of a recording may come at once.
    static float s_this_frame_duration = 0.0f;
    // Set by the first frame that finds a capture due, and never cleared. That frame only swaps;
    // because the duration is not reset, capture begins on the following frame.
    static int s_running = 0;
    if (screenshot_requested)
        take_screenshot();
    s_this_frame_duration += xtim.frame_time;
    // One shutdown step per frame; the writer is deleted only after the closing item has been
    // counted.
    if (record_state == 2 && s_avi_writer->did_complete_shutdown())
    {
        delete s_avi_writer;
        s_avi_writer = nullptr;
        record_state = 0;
    }
    if (record_state == 1 && s_avi_writer->error.load() != 0)
        halt_on_writer_error();
    // Seconds between captures: fps 20 with multiplier 1 gives 0.05 s, and multiplier 4 gives 0.2
    // s, a time lapse that plays back at 20 fps.
    const double period = 1.0 / (static_cast<double>(fps) / time_multiplier);
    if (static_cast<double>(s_this_frame_duration) >= period && record_state == 1)
    {
        if (s_running)
        {
            // The finished back buffer is copied into the texture before the swap, since the back
            // buffer's contents after a swap are not defined; the scaled drawing and read-back
            // happen afterwards.
            mov_memorize_screen();
            OGL_sbuff();
            mov_compress_screen();
            // Reset only after a capture, so frame times keep adding up until one is due.
            s_this_frame_duration = 0.0f;
            return;
        }
        s_running = 1;
    }
    OGL_sbuff();
}

static void capture_draw_state()
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
}

void qtim_class::mov_memorize_screen()
{
    const int w = wins.scr_w, h = wins.scr_h;
    // The texture is remade when it is missing or the window size has changed, so its size always
    // equals the area copied and texture coordinates 0 to 1 cover exactly the captured window.
    if (!tman.tex_loaded(CAPTURE_TEX_REF) || static_cast<int>(tman.tex_dx_tot(CAPTURE_TEX_REF)) != w ||
        static_cast<int>(tman.tex_dy_tot(CAPTURE_TEX_REF)) != h)
        tman.load_texture_mem_idx(CAPTURE_TEX_REF, 2 | TEX_CLAMP_ST | TEX_RES_IGNORE, nullptr, w, h, 1,
                                  "QT movie capture tex");
    capture_draw_state();
    tman.bind_ref(CAPTURE_TEX_REF, 0, 0);
    captured_width = w;
    captured_height = h;
    // Copies the read buffer from its origin, w by h pixels, into level 0 of the bound texture.
    g_gl11.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

// The captured window drawn at the movie size at the framebuffer's origin, upside down, so that the rows
// read back come top row first.
static void draw_scaled_capture(int movie_w, int movie_h)
{
    capture_draw_state();
    tman.bind_ref(CAPTURE_TEX_REF, 0, 0);
    // One unit maps to one pixel of the whole window; only the movie-sized corner at the origin is
    // drawn, and only that corner is read back. Both matrices are pushed and then popped, so the
    // caller's matrices survive.
    OGL_Viewport(0, 0, wins.scr_w, wins.scr_h);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    OGL_Ortho(0, wins.scr_w, 0, wins.scr_h, -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    const float w = static_cast<float>(movie_w), h = static_cast<float>(movie_h);
    OGL_Color4f(1, 1, 1, 1);
    OGL_glBegin(GL_QUADS);
    OGL_TexCoord2f(0, 1);
    OGL_Vertex2f(0, 0);
    OGL_TexCoord2f(0, 0);
    OGL_Vertex2f(0, h);
    OGL_TexCoord2f(1, 0);
    OGL_Vertex2f(w, h);
    OGL_TexCoord2f(1, 1);
    OGL_Vertex2f(w, 0);
    OGL_glEnd();
    OGL_MatrixMode(GL_PROJECTION);
    OGL_PopMatrix();
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PopMatrix();
}

static bool background_capture(int background)
{
    // Both the setting and pixel-buffer support are needed; otherwise frames are read back
    // directly into the task.
    return background && glExt.pbo_avail;
}

static void copy_from_pixel_buffer(video_compress_task* task)
{
    glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, s_pbo_id);
    // Maps the buffer filled by the previous capture. If mapping fails, the task's input is left
    // as it was.
    if (const void* pixels = glExt.glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY))
    {
        std::memcpy(task->get_input_memory(), pixels, static_cast<size_t>(task->get_input_size()));
        glExt.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void qtim_class::mov_compress_screen()
{
    const bool pbo = background_capture(background);
    video_compress_task* task = nullptr;
    // With the pixel-pack buffer, reads run one frame behind. The recording's first capture takes
    // no task and only fills the buffer; each later one copies the buffer's frame into a task and
    // then starts reading the new frame into the buffer.
    if (!(pbo && !s_pbo_has_data))
    {
        task = s_avi_writer->get_next_empty_buffer(0);
        ++frames_offered;
        // With no idle task the frame is dropped and nothing is read, so with the pixel-pack
        // buffer the older frame stays there and is the one sent next.
        if (!task)
        {
            frames_in_a_row = 0;
            ++frames_dropped;
            return;
        }
        ++frames_in_a_row;
        if (pbo)
            copy_from_pixel_buffer(task);
    }
    draw_scaled_capture(movie_width, movie_height);
    if (pbo)
    {
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, s_pbo_id);
        // With a pack buffer bound, the null pointer is an offset into that buffer, so this call
        // need not wait for the pixels.
        g_gl11.glReadPixels(0, 0, movie_width, movie_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, nullptr);
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    else
        g_gl11.glReadPixels(0, 0, movie_width, movie_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                            task->get_input_memory());
    // Only a task that was taken is sent; the capture that only fills the buffer has none.
    if (task)
        s_avi_writer->send_frame(task);
    s_pbo_has_data = 1;
}

// An even side within 2..QTIM_MOVIE_SIDE_MAX.
static int even_side(int64_t side)
{
    // Examples: 321 gives 322, 1 gives 2, and 5000 gives 4096.
    side = std::clamp<int64_t>(side, 2, QTIM_MOVIE_SIDE_MAX);
    return static_cast<int>(side % 2 != 0 ? side + 1 : side);
}

void qtim_class::size_movie(int window_width, int window_height)
{
    movie_width = even_side(movie_width);
    // With movie_width 321 in a 1280 by 720 window, the width becomes 322 and the height is 720 *
    // 322 / 1280 = 181 in integer division, made 182. The product is taken in 64 bits, and a
    // window width of 0 gives height 0, which is raised to 2.
    const int64_t height =
        window_width > 0 ? static_cast<int64_t>(window_height) * movie_width / window_width : 0;
    movie_height = even_side(height);
}

int qtim_class::jpeg_quality() const
{
    // 0 gives 10, 1 gives 55 and 2 gives 100; any other value is clamped into 10 to 100.
    return std::clamp(quality * 45 + 10, 10, 100);
}

void qtim_class::mov_startrecord()
{
    size_movie(wins.scr_w, wins.scr_h);
    frames_offered = 0;
    frames_in_a_row = 0;
    frames_dropped = 0;
    // Receives the movie size just computed; fps is the playback rate, not multiplied by
    // time_multiplier.
    s_avi_writer = new async_avi_writer("movie", movie_width, movie_height, fps, jpeg_quality());
    record_state = 1;
    if (!background_capture(background))
        return;
    if (s_pbo_id == 0)
        glExt.glGenBuffers(1, &s_pbo_id);
    glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, s_pbo_id);
    // Sized for one movie frame of 4-byte pixels, the amount glReadPixels writes into it and
    // copy_from_pixel_buffer copies out.
    glExt.glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(movie_width) * movie_height * 4, nullptr,
                       GL_STREAM_READ);
    glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The new storage holds no frame: the recording's first capture only fills it, so that its first movie
    // frame is neither empty nor the last one of an earlier recording.
    s_pbo_has_data = 0;
}

void qtim_class::mov_stoprecord()
{
    record_state = 2;
    s_avi_writer->async_start_shutdown();
    // The texture is dropped so the next recording loads it afresh at the window's size; the
    // shutdown then continues one step per frame in mov_per_frame.
    if (tman.tex_exists(CAPTURE_TEX_REF))
        tman.unload_texture(CAPTURE_TEX_REF);
}

void qtim_class::mov_stop_thread()
{
    if (record_state == 0)
        return;
    if (record_state == 1)
        mov_stoprecord();
    // Waits for every task and for the writer thread, so the writer is deleted now rather than
    // over later frames.
    s_avi_writer->block_for_shutdown();
    delete s_avi_writer;
    s_avi_writer = nullptr;
    record_state = 0;
}

void qtim_class::try_start_record_movie()
{
    if (record_state == 0)
        mov_startrecord();
}

void qtim_class::try_stop_record_movie()
{
    if (record_state == 1)
        mov_stoprecord();
}

void qtim_class::mov_toggle()
{
    if (record_state == 0)
        mov_startrecord();
    else if (record_state == 1)
        mov_stoprecord();
}

// ---- Screenshots ----

void qtim_class::take_screenshot()
{
    // Cleared first, so each request yields one screenshot.
    screenshot_requested = 0;
    // Each side is at most 4096, and a larger window has its centred area read: a window 5000
    // pixels wide gives an x origin of (5000 - 4096) / 2 = 452.
    int w = std::clamp(wins.scr_w, 0, 4096), h = std::clamp(wins.scr_h, 0, 4096);
    unsigned char* buffer = scratch_array;
    unsigned char* allocated = nullptr;
    // The scratch array is used when the image fits. Otherwise a heap buffer is tried, and if that
    // fails the area is cut to at most 2048 per side and read into the scratch array.
    if (static_cast<int64_t>(w) * h * 3 > SCRATCH_ARRAY_BYTES)
    {
        allocated =
            static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 3));
        if (allocated)
            buffer = allocated;
        else
        {
            w = std::min(w, 2048);
            h = std::min(h, 2048);
        }
    }
    // Rows of 3-byte pixels are packed with no padding, as the PNG writer is given them; the
    // default alignment of 4 is restored afterwards.
    g_gl11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl11.glReadPixels((wins.scr_w - w) / 2, (wins.scr_h - h) / 2, w, h, GL_RGB, GL_UNSIGNED_BYTE, buffer);
    g_gl11.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    write_png_to_disk(gimme_png_mov_paths(".png"), w, h, 3, buffer);
    // Frees only a heap buffer; when the scratch array was used, allocated is null and the call
    // does nothing.
    std::free(allocated);
}

// ---- The settings window ----

void qtim_class::qtim_wind()
{
    BTN_fillwin(1, 24);
    BTN_subwin(0, 16, -1, -1, -1, -1, "", nullptr, nullptr);
    // The recording is stopped before the settings are offered, since size, rate and quality are
    // read only when a recording starts.
    mov_stop_thread();
    BTN_flt_range(220, 415, &fps, 2, 0, 10, 99,
                  UTL_translate_string("frame rate of movie|(frames per second)"));
    BTN_int_range(
        200, 365, &movie_width, 4, 32, 1920,
        UTL_translate_string("x-resolution of movie|(pix) { The y-resolution is auto-set for you to "
                             "scale perfectly based on the x-resolution you enter here."));
    BTN_textlist(310, 365, &quality, UTL_translate_string("low-medium-high"),
                 UTL_translate_string("|quality { This is the quality of the movie. Higher quality will go "
                                      "through lots more disc space, and may even slow Nimbrel down a bit!"),
                 '-');
    BTN_int_range(500, 415, &time_multiplier, 2, 1, 99,
                  UTL_translate_string("time multiplier|(for time lapse video)"));
    // The background option is shown only when pixel-pack buffers are available, as capture would
    // ignore it otherwise.
    if (glExt.pbo_avail)
        BTN_bool(
            500, 365, &background,
            UTL_translate_string("|capture movie in background { This lets you run at a higher framerate "
                                 "when capturing videos, but results in an upside-down movie on some "
                                 "computers."),
            0);
}
