/*
 * Builds the add/remove-scenery wizard and its own steps. The constructor fixes the step order: an
 * optional welcome step, the server lookup, an optional copy picker, a presence-only scan of every
 * scenery class, map editing, the scenery install run and the finish step. The steps share global
 * state: dest_dir_path holds the chosen copy, server_list is reset by the picker, and the stg
 * counts of files to fetch and remove select the finish wording. After a success, the finish step
 * offers an update wizard built through g_make_update_wizard.
 */
#include "app/Installer-f/ins_wizard_scenery.h"

#include "core/engine/ins_choose.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_checksum_step.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_world_map.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"

// Stays empty until the update code installs a maker; open() tests it before each call.
update_wizard_maker g_make_update_wizard;

static std::string tr(const char* english)
{
    return UTL_translate_string(english);
}

wizard_func* first_step_of(const wizard_collection* wizard)
{
    // Returns WIZARD_NONE rather than null, so show_success can use the result directly as a
    // choice target even when no update wizard was built.
    return wizard != nullptr && !wizard->steps.empty() ? wizard->steps.front() : WIZARD_NONE;
}

// ---- wizard_finish_offering_update ----

wizard_finish_offering_update::~wizard_finish_offering_update()
{
    // The step owns update_wizard; deleting a null pointer does nothing.
    delete update_wizard;
}

wizard_func* wizard_finish_offering_update::open()
{
    // Only a successful run gets a new update wizard; after a failure, any wizard built on an
    // earlier visit is kept.
    if (owner->error_code == 0)
    {
        delete update_wizard;
        // The wizard is rebuilt on each open, so it targets the dest_dir_path of this visit.
        // Passing sim_only 0 makes the update check scenery as well as simulator files.
        update_wizard =
            g_make_update_wizard ? g_make_update_wizard(dest_dir_path, back_target(), 0) : nullptr;
    }
    return this;
}

// ---- add_remove_scenery_standalone_start ----

add_remove_scenery_standalone_start::add_remove_scenery_standalone_start(wizard_collection* owner_wizard)
    : wizard_func(owner_wizard, "Welcome")
{
}

wizard_func* add_remove_scenery_standalone_start::go(wizard_screen& screen)
{
    screen.title = tr("Nimbrel 10 Installer");
    screen.prefs_enabled = 1;
    screen.text = tr("Welcome to the Nimbrel 10 Installer / Updater.  I will guide you through "
                     "the process of adding and removing scenery.");
    // Back and Next follow the step list as the constructor built it.
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    return this;
}

// ---- dvd_pick_scenery ----

dvd_pick_scenery::dvd_pick_scenery(wizard_collection* owner_wizard)
    : wizard_func(owner_wizard, "Select Nimbrel")
{
}

wizard_func* dvd_pick_scenery::open()
{
    // Clearing these means no release folder or server from an earlier lookup survives a return to
    // this step.
    server_list.beta_dir.clear();
    server_list.final_dir.clear();
    server_list.servers.clear();
    return this;
}

wizard_func* dvd_pick_scenery::go(wizard_screen& screen)
{
    screen.title = tr("Select Nimbrel 10 to Add or Remove Scenery");
    screen.back = owner->prev_for_step(this);
    // With zero copies, dest_dir_path keeps whatever value it had.
    if (all_nimbrelsystems.size() == 1)
        dest_dir_path = all_nimbrelsystems.front();
    UTIL_pick_install();
    // Next stays withheld until some copy path is set.
    screen.next = dest_dir_path.empty() ? WIZARD_NONE : owner->next_for_step(this);
    // The "<= 1" test gives zero copies the single-copy wording too.
    if (all_nimbrelsystems.size() <= 1)
        screen.text = tr("I found the following copy of Nimbrel 10 to add scenery to.");
    else
        screen.text = tr("You have more than one copy of Nimbrel 10 installed on this computer.  ") +
                      tr("Please pick which copy of Nimbrel 10 you would like to add scenery to.");
    return this;
}

// ---- dvd_edit_scenery ----

dvd_edit_scenery::dvd_edit_scenery(wizard_collection* owner_wizard)
    : wizard_func(owner_wizard, "Select New Scenery")
{
}

wizard_func* dvd_edit_scenery::open()
{
    // The order matters: the sizes are recomputed for the selection just taken from the installed
    // copy.
    scenery_from_install(0);
    recalc_disk_sizes();
    return this;
}

wizard_func* dvd_edit_scenery::go(wizard_screen& screen)
{
    UTIL_world_map();
    screen.text = tr("Click on the world map to select what scenery you would like to install.  Scenery that "
                     "you deselect will be removed; scenery that you select will be installed.  If you fly "
                     "into an area with no scenery installed, you will see only ocean.");
    screen.title = tr("Select Scenery");
    screen.back = owner->prev_for_step(this);
    const int enough = UTIL_disk_space(tr("You have enough free disk space to install this scenery."),
                                       tr("You do not have enough free disk space to install this scenery."));
    // A zero from the disk report means the selection does not fit, so Next is withheld.
    screen.next = enough != 0 ? owner->next_for_step(this) : WIZARD_NONE;
    return this;
}

// ---- dvd_done_scenery ----

wizard_func* dvd_done_scenery::back_target() const
{
    // For the wizard built by the test entry, this is null.
    return owner->parent;
}

std::string dvd_done_scenery::finish_title() const
{
    return tr("Finished With Add/Remove Scenery");
}

// Picks one of four wordings by what the run was to fetch and delete.
static const char* by_totals(const char* neither, const char* fetched, const char* both, const char* removed)
{
    // For example, 4 files to fetch and 0 to remove select `fetched`; 0 and 0 select `neither`; 0
    // and 3 select `removed`.
    const bool fetch = stg[STG_FILES_TO_FETCH] > 0;
    const bool remove = stg[STG_FILES_TO_REMOVE] > 0;
    if (fetch)
        return remove ? both : fetched;
    return remove ? removed : neither;
}

static std::string scenery_failure_sentence(err_code_t code)
{
    // The English wording is chosen first and then translated, so translation looks up whole
    // English sentences.
    std::string text = tr(by_totals("There were errors while updating your scenery.",
                                    "There were errors while installing your scenery.",
                                    "There were errors while adding and removing your scenery.",
                                    "There were errors while removing your scenery."));
    // Network failures get connection advice; every other error gets the try-again-later wording.
    if (UTL_http_is_error_bad_net(code))
        return text +
               tr("  Some of your scenery may not be usable.  Please check your internet connection and "
                  "try again, or contact Corvane Research tech support for help.");
    return text + tr("  Some of your scenery may not be usable.  Please try the installer again later or "
                     "contact Corvane Research tech support for help.");
}

std::string dvd_done_scenery::failure_title() const
{
    return tr("Add/Remove Scenery Did Not Finish");
}

std::string dvd_done_scenery::failure_sentence(err_code_t code) const
{
    return scenery_failure_sentence(code);
}

void dvd_done_scenery::show_success(wizard_screen& screen)
{
    screen.text =
        tr(by_totals("I have successfully updated scenery to match your choices on the map.",
                     "I have successfully installed more scenery to match your choices on the map.",
                     "I have successfully added and removed scenery to match your choices on the map.",
                     "I have successfully removed scenery to match your choices on the map."));
    // Labels and targets are parallel lists: label i leads to target i.
    screen.choice_labels = {tr("Check For Updates"), tr("Run Nimbrel Now")};
    screen.choice_targets = {first_step_of(update_wizard), WIZARD_LAUNCH};
}

// ---- add_remove_scenery_wizard ----

static any_get_install_info_net_msgs scenery_info_msgs()
{
    any_get_install_info_net_msgs msgs;
    msgs.title = "Checking For Scenery";
    msgs.contact_text = "I am contacting %1:web site% to find a scenery server.";
    msgs.download_text = "I am downloading patch info from %1:server name%.";
    msgs.progress_text = "I am downloading product information and I am %1:progress%% done checking.";
    return msgs;
}

static any_checksum_msgs scenery_checksum_msgs()
{
    // The brace order follows the record's members: title first, then text.
    return {"Scanning Nimbrel 10 for Installed Scenery",
            "I am scanning %1:install folder% to see what scenery you already have installed.\n\nNote: I am "
            "only checking for the scenery that comes with Nimbrel.  This scan will not show any custom "
            "scenery add-ons that you have installed."};
}

static any_run_install_msgs scenery_run_install_msgs()
{
    // The 13 entries follow the record's member order, the same order as the kit's field table.
    return {"Are you sure you want to stop scenery installation?  You can add or remove more scenery later.",
            "Stop",
            "the scenery install.",
            "Continue",
            "the scenery install.",
            "Installing New Scenery",
            "Installing Scenery - Please change DVDs",
            "An error occurred during scenery installation:",
            "You can continue with the installation and attempt to reinstall the damaged files later, or "
            "you can stop the installation",
            "Stop",
            "the scenery install.",
            "Continue",
            "the scenery install."};
}

add_remove_scenery_wizard::add_remove_scenery_wizard(const std::string& preset, wizard_func* parent_step)
    : wizard_collection(parent_step), preset_path(preset)
{
    // A preset path means the caller has chosen the copy, so a welcome step takes the picker's
    // place.
    if (!preset_path.empty())
        steps.push_back(new add_remove_scenery_standalone_start(this));
    // The three flags are CDN source on, demo release off and betas off.
    steps.push_back(new any_get_install_info_net(this, true, false, false, scenery_info_msgs()));
    if (preset_path.empty())
        steps.push_back(new dvd_pick_scenery(this));
    // No simulator files; the scenery files of every class; a presence test instead of reading them.
    steps.push_back(new any_checksum(this, {0, 1, 1, 1}, scenery_checksum_msgs()));
    steps.push_back(new dvd_edit_scenery(this));
    steps.push_back(new any_run_install(this, 0, scenery_run_install_msgs(), INS_INSTALL_SCENERY));
    steps.push_back(new dvd_done_scenery(this));
}

add_remove_scenery_wizard* start_add_remove_scenery_wizard(const std::string& preset_path)
{
    auto* wizard = new add_remove_scenery_wizard(preset_path, nullptr);
    // Only the first step is opened here, and the step it returns becomes current through
    // g_wizard.
    g_wizard = wizard->steps.front()->open();
    return wizard;
}
