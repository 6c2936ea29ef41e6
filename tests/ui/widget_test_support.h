/*
 * Fixture and helpers for legacy widget tests. WidgetFrames keeps the window globals aside and
 * restores them, and collects draw records that pieces, quads and strings filter by kind. piece_of
 * turns a quad's record into window corners and texel coordinates, which expect_piece compares
 * against expected values.
 */
#pragma once

#include "core/OGL/OGL_record.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/mbar.h"

#include <gtest/gtest.h>

#include <vector>

// A textured piece as the tests read it: where it lies (window units) and which texels it shows.
struct drawn_piece
{
    int sheet, colour;
    float x1, y1, x2, y2, u1, v1, u2, v2;
};

inline drawn_piece piece_of(const draw_record& record)
{
    // The elements sheet is 1024 by 128 texels and any other sheet is taken as 512 by 512. The
    // record holds coordinates as fractions of the sheet, so u 0.25 on the elements sheet reads as
    // texel 256.
    const float sw = record.tex_ref == BTN_SHEET_ELEMENTS ? 1024.0f : 512.0f;
    const float sh = record.tex_ref == BTN_SHEET_ELEMENTS ? 128.0f : 512.0f;
    // Corners 0 and 2 are opposite; each corner row holds x, y, u, v.
    const float(&c)[4][4] = record.corners;
    return {record.tex_ref, record.colour, c[0][0],      c[0][1],      c[2][0],
            c[2][1],        c[0][2] * sw,  c[0][3] * sh, c[2][2] * sw, c[2][3] * sh};
}

// Widgets driven frame by frame with synthetic pointer input in an 800 x 600 window at the screen's
// origin, recording every piece drawn. `frame` sets the primary button's state for one frame and clears
// what the previous frame drew; the widget calls follow.
class WidgetFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved whole, so TearDown can put every window field back.
        m_saved = wins;
        wins.win_x = wins.win_y = 0;
        wins.win_w = 800;
        wins.win_h = 600;
        wins.scr_w = 800;
        wins.scr_h = 600;
        wins.open_win = WIN_MAIN;
        mbar.open_menu = -1;
        btn_being_clicked = 0;
        btn_x_center = btn_y_center = -1;
        help.frame_text.clear();
        OGL_set_draw_recorder([this](const draw_record& record) { m_drawn.push_back(record); },
                              DRAW_RECORD_ALL);
        // An off-window pointer with no button state, so no widget starts hovered or pressed.
        frame(-100, -100);
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        // Input is cleared again, so the next test starts without this one's pointer or button
        // state.
        frame(-100, -100);
        mbar.open_menu = -1;
        wins = m_saved;
    }

    // held is set apart from press: a press frame marks the button held only when asked.
    void frame(float x, float y, bool press = false, bool release = false, bool held = false)
    {
        m_drawn.clear();
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = press ? 1 : 0;
        mnw.released[0] = release ? 1 : 0;
        mnw.held[0] = held ? 1 : 0;
    }

    std::vector<drawn_piece> pieces() const
    {
        std::vector<drawn_piece> out;
        for (const draw_record& record : m_drawn)
            if (record.kind == DRAW_QUAD)
                out.push_back(piece_of(record));
        return out;
    }

    std::vector<draw_record> quads() const
    {
        std::vector<draw_record> out;
        for (const draw_record& record : m_drawn)
            if (record.kind == DRAW_QUAD)
                out.push_back(record);
        return out;
    }

    std::vector<draw_record> strings() const
    {
        std::vector<draw_record> out;
        for (const draw_record& record : m_drawn)
            if (record.kind == DRAW_STRING)
                out.push_back(record);
        return out;
    }

    std::vector<draw_record> m_drawn;

private:
    wins_class m_saved;
};

// Positions and texels are compared within 1e-3 to allow for float rounding in the sheet scaling.
inline void expect_piece(const drawn_piece& got, const drawn_piece& want)
{
    EXPECT_EQ(got.sheet, want.sheet);
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_NEAR(got.x1, want.x1, 1e-3);
    EXPECT_NEAR(got.y1, want.y1, 1e-3);
    EXPECT_NEAR(got.x2, want.x2, 1e-3);
    EXPECT_NEAR(got.y2, want.y2, 1e-3);
    EXPECT_NEAR(got.u1, want.u1, 1e-3);
    EXPECT_NEAR(got.v1, want.v1, 1e-3);
    EXPECT_NEAR(got.u2, want.u2, 1e-3);
    EXPECT_NEAR(got.v2, want.v2, 1e-3);
}
