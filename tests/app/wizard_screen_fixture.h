#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "core/OGL/OGL_record.h"
#include "core/types/hl_wins.h"
#include "tests/engine/ins_fixture.h"

#include <vector>

// The engine tests of wizard screens: the legacy window at the origin, the pointer far from it, no
// installed copy listed, and every draw call recorded in `drawn`; all put back afterwards.
class wizard_screen_test : public ins_engine_test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of `step`: what it drew goes to `drawn`, the step it returned to `returned`.
    wizard_screen frame(wizard_func* step);

    std::vector<draw_record> drawn;
    wizard_func* returned = nullptr;

private:
    wins_class m_saved_wins;
};
