#pragma once

// The world-map tile picker of the scenery steps: the world in 36 x 18 tiles of 10 degrees, the tiles the
// manifest offers (`stg` cells from STG_TILE_OFFERED) drawn over the map, the user's selection (`stg` cells
// from STG_TILE_SELECTED) edited by clicks and drags, and two buttons that select every offered tile or
// none (core/engine/ins_filter.h). Main thread only; nothing here blocks.

// The map picture's texture reference: three bands of 504 x 252 texels on a 512 x 1024 texture, bottom
// first: the plain map, the look of an offered tile, the look of a selected tile.
static const int TEX_WORLD_MAP = 470;

// The map area in legacy UI units, relative to the current legacy window; tile (lon, lat) covers
// x WORLD_MAP_LEFT + 14 lon to + 14 (lon + 1) and y WORLD_MAP_BOTTOM + 14 lat to + 14 (lat + 1).
static const float WORLD_MAP_LEFT = 248;
static const float WORLD_MAP_BOTTOM = 150;
static const float WORLD_MAP_TILE = 14;

// What a drag keeps from frame to frame, shared by every step that shows the map: the pointer position
// of the press that started it (screen units) and the value it paints into the tiles it covers.
struct world_map_drag
{
    float o_x = 0, o_y = 0;
    int o_use = 0;
};
extern world_map_drag g_world_map_drag;

// Once a frame while a step shows the map: draws the map, the offered tiles, the drag rectangle and the
// select-all and select-none buttons, and applies the pointer (`mnw`) to the selection. A press on a tile
// sets the paint value to the opposite of that tile's selection (a press on no tile keeps the value);
// while the button is held every tile under the rectangle from the press to the pointer takes that value,
// offered or not. Any change recomputes the selection's sizes (recalc_disk_sizes) in the same frame; a
// frame without one does not.
void UTIL_world_map();
