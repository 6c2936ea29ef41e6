#pragma once

#include "app/Installer-f/ins_wizard.h"

// The own steps of the add/remove-scenery wizard, which changes which world scenery an installed copy holds.
// Main thread only; nothing here blocks.

// The welcome step, built only when the wizard is made for a copy its caller has already chosen.
class add_remove_scenery_standalone_start : public wizard_func
{
public:
    explicit add_remove_scenery_standalone_start(wizard_collection* owner);

    wizard_func* go(wizard_screen& screen) override;
};
