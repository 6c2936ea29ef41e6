/*
 * Provides the demo wizard's English message tables, its welcome and finish steps, and the
 * constructor that assembles the wizard. The constructor makes the welcome and finish steps itself
 * and takes the licence, information, pick and install steps from the kit, pushing all six in
 * screen order. It then builds the update wizard and the start-the-simulator wizard with the
 * welcome step as their parent, so Back from their first steps returns to it. The welcome step
 * picks its screen from whether any installed copy is registered in all_nimbrelsystems.
 */
#include "app/Installer-f/ins_wizard_demo.h"

#include "app/Installer-f/ins_texts.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "app/Installer-f/ins_wizard_update.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_settings.h"

// The kit's steps read these texts by position in record order, so inserting or removing an entry
// shifts every later text onto the wrong message.
const std::vector<std::string> demo_info_texts = {
    "Check Servers",
    "I am contacting %1:web site% to find a demo server.",
    "I am downloading demo info from %1:server name%.",
    "I am checking the net for the latest version of Nimbrel 10 right now, and I am %1:progress%% done "
    "checking.",
};

const std::vector<std::string> demo_pick_texts = {
    "Nimbrel 10 Demo",
    "Please pick a name for your Nimbrel 10 Demo installation...",
    "Pick a folder to install the Nimbrel 10 Demo into.",
    "You have enough free disk space to install the Nimbrel 10 demo at this location.",
    "You do not have enough free disk space to install the Nimbrel 10 demo at this location. You can change "
    "the install location to a drive with more free disk space.",
};

// The empty entry keeps its place in the record order; dropping it would move each later text one
// slot earlier.
const std::vector<std::string> demo_run_install_texts = {
    "Are you sure you want to cancel the installation? This will delete the partially installed copy of the "
    "Nimbrel 10 demo.",
    "Cancel",
    "the demo installation and delete partial installation.",
    "Continue",
    "the demo installation process.",
    "Installing Nimbrel 10 Demo",
    "",
    "An error occurred during installation:",
    "You can continue with the installation and attempt to repair the damaged files later, or you can cancel "
    "the installation.",
    "Cancel",
    "the install.",
    "Continue",
    "the install.",
};

// Looks the text up at every call, so a screen drawn after a language change already shows the new
// language.
static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

// ---- demo_start ----

wizard_func* demo_start::go(wizard_screen& screen)
{
    screen.prefs_enabled = 1;
    // With no registered copy, this is the plain welcome, and Next goes to the licence step, which
    // is the second entry of the list.
    if (all_nimbrelsystems.empty())
    {
        screen.title = tr("Welcome");
        screen.text = tr("I will guide you through the process of installing the web demo of Nimbrel 10.");
        screen.next = owner->next_for_step(this);
        return this;
    }
    screen.text =
        tr("You already have the Nimbrel 10 demo installed on this computer.  What would you like to do?");
    // Labels and targets pair by index. The third choice continues to the licence step, just as
    // Next does on a fresh machine; Back and Next keep the fresh record's WIZARD_NONE.
    screen.choice_labels = {tr("Run the Nimbrel Demo Now"), tr("Update the Nimbrel Demo"),
                            tr("Install a Second Copy of the Nimbrel Demo")};
    screen.choice_targets = {first_step_of(wizard->sim_wizard), first_step_of(wizard->update_wizard),
                             owner->next_for_step(this)};
    return this;
}

// ---- demo_done ----

wizard_func* demo_done::back_target() const
{
    // WIZARD_NONE disables Back, so the finish screen leads to no earlier step.
    return WIZARD_NONE;
}

std::string demo_done::finish_title() const
{
    return tr("Finshed Web Demo Install");
}

std::string demo_done::failure_title() const
{
    return tr("Web Demo Install Did Not Finish");
}

std::string demo_done::failure_sentence(err_code_t code) const
{
    // Codes that UTL_http_is_error_bad_net classifies as net failures get the
    // check-your-connection sentence; every other code gets the try-again-later one.
    const char* failure =
        UTL_http_is_error_bad_net(code)
            ? "There was a problem installing the Nimbrel 10 Demo.  Please check your internet "
              "connection "
              "and try again, or contact Corvane Research tech support for help."
            : "There was a problem installing the Nimbrel 10 Demo.  Please try the demo installer again "
              "later or contact Corvane Research tech support for help.";
    return tr(failure);
}

void demo_done::show_success(wizard_screen& screen)
{
    screen.text = UTL_string_sub(tr("I have finished installing the Nimbrel 10 web demo at: %1:file path%."),
                                 folder_str(dest_dir_path));
    screen.choice_labels = {tr("Fly Nimbrel 10 Now")};
    // The driver handles WIZARD_LAUNCH by starting the simulator at dest_dir_path plus
    // launch_app_name. If that succeeds, the next frame finds no real step and quits.
    screen.choice_targets = {WIZARD_LAUNCH};
}

// ---- demo_install_wizard ----

demo_install_wizard::demo_install_wizard(wizard_func* parent_step, wizard_step_kit& kit)
    : wizard_collection(parent_step)
{
    demo_start* welcome = new demo_start(this);
    steps.push_back(welcome);
    steps.push_back(kit.licence(this));
    info_step_settings info;
    info.demo_release = 1;
    steps.push_back(kit.install_info(this, info, demo_info_texts));
    steps.push_back(kit.pick_install(this, 1, 1, demo_pick_texts));
    steps.push_back(kit.run_install(this, 1, INS_INSTALL_NEW, demo_run_install_texts));
    steps.push_back(new demo_done(this));
    // Both sub-wizards have the welcome step as their parent. The pointers are stored so that this
    // destructor can free them.
    update_wizard = new net_update_wizard("", welcome, 1, kit);
    sim_wizard = kit.run_sim_wizard(welcome, 1);
}

demo_install_wizard::~demo_install_wizard()
{
    // Only the two sub-wizards are deleted here; the base destructor then deletes the six steps in
    // `steps`.
    delete update_wizard;
    delete sim_wizard;
}
