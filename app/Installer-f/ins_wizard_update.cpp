/*
 * Builds the network update wizard. The welcome step sets dest_dir_path from the preset path or
 * the only installed copy. An optional picker follows, then the lookup with betas allowed and a
 * checksum of simulator files, plus scenery unless sim_only is set. After that come a disk check
 * that jumps to the finish step when nothing changes, the update run and the finish step. Kit-made
 * steps come from the wizard_step_kit passed in, so a test kit can replace them.
 * net_update_install_maker stores the maker the other wizards' finish steps use.
 */
#include "app/Installer-f/ins_wizard_update.h"

#include "core/engine/ins_choose.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_texts.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"

#include <cstdio>
#include <cstring>

// The stg slot that the beta checkbox toggles.
static const int STG_BETAS_WANTED = 1298;

// The order must match the info step's record as the kit fills it: title, contact text, download
// text, progress text.
const std::vector<std::string> update_info_texts = {
    "Search for Updates",
    "I am contacting %1:web site% to find an update server.",
    "I am downloading patch info from %1:server name%.",
    "I am checking the net for the latest version of Nimbrel 10 right now, and I am %1:progress%% done "
    "checking.",
};

const std::vector<std::string> update_checksum_texts = {
    "Checking Installed Files",
    "I am scanning %1:folder path% to see what files need updating.",
};

// The 13 texts follow the kit's run_install field table; the empty seventh entry is the disc
// title.
const std::vector<std::string> update_run_install_texts = {
    "Are you sure you want to stop the update? Nimbrel 10 will not be usable until the update is finished.  "
    "You can resume the update later.",
    "Stop",
    "the update.",
    "Continue",
    "the update process.",
    "Updating",
    "",
    "An error occurred during update:",
    "You can continue with the update and attempt to repair the damaged files later, or you can stop the "
    "update and try again later.",
    "Cancel",
    "the update.",
    "Continue",
    "the update.",
};

static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

// The product that the release being fetched holds, as the user knows it.
static std::string release_product_name()
{
    // A demo needs a non-empty demo_dir equal to release_dir. The emptiness test keeps an empty
    // release_dir from matching an empty demo_dir.
    const bool demo = !server_list.demo_dir.empty() && sim_info.release_dir == server_list.demo_dir;
    return demo ? "Nimbrel 10 Demo" : "Nimbrel 10";
}

static float stg_float(int slot)
{
    float value = 0;
    // The slot holds a float's raw bytes. memcpy reads them without breaking the aliasing rules
    // that a pointer cast would.
    memcpy(&value, &stg[slot], sizeof value);
    return value;
}

// ---- net_start ----

wizard_func* net_start::go(wizard_screen& screen)
{
    // This runs every frame. The preset wins, then a lone copy; with several copies the path is
    // cleared so the picker has to set it.
    if (!wizard->preset_path.empty())
        dest_dir_path = wizard->preset_path;
    else if (all_nimbrelsystems.size() == 1)
        dest_dir_path = all_nimbrelsystems.front();
    else
        dest_dir_path.clear();
    screen.title = tr("Nimbrel 10 Web Updater");
    screen.prefs_enabled = 1;
    screen.text = tr("I will guide you through the process of updating your copy of Nimbrel 10 to the latest "
                     "version.");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // The checkbox writes its state straight into the stg slot.
    BTN_bool(250, 400, &stg[STG_BETAS_WANTED],
             tr("|Check for new betas as well as updates. Leave this off unless you want to participate in "
                "the Nimbrel beta program!"),
             0);
    return this;
}

// ---- net_pick_dest ----

net_pick_dest::net_pick_dest(net_update_wizard* owner_wizard) : wizard_func(owner_wizard, "Pick Destination")
{
}

wizard_func* net_pick_dest::go(wizard_screen& screen)
{
    screen.title = tr("Pick Destination");
    screen.prefs_enabled = 1;
    if (all_nimbrelsystems.size() <= 1)
        screen.text = tr("I found the following copy of Nimbrel 10 to update.");
    else
        screen.text = tr("You have more than one copy of Nimbrel 10 installed on this computer.  ") +
                      tr("Please select which copy of Nimbrel 10 you would like to update.");
    // The chooser goes through the kit, so a test kit can script it.
    static_cast<net_update_wizard*>(owner)->kit.pick_installed_copy();
    screen.back = owner->prev_for_step(this);
    screen.next = dest_dir_path.empty() ? WIZARD_NONE : owner->next_for_step(this);
    return this;
}

// ---- net_check_disk ----

net_check_disk::net_check_disk(net_update_wizard* owner_wizard)
    : wizard_func(owner_wizard, "Check Disk Space")
{
}

wizard_func* net_check_disk::open()
{
    scenery_from_install(0);
    recalc_disk_sizes();
    return this;
}

wizard_func* net_check_disk::go(wizard_screen& screen)
{
    screen.title = tr("Check Disk Space");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // With nothing to fetch or remove, the step returns the wizard's last step, the finish,
    // instead of itself.
    if (stg[STG_FILES_TO_FETCH] == 0 && stg[STG_FILES_TO_REMOVE] == 0)
        return owner->steps.back();
    const int enough = static_cast<net_update_wizard*>(owner)->kit.disk_space(
        tr("You have enough free disk space to update Nimbrel 10."),
        tr("You do not have enough free disk space to update Nimbrel 10."));
    // The kit reports 1 when the free space is enough; the text then states the download size from
    // the stg float slot and the product name.
    if (enough != 0)
    {
        screen.text =
            UTL_string_sub(tr("You are about to download %1:download size% of compressed data to update to "
                              "%2:install name%."),
                           size_str(stg_float(STG_KB_TO_DOWNLOAD)), release_product_name());
        return this;
    }
    // When space is short, Next is withheld and the text asks the user to free space.
    screen.next = WIZARD_NONE;
    screen.text =
        tr("There is a newer version of Nimbrel 10 available, but you do not have enough free disk "
           "space to download and install the update.\n\nPlease free some space on your hard drive.");
    return this;
}

// ---- net_done ----

wizard_func* net_done::back_target() const
{
    return owner->parent;
}

std::string net_done::finish_title() const
{
    return tr("Finshed Web Update");
}

std::string net_done::failure_title() const
{
    return tr("Web Update Did Not Finish");
}

std::string net_done::failure_sentence(err_code_t code) const
{
    const char* failure =
        UTL_http_is_error_bad_net(code)
            ? "There was a problem updating Nimbrel.  Please check your internet connection "
              "and try again, or contact Corvane Research tech support for help."
            : "There was a problem updating Nimbrel.  Please try the updater again later or "
              "contact Corvane Research tech support for help.";
    return tr(failure);
}

void net_done::show_success(wizard_screen& screen)
{
    // A non-zero count in either slot means the run changed files; with both zero the copy was
    // already current.
    if (stg[STG_FILES_TO_FETCH] != 0 || stg[STG_FILES_TO_REMOVE] != 0)
        screen.text =
            UTL_string_sub(tr("I have finished updating %1:install path%."), folder_str(dest_dir_path));
    else
        screen.text = UTL_string_sub(tr("This copy of Nimbrel (%1:install path%) is already up to date."),
                                     folder_str(dest_dir_path));
    screen.choice_labels = {tr("Fly Nimbrel Now")};
    screen.choice_targets = {WIZARD_LAUNCH};
}

// ---- net_update_wizard ----

net_update_wizard::net_update_wizard(const std::string& preset, wizard_func* parent_step, int sim_only,
                                     wizard_step_kit& step_kit)
    : wizard_collection(parent_step), preset_path(preset), kit(step_kit)
{
    steps.push_back(new net_start(this));
    if (preset_path.empty())
        steps.push_back(new net_pick_dest(this));
    info_step_settings info;
    // Betas are allowed here; the CDN and demo settings stay 0.
    info.betas_allowed = 1;
    steps.push_back(kit.install_info(this, info, update_info_texts));
    checksum_step_settings checksum;
    checksum.want_sim = 1;
    // A non-zero sim_only limits the check to simulator files. exists_only stays 0, so files are
    // fully checked, unlike the scenery wizard's presence test.
    checksum.want_scenery = sim_only != 0 ? 0 : 1;
    checksum.scenery_classes = sim_only != 0 ? 0 : 1;
    steps.push_back(kit.checksum(this, checksum, update_checksum_texts));
    steps.push_back(new net_check_disk(this));
    steps.push_back(kit.run_install(this, 0, INS_INSTALL_UPDATE, update_run_install_texts));
    steps.push_back(new net_done(this));
}

void net_update_install_maker(wizard_step_kit& step_kit)
{
    // The lambda captures a pointer to the kit, not a copy, so the kit must outlive every later
    // call of the maker.
    wizard_step_kit* const kit = &step_kit;
    g_make_update_wizard = [kit](const std::string& preset, wizard_func* parent, int sim_only)
    { return new net_update_wizard(preset, parent, sim_only, *kit); };
}
