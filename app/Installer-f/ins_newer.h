#pragma once

#include <string>

// The two messages that send the user to a newer installer. Each shows a warning alert, then opens
// the installer's download page in the web browser and asks the program to quit after the current
// frame. Main thread; returns once the alert is closed.

// The installer is too old for the release's files: "new_demo_installer_330.html" (`demo` non-zero) or
// "new_full_installer_330.html" on the lookup endpoint.
void new_format(int demo);

// A newer web demo installer exists at `url`.
void new_installer(std::string url);
