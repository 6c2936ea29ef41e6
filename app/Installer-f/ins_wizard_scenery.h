#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "app/Installer-f/ins_wizard_kit.h"

#include <functional>
#include <string>

// The add/remove-scenery wizard, which changes which world scenery an installed copy holds: it finds the
// copy, scans which scenery files of the release it holds, shows them selected on the world map, and
// fetches the scenery of newly selected tiles and deletes that of deselected ones. Also the pieces that
// the full install wizard (app/Installer-f/ins_wizard_full.h) shares with it. Main thread only; nothing
// here blocks.

// Builds the network update wizard that these wizards offer: for the copy at `preset_path` (empty: the
// update wizard lets the user choose one), Back from its first step leading to `parent`, `sim_only` as the
// update wizard takes it. The caller owns the result. Empty (as at start) builds none, and the offers of
// an update are then disabled; the update wizard's code installs its maker.
using update_wizard_maker =
    std::function<wizard_collection*(const std::string& preset_path, wizard_func* parent, int sim_only)>;
extern update_wizard_maker g_make_update_wizard;

// `wizard`'s first step, or WIZARD_NONE for no wizard or one without steps.
wizard_func* first_step_of(const wizard_collection* wizard);

// The finish step of the full install and add/remove-scenery wizards (wizard_finish_step,
// app/Installer-f/ins_wizard_kit.h), which after a success also offers the network update wizard.
class wizard_finish_offering_update : public wizard_finish_step
{
public:
    using wizard_finish_step::wizard_finish_step;
    ~wizard_finish_offering_update() override;

    // Without an error: builds a fresh update wizard for `dest_dir_path` (the one of an earlier visit is
    // deleted), whose Back leads where this step's does (back_target()).
    wizard_func* open() override;

    wizard_collection* update_wizard = nullptr; // owned; null until built
};

// The welcome step, built only when the wizard is made for a copy its caller has already chosen.
class add_remove_scenery_standalone_start : public wizard_func
{
public:
    explicit add_remove_scenery_standalone_start(wizard_collection* owner);

    wizard_func* go(wizard_screen& screen) override;
};

// Choosing the installed copy, built when none is preset. Next once `dest_dir_path` is set.
class dvd_pick_scenery : public wizard_func
{
public:
    explicit dvd_pick_scenery(wizard_collection* owner);

    // Forgets the release folders and servers of `server_list` (its demo folder and versions stay).
    wizard_func* open() override;
    // With exactly one installed copy, that copy is chosen in every frame.
    wizard_func* go(wizard_screen& screen) override;
};

// Editing the selection on the world map, starting from the tiles whose scenery the copy holds.
class dvd_edit_scenery : public wizard_func
{
public:
    explicit dvd_edit_scenery(wizard_collection* owner);

    // The selection becomes the copy's tiles; the sizes are computed for it.
    wizard_func* open() override;
    // Next is disabled while the free space does not suffice for the selection.
    wizard_func* go(wizard_screen& screen) override;
};

// The outcome, by what was to be fetched and deleted (stg slots 1302 and 1303), with the offer to check
// for updates and to start the simulator, or the failure with the support button.
class dvd_done_scenery : public wizard_finish_offering_update
{
public:
    using wizard_finish_offering_update::wizard_finish_offering_update;

protected:
    // This wizard's parent step.
    wizard_func* back_target() const override;
    std::string finish_title() const override;
    std::string failure_title() const override;
    std::string failure_sentence(err_code_t code) const override;
    void show_success(wizard_screen& screen) override;
};

class add_remove_scenery_wizard : public wizard_collection
{
public:
    // `preset_path` not empty: the caller has chosen the copy and set `dest_dir_path` itself; the wizard
    // then opens with a welcome step and has no pick step. `parent`: where Back from the first step and
    // from the finish step leads.
    add_remove_scenery_wizard(const std::string& preset_path, wizard_func* parent);

    const std::string preset_path;
};

// The test entry of this wizard, which nothing in the program starts: builds one for `preset_path` with no
// parent, opens its first step and makes it `g_wizard`. The caller owns the wizard.
add_remove_scenery_wizard* start_add_remove_scenery_wizard(const std::string& preset_path);
