/*
 * Runs the existing-file scan as a wizard step. open() restarts at file 0 and sets the install
 * filter from the config. Each go() then polls checksum_directory once and shows progress until
 * the scan reports done or failed.
 */
#include "app/Installer-f/ins_checksum_step.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_texts.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"

#include <cstdio>

any_checksum::any_checksum(wizard_collection* owner_wizard, const any_checksum_config& scan,
                           const any_checksum_msgs& texts)
    : wizard_func(owner_wizard, "Scan Existing Files"), config(scan), msgs(texts)
{
}

wizard_func* any_checksum::open()
{
    next_index = 0;
    started = 0;
    set_install_filter(config.want_sim, config.want_scenery, config.scenery_classes);
    return this;
}

static std::string decimal(int value)
{
    // 16 characters hold any 32-bit int: "-2147483648" is 11 plus the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return text;
}

wizard_func* any_checksum::go(wizard_screen& screen)
{
    screen.title = wizard_translated(msgs.title);
    screen.text = UTL_string_sub(wizard_translated(msgs.text), dest_dir_path);
    screen.back = owner->prev_for_step(this);
    screen.next = WIZARD_NONE;

    // Set before the first poll, so close() tears the scan down even if the step is left during
    // its first frame. It is cleared on done or failure so close() does not kill the scan a second
    // time.
    started = 1;
    float fraction = 0;
    switch (checksum_directory(next_index, config.exists_only, fraction))
    {
    case INS_CHECKSUM_DONE:
        started = 0;
        return owner->next_for_step(this);
    case INS_CHECKSUM_FAILED:
        owner->error_code = checksum_get_error(owner->error_text);
        checksum_directory_kill();
        started = 0;
        return owner->steps.back();
    default:
        // For example, next_index 40 with 120 manifest files gives "Scanning 40 of 120 files.".
        screen.progress_caption =
            UTL_string_sub(UTL_translate_string("Scanning %1:number% of %2:total% files."),
                           decimal(next_index), decimal(static_cast<int>(sim_info.files.size())));
        screen.progress = fraction;
        return this;
    }
}

void any_checksum::close()
{
    if (started != 0)
        checksum_directory_kill();
    started = 0;
}
