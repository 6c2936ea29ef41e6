/*
 * Implements the finish step shared by the wizards and the installer's kit of real steps.
 * wizard_finish_step::go rebuilds the screen each frame from the owner wizard's recorded error. A
 * failure is logged once per distinct code and shown with a fix text or the subclass's own
 * sentence; a success is handed to show_success. close() resets both the error and the logged
 * code. installer_kit turns each kit call into a newly allocated concrete step, copying the
 * caller's texts into the step's message record by position.
 */
#include "app/Installer-f/ins_wizard_kit.h"

#include "app/Installer-f/ins_checksum_step.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_run_sim.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_failure.h"
#include "core/thread/UTL_log.h"

wizard_finish_step::wizard_finish_step(wizard_collection* owner_wizard) : wizard_func(owner_wizard, "Finish")
{
}

wizard_func* wizard_finish_step::go(wizard_screen& screen)
{
    // Back and Next are set before the branch, so the failure screen and the success screen share
    // them.
    screen.back = back_target();
    screen.next = WIZARD_QUIT;
    if (owner->error_code != 0)
    {
        log_failure_once();
        screen.title = failure_title();
        // An empty fix text makes the subclass's generic failure_sentence the text instead.
        const std::string fix = failure_fix_text(owner->error_code);
        screen.text = dvd_failure_text(*owner, fix.empty() ? failure_sentence(owner->error_code) : fix);
    }
    else
    {
        screen.title = finish_title();
        show_success(screen);
    }
    return this;
}

void wizard_finish_step::close()
{
    // Resetting m_logged_code as well means that if a later run fails with the same code, it is
    // logged again.
    owner->error_code = 0;
    owner->error_text.clear();
    m_logged_code = 0;
}

void wizard_finish_step::log_failure_once()
{
    // go runs every frame, so without this guard one failure would be logged once per frame. A
    // change of code, for example from 5 to 7, is logged again.
    if (m_logged_code == owner->error_code)
        return;
    m_logged_code = owner->error_code;
    // The code is printed as its two parts, category and value, separated by a colon.
    nimbrel_log_write(3, "INS", "The run did not finish: %s (error %u:%d)", owner->error_text.c_str(),
                      err_category(owner->error_code), static_cast<int>(err_value(owner->error_code)));
}

// The texts arrive in record order; a shorter list leaves the remaining fields empty.
static std::string text_at(const std::vector<std::string>& texts, size_t index)
{
    // With a three-entry list, index 3 and above yield an empty string.
    return index < texts.size() ? texts[index] : std::string();
}

namespace
{
// Each override returns a new step. The caller appends it to the owner's list, as the kit's
// contract requires.
class installer_kit : public wizard_step_kit
{
public:
    wizard_func* licence(wizard_collection* owner) override { return new see_eula(owner); }

    wizard_func* install_info(wizard_collection* owner, const info_step_settings& settings,
                              const std::vector<std::string>& texts) override
    {
        any_get_install_info_net_msgs msgs;
        msgs.title = text_at(texts, 0);
        msgs.contact_text = text_at(texts, 1);
        msgs.download_text = text_at(texts, 2);
        msgs.progress_text = text_at(texts, 3);
        // The int settings become bools by comparison with zero, so any non-zero value counts as
        // on.
        return new any_get_install_info_net(owner, settings.cdn_source != 0, settings.demo_release != 0,
                                            settings.betas_allowed != 0, msgs);
    }

    wizard_func* pick_install(wizard_collection* owner, int space_required, int sim_only,
                              const std::vector<std::string>& texts) override
    {
        any_pick_install_msgs msgs;
        msgs.default_name = text_at(texts, 0);
        msgs.name_prompt = text_at(texts, 1);
        msgs.picker_prompt = text_at(texts, 2);
        msgs.enough_space = text_at(texts, 3);
        msgs.not_enough_space = text_at(texts, 4);
        return new any_pick_install(owner, space_required, sim_only, msgs);
    }

    wizard_func* run_install(wizard_collection* owner, int new_copy, ins_install_type install_type,
                             const std::vector<std::string>& texts) override
    {
        any_run_install_msgs msgs;
        // The table lists the record's fields in the order the texts arrive. Text i fills
        // fields[i], so reordering this table changes which text lands in which field.
        std::string* const fields[] = {
            &msgs.cancel_question,    &msgs.cancel_label,      &msgs.cancel_note,
            &msgs.continue_label,     &msgs.continue_note,     &msgs.title,
            &msgs.disc_title,         &msgs.error_intro,       &msgs.error_options,
            &msgs.error_cancel_label, &msgs.error_cancel_note, &msgs.error_continue_label,
            &msgs.error_continue_note};
        // The count comes from the table's size, 13. Texts past the thirteenth are ignored, and
        // missing ones leave their fields empty.
        for (size_t index = 0; index < sizeof fields / sizeof fields[0]; ++index)
            *fields[index] = text_at(texts, index);
        return new any_run_install(owner, new_copy, msgs, install_type);
    }

    wizard_func* checksum(wizard_collection* owner, const checksum_step_settings& settings,
                          const std::vector<std::string>& texts) override
    {
        any_checksum_config config;
        config.want_sim = settings.want_sim;
        config.want_scenery = settings.want_scenery;
        config.scenery_classes = settings.scenery_classes;
        config.exists_only = settings.exists_only;
        any_checksum_msgs msgs;
        msgs.title = text_at(texts, 0);
        msgs.text = text_at(texts, 1);
        return new any_checksum(owner, config, msgs);
    }

    wizard_collection* run_sim_wizard(wizard_func* parent, int demo_texts) override
    {
        // The leading :: selects the global class run_sim_wizard, not this member function of the
        // same name.
        return new ::run_sim_wizard(parent, demo_texts);
    }

    void pick_installed_copy() override { UTIL_pick_install(); }

    int disk_space(const std::string& enough_text, const std::string& not_enough_text) override
    {
        return UTIL_disk_space(enough_text, not_enough_text);
    }
};
} // namespace

wizard_step_kit& wizard_installer_kit()
{
    // As a function-local static, the kit is built on the first call and kept until the program
    // ends.
    static installer_kit kit;
    return kit;
}
