#pragma once

#include "app/Installer-f/ins_wizard.h"

#include <string>

// The checksum step: compares an installed copy at `dest_dir_path` with the manifest before an update or
// a change of scenery. It sets the install filter when entered, then polls the engine's checksum pipeline
// (core/engine/ins_checksum_driver.h) once a frame, without waiting, and moves on by itself when
// the scan is done. A failed scan records the error in the wizard and jumps to the wizard's last step. Main
// thread only.

// Which rows the scan takes, and how it looks at them.
struct any_checksum_config
{
    int want_sim = 0;        // the simulator's own files (first value of set_install_filter)
    int want_scenery = 0;    // scenery files (second value)
    int scenery_classes = 0; // the regional and global scenery classes (third value)
    int exists_only = 0;     // non-zero only tests whether each file exists instead of reading it
};

// The English texts a wizard gives its checksum step; the step translates them as it draws.
struct any_checksum_msgs
{
    std::string title;
    std::string text; // "%1:folder path%" takes the installation folder
};

class any_checksum : public wizard_func
{
public:
    // The title is "Scan Existing Files".
    any_checksum(wizard_collection* owner, const any_checksum_config& config, const any_checksum_msgs& msgs);

    // Starts over from the first file and sets the install filter; returns the step.
    wizard_func* open() override;

    // Polls the scan: the next step when it is done, the owner's last step when it failed (the wizard's
    // error then holds the failure), else the step itself with the files handed out so far.
    wizard_func* go(wizard_screen& screen) override;

    // Tears a scan under way down.
    void close() override;

    // Back from a later step passes over this step.
    int skip_back() override { return 1; }

    int next_index = 0; // the pipeline's next-file index
    int started = 0;    // non-zero while a scan is under way
    const any_checksum_config config;
    const any_checksum_msgs msgs;
};
