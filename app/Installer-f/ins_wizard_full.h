#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "app/Installer-f/ins_wizard_scenery.h"

#include <string>

// The own steps of the full install wizard, which installs the complete simulator with the scenery picked on
// the world map, from an install disc or from the download servers. Main thread only; nothing here blocks.

// What the welcome step reaches of its wizard: the preset installation folder (empty: the welcome step
// clears `dest_dir_path` each time it opens) and the three wizards it offers when copies are installed,
// each offered through its first step. The wizard owns them.
struct full_install_links
{
    std::string preset_path;
    wizard_collection* update_wizard = nullptr;
    wizard_collection* sim_wizard = nullptr;
    wizard_collection* scenery_wizard = nullptr;
};

// The welcome step: looks for an install disc every frame until a manifest is loaded (and again after the
// mount table changed), greets the user, or offers the installed copies' choices.
class dvd_start : public wizard_func
{
public:
    dvd_start(wizard_collection* owner, const full_install_links* links);

    // Refreshes `all_nimbrelsystems` from the registry; clears `dest_dir_path` when no folder is preset.
    wizard_func* open() override;
    wizard_func* go(wizard_screen& screen) override;

    const full_install_links* links;
};

// The scenery step: checks what the installation folder already holds, then shows the world map on which
// the user picks the tiles to install, with the disk report for the selection (Next is disabled while the
// free space does not suffice). The check runs on the checksum pipeline's workers and is polled once a
// frame, with its progress on the screen, so the window keeps drawing; the map and the sizes of the
// selection follow when it is done. A check that fails records its error in the wizard and moves to the
// wizard's last step.
class dvd_scenery_install : public wizard_func
{
public:
    explicit dvd_scenery_install(wizard_collection* owner);

    // Starts a new check from the first file.
    wizard_func* open() override;
    wizard_func* go(wizard_screen& screen) override;
    // Tears down a check still running.
    void close() override;

    int next_index = 0;
    int started = 0;    // non-zero while the check runs
    int sizes_done = 0; // non-zero once the check has ended and the sizes are computed
};

// The outcome: success with the offer to start the simulator (and, after a disc install, to check for
// updates), or the failure with the support button.
class dvd_done_install : public wizard_finish_offering_update
{
public:
    using wizard_finish_offering_update::wizard_finish_offering_update;

protected:
    // The wizard's first step.
    wizard_func* back_target() const override;
    std::string finish_title() const override;
    std::string failure_title() const override;
    std::string failure_sentence(err_code_t code) const override;
    void show_success(wizard_screen& screen) override;
};

// The full install wizard: welcome, information (CDN form), pick destination, licence, scenery, install,
// finish; and the three wizards the welcome step offers when copies are installed, each with the welcome
// step as parent (the update wizard through g_make_update_wizard, none when no maker is installed).
class full_install_wizard : public wizard_collection, public full_install_links
{
public:
    // `preset_path` empty: the welcome step clears `dest_dir_path` each time it opens.
    full_install_wizard(wizard_func* parent, const std::string& preset_path);
    ~full_install_wizard() override;
};

// The test entry of this wizard, which nothing in the program starts: builds one with no parent and the
// preset folder `preset_path`, opens its first step and makes it `g_wizard`. The caller owns the wizard.
full_install_wizard* start_full_install_wizard(const std::string& preset_path);
