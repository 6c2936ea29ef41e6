#pragma once

#include "core/OGL/OGL_record.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/mbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Drives the legacy widgets frame by frame without a window, in the shell's order: the frame's pointer
// events reach the menu bar (a press is handled first, then a release that is not the quick release of the
// press that opened a menu), then the widgets draw, then the open menu or pop-up is drawn over them. Every
// drawing call of the frame lands in `drawn`.
class list_frames
{
public:
    list_frames()
    {
        mbar = mbar_class();
        mbar.mbar_nuke_menus(1);
        mbar_fill_frame_hooks(m_hooks);
        wins.open_win = WIN_MAIN;
        wins.win_w = 800;
        wins.win_h = 600;
        wins.scr_w = 800;
        wins.scr_h = 600;
        mnw = mnw_class();
        xtim.elapsed = 10.0f;
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
    }
    ~list_frames() { OGL_set_draw_recorder(nullptr); }

    // Starts a frame with the pointer at (x, y): `press` and `release` are this frame's events of the
    // primary button; time moves on by `seconds`.
    void begin(float x, float y, bool press = false, bool release = false, float seconds = 0.1f)
    {
        drawn.clear();
        xtim.elapsed = xtim.elapsed.load() + seconds;
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = press ? 1 : 0;
        mnw.released[0] = release ? 1 : 0;
        if (press)
        {
            mnw.held[0] = 1;
            m_hooks.mbar_select_an_item_click();
        }
        if (release)
        {
            mnw.held[0] = 0;
            const bool quick = xtim.elapsed.load() - mnw.press_time[0] < 1.0f &&
                               std::fabs(x - mnw.menu_click_x) < 3 && std::fabs(y - mnw.menu_click_y) < 3;
            if (!quick)
                m_hooks.mbar_select_an_item_release();
        }
    }

    // Ends the frame: the open menu or pop-up is drawn over the widgets.
    void end() { m_hooks.mbar_draw_menus(); }

    std::vector<draw_record> of_kind(draw_kind kind) const
    {
        std::vector<draw_record> out;
        for (const draw_record& r : drawn)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const draw_record& r : of_kind(DRAW_STRING))
            out.push_back(r.text);
        return out;
    }

    std::vector<draw_record> drawn;

private:
    hl_frame_hooks m_hooks{};
};
