/*
 * The licence step redraws its text, agreement box and usage-data box every frame through
 * immediate-mode buttons, which write straight into `agreed` and the settings slot.
 */
#include "app/Installer-f/ins_step_eula.h"

#include "app/Installer-f/analytics_recorder.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_text.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/butn.h"

static const int COL_TEXT = 52;
static const int LOOK_CHECK_BOX = 0;

see_eula::see_eula(wizard_collection* owner_wizard) : wizard_func(owner_wizard, "License")
{
    // Set here rather than in go, so the box starts ticked and keeps whatever the user chooses
    // afterwards. Building the step again ticks it again.
    stg[STG_SEND_ANALYTICS] = 1;
}

std::string eula_text()
{
    return UTL_translate_string(
               "This demo of Nimbrel is licensed to you for evaluation only. You may install "
               "and use it on your own computers; you may not sell, rent or redistribute "
               "it.\n\n") +
           UTL_translate_string(
               "The demo is provided as is, without warranty of any kind. Corvane Research is "
               "not liable for any damage that arises from its use.\n\n") +
           UTL_translate_string("Nimbrel is not for flight training or navigation.");
}

wizard_func* see_eula::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("End User License Agreement");
    screen.text = eula_text();
    screen.back = owner->prev_for_step(this);
    // Reads `agreed` before the agreement box below is drawn, so a tick made in this frame enables
    // Next only from the next frame.
    screen.next = agreed != 0 ? owner->next_for_step(this) : WIZARD_NONE;

    BTN_bool(250, 325, &agreed, UTL_translate_string("|-I agree to the terms of the EULA."), LOOK_CHECK_BOX);
    // Taken before the usage box is drawn, so ins_analytics_usage_box can compare it with the
    // value the box leaves and act on a change made in this very frame.
    const int usage_before = stg[STG_SEND_ANALYTICS];
    OGL_string(
        COL_TEXT, 230, 230,
        UTL_translate_string("Help make Nimbrel better by allowing Nimbrel to send us information about "
                             "how you use it. We do not collect personally identifying information."),
        540, 0, JUST_LEFT, 1);
    BTN_bool(
        250, 185, &stg[STG_SEND_ANALYTICS],
        UTL_translate_string("|Send diagnostic and usage data to Corvane Research. { If you check this, "
                             "Nimbrel will send usage data to Corvane Research so we can learn how you use "
                             "Nimbrel and make it better."),
        LOOK_CHECK_BOX);
    // BTN_action answers true in the frame the button is clicked; only then is the page about
    // usage data opened on the lookup host.
    if (BTN_action(
            710, 185, 100, 0, 1,
            UTL_translate_string("Learn More { Click to learn more about how Corvane Research collects "
                                 "diagnostic information"),
            std::string()))
        wizard_open_page(UTL_lookup_url(LOOKUP_ABOUT_ANALYTICS_PATH));
    ins_analytics_usage_box(usage_before);
    return this;
}
