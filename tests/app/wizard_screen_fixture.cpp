/*
 * Resets shared state around each wizard-screen engine test: SetUp saves `wins`, puts the window
 * at the origin, rebuilds `mnw` with the pointer at -1000, clears all_nimbrelsystems and records
 * draws. TearDown undoes this in reverse.
 */
#include "tests/app/wizard_screen_fixture.h"

#include "core/types/hl_globals.h"

void wizard_screen_test::SetUp()
{
    ins_engine_test::SetUp();
    m_saved_wins = wins;
    wins.win_x = wins.win_y = 0;
    mnw = mnw_class();
    mnw.mouse_x = mnw.mouse_y = -1000;
    all_nimbrelsystems.clear();
    OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
}

void wizard_screen_test::TearDown()
{
    // The recorder is removed first, so nothing done during the restores below is recorded.
    OGL_set_draw_recorder(nullptr);
    all_nimbrelsystems.clear();
    mnw = mnw_class();
    wins = m_saved_wins;
    ins_engine_test::TearDown();
}

// Each frame gets a fresh wizard_screen, and `drawn` is emptied, so it holds only this frame's
// draws.
wizard_screen wizard_screen_test::frame(wizard_func* step)
{
    drawn.clear();
    wizard_screen screen;
    returned = step->go(screen);
    return screen;
}
