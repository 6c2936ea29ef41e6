#include "core/TEX/TEX_png.h"

#include "core/TEX/colr.h"
#include "core/files/FILE_fd.h"
#include "core/files/FILE_paths.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_log_file.h"

#include <png.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

// libpng reports errors by a longjmp to the recovery point. Between the recovery point and the end of
// decoding no C++ object with a destructor is alive; the state that outlives a longjmp lives in a record
// of the calling frame.

namespace
{

// The largest text, profile or other ancillary chunk the reader accepts, and how many of them.
constexpr png_alloc_size_t PNG_MAX_CHUNK_BYTES = 1u << 20;
constexpr png_uint_32 PNG_MAX_ANCILLARY_CHUNKS = 256;
constexpr png_alloc_size_t PNG_MAX_LIBPNG_BLOCK = 4u << 20;

// What the reader's and writer's hooks need, and what must be released whatever happens.
struct png_job
{
    const std::string* path = nullptr;
    xmap_class* map = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    unsigned char* allocated = nullptr; // the buffer this reader allocated, until it succeeds
};

void raise_png_error(const char* message, const std::string& path)
{
    MACIBM_alert("PNG error!", message, path, "", alert_mode_warning);
}

void my_error(png_structp png, png_const_charp message)
{
    const png_job* job = static_cast<const png_job*>(png_get_error_ptr(png));
    raise_png_error(message, *job->path);
    png_longjmp(png, 1);
}

void my_warning(png_structp png, png_const_charp message)
{
    const png_job* job = static_cast<const png_job*>(png_get_error_ptr(png));
    UTL_log_lock hold;
    xer << "PNG warning! " << message << ", " << *job->path << "\n";
}

// libpng's own blocks (rows of at most 4096 pixels, the inflate state, chunks under the chunk cap) stay far
// below this; a larger request comes from a length the file claims, and failing it ends the load as a
// damaged picture instead of claiming the memory (and without the memory-panic flag).
png_voidp my_malloc(png_structp, png_alloc_size_t size)
{
    if (size > PNG_MAX_LIBPNG_BLOCK)
        return nullptr;
    return malloc_can_fail(size);
}

void my_free(png_structp, png_voidp block)
{
    free(block);
}

void my_readbuf(png_structp png, png_bytep out, png_size_t length)
{
    png_job* job = static_cast<png_job*>(png_get_io_ptr(png));
    xmap_class* map = job->map;
    if (length > static_cast<size_t>(map->end - map->cursor))
        png_error(png, "PNG Read Error, overran end of buffer!");
    memcpy(out, map->cursor, length);
    map->cursor += length;
}

// The decoding request as the caller gave it, and what decoding found.
struct png_request
{
    unsigned format;
    int row_length;
    int pow2;
    png_alpha_mode alpha_mode;
    int gamma;
    OGL_normal_mode* normal_mode;
};

bool file_has_alpha(png_structp png, png_infop info)
{
    return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
           png_get_valid(png, info, PNG_INFO_tRNS);
}

unsigned final_format(unsigned requested, png_alpha_mode mode, bool has_alpha, bool colour)
{
    if (mode == png_alpha_rgb_or_rgba)
    {
        if (requested == TEX_GL_RGB && has_alpha)
            return TEX_GL_RGBA;
        if (requested == TEX_GL_RGBA && !has_alpha)
            return TEX_GL_RGB;
        return requested;
    }
    if (mode == png_alpha_by_file)
        return has_alpha ? TEX_GL_RGBA : colour ? TEX_GL_RGB : TEX_GL_ALPHA;
    return requested;
}

// Steps 1 to 4 of the transformations: everything to 8 bits a sample, transparency to alpha.
void request_expansion(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE && depth <= 8)
        png_set_palette_to_rgb(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0 && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    else if (depth < 8)
        png_set_packing(png);
}

void request_gamma(png_structp png, png_infop info)
{
    double file_gamma = 0.5555555555555556;
    if (png_get_valid(png, info, PNG_INFO_gAMA))
        png_get_gAMA(png, info, &file_gamma);
    png_set_gamma(png, colr.gamma, file_gamma);
}

// The normal-map mode from the first non-empty "comment" text before the image data.
OGL_normal_mode normal_mode_of(png_structp png, png_infop info, unsigned format)
{
    if (format == TEX_GL_ALPHA)
        return normal_mode_alpha;
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i)
    {
        if (strcasecmp(texts[i].key, "comment") != 0 || texts[i].text == nullptr || texts[i].text[0] == 0)
            continue;
        if (strstr(texts[i].text, "NORMAL_SEPARATE_ALPHA"))
            return normal_mode_separate_alpha;
        if (strstr(texts[i].text, "NORMAL_HIGH_PRECISION"))
            return normal_mode_high_precision;
        break;
    }
    return normal_mode_default;
}

int bytes_per_pixel(unsigned format)
{
    switch (format)
    {
    case TEX_GL_ALPHA:
        return 1;
    case TEX_GL_RGB:
    case TEX_GL_RG:
        return 3;
    case TEX_GL_RGBA:
        return 4;
    default:
        MACIBM_alert("Illegal bits per pixel", "", "", "", alert_mode_assert);
        return 0;
    }
}

// Packs three-byte pixels to their first two bytes, row by row (rows keep their `pad`). With `clear`
// the padding and everything after the last packed row, `buffer_size` bytes in all, become zero again.
void pack_rg(const TEX_image_desc& desc, unsigned char* pixels, bool clear, size_t buffer_size)
{
    const size_t in_stride = static_cast<size_t>(desc.width) * 3 + desc.pad;
    const size_t out_stride = static_cast<size_t>(desc.width) * 2 + desc.pad;
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            const unsigned char* from = pixels + y * in_stride + static_cast<size_t>(x) * 3;
            unsigned char* to = pixels + y * out_stride + static_cast<size_t>(x) * 2;
            to[0] = from[0];
            to[1] = from[1];
        }
    if (!clear)
        return;
    for (int y = 0; y < desc.height; ++y)
        memset(pixels + y * out_stride + static_cast<size_t>(desc.width) * 2, 0, desc.pad);
    const size_t used = desc.height * out_stride;
    memset(pixels + used, 0, buffer_size - used);
}

// Multiplies without overflow; false when the product does not fit.
bool mul_size(size_t a, size_t b, size_t& out)
{
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    out = a * b;
    return true;
}

// Everything after the recovery point. Returns 1, or 0 when memory runs out; libpng errors longjmp.
int decode(png_job& job, const png_request& request, unsigned char*& pixels, TEX_image_desc& desc)
{
    png_structp png = job.png;
    png_infop info = job.info;
    png_set_read_fn(png, &job, my_readbuf);
    png_set_sig_bytes(png, 8);
    job.map->cursor += 8;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!TEX_side_ok(width, height))
        png_error(png, "Picture size out of range");
    const bool colour = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) != 0;
    const bool has_alpha = file_has_alpha(png, info);

    desc.has_mips = 0;
    desc.width = static_cast<int>(width);
    desc.height = static_cast<int>(height);
    desc.format = final_format(request.format, request.alpha_mode, has_alpha, colour);
    const int bpp = bytes_per_pixel(desc.format);

    request_expansion(png, info);
    if (desc.format == TEX_GL_RGBA && !has_alpha)
        png_set_filler(png, 255, PNG_FILLER_AFTER);
    else if (desc.format != TEX_GL_RGBA && has_alpha)
        png_set_strip_alpha(png);
    if (desc.format == TEX_GL_ALPHA)
    {
        if (colour)
            png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    }
    else
    {
        if (!colour)
            png_set_gray_to_rgb(png);
        if (request.gamma)
            request_gamma(png, info);
    }
    png_set_interlace_handling(png);
    if (request.normal_mode)
        *request.normal_mode = normal_mode_of(png, info, desc.format);

    int row_pixels = desc.width;
    if (request.pow2)
        row_pixels = TEX_next_pow2(desc.width);
    else if (request.row_length > desc.width)
        row_pixels = request.row_length;
    desc.pad = (row_pixels - desc.width) * bpp;
    const size_t stride = static_cast<size_t>(row_pixels) * bpp;
    const size_t buffer_rows = request.pow2 ? TEX_next_pow2(desc.height) : desc.height;
    size_t buffer_size = 0;
    if (!mul_size(stride, buffer_rows, buffer_size))
        png_error(png, "Picture size out of range");

    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > stride)
        png_error(png, "Unexpected row size");
    job.rows = static_cast<png_bytepp>(malloc_can_fail(sizeof(png_bytep) * desc.height));
    if (job.rows == nullptr)
        return 0;
    if (pixels == nullptr)
    {
        job.allocated = static_cast<unsigned char*>(malloc_can_fail(buffer_size));
        if (job.allocated == nullptr)
            return 0;
        pixels = job.allocated;
    }
    if (request.pow2 && (desc.pad > 0 || buffer_rows > static_cast<size_t>(desc.height)))
        memset(pixels, 0, buffer_size);
    for (int i = 0; i < desc.height; ++i)
        job.rows[i] = pixels + (desc.height - 1 - i) * stride;
    png_read_image(png, job.rows);
    if (desc.format == TEX_GL_RG)
        pack_rg(desc, pixels, request.pow2 != 0, buffer_size);
    return 1;
}

// Whether the header chunk right after the signature at the cursor announces a side above TEX_MAX_SIDE.
// libpng's own limit would refuse such a picture too, but as "Invalid IHDR data", which does not say what
// is wrong with it; a header that is cut or not where it belongs is left to libpng.
bool announces_too_large(const xmap_class& map)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(map.cursor) + 8;
    if (reinterpret_cast<const unsigned char*>(map.end) - at < 16 || png_get_uint_32(at) != 13 ||
        memcmp(at + 4, "IHDR", 4) != 0)
        return false;
    return png_get_uint_32(at + 8) > png_uint_32(TEX_MAX_SIDE) ||
           png_get_uint_32(at + 12) > png_uint_32(TEX_MAX_SIDE);
}

// Sets the recovery point; a libpng error returns 0 here.
int decode_with_recovery(png_job& job, const png_request& request, unsigned char*& pixels,
                         TEX_image_desc& desc)
{
    if (setjmp(png_jmpbuf(job.png)))
        return 0;
    return decode(job, request, pixels, desc);
}

} // namespace

int TEX_load_png(const std::string& path, xmap_class* map, unsigned char*& pixels, unsigned format,
                 int row_length, int pow2, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc,
                 OGL_normal_mode* normal_mode)
{
    png_job job;
    job.path = &path;
    job.map = map;
    if (map == nullptr || map->start == nullptr || map->cursor == nullptr || map->end - map->cursor < 8)
        return 0;
    if (png_sig_cmp(reinterpret_cast<png_const_bytep>(map->cursor), 0, 8) != 0)
    {
        MACIBM_alert("PING-FILE ERROR!", "is_png=!png_sig_cmp(png_io_buf,0,8)", path, "", alert_mode_warning);
        return 0;
    }
    if (announces_too_large(*map))
    {
        MACIBM_alert("Too large a texture!", "I can't load this!", "", path, alert_mode_warning);
        return 0;
    }
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, my_error, my_warning, nullptr, my_malloc,
                                       my_free);
    if (job.png == nullptr)
        MACIBM_alert("PING-FILE ERROR!", "!png_ptr", path, "", alert_mode_assert);
    job.info = png_create_info_struct(job.png);
    if (job.info == nullptr)
    {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        MACIBM_alert("PING-FILE ERROR!", "!info_ptr", path, "", alert_mode_assert);
    }
    png_set_user_limits(job.png, TEX_MAX_SIDE, TEX_MAX_SIDE);
    // A chunk's length field is the file's word: without a cap, a few bytes claiming a gigabyte of text
    // make libpng allocate it before it finds the file short. The image data is capped by the sides.
    png_set_chunk_malloc_max(job.png, PNG_MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(job.png, PNG_MAX_ANCILLARY_CHUNKS);
    const png_request request{format, row_length, pow2, alpha_mode, gamma, normal_mode};
    const int ok = decode_with_recovery(job, request, pixels, desc);
    free(job.rows);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (!ok && job.allocated != nullptr)
    {
        free(job.allocated);
        pixels = nullptr;
    }
    return ok;
}

bool TEX_png_decodes(const unsigned char* data, size_t size)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    // The simplified reader keeps its errors in the record instead of calling back.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    if (image.width < 1 || image.height < 1 || image.width > png_uint_32(TEX_MAX_SIDE) ||
        image.height > png_uint_32(TEX_MAX_SIDE))
    {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    unsigned char* pixels = static_cast<unsigned char*>(malloc_can_fail(PNG_IMAGE_SIZE(image)));
    if (pixels == nullptr)
    {
        png_image_free(&image);
        return false;
    }
    const bool whole = png_image_finish_read(&image, nullptr, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    free(pixels);
    return whole;
}

namespace
{

struct png_write_job
{
    png_job base;
    FILE* file = nullptr;
};

int channels_of(unsigned format)
{
    return format == TEX_GL_RGBA ? 4 : format == TEX_GL_RGB ? 3 : 1;
}

// Everything after the recovery point of the writer; libpng errors (write errors among them) longjmp.
void encode(png_write_job& job, const TEX_image_desc& desc, const unsigned char* pixels)
{
    png_structp png = job.base.png;
    png_infop info = job.base.info;
    png_init_io(png, job.file);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    png_set_gAMA(png, info, 1.0 / colr.gamma);
    const int channels = channels_of(desc.format);
    const int type = channels == 4   ? PNG_COLOR_TYPE_RGB_ALPHA
                     : channels == 3 ? PNG_COLOR_TYPE_RGB
                                     : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, desc.width, desc.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(desc.width) * channels + desc.pad;
    for (int i = 0; i < desc.height; ++i)
        png_write_row(png, pixels + (desc.height - 1 - i) * stride);
    png_write_end(png, info);
}

bool encode_with_recovery(png_write_job& job, const TEX_image_desc& desc, const unsigned char* pixels)
{
    if (setjmp(png_jmpbuf(job.base.png)))
        return false;
    encode(job, desc, pixels);
    return true;
}

} // namespace

bool TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* pixels)
{
    if (desc.format != TEX_GL_RGB && desc.format != TEX_GL_RGBA && desc.format != TEX_GL_ALPHA)
        MACIBM_alert("Illegal pixel format for png-write.", path, "", "", alert_mode_assert);
    std::string full = path;
    set_path_to_full(full);
    // Written under a temporary name beside the path, made exclusively and never through a link, and
    // renamed over the path once whole: a link planted at the path is replaced, never written through, and
    // a failure leaves whatever was there.
    FILE_replacement out(AT_FDCWD, full);
    if (out.create_file(0666) != 0)
        return false;
    const int fd = fcntl(out.fd(), F_DUPFD_CLOEXEC, 0);
    png_write_job job;
    job.base.path = &full;
    job.file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (job.file == nullptr)
    {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool ok = false;
    job.base.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.base, my_error, my_warning);
    if (job.base.png != nullptr)
        job.base.info = png_create_info_struct(job.base.png);
    if (job.base.info != nullptr)
        ok = encode_with_recovery(job, desc, pixels);
    png_destroy_write_struct(&job.base.png, &job.base.info);
    // A full disk may only show when the last buffered bytes go out.
    if (fclose(job.file) != 0)
        ok = false;
    return out.commit(ok ? 0 : err_make(ERR_CAT_ERRNO, EIO)) == 0;
}

bool write_png_to_disk(std::string path, int width, int height, int channels, const unsigned char* pixels)
{
    TEX_image_desc desc;
    desc.format = channels == 4 ? TEX_GL_RGBA : TEX_GL_RGB;
    desc.width = width;
    desc.height = height;
    return TEX_save_png(path, desc, pixels);
}
