#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "app/Installer-f/ins_wizard_kit.h"

#include <string>
#include <vector>

// The network update wizard: brings an installed copy up to date. It finds the copy (or takes the folder it
// was built for), fetches the server list and the release's manifest, checksums the copy, checks the free
// disk space, runs the install in update mode and reports the outcome with the offer to start the
// simulator. Main thread only; nothing here blocks.

class net_update_wizard;

// The English message texts the update wizard hands its reusable steps, in record order.
extern const std::vector<std::string> update_info_texts;
extern const std::vector<std::string> update_checksum_texts;
extern const std::vector<std::string> update_run_install_texts;


// The welcome step: sets `dest_dir_path` (the preset folder, else the only installed copy, else empty)
// and carries the beta check box (stg slot 1298).
class net_start : public wizard_welcome_step<net_update_wizard>
{
public:
    using wizard_welcome_step::wizard_welcome_step;

    wizard_func* go(wizard_screen& screen) override;
};

// Choosing the installed copy to update; Next once `dest_dir_path` is set.
class net_pick_dest : public wizard_func
{
public:
    explicit net_pick_dest(net_update_wizard* owner);

    wizard_func* go(wizard_screen& screen) override;
};

// After the checksum: marks what to fetch and delete and shows the download size, or moves straight to the
// finish step when nothing differs.
class net_check_disk : public wizard_func
{
public:
    explicit net_check_disk(net_update_wizard* owner);

    // Takes the copy's tiles as the selection and computes the sizes (stg slots 1300 to 1303).
    wizard_func* open() override;
    wizard_func* go(wizard_screen& screen) override;
};

// The finish step: up to date, updated, or the failure with the support button.
class net_done : public wizard_finish_step
{
public:
    using wizard_finish_step::wizard_finish_step;

protected:
    // The wizard's parent.
    wizard_func* back_target() const override;
    std::string finish_title() const override;
    std::string failure_title() const override;
    std::string failure_sentence(err_code_t code) const override;
    void show_success(wizard_screen& screen) override;
};

class net_update_wizard : public wizard_collection
{
public:
    // `preset`: the installation folder to update, or empty to choose one (then the pick step is built).
    // `sim_only` non-zero: only the simulator's own files are compared and updated.
    net_update_wizard(const std::string& preset, wizard_func* parent, int sim_only, wizard_step_kit& kit);

    const std::string preset_path;
    wizard_step_kit& kit;
};

// Installs the maker with which the full install and add/remove-scenery wizards build their update wizards
// (g_make_update_wizard, app/Installer-f/ins_wizard_scenery.h): update wizards of `kit`'s steps. The kit
// must live as long as the maker is installed. Main thread.
void net_update_install_maker(wizard_step_kit& kit);
