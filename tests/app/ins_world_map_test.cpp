// labels: unit
// The world-map tile picker frame by frame with synthetic pointer input: which tile a press hits, what a
// drag paints, what the picker draws (through the draw recorder), the two selection buttons and when the
// selection's sizes are recomputed.
#include "app/Installer-f/ins_world_map.h"

#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/app/wizard_screen_fixture.h"
#include "tools/art/nim_art_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

int selected(int lon, int lat)
{
    return stg[STG_TILE_SELECTED + 18 * lon + lat];
}

void offer(int lon, int lat)
{
    stg[STG_TILE_OFFERED + 18 * lon + lat] = 1;
}

// The centre of tile (lon, lat) on the screen, for a window at (wx, wy).
float centre_x(int lon, float wx = 0)
{
    return 248 + 14 * lon + 7 + wx;
}
float centre_y(int lat, float wy = 0)
{
    return 150 + 14 * lat + 7 + wy;
}

class world_map : public wizard_screen_test
{
protected:
    void SetUp() override
    {
        wizard_screen_test::SetUp();
        g_world_map_drag = world_map_drag();
    }
    void TearDown() override
    {
        g_world_map_drag = world_map_drag();
        wizard_screen_test::TearDown();
    }

    // One frame of the picker with the pointer at (x, y).
    void frame(float x, float y, bool press, bool held)
    {
        drawn.clear();
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = press ? 1 : 0;
        mnw.held[0] = held ? 1 : 0;
        stg[STG_FILES_TO_FETCH] = k_not_recomputed;
        UTIL_world_map();
    }
    void press(float x, float y) { frame(x, y, true, true); }
    void drag(float x, float y) { frame(x, y, false, true); }
    void rest(float x, float y) { frame(x, y, false, false); }

    bool recomputed() const { return stg[STG_FILES_TO_FETCH] != k_not_recomputed; }

    std::vector<draw_record> of_kind(draw_kind kind, int tex_ref = -1) const
    {
        std::vector<draw_record> found;
        for (const draw_record& r : drawn)
            if (r.kind == kind && (tex_ref < 0 || r.tex_ref == tex_ref))
                found.push_back(r);
        return found;
    }

    static constexpr int k_not_recomputed = 777;
};

// ---- Presses ---------------------------------------------------------------------------------------------

// A press in the middle of a tile toggles exactly that tile's cell, the cell 2 + 18 lon + lat, wherever the
// window lies; every other cell stays as it was.
TEST_F(world_map, PressTogglesTheTileUnderThePointer)
{
    const struct
    {
        int lon, lat;
        float wx, wy;
    } cases[] = {{0, 0, 0, 0}, {35, 0, 0, 0}, {0, 17, 0, 0}, {35, 17, 0, 0}, {17, 9, 0, 0}, {5, 12, 100, 60}};
    for (const auto& c : cases)
        for (int before : {0, 1})
        {
            stg = stg_class();
            wins.win_x = c.wx;
            wins.win_y = c.wy;
            stg[STG_TILE_SELECTED + 18 * c.lon + c.lat] = before;
            press(centre_x(c.lon, c.wx), centre_y(c.lat, c.wy));
            EXPECT_EQ(selected(c.lon, c.lat), 1 - before) << c.lon << "," << c.lat << " from " << before;
            EXPECT_EQ(g_world_map_drag.o_use, 1 - before);
            for (int cell = STG_TILE_SELECTED; cell < STG_TILE_OFFERED; ++cell)
            {
                const int expected = cell == STG_TILE_SELECTED + 18 * c.lon + c.lat ? 1 - before : 0;
                ASSERT_EQ(stg[cell], expected) << "cell " << cell << " for " << c.lon << "," << c.lat;
            }
            EXPECT_TRUE(recomputed());
        }
}

// The paint value of a press: edges count, the later tile in the order lon then lat wins, and a press on
// no tile keeps the value of the last one.
TEST_F(world_map, PaintValueOfAPress)
{
    ins_select_tile(3, 5);  // (3, 5) selected, (4, 5) and (3, 6) not
    ins_select_tile(10, 0); // below the map's bottom edge
    const struct
    {
        const char* what;
        float x, y;
        int before, after;
    } cases[] = {
        {"shared edge of (3,5) and (4,5)", 248 + 14 * 4, centre_y(5), 0, 1},
        {"shared edge of (3,5) and (3,6)", centre_x(3), 150 + 14 * 6, 0, 1},
        {"left edge of (3,5)", 248 + 14 * 3, centre_y(5), 1, 0},
        {"corner of the map", 248, 150, 0, 1},
        {"far corner of the map", 752, 402, 0, 1},
        {"left of the map", 247.9f, 200, 1, 1},
        {"left of the map", 247.9f, 200, 0, 0},
        {"above the map", 400, 402.1f, 1, 1},
        {"below the map", centre_x(10), 149.9f, 0, 0},
    };
    for (const auto& c : cases)
    {
        g_world_map_drag.o_use = c.before;
        press(c.x, c.y);
        EXPECT_EQ(g_world_map_drag.o_use, c.after) << c.what;
    }
    EXPECT_EQ(selected(3, 5), 1) << "a press on an edge paints nothing while the rectangle is a point";
    EXPECT_EQ(selected(4, 5), 0);
}

// ---- Drags -----------------------------------------------------------------------------------------------

// The rectangle from the press to the pointer paints in every frame while the button is held: it grows and
// shrinks with the pointer, tiles once painted keep the value, and the release ends the painting.
TEST_F(world_map, DragPaintsTheRectangleUnderThePointer)
{
    press(centre_x(1), centre_y(1));
    EXPECT_EQ(selected(1, 1), 1);
    drag(centre_x(3), centre_y(2));
    for (int lon = 0; lon <= 4; ++lon)
        for (int lat = 0; lat <= 3; ++lat)
            EXPECT_EQ(selected(lon, lat), lon >= 1 && lon <= 3 && lat >= 1 && lat <= 2 ? 1 : 0)
                << lon << "," << lat;
    drag(centre_x(0), centre_y(1)); // back over the origin to the left
    EXPECT_EQ(selected(0, 1), 1);
    EXPECT_EQ(selected(3, 2), 1) << "tiles painted earlier in the drag keep their value";
    EXPECT_EQ(selected(0, 2), 0);

    rest(centre_x(6), centre_y(6)); // released
    EXPECT_EQ(selected(6, 6), 0);
    EXPECT_EQ(selected(5, 5), 0);
    EXPECT_FALSE(recomputed()) << "a frame without a change";
}

// Deselecting works the same way: a press on a selected tile clears every tile the drag passes over,
// offered or not.
TEST_F(world_map, DragFromASelectedTileClears)
{
    for (int lon = 0; lon < 36; ++lon)
        for (int lat = 0; lat < 18; ++lat)
            ins_select_tile(lon, lat);
    press(centre_x(20), centre_y(10));
    drag(centre_x(22), centre_y(10));
    for (int lon = 19; lon <= 23; ++lon)
        EXPECT_EQ(selected(lon, 10), lon >= 20 && lon <= 22 ? 0 : 1) << lon;
    EXPECT_EQ(selected(21, 11), 1);
}

// A press outside the map followed by a drag over it paints with the value of the earlier press, 0 before
// any press.
TEST_F(world_map, DragFromOutsideTheMapUsesTheEarlierValue)
{
    ins_select_tile(0, 0);
    ins_select_tile(1, 0);
    press(200, 157); // left of tile (0, 0)
    drag(centre_x(1), centre_y(0));
    EXPECT_EQ(selected(0, 0), 0);
    EXPECT_EQ(selected(1, 0), 0);

    press(centre_x(30), centre_y(15)); // selects (30, 15): the value is now 1
    rest(0, 0);
    press(200, 157);
    drag(centre_x(1), centre_y(0));
    EXPECT_EQ(selected(0, 0), 1);
    EXPECT_EQ(selected(1, 0), 1);
}

// While the button is held, the rectangle is outlined through the pointer and the press, in the pointer's
// own coordinates (no window offset); black at half alpha.
TEST_F(world_map, OutlinesTheDragWhileHeld)
{
    wins.win_x = 30;
    wins.win_y = 20;
    press(300, 200);
    drag(350, 260);
    const std::vector<draw_record> loops = of_kind(DRAW_LINE_LOOP);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].colour, -1);
    EXPECT_FLOAT_EQ(loops[0].alpha, 0.5f);
    const float expected[4][2] = {{350, 260}, {300, 260}, {300, 200}, {350, 200}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(loops[0].corners[i][0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(loops[0].corners[i][1], expected[i][1]) << i;
    }
    rest(350, 260);
    EXPECT_TRUE(of_kind(DRAW_LINE_LOOP).empty());
}

// ---- Drawing ---------------------------------------------------------------------------------------------

void expect_quad(const draw_record& r, int colour, float x1, float y1, float x2, float y2, float u1, float v1,
                 float u2, float v2, const std::string& what)
{
    EXPECT_EQ(r.tex_ref, TEX_WORLD_MAP) << what;
    EXPECT_EQ(r.colour, colour) << what;
    EXPECT_FLOAT_EQ(r.alpha, 1.0f) << what;
    EXPECT_EQ(r.mode, 1) << what;
    EXPECT_EQ(r.flag, 1) << what; // blended
    const float expected[4][4] = {{x1, y1, u1 / 512, v1 / 1024},
                                  {x1, y2, u1 / 512, v2 / 1024},
                                  {x2, y2, u2 / 512, v2 / 1024},
                                  {x2, y1, u2 / 512, v1 / 1024}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(r.corners[c][k], expected[c][k]) << what << " corner " << c << " value " << k;
}

// The plain map first, in white, then every offered tile in colour 105 with its own square of the offered
// or the selected band, in the order lon then lat; tiles the manifest does not offer are not drawn, even
// when selected. Positions are window-relative.
TEST_F(world_map, DrawsTheMapAndTheOfferedTiles)
{
    wins.win_x = 40;
    wins.win_y = 25;
    offer(0, 0);
    offer(2, 17);
    offer(35, 4);
    ins_select_tile(2, 17);
    ins_select_tile(9, 9); // selected, not offered
    rest(0, 0);
    const std::vector<draw_record> quads = of_kind(DRAW_QUAD, TEX_WORLD_MAP);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].colour, 113);
    expect_quad(quads[0], 113, 248, 150, 752, 402, 0, 0, 504, 252, "plain map");
    expect_quad(quads[1], 105, 248, 150, 262, 164, 0, 252, 14, 266, "offered (0,0)");
    expect_quad(quads[2], 105, 276, 388, 290, 402, 28, 504 + 238, 42, 504 + 252, "selected (2,17)");
    expect_quad(quads[3], 105, 738, 206, 752, 220, 490, 252 + 56, 504, 252 + 70, "offered (35,4)");
}

// The map's texels are where the art tool's layout table put the bands and the tiles.
TEST(world_map_layout, MatchesTheMapPicture)
{
    EXPECT_EQ(nim_art::k_map_tile, 14);
    EXPECT_EQ(nim_art::k_map_tiles_x * nim_art::k_map_tile, 504);
    EXPECT_EQ(nim_art::k_map_tiles_y * nim_art::k_map_tile, nim_art::k_map_band_h);
    EXPECT_EQ(nim_art::k_map_w, 504);
    EXPECT_EQ(3 * nim_art::k_map_band_h, nim_art::k_map_h);
    EXPECT_EQ(nim_art::k_map_tiles_x, INS_TILE_LON_COUNT);
    EXPECT_EQ(nim_art::k_map_tiles_y, INS_TILE_LAT_COUNT);
}

// Painting a tile that is not offered sets its flag and draws nothing for it.
TEST_F(world_map, PaintedTileNotOfferedDrawsNothing)
{
    offer(4, 4);
    press(centre_x(7), centre_y(7));
    EXPECT_EQ(selected(7, 7), 1);
    EXPECT_EQ(of_kind(DRAW_QUAD, TEX_WORLD_MAP).size(), 2u);
    press(centre_x(4), centre_y(4));
    const std::vector<draw_record> quads = of_kind(DRAW_QUAD, TEX_WORLD_MAP);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].corners[0][3], (504.0f + 56) / 1024) << "the selected band, in the same frame";
}

// ---- Selection buttons -----------------------------------------------------------------------------------

// The select-none button with its right edge at 770 and the select-all button with its right edge 5 units
// left of the first one's frame, both with their bottom edge at 122; each click changes the selection and
// recomputes the sizes in the same frame.
TEST_F(world_map, SelectionButtons)
{
    offer(1, 1);
    offer(2, 3);
    ins_select_tile(9, 9);
    rest(0, 0);
    const std::vector<draw_record> pictures = of_kind(DRAW_QUAD, 452);
    ASSERT_EQ(pictures.size(), 2u);
    const float none_w = btn_cuts[IR_SELECT_NONE + 1][0] - btn_cuts[IR_SELECT_NONE][0];
    const float all_w = btn_cuts[IR_SELECT_ALL + 1][0] - btn_cuts[IR_SELECT_ALL][0];
    EXPECT_FLOAT_EQ(pictures[0].corners[0][0], 770 - none_w);
    EXPECT_FLOAT_EQ(pictures[0].corners[2][0], 770);
    EXPECT_FLOAT_EQ(pictures[0].corners[0][1], 122);
    const float all_right = 765 - (none_w + 20);
    EXPECT_FLOAT_EQ(pictures[1].corners[2][0], all_right);
    EXPECT_FLOAT_EQ(pictures[1].corners[0][0], all_right - all_w);
    EXPECT_FLOAT_EQ(pictures[1].corners[0][1], 122);
    EXPECT_FALSE(recomputed());

    press(all_right - all_w / 2, 130);
    EXPECT_TRUE(recomputed());
    for (int lon = 0; lon < 36; ++lon)
        for (int lat = 0; lat < 18; ++lat)
            ASSERT_EQ(selected(lon, lat), (lon == 1 && lat == 1) || (lon == 2 && lat == 3) ? 1 : 0)
                << lon << "," << lat;

    rest(0, 0);
    press(770 - none_w / 2, 130);
    EXPECT_TRUE(recomputed());
    for (int cell = STG_TILE_SELECTED; cell < STG_TILE_OFFERED; ++cell)
        ASSERT_EQ(stg[cell], 0) << cell;
}

// The sizes follow the selection: selecting the tile of a missing scenery file makes it a file to fetch.
TEST_F(world_map, SelectionChangesTheFilesToFetch)
{
    set_install_filter(0, 1, 1);
    sim_info.files.push_back(ins_make_tile_file("Global Scenery/a.dsf", "aa", "NONE", 12, 6, 12, 6));
    init_directory();
    press(centre_x(12), centre_y(6));
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 1);
    rest(0, 0);
    press(centre_x(12), centre_y(6));
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 0);
}

} // namespace
