/*
 * Draws the scenery steps' world map once a frame and edits the tile selection from the pointer.
 * UTIL_world_map first stores the press position in the shared g_world_map_drag, then opens one
 * map_batch that draws the plain map and every offered tile while painting the tiles under the
 * drag. After that batch closes it outlines the drag and handles the select-none and select-all
 * buttons. Every quad and the outline go to OGL_record_draw whether or not a GL context is
 * current; only the GL calls depend on the context.
 */
#include "app/Installer-f/ins_world_map.h"

#include "core/engine/ins_choose.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_record.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <algorithm>

// Kept across frames: the press position and the paint value live from the pressing frame until
// the next press.
world_map_drag g_world_map_drag;

static const int COL_SCRATCH = 113; // set to white for the plain map, as the window buttons do
static const int COL_OFFERED_TILE = 105;
// Texels are divided by these to give 0 to 1 texture coordinates: u 504 gives s 504 / 512 ≈ 0.984.
static const float MAP_TEX_W = 512, MAP_TEX_H = 1024;
static const float MAP_W = 504, MAP_H = 252;
// The v offsets of the offered and selected looks. A selected tile at lat 2 samples from v 504 +
// 28 = 532, so t1 = 532 / 1024 ≈ 0.52.
static const float BAND_OFFERED = 252, BAND_SELECTED = 504;
static const float BUTTON_ROW_Y = 122;

namespace
{
// The frame's quads on the map texture, recorded one by one and drawn as one immediate-mode batch.
class map_batch
{
public:
    map_batch()
    {
        // Without a current context no glBegin is issued, so the destructor must not call glEnd
        // either; add() still records its quads.
        m_live = OGL_current_ctx_for_thread() != nullptr;
        if (!m_live)
            return;
        OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
        tman.bind_ref(TEX_WORLD_MAP, 0, 0);
        OGL_glBegin(GL_QUADS);
    }
    ~map_batch()
    {
        if (m_live)
            OGL_glEnd();
    }
    map_batch(const map_batch&) = delete;
    map_batch& operator=(const map_batch&) = delete;

    // A quad from (x1, y1) to (x2, y2), window-relative, showing texels (u1, v1) to (u2, v2).
    void add(int colour, float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2)
    {
        const float s1 = u1 / MAP_TEX_W, t1 = v1 / MAP_TEX_H, s2 = u2 / MAP_TEX_W, t2 = v2 / MAP_TEX_H;
        // Recording and drawing both use this corner order.
        const float corners[4][4] = {{x1, y1, s1, t1}, {x1, y2, s1, t2}, {x2, y2, s2, t2}, {x2, y1, s2, t1}};
        record(colour, corners);
        if (!m_live)
            return;
        float rgb[3];
        OGL_index_rgb(colour, rgb);
        OGL_Color4f(rgb[0], rgb[1], rgb[2], 1.0f);
        for (const auto& c : corners)
        {
            OGL_TexCoord2f(c[2], c[3]);
            // Only the drawn vertices get the window offset; the recorded corners stay
            // window-relative.
            OGL_Vertex2f(c[0] + wins.win_x, c[1] + wins.win_y);
        }
    }

private:
    static void record(int colour, const float (&corners)[4][4])
    {
        draw_record r;
        r.kind = DRAW_QUAD;
        r.tex_ref = TEX_WORLD_MAP;
        r.colour = colour;
        r.alpha = 1.0f;
        std::copy(&corners[0][0], &corners[0][0] + 16, &r.corners[0][0]);
        r.mode = 1;
        r.flag = ogl_al_blend;
        OGL_record_draw(r);
    }

    bool m_live = false;
};

// A tile's rectangle on the screen.
struct tile_rect
{
    float left, bottom, right, top;
};
} // namespace

static tile_rect screen_rect_of_tile(int lon, int lat)
{
    // Screen coordinates include the window offset so that they compare directly with the pointer.
    // Lon 2 gives left = 248 + 28 + win_x.
    const float left = WORLD_MAP_LEFT + WORLD_MAP_TILE * lon + wins.win_x;
    const float bottom = WORLD_MAP_BOTTOM + WORLD_MAP_TILE * lat + wins.win_y;
    return {left, bottom, left + WORLD_MAP_TILE, bottom + WORLD_MAP_TILE};
}

// A press on a tile (edges included; the last tile in the order lon, then lat, wins) sets the paint value
// to the opposite of its selection.
static void take_paint_value_from_press()
{
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
        {
            const tile_rect t = screen_rect_of_tile(lon, lat);
            // The bounds are inclusive, so a press on an edge shared by two tiles takes the later
            // tile's value.
            if (mnw.mouse_x >= t.left && mnw.mouse_x <= t.right && mnw.mouse_y >= t.bottom &&
                mnw.mouse_y <= t.top)
                g_world_map_drag.o_use = stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)] == 0 ? 1 : 0;
        }
}

static bool drag_covers(const tile_rect& t)
{
    const world_map_drag& d = g_world_map_drag;
    const float x_low = std::min(d.o_x, mnw.mouse_x), x_high = std::max(d.o_x, mnw.mouse_x);
    const float y_low = std::min(d.o_y, mnw.mouse_y), y_high = std::max(d.o_y, mnw.mouse_y);
    // The overlap test is strict, so a tile that only touches the rectangle's border is not
    // painted.
    return t.right > x_low && t.left < x_high && t.top > y_low && t.bottom < y_high;
}

// Paints the tiles under the drag and draws the offered ones; returns whether a tile was painted.
static bool paint_and_draw_tiles(map_batch& batch)
{
    bool changed = false;
    for (int lon = 0; lon < INS_TILE_LON_COUNT; ++lon)
        for (int lat = 0; lat < INS_TILE_LAT_COUNT; ++lat)
        {
            int& selected = stg[stg_tile_cell(STG_TILE_SELECTED, lon, lat)];
            // Painting happens before the offered check, so tiles the manifest does not offer can
            // be selected too. Any covered tile sets `changed`, even when its value was already
            // the paint value.
            if (mnw.held[0] != 0 && drag_covers(screen_rect_of_tile(lon, lat)))
            {
                selected = g_world_map_drag.o_use;
                changed = true;
            }
            if (stg[stg_tile_cell(STG_TILE_OFFERED, lon, lat)] == 0)
                continue;
            const float x = WORLD_MAP_LEFT + WORLD_MAP_TILE * lon,
                        y = WORLD_MAP_BOTTOM + WORLD_MAP_TILE * lat;
            const float u = WORLD_MAP_TILE * lon;
            const float v = (selected != 0 ? BAND_SELECTED : BAND_OFFERED) + WORLD_MAP_TILE * lat;
            batch.add(COL_OFFERED_TILE, x, y, x + WORLD_MAP_TILE, y + WORLD_MAP_TILE, u, v,
                      u + WORLD_MAP_TILE, v + WORLD_MAP_TILE);
        }
    return changed;
}

// The drag rectangle's outline, in the pointer's own coordinates.
static void outline_drag()
{
    const world_map_drag& d = g_world_map_drag;
    const float corners[4][2] = {
        {mnw.mouse_x, mnw.mouse_y}, {d.o_x, mnw.mouse_y}, {d.o_x, d.o_y}, {mnw.mouse_x, d.o_y}};
    draw_record r;
    r.kind = DRAW_LINE_LOOP;
    r.colour = -1;
    r.alpha = 0.5f;
    for (int i = 0; i < 4; ++i)
    {
        r.corners[i][0] = corners[i][0];
        r.corners[i][1] = corners[i][1];
    }
    OGL_record_draw(r);
    if (OGL_current_ctx_for_thread() == nullptr)
        return;
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0, 0, 0, 0.5f);
    OGL_glBegin(GL_LINE_LOOP);
    for (const auto& c : corners)
        OGL_Vertex2f(c[0], c[1]);
    OGL_glEnd();
}

void UTIL_world_map()
{
    if (mnw.clicked[0] != 0)
    {
        g_world_map_drag.o_x = mnw.mouse_x;
        g_world_map_drag.o_y = mnw.mouse_y;
    }
    bool changed = false;
    {
        // The scope ends the batch's glBegin before outline_drag and the buttons issue their own
        // GL calls.
        map_batch batch;
        colr.col_assign(COL_SCRATCH, 1, 1, 1);
        batch.add(COL_SCRATCH, WORLD_MAP_LEFT, WORLD_MAP_BOTTOM, WORLD_MAP_LEFT + MAP_W,
                  WORLD_MAP_BOTTOM + MAP_H, 0, 0, MAP_W, MAP_H);
        // The paint value is taken before this frame's painting, so the pressing frame already
        // paints with it.
        if (mnw.clicked[0] != 0)
            take_paint_value_from_press();
        changed = paint_and_draw_tiles(batch);
    }
    if (mnw.held[0] != 0)
        outline_drag();

    int none_width = 0;
    if (interface_rect(770, BUTTON_ROW_Y, IR_SELECT_NONE, -1, &none_width, 1, IC_NORMAL))
    {
        scenery_take_none();
        changed = true;
    }
    // The select-all button sits 5 units left of the select-none button, whose width the first
    // call returned.
    if (interface_rect(765 - static_cast<float>(none_width), BUTTON_ROW_Y, IR_SELECT_ALL, -1, nullptr, 1,
                       IC_NORMAL))
    {
        scenery_take_all();
        changed = true;
    }
    // One recompute per frame, however many tiles changed.
    if (changed)
        recalc_disk_sizes();
}
