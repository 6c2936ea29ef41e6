#pragma once

#include "app/Installer-f/ins_wizard.h"

// The start-the-simulator wizard: one step that starts the only installed copy at once, or lets the user
// choose one of several (or find one on disk) and then enables Next, which starts it. The step only sets
// `dest_dir_path` and answers WIZARD_LAUNCH; the wizard driver starts the program (and, when it cannot,
// shows an alert and opens this step again). Main thread only.

// Draws the chooser of installed copies for the current frame and sets `dest_dir_path` from the user's
// choice: the pick-install step's UTIL_pick_install at start; tests put their own. Null draws no chooser,
// so only a single registered copy can be started.
extern void (*g_pick_install_chooser)();

class pick_run_sim : public wizard_func
{
public:
    // `demo_texts` non-zero words the text for copies of the demo. The title is "Run Nimbrel".
    pick_run_sim(wizard_collection* owner, int demo_texts);

    // With exactly one copy in `all_nimbrelsystems`: that copy becomes `dest_dir_path` and the answer is
    // WIZARD_LAUNCH. Otherwise the chooser is drawn, Next (WIZARD_LAUNCH) is enabled once `dest_dir_path`
    // is set, and the answer is the step itself.
    wizard_func* go(wizard_screen& screen) override;

    const int demo_texts;
};

// A wizard of the one pick_run_sim step; Back leads to `parent`.
class run_sim_wizard : public wizard_collection
{
public:
    run_sim_wizard(wizard_func* parent, int demo_texts);
};
