#include "core/TEX/TEX_bmp.h"

#include "core/TEX/colr.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"

#include <cstring>

namespace
{

constexpr ptrdiff_t BMP_HEADER_BYTES = 54;

struct bmp_header
{
    uint32_t data_offset = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 0;
    int32_t compression = 0;
};

bmp_header read_header(xmap_class* reader)
{
    bmp_header h;
    reader->swap_bytes = 0;
    reader->cursor = reader->start;
    reader->BIN_shr_scan(); // "BM"
    reader->BIN_int_scan(); // file size
    reader->BIN_shr_scan();
    reader->BIN_shr_scan();
    h.data_offset = static_cast<uint32_t>(reader->BIN_int_scan());
    reader->BIN_int_scan(); // info header size
    h.width = reader->BIN_int_scan();
    h.height = reader->BIN_int_scan();
    reader->BIN_shr_scan(); // planes
    h.bits = reader->BIN_shr_scan();
    h.compression = reader->BIN_int_scan();
    for (int i = 0; i < 5; ++i) // image size, resolutions, colours used, important colours
        reader->BIN_int_scan();
    return h;
}

// The header's refusal as a warning; false when the bitmap cannot be read.
bool header_ok(const bmp_header& h, const std::string& path)
{
    if (h.bits != 24)
        MACIBM_alert("Wrong bitmap color depth for texture!", "We need 24-bit color.", "", path,
                     alert_mode_warning);
    else if (h.compression != 0)
        MACIBM_alert("Bitmap is compressed!", "", "", path, alert_mode_warning);
    else if (!TEX_side_ok(h.width, h.height))
        // Top-down bitmaps have a negative height.
        MACIBM_alert("Wrong bitmap size for texture!", "We need 1 to 4096 pixels a side, stored bottom-up.",
                     "", path, alert_mode_warning);
    else
        return true;
    return false;
}

void convert_pixel(const unsigned char* bgr, unsigned format, const unsigned char* ramp, unsigned char* out)
{
    const unsigned char b = bgr[0], g = bgr[1], r = bgr[2];
    if (format == TEX_GL_ALPHA)
    {
        out[0] = static_cast<unsigned char>((b + g + r) / 3);
        return;
    }
    if (format == TEX_GL_RGBA && r == 255 && g == 0 && b == 255)
    {
        memset(out, 0, 4);
        return;
    }
    out[0] = ramp ? ramp[r] : r;
    out[1] = ramp ? ramp[g] : g;
    out[2] = ramp ? ramp[b] : b;
    if (format == TEX_GL_RGBA)
        out[3] = 255;
}

} // namespace

int TEX_load_bmp(const std::string& path, xmap_class* reader, unsigned char*& buffer, unsigned format,
                 int row_length, int pow2, TEX_image_desc& desc)
{
    if (reader == nullptr || reader->start == nullptr || reader->end <= reader->start)
        return 0;
    const int bpp = format == TEX_GL_RGB ? 3 : format == TEX_GL_RGBA ? 4 : format == TEX_GL_ALPHA ? 1 : 0;
    if (bpp == 0)
        MACIBM_alert("Illegal desired format for bmp.", path, "", "", alert_mode_assert);
    // One warning for a cut header, rather than one for every field beyond the end.
    if (reader->end - reader->start < BMP_HEADER_BYTES)
    {
        MACIBM_alert("Trying to scan beyond the end of the file!", "", "", path, alert_mode_warning);
        return 0;
    }
    const bmp_header h = read_header(reader);
    if (!header_ok(h, path))
        return 0;

    desc.width = h.width;
    desc.height = h.height;
    desc.has_mips = 0;
    desc.format = format;
    int row_pixels = h.width;
    if (pow2)
        row_pixels = TEX_next_pow2(h.width);
    else if (row_length > h.width)
        row_pixels = row_length;
    desc.pad = (row_pixels - h.width) * bpp;
    // Sides are at most TEX_MAX_SIDE, so every size below fits comfortably in size_t.
    const size_t out_stride = static_cast<size_t>(row_pixels) * bpp;
    const size_t out_rows = pow2 ? TEX_next_pow2(h.height) : h.height;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(reader->start);
    const size_t size = static_cast<size_t>(reader->end - reader->start);
    const size_t file_stride = (3 * static_cast<size_t>(h.width) + 3) & ~static_cast<size_t>(3);
    const size_t last_pixel_end =
        h.data_offset + (static_cast<size_t>(h.height) - 1) * file_stride + 3 * static_cast<size_t>(h.width);
    const bool cut_short = size < last_pixel_end;
    const bool own_buffer = buffer == nullptr;
    if (own_buffer)
        buffer = static_cast<unsigned char*>(malloc_retry(out_stride * out_rows));
    // The pixels a cut file lacks are skipped: in a buffer of our own they must read as black, not as
    // whatever the heap held. A caller's buffer keeps its content there, as it does in the padding.
    if ((pow2 && (desc.pad > 0 || out_rows > static_cast<size_t>(h.height))) || (own_buffer && cut_short))
        memset(buffer, 0, out_stride * out_rows);

    const unsigned char* ramp = colr.gamma == 1.8f ? nullptr : colr.gamma_ramp_18;
    for (int r = 0; r < h.height; ++r)
        for (int x = 0; x < h.width; ++x)
        {
            const size_t at = h.data_offset + r * file_stride + 3 * static_cast<size_t>(x);
            if (at + 3 > size)
                continue;
            convert_pixel(data + at, format, format == TEX_GL_ALPHA ? nullptr : ramp,
                          buffer + r * out_stride + static_cast<size_t>(x) * bpp);
        }
    return 1;
}
