/*
 * Draws the legacy UI's bars, boxes, tracks and small pieces by cutting fixed texel rectangles
 * from the picture sheets and placing them at the size asked for. Tables of kinds give each
 * shape's texel strips. `tile_strip` splits a length into a first cap, whole tiles, a cut last
 * tile and a second cap, and `quad_batch` emits each resulting piece. Each piece goes to the draw
 * recorder as a window-relative record and, when the calling thread has a GL context, into an open
 * immediate-mode quad list offset by the window position. `BTN_fillwin` and `BTN_subwin` are built
 * from `BTN_frame2` and `BTN_frame1`, so their pieces nest inside those calls' record scopes.
 */
#include "core/legacy_widgets/butn_frame.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/tman.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/wins_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Any sheet other than the elements sheet is measured as 512 texels wide, and likewise 512 high
// below.
static float sheet_width(int sheet)
{
    return sheet == BTN_SHEET_ELEMENTS ? 1024.0f : 512.0f;
}

static float sheet_height(int sheet)
{
    return sheet == BTN_SHEET_ELEMENTS ? 128.0f : 512.0f;
}

// A piece drawn in a batch reaches the recorder as OGL_2dquad's do: one texture unit, blended.
static void record_quad(int sheet, int colour, float alpha, float x1, float y1, float x2, float y2, float s1,
                        float t1, float s2, float t2)
{
    // The four corners go bottom left, top left, top right, bottom right, each as x, y, s, t, in
    // window-relative units without the window offset.
    draw_record record;
    record.kind = DRAW_QUAD;
    record.tex_ref = sheet;
    record.colour = colour;
    record.alpha = alpha;
    const float corners[4][4] = {{x1, y1, s1, t1}, {x1, y2, s1, t2}, {x2, y2, s2, t2}, {x2, y1, s2, t1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            record.corners[i][j] = corners[i][j];
    record.mode = 1;
    record.flag = ogl_al_blend;
    OGL_record_draw(record);
}

// Texels become sheet fractions: u1 = 120 on the 512-wide interface sheet gives s1 = 0.234375. The
// quad is drawn on its own through `OGL_2dquad`, outside any batch.
void BTN_sheet_quad(int sheet, int colour, float alpha, float x1, float y1, float x2, float y2, float u1,
                    float v1, float u2, float v2)
{
    const float sw = sheet_width(sheet), sh = sheet_height(sheet);
    const float s1 = u1 / sw, t1 = v1 / sh, s2 = u2 / sw, t2 = v2 / sh;
    OGL_2dquad(sheet, colour, alpha, x1, y1, s1, t1, x1, y2, s1, t2, x2, y2, s2, t2, x2, y1, s2, t1, 1,
               ogl_al_blend);
}

namespace
{
// One batch of sheet pieces drawn as immediate-mode quads; positions are window-relative and get the
// window's offset here, texels become fractions of the sheet.
class quad_batch
{
public:
    // Without a GL context on this thread the batch only records its pieces. Otherwise it sets the
    // blend state and the colour, binds the sheet and opens a GL_QUADS list, which stays open
    // until the destructor.
    quad_batch(int sheet, int colour, float alpha) : m_sheet(sheet), m_colour(colour), m_alpha(alpha)
    {
        m_live = OGL_current_ctx_for_thread() != nullptr;
        if (!m_live)
            return;
        OGL_setstate_NIMBRELBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
        float rgb[3];
        OGL_index_rgb(colour, rgb);
        OGL_Color4f(rgb[0], rgb[1], rgb[2], OGL_draw_alpha(alpha));
        tman.bind_ref(sheet, 0, 0);
        OGL_glBegin(GL_QUADS);
    }
    ~quad_batch()
    {
        if (m_live)
            OGL_glEnd();
    }
    // A copy would close the same glBegin a second time, so copying is forbidden.
    quad_batch(const quad_batch&) = delete;
    quad_batch& operator=(const quad_batch&) = delete;

    void add(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2)
    {
        const float sw = sheet_width(m_sheet), sh = sheet_height(m_sheet);
        const float s1 = u1 / sw, t1 = v1 / sh, s2 = u2 / sw, t2 = v2 / sh;
        // The record is made before the live check, so pieces are recorded even when nothing can
        // be drawn.
        record_quad(m_sheet, m_colour, m_alpha, x1, y1, x2, y2, s1, t1, s2, t2);
        if (!m_live)
            return;
        // Only GL vertices get the window offset: with win_x = 100, x1 = 5 is drawn at 105 but
        // recorded as 5.
        const float ox = wins.win_x, oy = wins.win_y;
        vertex(x1 + ox, y1 + oy, s1, t1);
        vertex(x1 + ox, y2 + oy, s1, t2);
        vertex(x2 + ox, y2 + oy, s2, t2);
        vertex(x2 + ox, y1 + oy, s2, t1);
    }

private:
    static void vertex(float x, float y, float s, float t)
    {
        OGL_TexCoord2f(s, t);
        OGL_Vertex2f(x, y);
    }

    int m_sheet, m_colour;
    float m_alpha;
    bool m_live = false;
};

// The texels of a strip along one axis: first cap, tile (or stretched middle), second cap.
struct strip
{
    // The four texel positions ascend: the first cap runs from cap1_from to tile_from, the tile
    // from tile_from to tile_to, and the second cap from tile_to to cap2_to.
    float cap1_from, tile_from, tile_to, cap2_to;
};

// One piece of a tiled strip: where it lies and which texels it shows.
struct span
{
    float from, to, tex_from, tex_to;
};
} // namespace

// The pieces of a strip of `length` from `start` with caps `cap1` and `cap2` long and tiles `tile` long: the
// first cap, tiles 0 .. count - 1 (the last cut where the second cap begins, one texel per unit), the second
// cap. Nothing when the count falls below -1.
static std::vector<span> tile_strip(float start, float length, float cap1, float cap2, float tile,
                                    const strip& tex, int count)
{
    // Worked through `BTN_frame0` with h = 40: height 48 and count 2 give [b, b+10] over texels
    // 248..258 and [b+10, b+30] over 258..278. Tile 1 is cut at cap2_from = b+38 to [b+30, b+38]
    // over 258..266, and the second cap is [b+38, b+48] over 278..288.
    std::vector<span> pieces;
    if (count < -1)
        return pieces;
    const float cap2_from = start + length - cap2;
    // Index -1 is tested first, so a count of -1 yields only the first cap and a count of 0 yields
    // both caps with no tile.
    for (int i = -1; i <= count; ++i)
    {
        if (i == -1)
            pieces.push_back({start, start + cap1, tex.cap1_from, tex.tile_from});
        else if (i == count)
            pieces.push_back({cap2_from, start + length, tex.tile_to, tex.cap2_to});
        else
        {
            const float from = start + cap1 + i * tile;
            float to = from + tile;
            float tex_to = tex.tile_to;
            if (to > cap2_from)
            {
                to = cap2_from;
                // The cut tile shows as many texels as units remain, clamped to between 0 and one
                // whole tile.
                tex_to = tex.tile_from + std::min(tile, std::max(0.0f, to - from));
            }
            pieces.push_back({from, to, tex.tile_from, tex_to});
        }
    }
    return pieces;
}

namespace
{
// A bar's texels: `u` runs along it, and v_bottom..v_top spans its full height of 2·half_height.
// extra_width is added to its width and y_shift to its centre y.
struct bar_kind
{
    int sheet;
    strip u;
    float v_bottom, v_top, half_height, extra_width, y_shift;
};
} // namespace

// Indexed by kind - 1. `BTN_frame1` uses the first cap's length at both ends, and in every row the
// two caps span equal texel widths.
static const bar_kind s_bar_kinds[13] = {
    {451, {1, 11, 91, 101}, 487, 513, 13, 0, -3},      {451, {102, 122, 182, 202}, 487, 513, 13, 0, -3},
    {451, {304, 314, 346, 356}, 486, 512, 13, 0, 0},   {451, {304, 314, 346, 356}, 459, 485, 13, 0, 0},
    {451, {112, 122, 130, 140}, 161, 177, 8, 0, 0},    {451, {83, 93, 101, 111}, 161, 177, 8, 0, 0},
    {451, {240, 250, 295, 305}, 242, 266, 12, 0, 0},   {451, {289, 296, 298, 305}, 219, 235, 8, 0, 0},
    {451, {262, 272, 303, 313}, 133, 159, 13, 4, 0},   {451, {357, 383, 399, 425}, 488, 512, 12, 4, 0},
    {452, {926, 942, 958, 974}, 96, 127, 15.5f, 0, 0}, {452, {975, 991, 1007, 1023}, 96, 127, 15.5f, 0, 0},
    {452, {877, 893, 909, 925}, 96, 127, 15.5f, 0, 0},
};

// Worked with kind 1, x = 100.4, w = 101: xi = 100, hw = 51, total = 102, left = 49, cap = 10,
// tile = 80, count = 2. This gives [49,59], a full tile [59,139], the tile [139,141] cut to texels
// 11..13, and the cap [141,151].
void BTN_frame1(int kind, float x, float y, float w, int colour, float alpha)
{
    if (kind < 1 || kind > 13)
    {
        MACIBM_alert("Bad BTN_frame1 call!", "", "", "", alert_mode_assert);
        return;
    }
    draw_record record;
    record.kind = DRAW_FRAME1;
    record.mode = kind;
    record.x = x;
    record.y = y;
    record.width = w;
    record.colour = colour;
    record.alpha = alpha;
    OGL_record_draw(record);
    // Opened after the frame's own record, so the pieces below are recorded one level deeper.
    OGL_record_scope pieces;
    const bar_kind& bar = s_bar_kinds[kind - 1];
    // The centre x and the half width are rounded to whole units before the pieces are placed.
    const float xi = std::round(x), hw = std::round(w / 2);
    const float yc = y + bar.y_shift;
    const float total = 2 * hw + bar.extra_width;
    const float left = xi - total / 2;
    const float cap = bar.u.tile_from - bar.u.cap1_from, tile = bar.u.tile_to - bar.u.tile_from;
    // One more than the number of whole tiles that fit between the caps, so the last tile is cut
    // where the second cap begins.
    const int count = static_cast<int>(std::trunc((total - 2 * cap) / tile)) + 1;
    // Declared after `pieces`, so its glEnd runs before the record scope closes.
    quad_batch batch(bar.sheet, colour, alpha);
    for (const span& piece : tile_strip(left, total, cap, cap, tile, bar.u, count))
        batch.add(piece.from, yc - bar.half_height, piece.to, yc + bar.half_height, piece.tex_from,
                  bar.v_bottom, piece.tex_to, bar.v_top);
}

namespace
{
// A box's texels lie in the side-by-side square whose lower left is (u, v). The bottom cap is
// cap_y high and the top cap top_y, with tiles tile_x and tile_y between them. extra_w and extra_h
// grow the box, and shift_x and shift_y move its lower left down and left.
struct box_kind
{
    int sheet;
    float u, v, side, cap_x, tile_x, cap_y, tile_y, top_y, extra_w, extra_h, shift_x, shift_y;
    float title_drop; // title baseline below the top edge
    int title_colour;
};
} // namespace

// Indexed by kind - 14. Each right cap's texel width is side - cap_x - tile_x, and each top cap's
// is side - cap_y - tile_y.
static const box_kind s_box_kinds[10] = {
    {451, 1, 358, 100, 35, 30, 30, 40, 30, 18, 18, 9, 14, 13, 49},
    {451, 102, 358, 100, 35, 30, 30, 40, 30, 18, 18, 9, 14, 16, 52},
    {451, 203, 358, 100, 35, 30, 30, 40, 30, 18, 18, 9, 14, 16, 52},
    {451, 304, 358, 100, 35, 30, 30, 40, 30, 18, 18, 9, 14, 16, 52},
    {451, 405, 358, 100, 35, 30, 30, 40, 30, 18, 18, 9, 14, 16, 56},
    {451, 1, 289, 68, 23.8f, 20.4f, 20.4f, 27.2f, 20.4f, 4, 4, 2, 2, 16, 52},
    {451, 70, 315, 42, 20, 2, 26, 2, 14, 16, 15, 8, 13, 16, 52},
    {451, 113, 315, 42, 14.7f, 12.6f, 12.6f, 16.8f, 12.6f, 30, 30, 15, 15, 16, 52},
    {451, 440, 12, 44, 15.4f, 13.2f, 13.2f, 17.6f, 13.2f, 12, 13, 6, 9, 16, 52},
    {452, 982, 2, 41, 14.35f, 12.3f, 12.3f, 16.4f, 12.3f, 2, 2, 1, 1, 16, 52},
};

void BTN_frame2(int kind, float x, float y, float w, float h, const std::string& title, float alpha)
{
    if (kind < 14 || kind > 23)
    {
        MACIBM_alert("Bad BTN_frame2 call!", "", "", title, alert_mode_assert);
        return;
    }
    draw_record record;
    record.kind = DRAW_FRAME2;
    record.mode = kind;
    record.x = x;
    record.y = y;
    record.width = w;
    record.height = h;
    record.text = title;
    record.alpha = alpha;
    OGL_record_draw(record);
    OGL_record_scope pieces;
    const box_kind& box = s_box_kinds[kind - 14];
    // Kind 23 sets its title 10 units in from the left edge; the others centre it on the width as
    // passed, before the growth.
    const float title_x = kind == 23 ? x + 10 : x + w / 2 - OGL_measure_string(title) / 2;
    const float title_y = y + h - box.title_drop;
    const float width = w + box.extra_w, height = h + box.extra_h;
    const float left = x - box.shift_x, bottom = y - box.shift_y;
    const strip u = {box.u, box.u + box.cap_x, box.u + box.cap_x + box.tile_x, box.u + box.side};
    const strip v = {box.v, box.v + box.cap_y, box.v + box.cap_y + box.tile_y, box.v + box.side};
    // Worked with kind 14, w = 200, h = 100: width 218 and height 118 give rows = trunc(48 / 30) +
    // 1 = 2 and columns = trunc(148 / 30) + 1 = 5. The row count is never below 1.
    const int rows =
        std::max(0, static_cast<int>(std::trunc((height - box.top_y - box.cap_y) / box.tile_y))) + 1;
    const int columns = static_cast<int>(std::trunc((width - 2 * box.cap_x) / box.tile_x)) + 1;
    const std::vector<span> column_spans =
        tile_strip(left, width, box.cap_x, box.cap_x, box.tile_x, u, columns);
    const std::vector<span> row_spans = tile_strip(bottom, height, box.cap_y, box.top_y, box.tile_y, v, rows);
    for (const span& row : row_spans)
    {
        // Each row opens and closes its own batch, so every row is one GL_QUADS list.
        quad_batch batch(box.sheet, BTN_FRAME_COLOUR, alpha);
        for (const span& column : column_spans)
            batch.add(column.from, row.from, column.to, row.to, column.tex_from, row.tex_from, column.tex_to,
                      row.tex_to);
    }
    // Drawn once every row's batch has closed, so no quad list is open while the text is drawn.
    if (!title.empty())
        OGL_string(box.title_colour, title_x, title_y, title, 9999, 0, JUST_LEFT, 1);
    // The close boxes are drawn unpressed, and their return value is not used here.
    if (kind == 14 && can_zap())
        BTN_zap_boxes(0);
}

// NaN and the infinities fail this test, since trunc leaves NaN unequal to itself and gives an
// infinity back unchanged.
static bool is_whole(float value)
{
    return std::trunc(value) == value;
}

void BTN_frame0(int kind, float x, float y, float h)
{
    if (kind != 0)
    {
        MACIBM_alert("Bad BTN_frame0 call!", "", "", "", alert_mode_assert);
        return;
    }
    if (!is_whole(x))
    {
        MACIBM_alert("BTN_frame0 non-int x_center!", "", "", "", alert_mode_assert);
        return;
    }
    if (!is_whole(y))
    {
        MACIBM_alert("BTN_frame0 non-int y_center!", "", "", "", alert_mode_assert);
        return;
    }
    // The height is always even plus 8: h = 41 gives 2 · 21 + 8 = 50.
    const float height = 2 * std::round(h / 2) + 8;
    const float bottom = y - height / 2;
    const strip v = {248, 258, 278, 288};
    const int count = static_cast<int>(std::trunc((height - 20) / 20)) + 1;
    quad_batch batch(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1);
    // Every piece is 20 units wide around x and shows texel columns 102..122.
    for (const span& piece : tile_strip(bottom, height, 10, 10, 20, v, count))
        batch.add(x - 10, piece.from, x + 10, piece.to, 102, piece.tex_from, 122, piece.tex_to);
}

namespace
{
// A track: its ends reach `overhang` past the given ends, its caps are `cap` long, and it is 2·half wide.
struct track_kind
{
    // `along` holds the texels for the track's length, and across_from..across_to those for its
    // width.
    float overhang, cap, half;
    strip along;
    float across_from, across_to;
};
} // namespace

// Indexed by kind for horizontal tracks; `s_tracks_y` is indexed by kind - 2.
static const track_kind s_tracks_x[2] = {
    {4, 8, 10, {135, 143, 168, 176}, 235, 255},
    {6, 10, 9, {125, 135, 143, 153}, 216, 234},
};
static const track_kind s_tracks_y[2] = {
    {4, 14, 10, {248, 262, 274, 288}, 102, 122},
    {5, 10, 9, {239, 249, 255, 265}, 83, 101},
};

// The three pieces of a track from `from` to `to`: caps and the middle stretched over the rest.
static span track_piece(const track_kind& track, float from, float to, int piece)
{
    // Worked with horizontal kind 0 from 50 to 150: start 46 and end 154 give [46,54] over texels
    // 135..143, the middle [54,146] stretched over 143..168, and [146,154] over 168..176. Any
    // piece number other than 0 or 1 gives the second cap.
    const float start = from - track.overhang, end = to + track.overhang;
    if (piece == 0)
        return {start, start + track.cap, track.along.cap1_from, track.along.tile_from};
    if (piece == 1)
        return {start + track.cap, end - track.cap, track.along.tile_from, track.along.tile_to};
    return {end - track.cap, end, track.along.tile_to, track.along.cap2_to};
}

void BTN_frame_x(int kind, float x1, float x2, float y, int colour)
{
    if (kind != 0 && kind != 1)
    {
        MACIBM_alert("Bad BTN_frame_x call!", "", "", "", alert_mode_assert);
        return;
    }
    if (!is_whole(y))
    {
        MACIBM_alert("BTN_frame_x non-int y_center!", "", "", "", alert_mode_assert);
        return;
    }
    const track_kind& track = s_tracks_x[kind];
    quad_batch batch(BTN_SHEET_INTERFACE, colour, 1);
    for (int piece = 0; piece < 3; ++piece)
    {
        const span p = track_piece(track, x1, x2, piece);
        batch.add(p.from, y - track.half, p.to, y + track.half, p.tex_from, track.across_from, p.tex_to,
                  track.across_to);
    }
}

void BTN_frame_y(int kind, float x, float y1, float y2, int colour)
{
    if (kind != 2 && kind != 3)
    {
        MACIBM_alert("Bad BTN_frame_y call!", "", "", "", alert_mode_assert);
        return;
    }
    if (!is_whole(x))
    {
        MACIBM_alert("BTN_frame_y non-int x_center!", "", "", "", alert_mode_assert);
        return;
    }
    const track_kind& track = s_tracks_y[kind - 2];
    quad_batch batch(BTN_SHEET_INTERFACE, colour, 1);
    for (int piece = 0; piece < 3; ++piece)
    {
        const span p = track_piece(track, y1, y2, piece);
        // The axes swap here: the strip's texels run up the track and across_from..across_to
        // across it.
        batch.add(x - track.half, p.from, x + track.half, p.to, track.across_from, p.tex_from,
                  track.across_to, p.tex_to);
    }
}

// The bounds are inclusive on all four sides and count only the primary button.
static bool pressed_in(float x1, float y1, float x2, float y2)
{
    return mnw.clicked[0] && mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

int BTN_zap_boxes(int pressed)
{
    // Both boxes are 18 by 18 units, centred 10 below the top edge: the left one spans x 7..25,
    // the right one ends 7 units from the right edge.
    const float centre = wins.win_h - 10;
    // The pressed look is the texel rows just above the unpressed ones on the same sheet.
    const float v1 = pressed ? 197 : 178, v2 = pressed ? 215 : 196;
    BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, 7, centre - 9, 25, centre + 9, 120, v1, 138, v2);
    // A press in the left box returns before the right box is drawn or tested.
    if (pressed_in(7, centre - 9, 25, centre + 9))
        return 1;
    const float right = wins.win_w - 7;
    BTN_sheet_quad(BTN_SHEET_INTERFACE, BTN_FRAME_COLOUR, 1, right - 18, centre - 9, right, centre + 9, 120,
                   v1, 138, v2);
    return pressed_in(right - 18, centre - 9, right, centre + 9) ? 1 : 0;
}

// The same half sizes are used in units and in texels, so the piece shows one texel per unit.
void BTN_util_element(float x, float y, float u, float v, float half_w, float half_h, int colour)
{
    BTN_sheet_quad(BTN_SHEET_INTERFACE, colour, 1, x - half_w, y - half_h, x + half_w, y + half_h, u - half_w,
                   v - half_h, u + half_w, v + half_h);
}

void BTN_fillwin(int titled, int inner_kind)
{
    // Translated at every frame, so that the title follows a change of language made in the window itself.
    const std::string title = mnw.win_title.empty() ? std::string() : UTL_translate_string(mnw.win_title);
    draw_record record;
    record.kind = DRAW_WINDOW_FILL;
    record.text = title;
    record.flag = titled;
    record.mode = inner_kind;
    OGL_record_draw(record);
    OGL_record_scope pieces;
    // Both boxes and the bar are drawn inside this call's record scope, so they nest under the
    // DRAW_WINDOW_FILL record.
    BTN_frame2(titled ? 14 : 15, 0, 0, wins.win_w, wins.win_h, title, 1);
    // Kind 2 is a bar of kind 2 across the whole width, centred 50 below the top. Any other kind
    // but 24 goes to `BTN_frame2`, which accepts only 14 to 23.
    if (inner_kind == 2)
        BTN_frame1(2, wins.win_w / 2, wins.win_h - 50, wins.win_w, BTN_FRAME_COLOUR, 1);
    else if (inner_kind != 24)
        BTN_frame2(inner_kind, 10, 10, wins.win_w - 20, wins.win_h - 40, "", 1);
}

void BTN_subwin(float top_gap, int kind, float x, float y, float w, float h, const std::string& title,
                float* right_out, float* top_out)
{
    // Worked with win_w = 400, win_h = 300 and top_gap 0: x = 10 with a negative w gives w = 380,
    // ending 10 from the right edge. y = 10 with a negative h gives h = 262, ending 28 below the
    // top.
    if (x < 0)
        x = 10;
    if (y < 0)
        y = 10;
    if (w < 0)
        w = wins.win_w - 10 - x;
    if (h < 0)
        h = wins.win_h - 28 - y - top_gap;
    BTN_frame2(kind, x, y, w, h, title, 1);
    // With those numbers *right_out is 400, and *top_out is y + h + 10.
    if (right_out != nullptr)
        *right_out = x + w + 10;
    if (top_out != nullptr)
        *top_out = y + h + 10;
}
