// labels: unit
#include "core/legacy_widgets/butn_frame.h"

#include "core/OGL/OGL_text.h"
#include "core/types/UTL_alert.h"
#include "core/legacy_widgets/wins.h"
#include "tests/ui/widget_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using FramePieces = WidgetFrames;

// Kind 3 with centre 50 and width 100 spans 0 to 100 and y 87 to 113. Two 10-wide caps leave 80
// inside: two whole 32-wide tiles, then a tile cut to 16. The cut tile uses texels 314 to 330, one
// texel per unit.
TEST_F(FramePieces, ButtonBarHasCapsWholeTilesAndALastTileCutToWhatIsLeft)
{
    BTN_frame1(3, 50, 100, 100, 62, 1);
    const std::vector<drawn_piece> got = pieces();
    const std::vector<drawn_piece> want = {
        {451, 62, 0, 87, 10, 113, 304, 486, 314, 512},   {451, 62, 10, 87, 42, 113, 314, 486, 346, 512},
        {451, 62, 42, 87, 74, 113, 314, 486, 346, 512},  {451, 62, 74, 87, 90, 113, 314, 486, 330, 512},
        {451, 62, 90, 87, 100, 113, 346, 486, 356, 512},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(i);
        expect_piece(got[i], want[i]);
    }
}

// One bar: its kind, centre x and width, the expected outer edges and piece height, the piece
// count, the length of the cut tile, and the sheet it draws from.
struct bar_case
{
    const char* name;
    int kind;
    float x, w;
    float left, right;   // of the whole bar
    float bottom, top;   // of every piece
    size_t count;        // pieces
    float last_tile_len; // of the tile before the right cap
    int sheet;
};

class BarGeometry : public WidgetFrames, public testing::WithParamInterface<bar_case>
{
};

// Pieces run left to right without gaps. The right cap is placed against the right edge rather
// than after the tile before it. The cut tile's texel span matches its length.
TEST_P(BarGeometry, SpansAndPieces)
{
    const bar_case& c = GetParam();
    BTN_frame1(c.kind, c.x, 40, c.w, 7, 0.5f);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), c.count);
    EXPECT_FLOAT_EQ(got.front().x1, c.left);
    EXPECT_FLOAT_EQ(got.back().x2, c.right);
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].sheet, c.sheet);
        EXPECT_EQ(got[i].colour, 7);
        EXPECT_FLOAT_EQ(got[i].y1, c.bottom);
        EXPECT_FLOAT_EQ(got[i].y2, c.top);
        if (i > 0)
        {
            EXPECT_FLOAT_EQ(got[i].x1,
                            i + 1 == got.size() ? c.right - (got[i].x2 - got[i].x1) : got[i - 1].x2)
                << "pieces follow one another";
        }
    }
    // The tile just before the right cap is the one cut to what is left.
    const drawn_piece& last_tile = got[got.size() - 2];
    EXPECT_FLOAT_EQ(last_tile.x2 - last_tile.x1, c.last_tile_len);
    EXPECT_FLOAT_EQ(last_tile.u2 - last_tile.u1, c.last_tile_len) << "one texel per unit";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BarGeometry,
    testing::Values(bar_case{"half_rounds_away_up", 3, 10.5f, 40, -9, 31, 27, 53, 3, 20, 451},
                    bar_case{"half_rounds_away_down", 3, -10.5f, 40, -31, 9, 27, 53, 3, 20, 451},
                    bar_case{"exact_multiple_gives_an_empty_tile", 3, 0, 84, -42, 42, 27, 53, 5, 0, 451},
                    bar_case{"menu_strip_moves_down_3", 1, 0, 100, -50, 50, 24, 50, 4, 0, 451},
                    bar_case{"field_box_is_4_wider", 9, 0, 100, -52, 52, 27, 53, 5, 22, 451},
                    bar_case{"drop_down_is_4_wider", 10, 0, 100, -52, 52, 28, 52, 6, 4, 451},
                    bar_case{"progress_trough", 5, 0, 30, -15, 15, 32, 48, 4, 2, 451},
                    bar_case{"chrome_on_the_elements_sheet", 11, 0, 64, -32, 32, 24.5f, 55.5f, 5, 0, 452}),
    [](const testing::TestParamInfo<bar_case>& param_info) { return std::string(param_info.param.name); });

// Kind 12 draws from the elements sheet. Its texels come as fractions of that sheet's size, 1024
// by 128, rather than as texel numbers.
TEST_F(FramePieces, ElementsSheetTexelsAreFractionsOfItsOwnSize)
{
    BTN_frame1(12, 0, 0, 64, 62, 1);
    const draw_record first = quads().front();
    EXPECT_FLOAT_EQ(first.corners[0][2], 975.0f / 1024);
    EXPECT_FLOAT_EQ(first.corners[0][3], 96.0f / 128);
    EXPECT_FLOAT_EQ(first.corners[2][2], 991.0f / 1024);
    EXPECT_FLOAT_EQ(first.corners[2][3], 127.0f / 128);
    EXPECT_EQ(first.mode, 1) << "one texture unit";
    EXPECT_EQ(first.flag, 1) << "blended";
}

// The corners must go bottom-left, top-left, top-right, bottom-right, with shared x on the sides
// and shared y on the bottom and top.
TEST_F(FramePieces, QuadCornersRunBottomLeftTopLeftTopRightBottomRight)
{
    BTN_frame1(3, 50, 100, 100, 62, 1);
    const draw_record cap = quads().front();
    EXPECT_EQ(cap.corners[0][0], cap.corners[1][0]);
    EXPECT_LT(cap.corners[0][1], cap.corners[1][1]);
    EXPECT_EQ(cap.corners[1][1], cap.corners[2][1]);
    EXPECT_LT(cap.corners[1][0], cap.corners[2][0]);
    EXPECT_EQ(cap.corners[2][0], cap.corners[3][0]);
    EXPECT_EQ(cap.corners[3][1], cap.corners[0][1]);
}

// The pieces of a box, as rows of columns: every row spans the box's width without gaps, every column
// its height, and the texels of each piece match its size except where a tile is cut.
static void expect_box_covers(const std::vector<drawn_piece>& got, float x1, float y1, float x2, float y2)
{
    ASSERT_FALSE(got.empty());
    // row_bottom is the top of the last finished row, and row_left is where the next piece must
    // start. A piece at x1 starts a row that must sit on the previous row. A piece ending at x2
    // closes its row.
    float row_bottom = y1, row_left = x1;
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        const drawn_piece& p = got[i];
        if (p.x1 == x1)
        {
            EXPECT_FLOAT_EQ(p.y1, row_bottom);
            row_left = x1;
        }
        if (p.x2 == x2)
            row_bottom = p.y2;
        // Near rather than exact, since cut tiles can leave float rounding in the left edges.
        EXPECT_NEAR(p.x1, row_left, 1e-3);
        row_left = p.x2;
    }
    // The last row must reach the top of the box.
    EXPECT_FLOAT_EQ(row_bottom, y2);
}

// Kind 14 for 420 by 260 at the origin grows by 9 at the left and right, 14 below and 4 above. The
// title is centred on x 210 at y 247 in colour 49.
TEST_F(FramePieces, TitledWindowBoxGrowsAndPlacesItsTitle)
{
    wins.open_win = WIN_MAIN;
    BTN_frame2(14, 0, 0, 420, 260, "BE ADVISED", 1);
    std::vector<drawn_piece> got = pieces();
    expect_box_covers(got, -9, -14, 429, 264);
    expect_piece(got.front(), {451, 62, -9, -14, 26, 16, 1, 358, 36, 388});
    expect_piece(got.back(), {451, 62, 394, 234, 429, 264, 66, 428, 101, 458});
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, 49);
    EXPECT_EQ(texts[0].y, 247);
    EXPECT_FLOAT_EQ(texts[0].x, 210 - OGL_measure_string("BE ADVISED") / 2);
    EXPECT_EQ(texts[0].text, "BE ADVISED");
}

TEST_F(FramePieces, CloseBoxesOnlyInAWindowThatMayBeClosed)
{
    wins.open_win = WIN_MAIN;
    BTN_frame2(14, 0, 0, 420, 260, "", 1);
    const size_t without = pieces().size();
    EXPECT_TRUE(strings().empty()) << "an empty title draws no text";
    // The records are cleared, so the next count covers only the next call.
    m_drawn.clear();
    // In window 998, kind 14 adds two pieces for the close boxes. Kind 15 adds none in the same
    // window.
    wins.open_win = 998;
    BTN_frame2(14, 0, 0, 420, 260, "", 1);
    EXPECT_EQ(pieces().size(), without + 2);
    m_drawn.clear();
    BTN_frame2(15, 0, 0, 420, 260, "", 1);
    EXPECT_EQ(pieces().size(), without) << "only the titled background has close boxes";
}

struct box_case
{
    int kind;
    float x1, y1, x2, y2; // of the grown box for (20, 30) 200 x 150
    float title_x_offset; // from x; < 0: centred
    float title_y, title_colour;
    float v_bottom, v_top;
};

class BoxGeometry : public WidgetFrames, public testing::WithParamInterface<box_case>
{
};

// Each kind is drawn at (20, 30), 200 by 150. The alpha passed in goes to every quad, while the
// title is always drawn at alpha 1.
TEST_P(BoxGeometry, GrowsShiftsTilesAndTitles)
{
    const box_case& c = GetParam();
    BTN_frame2(c.kind, 20, 30, 200, 150, "T", 0.25f);
    const std::vector<drawn_piece> got = pieces();
    expect_box_covers(got, c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(got.front().v1, c.v_bottom, 1e-3);
    EXPECT_NEAR(got.back().v2, c.v_top, 1e-3);
    for (const draw_record& record : m_drawn)
        if (record.kind == DRAW_QUAD)
        {
            EXPECT_EQ(record.alpha, 0.25f);
        }
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    // A negative offset means a centred title, at 120 (20 plus half of 200) minus half the text
    // width.
    const float title_x = c.title_x_offset < 0 ? 120 - OGL_measure_string("T") / 2 : 20 + c.title_x_offset;
    EXPECT_FLOAT_EQ(texts[0].x, title_x);
    EXPECT_EQ(texts[0].y, c.title_y);
    EXPECT_EQ(texts[0].colour, c.title_colour);
    EXPECT_EQ(texts[0].alpha, 1.0f);
}

// For example, kind 15 grows to 11, 16, 229, 184: 9 on each side, 14 below and 4 above. Kind 23 is
// drawn inside its box instead, and places its title 10 in from x.
INSTANTIATE_TEST_SUITE_P(Kinds, BoxGeometry,
                         testing::Values(box_case{15, 11, 16, 229, 184, -1, 164, 52, 358, 458},
                                         box_case{17, 11, 16, 229, 184, -1, 164, 52, 358, 458},
                                         box_case{18, 11, 16, 229, 184, -1, 164, 56, 358, 458},
                                         box_case{19, 18, 28, 222, 182, -1, 164, 52, 289, 357},
                                         box_case{20, 12, 17, 228, 182, -1, 164, 52, 315, 357},
                                         box_case{21, 5, 15, 235, 195, -1, 164, 52, 315, 357},
                                         box_case{22, 14, 21, 226, 184, -1, 164, 52, 12, 56},
                                         box_case{23, 19, 29, 221, 181, 10, 164, 52, 2, 43}));

// Kind 20's bottom-left cap is 26 tall and 20 wide. Its top-right cap is 14 tall and starts in the
// texture at v 315 + 28 and u 70 + 22.
TEST_F(FramePieces, AsymmetricCapsOfThePopUpBox)
{
    BTN_frame2(20, 0, 0, 100, 100, "", 1);
    const std::vector<drawn_piece> got = pieces();
    const drawn_piece& bottom_left = got.front();
    const drawn_piece& top_right = got.back();
    EXPECT_FLOAT_EQ(bottom_left.y2 - bottom_left.y1, 26);
    EXPECT_FLOAT_EQ(top_right.y2 - top_right.y1, 14);
    EXPECT_FLOAT_EQ(top_right.v1, 315 + 28);
    EXPECT_FLOAT_EQ(bottom_left.x2 - bottom_left.x1, 20);
    EXPECT_FLOAT_EQ(top_right.u1, 70 + 22);
}

TEST_F(FramePieces, SliderBarHeightRoundsHalfAway)
{
    // A length of 25 halves to 12.5, which rounds away to 13. The bar is 20 wide around x 100 and
    // 34 tall around y 200. It is made of a 10 cap, a 14 middle and a 10 cap.
    BTN_frame0(0, 100, 200, 25); // D = 2 * 13 + 8 = 34
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 3u);
    expect_piece(got[0], {451, 62, 90, 183, 110, 193, 102, 248, 122, 258});
    expect_piece(got[1], {451, 62, 90, 193, 110, 207, 102, 258, 122, 272});
    expect_piece(got[2], {451, 62, 90, 207, 110, 217, 102, 278, 122, 288});
}

// One track: whether it runs along x or along y, its kind, and the three pieces expected.
struct track_case
{
    bool across_x;
    int kind;
    std::vector<drawn_piece> pieces;
};

class Tracks : public WidgetFrames, public testing::WithParamInterface<track_case>
{
};

// BTN_frame_x draws from 100 to 200 at y 50, and BTN_frame_y from 100 to 200 at x 50, both in
// colour 9. The caps overhang both ends. One middle piece is stretched between them.
TEST_P(Tracks, CapsAndAStretchedMiddle)
{
    const track_case& c = GetParam();
    if (c.across_x)
        BTN_frame_x(c.kind, 100, 200, 50, 9);
    else
        BTN_frame_y(c.kind, 50, 100, 200, 9);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        expect_piece(got[i], c.pieces[i]);
    }
}

// In the kind 0 row, 8-wide caps sit across x 100 and x 200. The 92-unit middle takes only texels
// 143 to 168, so it is stretched, not tiled.
INSTANTIATE_TEST_SUITE_P(Kinds, Tracks,
                         testing::Values(track_case{true,
                                                    0,
                                                    {{451, 9, 96, 40, 104, 60, 135, 235, 143, 255},
                                                     {451, 9, 104, 40, 196, 60, 143, 235, 168, 255},
                                                     {451, 9, 196, 40, 204, 60, 168, 235, 176, 255}}},
                                         track_case{true,
                                                    1,
                                                    {{451, 9, 94, 41, 104, 59, 125, 216, 135, 234},
                                                     {451, 9, 104, 41, 196, 59, 135, 216, 143, 234},
                                                     {451, 9, 196, 41, 206, 59, 143, 216, 153, 234}}},
                                         track_case{false,
                                                    2,
                                                    {{451, 9, 40, 96, 60, 110, 102, 248, 122, 262},
                                                     {451, 9, 40, 110, 60, 190, 102, 262, 122, 274},
                                                     {451, 9, 40, 190, 60, 204, 102, 274, 122, 288}}},
                                         track_case{false,
                                                    3,
                                                    {{451, 9, 41, 95, 59, 105, 83, 239, 101, 249},
                                                     {451, 9, 41, 105, 59, 195, 83, 249, 101, 255},
                                                     {451, 9, 41, 195, 59, 205, 83, 255, 101, 265}}}));

// A press position, whether the button is down, the expected result of BTN_zap_boxes, and the
// number of pieces drawn.
struct zap_case
{
    float x, y;
    int press;
    int result;
    size_t drawn;
};

class CloseBoxes : public WidgetFrames, public testing::WithParamInterface<zap_case>
{
};

// In a 420 by 260 window the boxes cover x 7 to 25 and x 395 to 413, with y from 241 to 259.
TEST_P(CloseBoxes, HitTestThePressAgainstBothBoxes)
{
    const zap_case& c = GetParam();
    wins.win_w = 420;
    wins.win_h = 260;
    frame(c.x, c.y, c.press != 0);
    EXPECT_EQ(BTN_zap_boxes(0), c.result);
    EXPECT_EQ(pieces().size(), c.drawn);
}

// Edges count: 25 and 413 hit, while 26 and 414 miss. With no press the result is 0. A hit on the
// left box draws only 1 piece, and every other row draws 2.
INSTANTIATE_TEST_SUITE_P(Presses, CloseBoxes,
                         testing::Values(zap_case{7, 241, 1, 1, 1}, zap_case{25, 259, 1, 1, 1},
                                         zap_case{26, 250, 1, 0, 2}, zap_case{16, 250, 0, 0, 2},
                                         zap_case{395, 241, 1, 1, 2}, zap_case{413, 259, 1, 1, 2},
                                         zap_case{414, 250, 1, 0, 2}));

TEST_F(FramePieces, CloseBoxLooksAndPlaces)
{
    wins.win_w = 420;
    wins.win_h = 260;
    BTN_zap_boxes(1);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 2u);
    // The boxes sit 7 in from each side, and their tops are 1 below the window's height of 260.
    // Both use the same texels.
    expect_piece(got[0], {451, 62, 7, 241, 25, 259, 120, 197, 138, 215});
    expect_piece(got[1], {451, 62, 395, 241, 413, 259, 120, 197, 138, 215});
}

TEST_F(FramePieces, UtilElementCutsAroundATexel)
{
    // A 10 by 6 piece centred on (30, 40), cut from texels 195 to 205 and 97 to 103 around (200,
    // 100), in colour 11.
    BTN_util_element(30, 40, 200, 100, 5, 3, 11);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 1u);
    expect_piece(got[0], {451, 11, 25, 37, 35, 43, 195, 97, 205, 103});
}

// BTN_fillwin records itself at depth 0 with the window title. Its background box is recorded at
// depth 1 and the box's pieces at depth 2. With (1, 24) in window 998 the last piece is the right
// close box, ending at 700 - 7.
TEST_F(FramePieces, FillWinRecordsItselfThenItsBackgroundAndInnerPanels)
{
    mnw.win_title = "Prefs";
    wins.open_win = 998;
    wins.win_w = 700;
    wins.win_h = 380;
    BTN_fillwin(1, 24);
    ASSERT_FALSE(m_drawn.empty());
    EXPECT_EQ(m_drawn[0].kind, DRAW_WINDOW_FILL);
    EXPECT_EQ(m_drawn[0].depth, 0);
    EXPECT_EQ(m_drawn[0].text, "Prefs");
    ASSERT_GE(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[1].kind, DRAW_FRAME2);
    EXPECT_EQ(m_drawn[1].depth, 1) << "the background box lies under the window's record";
    for (size_t i = 2; i < m_drawn.size(); ++i)
        EXPECT_EQ(m_drawn[i].depth, 2) << "and its pieces under the box";
    std::vector<drawn_piece> got = pieces();
    EXPECT_EQ(got.back().x2, 700 - 7) << "the last piece is the right close box";
    const size_t titled = got.size();

    m_drawn.clear();
    // With (0, 2) the close boxes go. A title strip of 14 pieces is drawn last, starting at v 487.
    BTN_fillwin(0, 2);
    got = pieces();
    EXPECT_EQ(got.back().v1, 487) << "the title strip last";
    EXPECT_EQ(got.back().y1, 380 - 50 - 3 - 13);
    EXPECT_EQ(got.size(), titled - 2 + 14) << "no close boxes; a strip of 14 pieces";

    m_drawn.clear();
    BTN_fillwin(1, 19);
    got = pieces();
    EXPECT_EQ(got.back().x2, 700 - 10 + 2) << "inner box at (10, 10), 680 wide, grown by 2 on each side";
    EXPECT_EQ(got.back().y2, 380 - 30 + 2);
    // mnw is global, so the title is cleared for the tests that follow.
    mnw.win_title.clear();
}

// A recorder set at top level gets exactly one record per call. The nested box and piece records
// that the fixture sees do not reach it.
TEST_F(FramePieces, FramesAreOneRecordEachForATopLevelRecorder)
{
    std::vector<draw_record> top;
    OGL_set_draw_recorder([&](const draw_record& record) { top.push_back(record); });
    BTN_fillwin(1, 24);
    BTN_frame1(9, 10, 20, 30, 5, 0.5f);
    BTN_frame2(19, 1, 2, 3, 4, "t", 0.75f);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].kind, DRAW_WINDOW_FILL);
    EXPECT_EQ(top[1].kind, DRAW_FRAME1);
    EXPECT_EQ(top[1].mode, 9);
    EXPECT_EQ(top[1].x, 10);
    EXPECT_EQ(top[1].y, 20);
    EXPECT_EQ(top[1].width, 30);
    EXPECT_EQ(top[1].colour, 5);
    EXPECT_EQ(top[1].alpha, 0.5f);
    EXPECT_EQ(top[2].kind, DRAW_FRAME2);
    EXPECT_EQ(top[2].mode, 19);
    EXPECT_EQ(top[2].height, 4);
    EXPECT_EQ(top[2].text, "t");
    EXPECT_EQ(top[2].alpha, 0.75f);
}

TEST_F(FramePieces, SubWinFillsTheWindowAndReturnsTheNextPanelsPlace)
{
    wins.win_w = 700;
    wins.win_h = 380;
    float right = 0, top = 0;
    // Called with -1 for position and size, the panel fills the window. It is placed at (10, 10),
    // 680 by 342. The next panel's right edge comes back as 700 and its top as 362.
    BTN_subwin(0, 16, -1, -1, -1, -1, "", &right, &top);
    EXPECT_EQ(right, 700);
    EXPECT_EQ(top, 362);
    const std::vector<drawn_piece> got = pieces();
    EXPECT_EQ(got.front().x1, 10 - 9);
    EXPECT_EQ(got.front().y1, 10 - 14);
    EXPECT_EQ(got.back().x2, 10 + 680 + 9);
    EXPECT_EQ(got.back().y2, 10 + 342 + 4);
    BTN_subwin(20, 16, 5, 6, 100, -1, "", nullptr, &top);
    // With an explicit place, the top returned for the next panel is 380 - 28 - 20 + 10 = 342.
    EXPECT_EQ(top, 380 - 28 - 20 + 10);
}

// A call that must end the program, and the text the alert must print.
struct bad_call_case
{
    const char* name;
    void (*call)();
    const char* message;
};

class FrameCallerErrors : public testing::TestWithParam<bad_call_case>
{
};

TEST_P(FrameCallerErrors, EndTheProgramWithTheAssertionAlert)
{
    // EXPECT_EXIT runs the call in a separate process. It expects exit code 1 and stderr text
    // matching the message.
    EXPECT_EXIT(GetParam().call(), testing::ExitedWithCode(1), GetParam().message);
}

// The rejected kinds are 0 and 14 for frame1, 13 and 24 for frame2, 1 for frame0, 2 for frame_x
// and 1 for frame_y. Every centre these functions take must be a whole number.
INSTANTIATE_TEST_SUITE_P(
    Calls, FrameCallerErrors,
    testing::Values(
        bad_call_case{"frame1_kind_0", [] { BTN_frame1(0, 0, 0, 10, 62, 1); }, "Bad BTN_frame1 call!"},
        bad_call_case{"frame1_kind_14", [] { BTN_frame1(14, 0, 0, 10, 62, 1); }, "Bad BTN_frame1 call!"},
        bad_call_case{"frame2_kind_13", [] { BTN_frame2(13, 0, 0, 10, 10, "t", 1); }, "Bad BTN_frame2 call!"},
        bad_call_case{"frame2_kind_24", [] { BTN_frame2(24, 0, 0, 10, 10, "t", 1); }, "Bad BTN_frame2 call!"},
        bad_call_case{"frame0_kind_1", [] { BTN_frame0(1, 0, 0, 10); }, "Bad BTN_frame0 call!"},
        bad_call_case{"frame0_half_y", [] { BTN_frame0(0, 100, 100.5f, 10); }, "non-int y_center"},
        bad_call_case{"frame0_half_x", [] { BTN_frame0(0, 0.5f, 100, 10); }, "non-int x_center"},
        bad_call_case{"frame_x_kind_2", [] { BTN_frame_x(2, 0, 10, 0, 62); }, "Bad BTN_frame_x call!"},
        bad_call_case{"frame_x_half_y", [] { BTN_frame_x(0, 0, 10, 0.5f, 62); }, "non-int y_center"},
        bad_call_case{"frame_y_kind_1", [] { BTN_frame_y(1, 0, 0, 10, 62); }, "Bad BTN_frame_y call!"},
        bad_call_case{"frame_y_half_x", [] { BTN_frame_y(3, 0.5f, 0, 10, 62); }, "non-int x_center"}),
    [](const testing::TestParamInfo<bad_call_case>& param_info)
    { return std::string(param_info.param.name); });
