#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

// AVI files (RIFF) with one video stream of Motion-JPEG ("00dc") or uncompressed 24-bit ("00db") frames,
// each frame a key frame listed in the "idx1" index. Integers in the file are little-endian. A writer
// belongs to one thread at a time; writers are independent of each other.
//
// Every chunk is padded to an even size with one zero byte after its data; the chunk's own size leaves the
// pad out and the list that encloses it counts it, so that every reader of the format walks the file alike.

// A file written front to back with seeks back for patches, and a sticky error: once `error` is set (an
// errno value) every later operation does nothing, so a caller writes a whole header and checks once.
class file_writer
{
public:
    // Opens `path` with mode "wb"; a failure sets `error`.
    explicit file_writer(const char* path);
    // Writes through the open descriptor `fd`, which it owns from now on (closed on failure too); a
    // failure sets `error`.
    explicit file_writer(int fd);
    // Closes the file when still open; the error of that close is lost (call close() to see it).
    ~file_writer();
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;

    void write_data(const void* bytes, size_t count);
    void write_int(uint32_t value);   // 4 bytes, little-endian
    void write_short(uint16_t value); // 2 bytes, little-endian
    // Appends `byte` until the position is a multiple of `n`.
    void write_padding_to(int n, unsigned char byte);
    // The position; 0 after an error.
    int64_t get_position();
    void set_position(int64_t position);
    // Closes the file; a failing close sets `error`. Closing twice does nothing.
    void close();

    FILE* file = nullptr;
    int error = 0;

private:
    void fail();
};

// One chunk, or a list when given a type, whose 32-bit size is patched when it is closed.
class riff_atom_writer
{
public:
    // Writes the identifier, a size of 0 and, for a list, its type (which the list's size counts).
    riff_atom_writer(file_writer* writer, const char identifier[4], const char* list_type = nullptr);
    // Closes the chunk when still open.
    ~riff_atom_writer();
    riff_atom_writer(const riff_atom_writer&) = delete;
    riff_atom_writer& operator=(const riff_atom_writer&) = delete;

    // Without a recorded error: patches the size (bytes after the size field) and pads the file to an
    // even position with one zero byte. Detaches from the file writer in every case; twice does nothing.
    void close();

private:
    file_writer* m_writer;
    int64_t m_size_position;
    int64_t m_data_start;
};

// Files stop short of this size, so that every 32-bit size and offset of the format stays valid.
constexpr int64_t WIN_AVI_SIZE_LIMIT = 2147483648LL;

// The size files stop short of: WIN_AVI_SIZE_LIMIT, which tests lower to see a recording go on in a new
// file without writing gigabytes. Any thread; set it while no writer runs.
extern std::atomic<int64_t> WIN_avi_size_limit;

// The rule that makes a file "nearly full" after a frame: with the frame's data ending at `frame_end` and
// `index_entries` frames listed, the file plus its index would exceed the limit (2 GiB), or
// 8 x width x height bytes (room for a next frame and its padding) no longer fit below it.
bool WIN_avi_nearly_full(int64_t frame_end, int64_t index_entries, int width, int height);

class WIN_avi_writer
{
public:
    WIN_avi_writer(const char* path, int width, int height, int compressed, float frame_rate);
    WIN_avi_writer(int fd, int width, int height, int compressed, float frame_rate);
    // Frees the "movi" list's writer when close_out did not run; the file is closed unfinished.
    ~WIN_avi_writer();
    WIN_avi_writer(const WIN_avi_writer&) = delete;
    WIN_avi_writer& operator=(const WIN_avi_writer&) = delete;

    // -1 when the file is nearly full after this frame (it is written whole), else the error (0 none).
    int add_frame(const void* bytes, int size);
    // The final sizes, the index and the close; answers the error (0 none).
    int close_out();

    file_writer file;
    riff_atom_writer riff;
    riff_atom_writer* movi = nullptr;
    int64_t total_frames_position = 0, length_position = 0, suggested_size_position = 0;
    int width, height, compressed;
    int largest_frame = 0;
    std::vector<std::pair<int64_t, int>> index; // (file position of the frame chunk's identifier, size)
    int64_t movi_position = 0;                  // file position of the "movi" list's "LIST"

private:
    void write_headers(float frame_rate);
    void write_main_header(float frame_rate);
    void write_stream_list(float frame_rate);
    void write_index();
    const char* frame_id() const;
};

// Microseconds per frame as the headers give them: 1,000,000 / rate in single precision, rounded to the
// nearest integer, halves away from zero.
uint32_t WIN_avi_us_per_frame(float frame_rate);

// Opens `path` and writes every header up to the open "movi" list. Null on failure, with the errno value in
// `*error` (0 on success). The caller owns the writer until WIN_avi_writer_finish_and_destroy.
WIN_avi_writer* WIN_avi_writer_create(const char* path, int width, int height, int compressed, int* error,
                                      float frame_rate);

// The same on the open descriptor `fd` of an empty file made by the caller (say under a temporary name,
// never through a link), which the writer owns from now on: closed with the writer, or at once when the
// result is null. Writing starts at the descriptor's position.
WIN_avi_writer* WIN_avi_writer_create_fd(int fd, int width, int height, int compressed, int* error,
                                         float frame_rate);

// Appends one frame of `size` bytes: -1 when the file is nearly full (the frame is written; the next one
// belongs in a new file), otherwise the writer's error (0 success).
int WIN_avi_writer_add_frame(WIN_avi_writer* writer, const void* bytes, int size);

// Writes the frame counts, the largest frame's size and the index, closes the file and frees the writer.
// Answers the first error of the writer's life (0 success).
int WIN_avi_writer_finish_and_destroy(WIN_avi_writer* writer);
