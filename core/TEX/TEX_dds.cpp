/*
 * Reads and writes DDS files. TEX_load_dds checks the magic, the 128-byte header, the pixel
 * format, the sides and that the data after the header covers the whole described image, then
 * returns a pointer into the mapped file rather than a copy. TEX_save_dds flips a bottom-up RGB or
 * RGBA image into a top-down RGBA buffer and writes a header. It then writes each mip level
 * compressed with squish as DXT1 or DXT5, halving the buffer in place between levels, and deletes
 * the file if any write or the close fails.
 */
#include "core/TEX/TEX_dds.h"

#include "core/TEX/TEX_utils.h"
#include "core/files/FILE_paths.h"
#include "core/files/xmap.h"
#include "core/types/UTL_alert.h"

#include <squish.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The 4-byte magic plus the 124-byte header that write_dds records at offset 4.
constexpr size_t DDS_HEADER_BYTES = 128;

// Byte offsets of the header fields, counted from the magic.
constexpr size_t DDS_FLAGS = 8;
constexpr size_t DDS_HEIGHT = 12;
constexpr size_t DDS_WIDTH = 16;
constexpr size_t DDS_LINEAR_SIZE = 20;
constexpr size_t DDS_MIP_COUNT = 28;
constexpr size_t DDS_PF_SIZE = 76;
constexpr size_t DDS_PF_FLAGS = 80;
constexpr size_t DDS_FOURCC = 84;
constexpr size_t DDS_CAPS1 = 108;

constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

uint32_t read32(const unsigned char* header, size_t offset)
{
    // Little-endian assembly, independent of the host's byte order.
    return static_cast<uint32_t>(header[offset]) | static_cast<uint32_t>(header[offset + 1]) << 8 |
           static_cast<uint32_t>(header[offset + 2]) << 16 | static_cast<uint32_t>(header[offset + 3]) << 24;
}

void write32(unsigned char* header, size_t offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        header[offset + k] = static_cast<unsigned char>(value >> (8 * k));
}

// The format the pixel-format block names, or 0 when it names none that is read.
unsigned format_of(const unsigned char* header)
{
    const uint32_t flags = read32(header, DDS_PF_FLAGS);
    unsigned format = 0;
    // A FourCC other than the three DXT names gives 0 at once.
    if (flags & DDPF_FOURCC)
    {
        const unsigned char* fourcc = header + DDS_FOURCC;
        if (memcmp(fourcc, "DXT1", 4) == 0)
            format = TEX_GL_DXT1_RGB;
        else if (memcmp(fourcc, "DXT3", 4) == 0)
            format = TEX_GL_DXT3;
        else if (memcmp(fourcc, "DXT5", 4) == 0)
            format = TEX_GL_DXT5;
        else
            return 0;
    }
    // An RGB flag overrides any FourCC result.
    if (flags & DDPF_RGB)
        format = (flags & DDPF_ALPHAPIXELS) ? TEX_GL_BGRA : TEX_GL_BGR;
    return format;
}

} // namespace

int TEX_load_dds(const std::string& path, xmap_class* map, unsigned char*& pixels, TEX_image_desc& desc,
                 float& gamma)
{
    // Data without the magic returns 0 with no alert.
    if (map == nullptr || map->start == nullptr || map->end - map->start < 4 ||
        memcmp(map->start, "DDS ", 4) != 0)
        return 0;
    const size_t size = static_cast<size_t>(map->end - map->start);
    const unsigned char* header = reinterpret_cast<const unsigned char*>(map->start);
    if (size < DDS_HEADER_BYTES)
    {
        MACIBM_alert("DDS file is cut short!", path, "", "", alert_mode_warning);
        return 0;
    }
    const unsigned format = format_of(header);
    if (format == 0)
        return 0;
    const uint32_t width = read32(header, DDS_WIDTH);
    const uint32_t height = read32(header, DDS_HEIGHT);
    if (!TEX_side_ok(width, height))
    {
        MACIBM_alert("DDS texture size is not supported!", path, "", "", alert_mode_warning);
        return 0;
    }
    const uint32_t caps = read32(header, DDS_CAPS1);
    TEX_image_desc found;
    found.format = format;
    found.width = static_cast<int>(width);
    found.height = static_cast<int>(height);
    // Mips count only when both the header flag and the caps bit are set.
    found.has_mips = (read32(header, DDS_FLAGS) & DDSD_MIPMAPCOUNT) && (caps & DDSCAPS_MIPMAP) ? 1 : 0;
    // Sides of at most TEX_MAX_SIDE keep the whole chain far below INT_MAX.
    if (size - DDS_HEADER_BYTES < static_cast<size_t>(TEX_bytes_needed_for_image(found)))
    {
        // The size check covers every level when has_mips is set, so a truncated chain is refused
        // as well.
        MACIBM_alert("DDS file is cut short!", path, "", "", alert_mode_warning);
        return 0;
    }
    // gamma is written only on success.
    gamma = (caps & DDSCAPS_COMPLEX) ? 1.8f : 2.2f;
    desc.format = found.format;
    desc.width = found.width;
    desc.height = found.height;
    desc.pad = 0;
    desc.has_mips = found.has_mips;
    // pixels points into the mapped file, so it stays valid only while the map holds its data, and
    // the caller must not free it.
    pixels = const_cast<unsigned char*>(header + DDS_HEADER_BYTES);
    return 1;
}

namespace
{

bool is_pow2(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Copies the bottom-up source into a top-down RGBA buffer.
std::vector<unsigned char> top_down_rgba(const unsigned char* pixels, const TEX_image_desc& desc)
{
    const int bpp = desc.format == TEX_GL_RGBA ? 4 : 3;
    // Source rows include desc.pad bytes past the pixels.
    const size_t stride = static_cast<size_t>(desc.width) * bpp + desc.pad;
    std::vector<unsigned char> rgba(static_cast<size_t>(desc.width) * desc.height * 4);
    for (int y = 0; y < desc.height; ++y)
    {
        const unsigned char* src = pixels + y * stride;
        // Source row y lands in row height-1-y.
        unsigned char* dst = rgba.data() + static_cast<size_t>(desc.height - 1 - y) * desc.width * 4;
        for (int x = 0; x < desc.width; ++x)
        {
            memcpy(dst + 4 * x, src + bpp * x, 3);
            dst[4 * x + 3] = bpp == 4 ? src[bpp * x + 3] : 255;
        }
    }
    return rgba;
}

// Halves the RGBA image in place: 2 x 2 boxes when both sides are above 1, pairs along the longer side
// otherwise.
void reduce_level(unsigned char* rgba, int& w, int& h)
{
    // e.g. 8 x 1 becomes 4 x 1 with pairs and shift 1, and 4 x 4 becomes 2 x 2 with sums of four
    // and shift 2. Each output texel sits at or before the first texel it reads, so unread input
    // is not overwritten.
    const int nw = w > 1 ? w / 2 : 1;
    const int nh = h > 1 ? h / 2 : 1;
    const int sx = w > 1 ? 2 : 1;
    const int sy = h > 1 ? 2 : 1;
    const int shift = (sx == 2) + (sy == 2);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c)
            {
                unsigned sum = 0;
                for (int dy = 0; dy < sy; ++dy)
                    for (int dx = 0; dx < sx; ++dx)
                        sum +=
                            rgba[((static_cast<size_t>(y) * sy + dy) * w + static_cast<size_t>(x) * sx + dx) *
                                     4 +
                                 c];
                rgba[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<unsigned char>(sum >> shift);
            }
    w = nw;
    h = nh;
}

int level_count(int w, int h)
{
    // Halves both sides until both are at most 1; e.g. 256 x 64 takes 8 halvings and gives 9
    // levels.
    int levels = 1;
    while (w > 1 || h > 1)
    {
        w >>= 1;
        h >>= 1;
        ++levels;
    }
    return levels;
}

// Writes the header and every level; false on the first failed write.
bool write_dds(FILE* file, std::vector<unsigned char>& rgba, const TEX_image_desc& desc)
{
    // RGBA images are stored as DXT5 and RGB images as DXT1.
    const int type = desc.format == TEX_GL_RGBA ? squish::kDxt5 : squish::kDxt1;
    const int flags = type | squish::kColourIterativeClusterFit;
    unsigned char header[DDS_HEADER_BYTES] = {};
    memcpy(header, "DDS ", 4);
    write32(header, 4, 124);
    write32(header, DDS_FLAGS, 0xA1007);
    write32(header, DDS_HEIGHT, desc.height);
    write32(header, DDS_WIDTH, desc.width);
    // The linear size is the compressed size of the top level only.
    write32(header, DDS_LINEAR_SIZE, squish::GetStorageRequirements(desc.width, desc.height, type));
    write32(header, DDS_MIP_COUNT, level_count(desc.width, desc.height));
    write32(header, DDS_PF_SIZE, 32);
    write32(header, DDS_PF_FLAGS, DDPF_FOURCC);
    memcpy(header + DDS_FOURCC, type == squish::kDxt5 ? "DXT5" : "DXT1", 4);
    write32(header, DDS_CAPS1, 0x401008);
    if (fwrite(header, 1, sizeof header, file) != sizeof header)
        return false;
    // Sized for the top level and reused for every smaller level.
    std::vector<unsigned char> blocks(squish::GetStorageRequirements(desc.width, desc.height, type));
    int w = desc.width;
    int h = desc.height;
    while (true)
    {
        const size_t bytes = squish::GetStorageRequirements(w, h, type);
        squish::CompressImage(rgba.data(), w, h, blocks.data(), flags);
        if (fwrite(blocks.data(), 1, bytes, file) != bytes)
            return false;
        // The loop stops after the 1 x 1 level has been written.
        if (w == 1 && h == 1)
            return true;
        reduce_level(rgba.data(), w, h);
    }
}

} // namespace

bool TEX_save_dds(const std::string& path, const unsigned char* pixels, const TEX_image_desc& desc)
{
    // Any other format raises the assertion alert.
    if (desc.format != TEX_GL_RGBA && desc.format != TEX_GL_RGB)
        MACIBM_alert(
            "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
            "in_desc.format == GL_RGBA || in_desc.format == GL_RGB", "TEX_save_dds",
            "Please report this to Corvane Research.", alert_mode_assert);
    // Only power-of-two sides within range are saved; other sizes return false before any file is
    // opened.
    if (!TEX_side_ok(desc.width, desc.height) || !is_pow2(desc.width) || !is_pow2(desc.height))
        return false;
    std::string full = path;
    set_path_to_full(full);
    FILE* file = fopen(full.c_str(), "wbe");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> rgba = top_down_rgba(pixels, desc);
    bool ok = write_dds(file, rgba, desc);
    // A failed close also fails the save, since buffered data may not have been written.
    if (fclose(file) != 0)
        ok = false;
    struct stat st;
    // After a failure, the partial file is removed, but only when it is a regular file.
    if (!ok && stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(full.c_str());
    return ok;
}
