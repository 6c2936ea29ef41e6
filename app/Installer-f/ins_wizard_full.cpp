/*
 * Builds the full install wizard and runs its own steps. The constructor lays out seven steps in
 * order and hands the welcome step the wizard itself as its `full_install_links`, since the wizard
 * inherits that struct. It also builds three side wizards whose parent is the welcome step, and
 * the destructor deletes them. Each `go` runs once a frame: the welcome step rescans for a disc,
 * the scenery step polls the checksum pipeline until it ends and then shows the map, and the
 * finish step only supplies texts and choices to its base class.
 */
#include "app/Installer-f/ins_wizard_full.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_disc.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_run_sim.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "app/Installer-f/ins_world_map.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"

#include <string>

static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

// ---- dvd_start ----

dvd_start::dvd_start(wizard_collection* owner_wizard, const full_install_links* wizard_links)
    : wizard_func(owner_wizard, "Welcome"), links(wizard_links)
{
}

wizard_func* dvd_start::open()
{
    // Refreshed on each entry, so copies installed since the last visit show up in the offer.
    UTL_locate_all_nim_brels(all_nimbrelsystems);
    // With no preset folder, a folder picked on an earlier pass is dropped and the pick step
    // starts afresh.
    if (links->preset_path.empty())
        dest_dir_path.clear();
    return this;
}

// A changed mount table drops the loaded manifest and scans again; without a manifest the scan repeats
// every frame until one is found.
static void look_for_disc()
{
    if (mnw.new_dvd != 0)
    {
        // Reset before scanning, so one mount change causes one rescan and clears the old
        // manifest.
        mnw.new_dvd = 0;
        sim_info.clear();
        UTIL_scan_dvd();
    }
    else if (sim_info.data_src == INS_SRC_NONE)
        UTIL_scan_dvd();
}

// Labels and targets are pushed in pairs, so index i of `choice_labels` leads to index i of
// `choice_targets`.
static void offer_installed_copies(const full_install_links& links, wizard_collection* owner,
                                   wizard_func* self, wizard_screen& screen)
{
    screen.text = tr("You already have Nimbrel 10 installed on this computer.  What would you like to do?");
    const auto offer = [&screen](const char* label, wizard_func* target)
    {
        screen.choice_labels.push_back(tr(label));
        screen.choice_targets.push_back(target);
    };
    offer("Run Nimbrel Now", first_step_of(links.sim_wizard));
    offer("Add Or Remove Scenery", first_step_of(links.scenery_wizard));
    // A globally upgraded product is offered only running and scenery; updating and a second copy
    // are left out.
    if (sim_info.product != INS_PRODUCT_GLOBAL_UPGRADED)
    {
        offer("Update Nimbrel", first_step_of(links.update_wizard));
        // A second copy goes on to the step after welcome, the normal install path.
        offer("Install a Second Copy of Nimbrel", owner->next_for_step(self));
    }
}

wizard_func* dvd_start::go(wizard_screen& screen)
{
    // Scans before any text is chosen, so this frame's greeting already reflects a disc found in
    // it.
    look_for_disc();
    screen.title = tr("Nimbrel 10 Installer / Updater");
    screen.prefs_enabled = 1;
    // Installed copies take precedence over any disc, and this branch sets no `screen.next`; only
    // the choices lead on.
    if (!all_nimbrelsystems.empty())
    {
        offer_installed_copies(*links, owner, this, screen);
        return this;
    }
    // A global scenery disc without an installed sim keeps the user here, with no next target set.
    if (!sim_info.disc_path.empty() && sim_info.product == INS_PRODUCT_GLOBAL_UPGRADED)
    {
        screen.text =
            UTL_string_sub(tr("This DVD (%1:dvd name%) contains global scenery.  You must install the "
                              "sim before you install the global scenery."),
                           sim_info.release_dir);
        return this;
    }
    if (!sim_info.disc_path.empty())
        screen.text = UTL_string_sub(tr("Welcome to the Nimbrel 10 Installer.  I will guide you through the "
                                        "process of installing %1:install name%."),
                                     sim_info.release_dir);
    else
        screen.text = tr("Welcome to the Nimbrel 10 Installer.  I will guide you through the process of "
                         "installing Nimbrel 10.");
    screen.next = owner->next_for_step(this);
    return this;
}

// ---- dvd_scenery_install ----

dvd_scenery_install::dvd_scenery_install(wizard_collection* owner_wizard)
    : wizard_func(owner_wizard, "Select Scenery")
{
}

wizard_func* dvd_scenery_install::open()
{
    // Each entry starts the check again from the first file.
    next_index = 0;
    started = 0;
    sizes_done = 0;
    return this;
}

void dvd_scenery_install::close()
{
    // The pipeline is killed only while a check runs; `started` is cleared either way.
    if (started != 0)
        checksum_directory_kill();
    started = 0;
}

// One poll of the check; returns the step to move to when it failed, else null.
static wizard_func* poll_check(dvd_scenery_install& step, wizard_screen& screen)
{
    float fraction = 0;
    // Set before every poll, so a close() during the check knows to tear it down.
    step.started = 1;
    const int answer = checksum_directory(step.next_index, 0, fraction);
    // Done returns null, so go() carries on to the map in this same frame.
    if (answer == INS_CHECKSUM_DONE)
    {
        step.started = 0;
        step.sizes_done = 1;
        recalc_disk_sizes();
        return nullptr;
    }
    if (answer == INS_CHECKSUM_FAILED)
    {
        wizard_collection* wizard = step.owner;
        // The failure is stored in the wizard for the finish step, which is `steps.back()`, to
        // report.
        wizard->error_code = checksum_get_error(wizard->error_text);
        checksum_directory_kill();
        step.started = 0;
        return wizard->steps.back();
    }
    // For example, with `next_index` 120 and 480 files in the manifest, this reads "Scanning 120
    // of 480 files."
    screen.progress_caption =
        UTL_string_sub(tr("Scanning %1:number% of %2:total% files."), std::to_string(step.next_index),
                       std::to_string(sim_info.files.size()));
    screen.progress = fraction;
    return nullptr;
}

wizard_func* dvd_scenery_install::go(wizard_screen& screen)
{
    screen.title = tr("Select Scenery");
    // Set before the check, so Back works while files are still being scanned.
    screen.back = owner->prev_for_step(this);
    if (sizes_done == 0)
    {
        if (wizard_func* failed = poll_check(*this, screen))
            return failed;
        // The check is still running, so this frame shows only the progress.
        if (sizes_done == 0)
            return this;
    }
    UTIL_world_map();
    screen.text =
        tr("Please pick the scenery you would like to install now.  You can use this installer to add "
           "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
           "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
    const int enough = UTIL_disk_space(
        tr("You have enough free disk space to install Nimbrel 10 with the selected scenery."),
        tr("You do not have enough free disk space to install Nimbrel 10 with the selected scenery; change "
           "the "
           "install location to another hard driver or select less scenery."));
    // A shortage gives WIZARD_NONE, which leaves Next with no target.
    screen.next = enough != 0 ? owner->next_for_step(this) : WIZARD_NONE;
    return this;
}

// ---- dvd_done_install ----

wizard_func* dvd_done_install::back_target() const
{
    // Back from the outcome returns to the welcome step rather than the install step.
    return owner->steps.front();
}

std::string dvd_done_install::finish_title() const
{
    return tr("Finished Installing Nimbrel");
}

std::string dvd_done_install::failure_title() const
{
    return tr("Installing Nimbrel Did Not Finish");
}

std::string dvd_done_install::failure_sentence(err_code_t code) const
{
    // Bad-network codes get the advice to check the connection, and all other codes get try-later.
    // The chosen English key is translated afterwards.
    const char* failure =
        UTL_http_is_error_bad_net(code)
            ? "There was a problem installing Nimbrel 10.  Please check your internet connection and try "
              "again, or contact Corvane Research tech support for help."
            : "There was a problem installing Nimbrel 10.  Please try the installer again later or "
              "contact "
              "Corvane Research tech support for help.";
    return tr(failure);
}

void dvd_done_install::show_success(wizard_screen& screen)
{
    screen.text = tr("Installation was successful.");
    // The update offer comes only after a disc install and is listed before Run.
    if (sim_info.data_src == INS_SRC_DVD)
    {
        screen.choice_labels.push_back(tr("Check For Updates"));
        screen.choice_targets.push_back(first_step_of(update_wizard));
    }
    screen.choice_labels.push_back(tr("Run Nimbrel Now"));
    // WIZARD_LAUNCH makes the driver start the simulator rather than open a step.
    screen.choice_targets.push_back(WIZARD_LAUNCH);
}

// ---- full_install_wizard ----

static any_get_install_info_net_msgs full_info_msgs()
{
    any_get_install_info_net_msgs msgs;
    msgs.title = "Checking Servers";
    msgs.contact_text = "I am contacting %1:web site% to find a download server.";
    msgs.download_text = "I am downloading patch info from %1:server name%.";
    msgs.progress_text = "I am downloading product information and I am %1:progress%% done checking.";
    return msgs;
}

static any_pick_install_msgs full_pick_msgs()
{
    return {"Nimbrel 10", "Please pick a name for your Nimbrel 10 installation...",
            "Pick a folder to install Nimbrel 10 into.",
            "You have enough free disk space to install Nimbrel 10 at this location.",
            "You do not have enough free disk space to install Nimbrel 10 at this location.  You can install "
            "to a different location, or save disk space by installing only some of the global scenery."};
}

static any_run_install_msgs full_run_install_msgs()
{
    return {
        "Are you sure you want to cancel the installation?  This will delete the partially installed "
        "copy of Nimbrel 10.",
        "Cancel",
        "the installation and delete partial installation.",
        "Continue",
        "the installation process.",
        "Installing Nimbrel",
        "Installing Scenery - Please change DVDs",
        "An error occurred during installation:",
        "You can continue with the installation and attempt to repair the damaged files later, or you can "
        "cancel the installation.",
        "Cancel",
        "the install.",
        "Continue",
        "the install."};
}

// The order of `steps` is the order of the wizard: next_for_step and prev_for_step walk it, and
// the failure path depends on the finish step being last.
full_install_wizard::full_install_wizard(wizard_func* parent_step, const std::string& preset)
    : wizard_collection(parent_step)
{
    // Stored before dvd_start is built; it is read through `links` only when open() runs.
    preset_path = preset;
    steps.push_back(new dvd_start(this, this));
    steps.push_back(new any_get_install_info_net(this, true, false, false, full_info_msgs()));
    // A shortage of space does not hold the pick step: the scenery step checks the space for the
    // selection. The install takes the scenery besides the simulator's own files.
    steps.push_back(new any_pick_install(this, 0, 0, full_pick_msgs()));
    steps.push_back(new see_eula(this));
    steps.push_back(new dvd_scenery_install(this));
    steps.push_back(new any_run_install(this, 1, full_run_install_msgs(), INS_INSTALL_NEW));
    steps.push_back(new dvd_done_install(this));
    wizard_func* welcome = steps.front();
    // Without a registered maker there is no update wizard, and `update_wizard` stays null.
    update_wizard = g_make_update_wizard ? g_make_update_wizard("", welcome, 0) : nullptr;
    // These side wizards take the welcome step as parent.
    sim_wizard = new run_sim_wizard(welcome, 1);
    scenery_wizard = new add_remove_scenery_wizard("", welcome);
}

full_install_wizard::~full_install_wizard()
{
    // Only the three side wizards are deleted here.
    delete update_wizard;
    delete sim_wizard;
    delete scenery_wizard;
}

full_install_wizard* start_full_install_wizard(const std::string& preset_path)
{
    auto* wizard = new full_install_wizard(nullptr, preset_path);
    // open() returns the step that becomes current, which is stored straight into `g_wizard`.
    g_wizard = wizard->steps.front()->open();
    return wizard;
}
