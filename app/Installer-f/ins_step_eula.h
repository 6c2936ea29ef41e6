#pragma once

#include "app/Installer-f/ins_wizard.h"

#include <string>

// The licence-agreement step: shows the demo's licence text, keeps Next disabled until the agreement box
// is ticked, and carries the usage-data opt-in (stg slot 1299) with its explanation and a "Learn More"
// button. Main thread only.

// The path of the page about usage data on the lookup endpoint.
static const char* const LOOKUP_ABOUT_ANALYTICS_PATH = "/_lookup_10_/installer_about_analytics.html";

class see_eula : public wizard_func
{
public:
    // Switches the usage-data setting on: the opt-in is the default.
    explicit see_eula(wizard_collection* owner);

    // Always returns the step itself; Back and Next leave it. Next is enabled from the frame after the
    // agreement box was ticked. A change of the usage-data box goes to the analytics recorder
    // (ins_analytics_usage_box): ticked, the session starts in that frame; the choice is kept for the
    // preferences.
    wizard_func* go(wizard_screen& screen) override;

    // The agreement box; kept when the user goes Back and returns.
    int agreed = 0;
};

// The licence text the step shows: three paragraphs, each translated on its own.
std::string eula_text();
