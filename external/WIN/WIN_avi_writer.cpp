/*
 * Writes an AVI file in three layers. file_writer turns byte writes, seeks and little-endian
 * integers into stdio calls and keeps the first error. riff_atom_writer writes a chunk header with
 * a size of 0 and seeks back to patch the size when closed. WIN_avi_writer nests these into the
 * RIFF, "hdrl" and "movi" layout and remembers where the header fields it cannot know yet sit; it
 * then appends frames while building the index and, in close_out, patches those fields and appends
 * "idx1". The order is construction, any number of add_frame calls, then close_out, because "movi"
 * must close before the index follows it inside "RIFF".
 */
#include "external/WIN/WIN_avi_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

// ---- file_writer ----

file_writer::file_writer(const char* path)
{
    file = std::fopen(path, "wb");
    if (!file)
        fail();
}

file_writer::file_writer(int fd)
{
    // fdopen takes over the descriptor only when it succeeds, so on failure the descriptor is
    // closed here to keep the promise that the writer owns it.
    file = fdopen(fd, "wb");
    if (file)
        return;
    // fail() runs before ::close so that it records fdopen's errno rather than one set by the
    // close.
    fail();
    ::close(fd);
}

file_writer::~file_writer()
{
    if (file)
        std::fclose(file);
}

// Keeps the first error: a later failure is usually a consequence of it.
void file_writer::fail()
{
    // stdio can fail without setting errno (a short fwrite, say), so EIO stands in to keep `error`
    // nonzero and the later operations skipped.
    if (error == 0)
        error = errno != 0 ? errno : EIO;
}

void file_writer::write_data(const void* bytes, size_t count)
{
    if (error || count == 0)
        return;
    if (std::fwrite(bytes, 1, count, file) != count)
        fail();
}

void file_writer::write_int(uint32_t value)
{
    // The bytes are split out by hand so the file is little-endian on any host: 0x12345678 becomes
    // 78 56 34 12.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    write_data(bytes, 4);
}

void file_writer::write_short(uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    write_data(bytes, 2);
}

void file_writer::write_padding_to(int n, unsigned char byte)
{
    // Example: at position 13 with n = 2, one byte is written. After an error get_position answers
    // 0, which is a multiple of every n, so the loop cannot spin.
    while (!error && get_position() % n != 0)
        write_data(&byte, 1);
}

int64_t file_writer::get_position()
{
    // Positions recorded after an error are meaningless, but every write and seek that would use
    // them is skipped as well.
    if (error)
        return 0;
    const off_t position = ftello(file);
    if (position < 0)
    {
        fail();
        return 0;
    }
    return position;
}

void file_writer::set_position(int64_t position)
{
    if (error)
        return;
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        fail();
}

void file_writer::close()
{
    if (!file)
        return;
    if (std::fclose(file) != 0)
        fail();
    file = nullptr;
}

// ---- riff_atom_writer ----

riff_atom_writer::riff_atom_writer(file_writer* writer, const char identifier[4], const char* list_type)
    : m_writer(writer)
{
    m_writer->write_data(identifier, 4);
    // The size field sits right after the identifier; the size counts from after that field, so a
    // list's type is included. Example: "LIST", size, "hdrl" and then 100 bytes patch the size to
    // 104.
    m_size_position = m_writer->get_position();
    m_writer->write_int(0);
    m_data_start = m_writer->get_position();
    if (list_type)
        m_writer->write_data(list_type, 4);
}

riff_atom_writer::~riff_atom_writer()
{
    close();
}

void riff_atom_writer::close()
{
    if (!m_writer)
        return;
    // Without this check no patch is tried, since every seek and write would do nothing anyway.
    if (!m_writer->error)
    {
        const int64_t end = m_writer->get_position();
        m_writer->set_position(m_size_position);
        m_writer->write_int(static_cast<uint32_t>(end - m_data_start));
        m_writer->set_position(end);
        // The pad comes after the patched size, so the chunk's size leaves it out, while an
        // enclosing list, closed later, reads its end position after the pad and counts it.
        m_writer->write_padding_to(2, 0);
    }
    // Detaching makes the destructor's close do nothing after an explicit close, so the size is
    // never patched twice.
    m_writer = nullptr;
}

// ---- WIN_avi_writer ----

std::atomic<int64_t> WIN_avi_size_limit{WIN_AVI_SIZE_LIMIT};

bool WIN_avi_nearly_full(int64_t frame_end, int64_t index_entries, int width, int height)
{
    const int64_t limit = WIN_avi_size_limit.load();
    // 8 bytes for the "idx1" chunk header and 16 for each index entry (identifier, flags, offset,
    // size). Example: frame_end 1,000,000 with 100 entries projects 1,001,608.
    const int64_t projected = frame_end + 8 + 16 * index_entries;
    if (projected > limit)
        return true;
    // Example: 640 x 480 needs 2,457,600 bytes still free below the limit after the projected
    // index.
    const int64_t next_frame_room = 8LL * width * height;
    return limit - projected < next_frame_room;
}

uint32_t WIN_avi_us_per_frame(float frame_rate)
{
    // Example: 30 frames a second gives 33,333.33, rounded to 33,333; 29.97 gives about 33,366.7,
    // rounded to 33,367.
    const float us = 1000000.0f / frame_rate;
    return static_cast<uint32_t>(std::lround(us));
}

WIN_avi_writer::WIN_avi_writer(const char* path, int w, int h, int is_compressed, float frame_rate)
    : file(path), riff(&file, "RIFF", "AVI "), width(w), height(h), compressed(is_compressed)
{
    write_headers(frame_rate);
}

WIN_avi_writer::WIN_avi_writer(int fd, int w, int h, int is_compressed, float frame_rate)
    : file(fd), riff(&file, "RIFF", "AVI "), width(w), height(h), compressed(is_compressed)
{
    write_headers(frame_rate);
}

void WIN_avi_writer::write_headers(float frame_rate)
{
    {
        // The inner scope closes "hdrl" here, so its size covers the main header and the stream
        // list before "movi" begins.
        riff_atom_writer header_list(&file, "LIST", "hdrl");
        write_main_header(frame_rate);
        write_stream_list(frame_rate);
    }
    // Recorded before the "LIST" header; the index's offsets are measured from this position.
    movi_position = file.get_position();
    // Kept on the heap so the list stays open across add_frame calls and is closed explicitly by
    // close_out.
    movi = new riff_atom_writer(&file, "LIST", "movi");
}

WIN_avi_writer::~WIN_avi_writer()
{
    delete movi;
}

void WIN_avi_writer::write_main_header(float frame_rate)
{
    riff_atom_writer chunk(&file, "avih");
    file.write_int(WIN_avi_us_per_frame(frame_rate));
    file.write_int(0);    // maximum bytes per second
    file.write_int(0);    // padding granularity
    file.write_int(0x10); // has an index
    // The total frame count is unknown until close_out, which seeks back here to write it.
    total_frames_position = file.get_position();
    file.write_int(0);
    file.write_int(0); // initial frames
    file.write_int(1); // streams
    file.write_int(0); // suggested buffer size
    file.write_int(static_cast<uint32_t>(width));
    file.write_int(static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        file.write_int(0);
}

void WIN_avi_writer::write_stream_list(float frame_rate)
{
    riff_atom_writer stream_list(&file, "LIST", "strl");
    {
        riff_atom_writer chunk(&file, "strh");
        file.write_data("vids", 4);
        file.write_data(compressed ? "mjpg" : "DIB ", 4);
        file.write_int(0);   // flags
        file.write_short(0); // priority
        file.write_short(0); // language
        file.write_int(0);   // initial frames
        // This scale together with the rate of 1,000,000 on the next line gives frames per second
        // as rate divided by scale.
        file.write_int(WIN_avi_us_per_frame(frame_rate));
        file.write_int(1000000);
        file.write_int(0); // start
        // The stream's length and suggested buffer size are also patched in close_out, with the
        // frame count and the largest frame.
        length_position = file.get_position();
        file.write_int(0);
        suggested_size_position = file.get_position();
        file.write_int(0);
        file.write_int(0xFFFFFFFFu); // quality
        file.write_int(0);           // sample size
        file.write_short(0);
        file.write_short(0);
        file.write_short(static_cast<uint16_t>(width));
        file.write_short(static_cast<uint16_t>(height));
    }
    riff_atom_writer chunk(&file, "strf");
    // 40 is the size of the bitmap info header; planes 1 and 24 bits a pixel follow.
    file.write_int(40);
    file.write_int(static_cast<uint32_t>(width));
    file.write_int(static_cast<uint32_t>(height));
    file.write_short(1);
    file.write_short(24);
    if (compressed)
        file.write_data("MJPG", 4);
    else
        file.write_int(0);
    // The image size is given only for compressed frames, as width x height x 3; otherwise 0.
    file.write_int(compressed ? static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u : 0u);
    for (int i = 0; i < 4; ++i)
        file.write_int(0);
}

const char* WIN_avi_writer::frame_id() const
{
    return compressed ? "00dc" : "00db";
}

int WIN_avi_writer::add_frame(const void* bytes, int size)
{
    // The position is taken before the chunk header, so each index entry points at the frame
    // chunk's identifier.
    index.emplace_back(file.get_position(), size);
    riff_atom_writer chunk(&file, frame_id());
    file.write_data(bytes, static_cast<size_t>(size));
    const int64_t frame_end = file.get_position();
    if (size > largest_frame)
        largest_frame = size;
    // Worked out before the chunk closes, so frame_end leaves out the pad byte.
    const bool full = WIN_avi_nearly_full(frame_end, static_cast<int64_t>(index.size()), width, height);
    // The chunk is closed explicitly so that a failure while patching or padding shows in
    // `file.error` before the result is chosen.
    chunk.close();
    if (file.error)
        return file.error;
    // A write error takes precedence over the nearly-full answer.
    return full ? -1 : 0;
}

void WIN_avi_writer::write_index()
{
    riff_atom_writer chunk(&file, "idx1");
    for (const auto& entry : index)
    {
        file.write_data(frame_id(), 4);
        file.write_int(0x10); // key frame
        // Offsets count from 8 bytes past "LIST", where the "movi" type sits. Example: "LIST" at
        // 2048 puts the first frame at 2060 and its offset at 4.
        file.write_int(static_cast<uint32_t>(entry.first - movi_position - 8));
        file.write_int(static_cast<uint32_t>(entry.second));
    }
}

int WIN_avi_writer::close_out()
{
    // Closed first so its size covers every frame and its pad before the end position is read.
    movi->close();
    delete movi;
    movi = nullptr;
    // The end is saved so that, after the seeks back to patch the headers, the index is appended
    // after "movi".
    const int64_t end = file.get_position();
    const uint32_t frames = static_cast<uint32_t>(index.size());
    file.set_position(total_frames_position);
    file.write_int(frames);
    file.set_position(length_position);
    file.write_int(frames);
    file.set_position(suggested_size_position);
    file.write_int(static_cast<uint32_t>(largest_frame));
    file.set_position(end);
    // The index lies inside "RIFF", so it is written before "RIFF" is closed and its size patched;
    // the file closes last so a failing fclose reaches the result.
    write_index();
    riff.close();
    file.close();
    return file.error;
}

// ---- The C-style entry points ----

// The writer when its headers were written, else null with the error in `*error`.
static WIN_avi_writer* created_or_null(WIN_avi_writer* writer, int* error)
{
    *error = writer->file.error;
    if (*error == 0)
        return writer;
    delete writer;
    return nullptr;
}

WIN_avi_writer* WIN_avi_writer_create(const char* path, int width, int height, int compressed, int* error,
                                      float frame_rate)
{
    // errno is cleared so that fail() never records a value left over from earlier calls.
    errno = 0;
    return created_or_null(new WIN_avi_writer(path, width, height, compressed, frame_rate), error);
}

WIN_avi_writer* WIN_avi_writer_create_fd(int fd, int width, int height, int compressed, int* error,
                                         float frame_rate)
{
    errno = 0;
    return created_or_null(new WIN_avi_writer(fd, width, height, compressed, frame_rate), error);
}

int WIN_avi_writer_add_frame(WIN_avi_writer* writer, const void* bytes, int size)
{
    return writer->add_frame(bytes, size);
}

int WIN_avi_writer_finish_and_destroy(WIN_avi_writer* writer)
{
    // Any error, including one from an earlier add_frame, is read before the writer is freed.
    const int error = writer->close_out();
    delete writer;
    return error;
}
