#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "app/Installer-f/ins_wizard_kit.h"

#include <string>
#include <vector>

// The demo install wizard, which the program's entry builds: on a computer without an installed copy it
// installs the web demo into a new folder and offers to start it; with copies installed its first screen
// offers to start the demo, update it or install a second copy. Main thread only; nothing here blocks.

class net_update_wizard;
class demo_install_wizard;

// The English message texts the demo wizard hands its reusable steps, in record order. The information
// step's contact text holds "%1:web site%", which takes the lookup endpoint's host.
extern const std::vector<std::string> demo_info_texts;
extern const std::vector<std::string> demo_run_install_texts;
// The pick-install step's texts; the first, the default folder name, is not translated.
extern const std::vector<std::string> demo_pick_texts;

// The welcome step.
class demo_start : public wizard_welcome_step<demo_install_wizard>
{
public:
    using wizard_welcome_step::wizard_welcome_step;

    // Without installed copies: "Welcome" and Next to the licence step. With copies: no title, the three
    // choices (run, update, second copy), Back and Next disabled. Prefs enabled; returns the step.
    wizard_func* go(wizard_screen& screen) override;
};

// The finish step: the result of the install, with the offer to start the demo or, after a failure, the
// support button and the technical error.
class demo_done : public wizard_finish_step
{
public:
    using wizard_finish_step::wizard_finish_step;

protected:
    // No Back.
    wizard_func* back_target() const override;
    std::string finish_title() const override;
    std::string failure_title() const override;
    std::string failure_sentence(err_code_t code) const override;
    void show_success(wizard_screen& screen) override;
};

// The demo wizard: welcome, licence, information, pick destination, install, finish; it owns the update
// wizard and the start-the-simulator wizard its welcome step offers.
class demo_install_wizard : public wizard_collection
{
public:
    demo_install_wizard(wizard_func* parent, wizard_step_kit& kit);
    ~demo_install_wizard() override;

    net_update_wizard* update_wizard = nullptr;
    wizard_collection* sim_wizard = nullptr;
};
