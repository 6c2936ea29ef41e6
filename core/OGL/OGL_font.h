#pragma once

#include "core/OGL/OGL_font_fx.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TEX_obj;
class xmap_class;
class OGL_quad_stream;

// Fonts: UTF-8 text in FreeType faces, rasterised once a glyph into one atlas per font and drawn as quads
// of the shared glyph quad stream. Glyph metrics are device pixels; every value handed to callers is in
// logical units (pixels divided by `pixel_scale`). Y grows upwards; a glyph's position is relative to the
// pen on the baseline. Main thread only: fonts share their caches without locks, and drawing needs the GL
// context (without a current GL state record drawing only lays the text out).

// Horizontal justification: x is the left edge, the centre or the right edge of every line.
typedef int just_t;

enum
{
    JUST_LEFT = 0,
    JUST_CENTRE = 1,
    JUST_RIGHT = 2
};

// Why a glyph has no cell (`OGL_char_info::error`); FreeType's own errors are positive too.
enum
{
    OGL_GLYPH_NO_FACE = 17, // no face maps the code point
    OGL_GLYPH_NO_ROOM = -1  // refused: its cell is wider than the atlas or the atlas is at its height cap
};

// The tallest atlas a font builds, whatever the GL allows.
constexpr int OGL_FONT_MAX_ATLAS_HEIGHT = 4096;

// One face of a font, sized in pixels.
struct OGL_face_info
{
    float line_height = 0, descent = 0, ascent = 0; // pixels; descent positive
    FT_Face face = nullptr;
    xmap_class* file = nullptr; // on-disk face file, its bytes kept while the face lives; null when built in

    // Opens the face ("RESOURCE:" names are built-in files) and sets its size, transform and metrics. A
    // file without data or that FreeType cannot read, and a refused size, are fatal alerts.
    void load(const std::string& path, float pixel_size, float slant);
    void clear();
};

// One glyph of the cache. A missing glyph has every field 0 but `error`; a refused one keeps its advance.
struct OGL_char_info
{
    uint32_t glyph_index = 0;
    FT_Face face = nullptr;
    int tex_x1 = 0, tex_y1 = 0, tex_x2 = 0, tex_y2 = 0; // atlas cell, row 0 at the bottom, x2/y2 exclusive
    float offset_x = 0, offset_y = 0;                   // cell's left and bottom edge from the pen, pixels
    float advance = 0;                                  // pixels
    int error = 0;
};

// One line of a laid-out text (OGL_font::break_line): characters [begin, end) are drawn, `width` wide
// (logical units); the next line starts at `next`.
struct OGL_text_line
{
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
    const unsigned char* next = nullptr;
    float width = 0;
    bool ended_at_break = false; // the line ended at a line break (LF, CR or CR LF)
};

class OGL_font
{
public:
    // 0 digits and punctuation, 1 and 2 printable ASCII are preloaded; any other value preloads nothing.
    typedef int char_range_t;

    explicit OGL_font(char_range_t range);
    ~OGL_font();
    OGL_font(const OGL_font&) = delete;
    OGL_font& operator=(const OGL_font&) = delete;

    // (Re)initialises the font with one face, its effect, shear, nominal size and pixel scale, and
    // preloads the glyphs of its char range. The old texture object stays until the next upload.
    void clear(const std::string& path, font_fx_type fx, float ratio, float slant, float size, float scale);
    void clear(const std::string& path, float size, float scale);
    // Appends a fallback face at `size` logical units with the font's slant.
    void add_face(const std::string& path, float size);

    // The glyph's advance in pixels, rasterising it into the atlas on first use; 0 for a tab or a
    // missing glyph.
    float require_char(unsigned code_point);
    // Uploads the atlas when it changed since the last upload.
    void sync_tex();

    float get_line_height() const;
    float get_line_ascent() const;
    float get_line_descent() const;
    float get_fx_padding_h() const;
    float get_fx_padding_v() const;
    float aligned_y_for_box(float y1, float y2) const;
    float get_minimum_height_for_aligned_text() const;
    int get_kerning_pair(unsigned left, unsigned right, float* pen) const;

    // Layout. Ranges are UTF-8 bytes [begin, end); widths and positions are logical units.
    // Draws the text with its first baseline at y (current legacy window coordinates) and returns the
    // baseline for what follows. A null `end` runs to the first zero byte. A wrap width above 0 and below
    // 9999 wraps at spaces and after a "/" followed by a name (not at a no-break space); a fixed advance
    // other than 0 replaces every character's advance.
    float draw_range(int colour, int outline_colour, float x, float y, const unsigned char* begin,
                     const unsigned char* end, float fixed_advance, float wrap_width, just_t just,
                     float alpha);
    float draw_range(int colour, float x, float y, const unsigned char* begin, const unsigned char* end,
                     float fixed_advance, float wrap_width, just_t just, float alpha);
    // Width of the widest line (lines end at LF).
    float measure_range(const unsigned char* begin, const unsigned char* end);
    float measure_string(const std::string& text);
    // Where the text stops fitting in `width`; with `at_space`, after the last space seen instead.
    const unsigned char* fit_forward(const unsigned char* begin, const unsigned char* end, float width,
                                     bool at_space);
    // Start of the longest tail of the range that fits in `width`.
    const unsigned char* fit_reverse(const unsigned char* begin, const unsigned char* end, float width);
    int count_wrapped_lines(const unsigned char* begin, const unsigned char* end, float width);
    int get_line_count(const unsigned char* begin, const unsigned char* end, float width);

    // The line of draw_range that starts at `line` (before `end`), and the x its pen starts at for a
    // line `width` wide at X with justification `just`.
    OGL_text_line break_line(const unsigned char* line, const unsigned char* end, float fixed_advance,
                             float wrap_width);
    static float line_start_x(float x, float width, just_t just);

    // Drawing state (needs the GL context). Scopes nest; the outermost begin sets the state up and the
    // outermost end draws the batch and restores the blend function.
    void begin_multi_draw_range(int colour, int outline_colour, float alpha);
    void begin_multi_draw_range(int colour, float alpha);
    void end_multi_draw_range();
    void setup_ogl(int colour, int outline_colour, float alpha);
    void clean_ogl();
    // Writes the cached glyph's quad with its pen origin at (x, y); returns its advance in pixels (0 and
    // nothing written for a tab or a code point never requested or missing).
    float draw_char(unsigned code_point, float x, float y, OGL_quad_stream* stream);
    // Uploads the atlas if it changed and binds it on texture unit 0 (the grey texture while the font has
    // no atlas texture). Quads already written against the old atlas are drawn first.
    void bind_atlas();

    TEX_obj* tex = nullptr;
    int draw_depth = 0;
    int tex_width = 1024;
    int tex_height = 0;
    int tex_dirty = 0;
    int pack_x = 1, pack_y = 1, pack_row_height = 0;
    std::vector<OGL_face_info*> faces;
    std::unordered_map<uint32_t, OGL_char_info> glyphs;
    unsigned char* atlas_pixels = nullptr;
    float pixel_scale = 1.0f;
    float size = 0;
    OGL_font_fx fx;
    float slant = 0;
    char_range_t char_range = 0;

    // Glyph requests answered from the cache and uploads of the atlas, for the benchmark.
    uint64_t cache_hits = 0, cache_misses = 0, uploads = 0;

private:
    void release_faces();
    int atlas_height_cap() const;
    void store_glyph(uint32_t cp, FT_Face face, uint32_t index);
};

// The font's coverage gamma: entry i = int(255 x (i / 255) ^ 0.8).
extern const unsigned char* const s_font_gamma;

// Decodes the UTF-8 character at `p` (before `end`) and returns its code point; `*next` gets the start of
// the following character. Never reads at or past `end`. A stray continuation byte (with its run), a byte
// 0xF8 to 0xFF, a truncated or interrupted sequence and a value beyond U+10FFFF give U+FFFD.
uint32_t OGL_utf8_decode(const unsigned char* p, const unsigned char* end, const unsigned char** next);
// Start of the character that ends at `p` (after `begin`); never reads before `begin`.
const unsigned char* OGL_utf8_prev(const unsigned char* begin, const unsigned char* p);
