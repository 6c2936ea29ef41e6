#include "app/Installer-f/ins_wizard_scenery.h"

#include "core/files/UTL_translate.h"

add_remove_scenery_standalone_start::add_remove_scenery_standalone_start(wizard_collection* owner_wizard)
    : wizard_func(owner_wizard, "Welcome")
{
}

wizard_func* add_remove_scenery_standalone_start::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Nimbrel 10 Installer");
    screen.prefs_enabled = 1;
    screen.text =
        UTL_translate_string("Welcome to the Nimbrel 10 Installer / Updater.  I will guide you through "
                             "the process of adding and removing scenery.");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    return this;
}
