/*
 * A one-step wizard that picks which installed copy to start. The step either takes the single
 * registered copy at once, or draws the chooser every frame and enables Next once a folder has
 * been set.
 */
#include "app/Installer-f/ins_run_sim.h"

#include "app/Installer-f/ins_step_pick.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"

// Tests may replace this pointer. The step calls it in every frame where the list does not hold
// exactly one copy, including when it is empty.
void (*g_pick_install_chooser)() = UTIL_pick_install;

pick_run_sim::pick_run_sim(wizard_collection* owner_wizard, int demo)
    : wizard_func(owner_wizard, "Run Nimbrel"), demo_texts(demo)
{
}

wizard_func* pick_run_sim::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Run Nimbrel");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // With exactly one copy there is nothing to choose, so the step answers WIZARD_LAUNCH without
    // drawing the chooser.
    if (all_nimbrelsystems.size() == 1)
    {
        dest_dir_path = all_nimbrelsystems.front();
        return WIZARD_LAUNCH;
    }
    if (g_pick_install_chooser != nullptr)
        g_pick_install_chooser();
    // Next stays disabled while `dest_dir_path` is empty, so the user cannot launch until the
    // chooser has set a folder.
    screen.next = dest_dir_path.empty() ? WIZARD_NONE : WIZARD_LAUNCH;
    if (demo_texts != 0)
        screen.text =
            UTL_translate_string(
                "You have more than one copy of the Nimbrel 10 demo installed on this computer.  ") +
            UTL_translate_string("Please pick which copy of the Nimbrel 10 demo you would like to run.");
    else
        screen.text =
            UTL_translate_string("You have more than one copy of Nimbrel 10 installed on this computer.  ") +
            UTL_translate_string("Please pick which copy of Nimbrel 10 you would like to run.");
    return this;
}

run_sim_wizard::run_sim_wizard(wizard_func* parent_step, int demo) : wizard_collection(parent_step)
{
    steps.push_back(new pick_run_sim(this, demo));
}
