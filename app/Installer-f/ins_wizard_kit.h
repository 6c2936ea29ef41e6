#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/installer/UTL_registry.h"

#include <string>
#include <vector>

// What the demo and update wizards are built from: the reusable install steps, the start-the-simulator
// wizard, and the two screen helpers their own steps draw. The installer uses wizard_installer_kit(); tests
// hand a kit of scripted steps. The texts come in English, in the order of the step's message record; the
// steps translate them as they draw, so they follow a change of language. Main thread only.

// Settings of the install-information step.
struct info_step_settings
{
    int cdn_source = 0;
    int demo_release = 0;
    int betas_allowed = 0;
};

// Settings of the checksum step: the three install-filter values and the value of every checksum request.
struct checksum_step_settings
{
    int want_sim = 0;
    int want_scenery = 0;
    int scenery_classes = 0;
    int exists_only = 0;
};

// A wizard's welcome step, kept with its wizard: opening it refreshes `all_nimbrelsystems` from the
// registry of installed copies.
template <class Wizard> class wizard_welcome_step : public wizard_func
{
public:
    explicit wizard_welcome_step(Wizard* owner_wizard)
        : wizard_func(owner_wizard, "Welcome"), wizard(owner_wizard)
    {
    }

    // Refreshes `all_nimbrelsystems` from the registry; returns the step.
    wizard_func* open() override
    {
        UTL_locate_all_nim_brels(all_nimbrelsystems);
        return this;
    }

    Wizard* wizard;
};

// A wizard's finish step: the outcome of its run. Back leads to back_target() and Next out of the wizard
// (WIZARD_QUIT). After a failure (the wizard's recorded error) the title is failure_title(), which says
// that the run did not finish, and the text is failure_sentence() of the error (or, for a failure the user
// can fix here, failure_fix_text's way to fix it) with the support button and the technical problem
// (dvd_failure_text, app/Installer-f/ins_wizard_failure.h); the error's own
// text is logged once. Otherwise the title is finish_title() and show_success() fills in the text and the
// choices.
class wizard_finish_step : public wizard_func
{
public:
    explicit wizard_finish_step(wizard_collection* owner_wizard);

    wizard_func* go(wizard_screen& screen) override;
    // Clears the wizard's recorded error.
    void close() override;

protected:
    virtual wizard_func* back_target() const = 0;
    virtual std::string finish_title() const = 0;
    virtual std::string failure_title() const = 0;
    virtual std::string failure_sentence(err_code_t code) const = 0;
    virtual void show_success(wizard_screen& screen) = 0;

private:
    void log_failure_once();

    err_code_t m_logged_code = 0;
};

class wizard_step_kit
{
public:
    virtual ~wizard_step_kit() = default;

    // Each returns a new step of `owner`, which the caller appends to the owner's list.
    virtual wizard_func* licence(wizard_collection* owner) = 0;
    virtual wizard_func* install_info(wizard_collection* owner, const info_step_settings& settings,
                                      const std::vector<std::string>& texts) = 0;
    virtual wizard_func* pick_install(wizard_collection* owner, int space_required, int sim_only,
                                      const std::vector<std::string>& texts) = 0;
    virtual wizard_func* run_install(wizard_collection* owner, int new_copy, ins_install_type install_type,
                                     const std::vector<std::string>& texts) = 0;
    virtual wizard_func* checksum(wizard_collection* owner, const checksum_step_settings& settings,
                                  const std::vector<std::string>& texts) = 0;
    // A new start-the-simulator wizard whose Back leads to `parent`; owned by the caller.
    virtual wizard_collection* run_sim_wizard(wizard_func* parent, int demo_texts) = 0;

    // The chooser of installed copies for the current frame; sets `dest_dir_path` from the choice.
    virtual void pick_installed_copy() = 0;
    // Draws the disk report for `dest_dir_path` and returns 1 when the free space suffices.
    virtual int disk_space(const std::string& enough_text, const std::string& not_enough_text) = 0;
};

// The installer's kit, of the real steps. Lives as long as the program.
wizard_step_kit& wizard_installer_kit();
