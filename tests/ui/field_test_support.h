#pragma once

#include "core/OGL/OGL_record.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Frames for the entry-field tests, fed by hand as the shell would: each frame clears the per-frame pointer
// flags and the focus ring, a press clears the focus first (as the frame clock does), keys are dispatched
// between frames, and what the frame drew is recorded.
class field_frames : public testing::Test
{
protected:
    void SetUp() override
    {
        focus_id = 0;
        wins.open_win = WIN_MAIN;
        mnw = mnw_class();
        OGL_set_draw_recorder([this](const draw_record& record) { drawn.push_back(record); });
        BTN_begin_focus_ring();
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        focus_id = 0;
        mnw = mnw_class();
        BTN_begin_focus_ring();
    }

    // Starts a frame; `press` puts a primary press at (x, y) into it.
    void frame(bool press = false, float x = 0, float y = 0)
    {
        mnw.clicked[0] = mnw.clicked[1] = 0;
        mnw.released[0] = mnw.released[1] = 0;
        if (press)
        {
            mnw.mouse_x = x, mnw.mouse_y = y;
            mnw.clicked[0] = 1;
            BTN_unfocus_any();
        }
        mnw.held[0] = 0;
        drawn.clear();
        BTN_begin_focus_ring();
    }

    // One key down and up, as the window layer delivers it; returns whether the down event was taken.
    static int key(int ch, int vkey, int flags = 0)
    {
        const int taken = BTN_dispatch_to_focus(ch, vkey, flags | KEY_FLAG_DOWN);
        BTN_dispatch_to_focus(ch, vkey, flags | KEY_FLAG_UP);
        return taken;
    }
    static void type(const std::string& text)
    {
        for (char c : text)
        {
            const int ch = static_cast<unsigned char>(c);
            const int vkey = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
            key(ch, vkey, (ch >= 'A' && ch <= 'Z') ? nbpm_ShiftFlag : 0);
        }
    }

    std::vector<const draw_record*> drawn_of(draw_kind kind) const
    {
        std::vector<const draw_record*> found;
        for (const draw_record& record : drawn)
            if (record.kind == kind)
                found.push_back(&record);
        return found;
    }

    std::vector<draw_record> drawn;
};
