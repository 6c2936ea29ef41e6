/*
 * Rasterises font glyphs with FreeType into one CPU-side atlas of coverage pixels and caches, per
 * code point, where each glyph sits and how far it advances. clear must be called first: it starts
 * the library once, resets the atlas and glyph cache, loads the primary face and pre-fills a range
 * of ASCII characters; add_face adds fallback faces that require_char tries in order. store_glyph
 * shelf-packs each new cell, grows the atlas by whole rows, composites glyph and optional stroke
 * through the configured effect, and sets tex_dirty. g_font_tex_mem tracks the atlas height across
 * all fonts, and the metric getters divide face metrics by pixel_scale to give layout units.
 */
#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_context.h"
#include "core/TEX/TEX_obj.h"
#include "core/files/FILE_resource.h"
#include "core/files/UTL_lang.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/memory/UTL_stat.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"

#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const char* const k_font_source = "source_code/core/OGL/OGL_font";
static FT_Library sLibrary = nullptr;
// Counts atlas rows, not bytes: clear subtracts a font's old height and store_glyph adds each
// growth.
static UTL_stat g_font_tex_mem("font/tex_mem", STAT_CURRENT, 0);

// Each coverage value goes through p to the power 0.8, which lifts mid-tones: 128 maps to 146
// while 0 and 255 stay fixed.
static const unsigned char* build_font_gamma()
{
    static unsigned char table[256];
    for (int i = 0; i < 256; ++i)
    {
        const float p = float(i) / 255.0f;
        table[i] = static_cast<unsigned char>(int(255.0 * std::pow(double(p), 0.800000011920929)));
    }
    return table;
}

// The table is filled during static initialisation, before any glyph is composited.
const unsigned char* const s_font_gamma = build_font_gamma();

static void font_alert(const std::string& line1, const std::string& line2, const std::string& line3, int line)
{
    __MACIBM_alert(0, line1, line2, line3, "", alert_mode_fatal, k_font_source, line);
}

// ---- UTF-8 ----

static bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

static constexpr uint32_t k_replacement = 0xFFFD;

// Requires p < end. Returns the code point and sets *next past the bytes used; for example E2 82
// AC reads a lead carrying 2, then two continuations give 0x20AC.
uint32_t OGL_utf8_decode(const unsigned char* p, const unsigned char* end, const unsigned char** next)
{
    const unsigned char lead = *p++;
    int more = 0;
    uint32_t cp = lead;
    if (lead < 0x80)
        more = 0;
    else if ((lead & 0xE0) == 0xC0)
        more = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        more = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        more = 3, cp = lead & 0x07;
    else
    {
        // A stray continuation byte goes with its whole run; 0xF8 to 0xFF alone.
        if (is_continuation(lead))
            while (p < end && is_continuation(*p))
                ++p;
        *next = p;
        return k_replacement;
    }
    for (int i = 0; i < more; ++i)
    {
        // A truncated or broken sequence yields U+FFFD and leaves *next on the offending byte, so
        // decoding resumes there rather than swallowing it.
        if (p >= end || !is_continuation(*p))
        {
            *next = p;
            return k_replacement;
        }
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    *next = p;
    // Values above the Unicode maximum, such as F4 90 80 80 giving 0x110000, become U+FFFD.
    return cp > 0x10FFFF ? k_replacement : cp;
}

// Requires p > begin; steps back over at most three continuation bytes.
const unsigned char* OGL_utf8_prev(const unsigned char* begin, const unsigned char* p)
{
    const unsigned char* q = p - 1;
    while (q > begin && is_continuation(*q) && p - q < 4)
        --q;
    // The decoder must read back exactly the bytes stepped over; otherwise the last byte stands alone.
    const unsigned char* after = nullptr;
    OGL_utf8_decode(q, p, &after);
    // For C3 A9 ending at p this returns the C3; for a lone A9 after 'a' the decode from 'a' stops
    // after one byte, so p - 1 is returned.
    return after == p ? q : p - 1;
}

// ---- faces ----

void OGL_face_info::load(const std::string& path, float pixel_size, float slant)
{
    std::string name = path;
    const unsigned char* data = nullptr;
    long length = 0;
    // Resource memory is used where it lies; a file is mapped instead, and the mapping must
    // outlive the FreeType face because a memory face reads its bytes in place.
    if (UTL_path_is_resource(name))
    {
        int size = 0;
        data = reinterpret_cast<const unsigned char*>(UTL_resource_get_memory(name, size));
        length = size;
    }
    else
    {
        // Reloading a face into the same info releases its previous mapping first.
        if (file != nullptr)
        {
            file->close();
            delete file;
        }
        file = new xmap_class(path, 0, 0);
        data = reinterpret_cast<const unsigned char*>(file->start);
        length = data != nullptr ? long(file->end - file->start) : 0;
    }
    if (data == nullptr || length <= 0)
    {
        font_alert("Error: unable to make font from file", path,
                   "(We could not open the file and read its contents.)", __LINE__);
        return;
    }
    // On failure face is reset to null so require_char skips this face and clear does not free it.
    if (FT_New_Memory_Face(sLibrary, data, length, 0, &face) != 0)
    {
        face = nullptr;
        font_alert("Error: unable to make font from file", path,
                   "(Free-type could not process the .ttf file.)", __LINE__);
        return;
    }
    // The size is in 26.6 fixed point at 72 dpi, so pixels equal points: 16 pixels passes 1024.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixel_size * 64), 72, 72) != 0)
    {
        font_alert("Error: unable to set char size for font", path, "", __LINE__);
        return;
    }
    FT_Matrix matrix;
    // A 16.16 transform: xy shears by the slant, and one language gets a different horizontal
    // scale.
    matrix.xx = mnw.lang == LANG_RUSSIAN ? 58982 : 65536;
    matrix.xy = FT_Fixed(slant * 65536);
    matrix.yx = 0;
    matrix.yy = 65536;
    FT_Set_Transform(face, &matrix, nullptr);
    // FreeType metrics are 26.6 fixed point; descender is negative below the baseline, so descent
    // is stored as a positive distance.
    line_height = float(face->size->metrics.height) / 64.0f;
    descent = -float(face->size->metrics.descender) / 64.0f;
    ascent = float(face->size->metrics.ascender) / 64.0f;
}

// The face is freed before the mapping it reads from, and both pointers are nulled so repeated
// calls are harmless.
void OGL_face_info::clear()
{
    if (face != nullptr)
        FT_Done_Face(face);
    face = nullptr;
    if (file != nullptr)
    {
        file->close();
        delete file;
    }
    file = nullptr;
}

// ---- the font ----

OGL_font::OGL_font(char_range_t range) : glyphs(193), char_range(range) {}

OGL_font::~OGL_font()
{
    release_faces();
    free(atlas_pixels);
    if (tex != nullptr)
        tex->release_kill();
}

// The faces are owned here: each is cleared and deleted before the list empties.
void OGL_font::release_faces()
{
    for (OGL_face_info* info : faces)
    {
        info->clear();
        delete info;
    }
    faces.clear();
}

// Example: size 12, scale 1, range 0 gives 120, which rounds up to 128; range 1 gives 768,
// rounding to 1024, the cap. Results always lie in 64..1024.
static int atlas_width_for(float size, float scale, int range)
{
    const float factor = range == 0 ? 10.0f : range == 1 ? 64.0f : 200.0f;
    const int n = int(size * scale * factor);
    if (n <= 1)
        return 64;
    int w = 2;
    while (w < n)
        w *= 2;
    return std::min(1024, std::max(64, w));
}

void OGL_font::clear(const std::string& path, font_fx_type effect, float ratio, float in_slant, float in_size,
                     float scale)
{
    size = in_size;
    pixel_scale = scale;
    fx = g_font_fx[effect];
    fx.configure_for_ratio(&fx, ratio, int(size * scale));
    slant = in_slant;
    // The library is shared by all fonts and initialised once, by the first clear.
    if (sLibrary == nullptr && FT_Init_FreeType(&sLibrary) != 0)
    {
        __MACIBM_alert(0, "Unable to initialize freetype.", "", "", "", alert_mode_fatal, k_font_source,
                       __LINE__);
        return;
    }
    // Retracts this font's previous atlas rows from the shared counter before the atlas is
    // discarded.
    g_font_tex_mem.value -= float(tex_height);
    tex_width = atlas_width_for(size, pixel_scale, char_range);
    tex_height = 0;
    tex_dirty = 0;
    glyphs.clear();
    free(atlas_pixels);
    atlas_pixels = nullptr;
    release_faces();
    // Packing starts at (1, 1) so every cell keeps a one-texel gap from the atlas edge and its
    // neighbours.
    pack_x = 1, pack_y = 1, pack_row_height = 0;
    faces.push_back(new OGL_face_info);
    faces.back()->load(path, size * pixel_scale, slant);
    for (int c = 0; c <= 126; ++c)
    {
        // Range 0 pre-fills digits and punctuation, ranges 1 and 2 every printable ASCII
        // character, any other range nothing.
        const bool wanted = char_range == 0   ? (isdigit(c) || ispunct(c))
                            : char_range == 1 ? isprint(c) != 0
                            : char_range == 2 ? isprint(c) != 0
                                              : false;
        if (wanted)
            require_char(unsigned(c));
    }
}

void OGL_font::clear(const std::string& path, float in_size, float scale)
{
    clear(path, font_fx_solid, 0, 0, in_size, scale);
}

// Must follow clear, since it uses the pixel_scale and slant clear stored.
void OGL_font::add_face(const std::string& path, float face_size)
{
    faces.push_back(new OGL_face_info);
    faces.back()->load(path, face_size * pixel_scale, slant);
}

int OGL_font::atlas_height_cap() const
{
    // A zero driver limit means no known limit, leaving the fixed cap.
    const int gl_limit = glExt.max_texture_size > 0 ? glExt.max_texture_size : OGL_FONT_MAX_ATLAS_HEIGHT;
    return std::min(gl_limit, OGL_FONT_MAX_ATLAS_HEIGHT);
}

// Coordinates grow upward: top is the bitmap's top row above the baseline and y1 its bottom.
static OGL_font_box box_of(const FT_BitmapGlyph glyph)
{
    OGL_font_box box;
    box.x1 = glyph->left;
    box.y2 = glyph->top;
    box.x2 = glyph->left + int(glyph->bitmap.width);
    box.y1 = glyph->top - int(glyph->bitmap.rows);
    return box;
}

// The bitmap with its rows turned bottom first and its coverage through the gamma table, in `store`.
static FT_Bitmap flipped(const FT_Bitmap& source, std::vector<unsigned char>& store)
{
    FT_Bitmap out = source;
    const int width = int(source.width), rows = int(source.rows);
    store.assign(size_t(width) * size_t(rows), 0);
    for (int y = 0; y < rows; ++y)
    {
        const unsigned char* src =
            source.buffer + (source.pitch >= 0 ? y * source.pitch : (rows - 1 - y) * -source.pitch);
        unsigned char* dst = store.data() + size_t(rows - 1 - y) * size_t(width);
        for (int x = 0; x < width; ++x)
            dst[x] = s_font_gamma[src[x]];
    }
    out.buffer = store.data();
    out.pitch = width;
    return out;
}

// Returns the advance in atlas pixels. Tab returns 0 without being cached.
float OGL_font::require_char(unsigned cp)
{
    if (cp == 9)
        return 0;
    const auto found = glyphs.find(cp);
    if (found != glyphs.end())
    {
        ++cache_hits;
        return found->second.advance;
    }
    ++cache_misses;
    int error = OGL_GLYPH_NO_FACE;
    // Faces are tried in order and the first with a glyph index that loads wins; a load error is
    // remembered and the next face tried.
    for (OGL_face_info* info : faces)
    {
        const FT_UInt index = info->face != nullptr ? FT_Get_Char_Index(info->face, cp) : 0;
        if (index == 0)
            continue;
        const FT_Error loaded = FT_Load_Char(info->face, cp, FT_LOAD_TARGET_LIGHT);
        if (loaded != 0)
        {
            error = loaded;
            continue;
        }
        store_glyph(cp, info->face, index);
        return glyphs[cp].advance;
    }
    // A character no face supplies is cached with its error so later requests hit the cache
    // instead of retrying every face.
    OGL_char_info missing;
    missing.error = error;
    glyphs[cp] = missing;
    return 0;
}

// Rasterises the glyph just loaded into `face`'s slot, packs its cell and stores its entry.
void OGL_font::store_glyph(uint32_t cp, FT_Face face, uint32_t index)
{
    FT_Glyph glyph = nullptr, stroke = nullptr;
    FT_Get_Glyph(face->glyph, &glyph);
    // Passing 1 makes FreeType replace the outline glyph with its bitmap and free the outline.
    FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
    const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const OGL_font_box glyph_box = box_of(bitmap);
    OGL_char_info info;
    info.glyph_index = index;
    info.face = face;
    // A glyph's advance is 16.16 fixed point, not 26.6 like the slot metrics.
    info.advance = float(glyph->advance.x) / 65536.0f;

    OGL_font_box stroke_box;
    FT_BitmapGlyph stroke_bitmap = nullptr;
    if (fx.stroke_ratio > 0)
    {
        // The stroke is taken from a separate copy of the slot's outline, so stroking leaves the
        // filled glyph untouched.
        FT_Get_Glyph(face->glyph, &stroke);
        FT_Stroker stroker = nullptr;
        FT_Stroker_New(sLibrary, &stroker);
        // The stroker radius is 26.6 fixed point, so the pixel size times 64 times the effect's
        // ratio.
        FT_Stroker_Set(stroker, FT_Fixed(size * pixel_scale * 64 * fx.stroke_ratio), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Glyph_Stroke(&stroke, stroker, 1);
        FT_Stroker_Done(stroker);
        FT_Glyph_To_Bitmap(&stroke, FT_RENDER_MODE_NORMAL, nullptr, 1);
        stroke_bitmap = reinterpret_cast<FT_BitmapGlyph>(stroke);
        stroke_box = box_of(stroke_bitmap);
    }
    OGL_font_box cell;
    fx.compute_bounds(&fx, glyph_box, stroke_box, &cell);
    const int cell_w = cell.x2 - cell.x1, cell_h = cell.y2 - cell.y1;

    // Shelf packing, tried before anything changes so that a refused glyph leaves the atlas as it was.
    int x = pack_x, y = pack_y, row_height = pack_row_height;
    // Example: width 128, pack_x 120, a 10-wide cell reaches 130, so it moves to x 1 on a new
    // shelf one texel below the tallest cell of the current one.
    if (x + cell_w > tex_width)
        y = y + row_height + 1, x = 1, row_height = 0;
    row_height = std::max(row_height, cell_h);
    // A cell wider than the atlas minus its border, or one pushing the shelf past the height cap,
    // is refused with its advance kept so text layout still spaces over it.
    if (1 + cell_w > tex_width || y + row_height > atlas_height_cap())
    {
        info = OGL_char_info{};
        info.advance = float(glyph->advance.x) / 65536.0f;
        info.error = OGL_GLYPH_NO_ROOM;
        glyphs[cp] = info;
        FT_Done_Glyph(glyph);
        if (stroke != nullptr)
            FT_Done_Glyph(stroke);
        return;
    }
    // Only now, with the cell accepted, is the packing state committed.
    pack_x = x, pack_y = y, pack_row_height = row_height;

    // Dual-channel effects store two bytes per texel, which sets every row stride below.
    const int bytes = fx.dual_channel != 0 ? 2 : 1;
    // The atlas grows to exactly the current shelf's bottom; old rows are copied and new rows
    // zeroed so unused texels stay transparent.
    if (pack_y + pack_row_height > tex_height)
    {
        const int new_height = pack_y + pack_row_height;
        const size_t row_bytes = size_t(tex_width) * size_t(bytes);
        unsigned char* grown = static_cast<unsigned char*>(malloc_retry(size_t(new_height) * row_bytes));
        if (atlas_pixels != nullptr)
            memcpy(grown, atlas_pixels, size_t(tex_height) * row_bytes);
        memset(grown + size_t(tex_height) * row_bytes, 0, size_t(new_height - tex_height) * row_bytes);
        free(atlas_pixels);
        atlas_pixels = grown;
        g_font_tex_mem.value += float(new_height - tex_height);
        tex_height = new_height;
    }
    info.tex_x1 = pack_x;
    info.tex_y1 = pack_y;
    info.tex_x2 = pack_x + cell_w;
    info.tex_y2 = pack_y + cell_h;
    info.offset_x = float(cell.x1);
    info.offset_y = float(cell.y1);
    glyphs[cp] = info;

    std::vector<unsigned char> glyph_store, stroke_store;
    const FT_Bitmap glyph_rows = flipped(bitmap->bitmap, glyph_store);
    FT_Bitmap stroke_rows = {};
    if (stroke_bitmap != nullptr)
        stroke_rows = flipped(stroke_bitmap->bitmap, stroke_store);
    // Offset in bytes of the cell's lower-left texel within the bottom-first atlas.
    unsigned char* dest =
        atlas_pixels + size_t(bytes) * (size_t(pack_y) * size_t(tex_width) + size_t(pack_x));
    // Glyph and stroke offsets are measured from the cell's lower-left corner, as compute_bounds
    // laid the cell out.
    fx.composite_bitmap(&fx, &glyph_rows, glyph_box.x1 - cell.x1, glyph_box.y1 - cell.y1,
                        stroke_bitmap != nullptr ? &stroke_rows : nullptr,
                        stroke_bitmap != nullptr ? stroke_box.x1 - cell.x1 : 0,
                        stroke_bitmap != nullptr ? stroke_box.y1 - cell.y1 : 0, dest, bytes,
                        bytes * tex_width, cell_w, cell_h);
    FT_Done_Glyph(glyph);
    if (stroke != nullptr)
        FT_Done_Glyph(stroke);
    tex_dirty = 1;
    // The next cell starts one texel to the right, keeping the gap.
    pack_x += cell_w + 1;
}

// ---- metrics ----

float OGL_font::get_line_height() const
{
    // The metric getters return -1 when no face is loaded and otherwise divide the primary face's
    // pixel metrics by pixel_scale.
    return faces.empty() ? -1 : faces[0]->line_height / pixel_scale;
}

float OGL_font::get_line_ascent() const
{
    return faces.empty() ? -1 : faces[0]->ascent / pixel_scale;
}

float OGL_font::get_line_descent() const
{
    return faces.empty() ? -1 : faces[0]->descent / pixel_scale;
}

float OGL_font::get_fx_padding_h() const
{
    const float extent =
        faces.empty() ? -1 : std::max(faces[0]->ascent / pixel_scale, faces[0]->descent / pixel_scale);
    // The slant times the taller of ascent and descent gives the horizontal overhang of slanted
    // text, added to the effect's own padding.
    return extent * slant + float(fx.pad_h) / pixel_scale;
}

float OGL_font::get_fx_padding_v() const
{
    return float(fx.pad_v) / pixel_scale;
}

float OGL_font::aligned_y_for_box(float y1, float y2) const
{
    const float m = (y1 + y2) * 0.5f;
    if (faces.empty())
        return std::ceil(m);
    const float u = 1.0f / pixel_scale;
    // Centres the ascent on the box and snaps up to the device pixel grid: scale 2, box 0..20,
    // ascent 16 pixels gives (10 - 4) / 0.5 = 12, so 6.
    return std::ceil((m - 0.5f * faces[0]->ascent / pixel_scale) / u) * u;
}

float OGL_font::get_minimum_height_for_aligned_text() const
{
    if (faces.empty())
        return 0;
    const float ascent = faces[0]->ascent / pixel_scale, descent = faces[0]->descent / pixel_scale;
    // Both sums are rounded up separately so that aligned text fits whole pixels both above and
    // below its baseline.
    return std::ceil(ascent + descent) + std::ceil(descent);
}

int OGL_font::get_kerning_pair(unsigned left, unsigned right, float* pen) const
{
    const auto l = glyphs.find(left), r = glyphs.find(right);
    // Kerning needs both glyphs cached and from the same face, since glyph indices only mean
    // something within one face.
    if (l == glyphs.end() || r == glyphs.end() || l->second.face == nullptr ||
        l->second.face != r->second.face)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(l->second.face, l->second.glyph_index, r->second.glyph_index, FT_KERNING_DEFAULT,
                       &kerning) != 0)
        return 0;
    *pen += float(kerning.x) / 64.0f;
    // The kerning vector is 26.6 fixed point, added to *pen in pixels; the return says whether any
    // was applied.
    return 1;
}
