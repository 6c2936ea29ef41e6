#include "app/Installer-f/ins_wizard_full.h"

#include "app/Installer-f/ins_checksum_driver.h"
#include "app/Installer-f/ins_choose.h"
#include "app/Installer-f/ins_disc.h"
#include "app/Installer-f/ins_world_map.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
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
    UTL_locate_all_nim_brels(all_nimbrelsystems);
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
        mnw.new_dvd = 0;
        sim_info.clear();
        UTIL_scan_dvd();
    }
    else if (sim_info.data_src == INS_SRC_NONE)
        UTIL_scan_dvd();
}

static void offer_installed_copies(const full_install_links& links, wizard_collection* owner,
                                   wizard_func* self, wizard_screen& screen)
{
    screen.text = tr("You already have Nimbrel 10 installed on this computer.  What would you like to do?");
    const auto offer = [&screen](const char* label, wizard_func* target)
    {
        screen.choice_labels.push_back(tr(label));
        screen.choice_targets.push_back(target);
    };
    const auto first_step = [](const wizard_collection* wizard)
    { return wizard != nullptr && !wizard->steps.empty() ? wizard->steps.front() : WIZARD_NONE; };
    offer("Run Nimbrel Now", first_step(links.sim_wizard));
    offer("Add Or Remove Scenery", first_step(links.scenery_wizard));
    if (sim_info.product != INS_PRODUCT_GLOBAL_UPGRADED)
    {
        offer("Update Nimbrel", first_step(links.update_wizard));
        offer("Install A Second Copy of Nimbrel", owner->next_for_step(self));
    }
}

wizard_func* dvd_start::go(wizard_screen& screen)
{
    look_for_disc();
    screen.title = tr("Nimbrel 10 Installer / Updater");
    screen.prefs_enabled = 1;
    if (!all_nimbrelsystems.empty())
    {
        offer_installed_copies(*links, owner, this, screen);
        return this;
    }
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
    next_index = 0;
    started = 0;
    sizes_done = 0;
    return this;
}

void dvd_scenery_install::close()
{
    if (started != 0)
        checksum_directory_kill();
    started = 0;
}

// One poll of the check; returns the step to move to when it failed, else null.
static wizard_func* poll_check(dvd_scenery_install& step, wizard_screen& screen)
{
    float fraction = 0;
    step.started = 1;
    const int answer = checksum_directory(step.next_index, 0, fraction);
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
        wizard->error_code = checksum_get_error(wizard->error_text);
        checksum_directory_kill();
        step.started = 0;
        return wizard->steps.back();
    }
    screen.progress_caption =
        UTL_string_sub(tr("Scanning %1:number% of %2:total% files."), std::to_string(step.next_index),
                       std::to_string(sim_info.files.size()));
    screen.progress = fraction;
    return nullptr;
}

wizard_func* dvd_scenery_install::go(wizard_screen& screen)
{
    screen.title = tr("Select Scenery");
    screen.back = owner->prev_for_step(this);
    if (sizes_done == 0)
    {
        if (wizard_func* failed = poll_check(*this, screen))
            return failed;
        if (sizes_done == 0)
            return this;
    }
    UTIL_world_map();
    screen.text =
        tr("Please pick the scenery you would like to install now.  You can use this installer to add "
           "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
           "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
    screen.next = owner->next_for_step(this);
    return this;
}
