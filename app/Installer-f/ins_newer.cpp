/*
 * Sends the user to a newer installer. Each function shows a translated warning alert, opens a
 * download page in the browser and asks the program to quit. new_format picks its sentence and
 * page by whether `demo` is non-zero, while new_installer is given the page address by its caller.
 */
#include "app/Installer-f/ins_newer.h"

#include "core/types/UTL_settings.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "core/ui/win_url.h"

static const char* const s_alert_source = "source_code/app/Installer-f/utils";

void new_format(int demo)
{
    // Any non-zero `demo` counts as the demo installer. The sentence is translated first and the
    // host then fills its %1 slot, so translations must keep the placeholder.
    const char* const sentence =
        demo != 0 ? "This demo installer is too old; a newer one is available for download from %1:web site%."
                  : "This installer is too old; a newer one is available for download from %1:web site%.";
    __MACIBM_alert(0, UTL_string_sub(UTL_translate_string(sentence), UTL_lookup_host()), "",
                   UTL_translate_string("Click the button below to get the newest installer."),
                   UTL_translate_string("[ Download Now ]"), alert_mode_warning, s_alert_source, 161);
    const std::string url =
        UTL_lookup_url(demo != 0 ? LOOKUP_NEW_DEMO_INSTALLER_PATH : LOOKUP_NEW_FULL_INSTALLER_PATH);
    // The page is opened before the quit request, while the program is still running.
    WIN_open_url(url.c_str());
    WIN_quit_app();
}

void new_installer(std::string url)
{
    __MACIBM_alert(
        0, UTL_translate_string("There is a newer version of the Nimbrel web demo installer available."),
        UTL_translate_string("I will take you to the web page where you can downoad it."), "", "",
        alert_mode_warning, s_alert_source, 146);
    WIN_open_url(url.c_str());
    WIN_quit_app();
}
