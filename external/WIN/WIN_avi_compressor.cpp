#include "external/WIN/WIN_avi_compressor.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace
{
// The memory destination. Once the caller's buffer is full the rest of the stream goes round and round a
// small discard area of our own, so the compression runs to its end without writing past the buffer.
struct memory_destination
{
    jpeg_destination_mgr manager;
    unsigned char* buffer;
    size_t capacity;
    bool overflowed;
    JOCTET discard[4096];
};

// The error manager whose fatal errors come back to the compression instead of ending the process.
struct error_trap
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};
} // namespace

static void error_return(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "Error: JPEG compressor failed: %s\n", message);
    std::longjmp(reinterpret_cast<error_trap*>(info->err)->back, 1);
}

static void destination_nothing(j_compress_ptr) {}

static boolean destination_full(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<memory_destination*>(info->dest);
    if (!destination->overflowed)
        std::fputs("Error: JPEG compressor ran out of buffer space\n", stderr);
    destination->overflowed = true;
    destination->manager.next_output_byte = destination->discard;
    destination->manager.free_in_buffer = sizeof(destination->discard);
    return TRUE;
}

static void install_destination(jpeg_compress_struct* info, memory_destination* destination,
                                unsigned char* output, size_t capacity)
{
    destination->manager.init_destination = destination_nothing;
    destination->manager.empty_output_buffer = destination_full;
    destination->manager.term_destination = destination_nothing;
    destination->manager.next_output_byte = output;
    destination->manager.free_in_buffer = capacity;
    destination->buffer = output;
    destination->capacity = capacity;
    destination->overflowed = false;
    info->dest = &destination->manager;
}

WIN_avi_compressor* WIN_avi_compressor_create(int width, int height, int quality, int ycbcr_input)
{
    return new WIN_avi_compressor{width, height, quality, ycbcr_input};
}

static void set_parameters(jpeg_compress_struct* info, const WIN_avi_compressor* compressor)
{
    info->image_width = static_cast<JDIMENSION>(compressor->width);
    info->image_height = static_cast<JDIMENSION>(compressor->height);
    info->input_components = 3;
    info->in_color_space = compressor->ycbcr_input == 1 ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, compressor->quality, TRUE);
    info->dct_method = JDCT_FLOAT;
}

// Everything that may raise a libjpeg error; such an error leaves through error_return's jump.
static void compress_rows(jpeg_compress_struct* info, const WIN_avi_compressor* compressor,
                          const unsigned char* input, size_t row_bytes)
{
    set_parameters(info, compressor);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(input + info->next_scanline * row_bytes);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
}

int WIN_avi_compressor_compress(WIN_avi_compressor* compressor, const unsigned char* input,
                                unsigned char* output)
{
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    error_trap errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = error_return;
    if (setjmp(errors.back))
    {
        jpeg_destroy_compress(&info);
        return -1;
    }
    // The header's own macro passes the interface version of the library it was built against.
    jpeg_create_compress(&info);
    const size_t row_bytes = static_cast<size_t>(compressor->width) * 3;
    const size_t capacity = row_bytes * static_cast<size_t>(compressor->height);
    memory_destination destination;
    install_destination(&info, &destination, output, capacity);
    compress_rows(&info, compressor, input, row_bytes);
    const bool overflowed = destination.overflowed;
    const size_t length = capacity - destination.manager.free_in_buffer;
    jpeg_destroy_compress(&info);
    return overflowed ? -1 : static_cast<int>(length);
}

void WIN_avi_compressor_destroy(WIN_avi_compressor* compressor)
{
    delete compressor;
}
