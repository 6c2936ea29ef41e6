#pragma once

#include <string>

// The general preferences window (legacy window 998): the operating system whose files are installed
// (stg slot 0, for this run), the installer's language and the proxy host of every HTTP request. Main
// thread only.

static const int WIN_PREFS = 998;

// Opens the window and runs frames of the main loop until another window is made current (its close
// box); returns then. The wizard step is not asked for its screen meanwhile.
void handle_prefs();

// Draws and handles the window's contents for one frame (without running the frame itself).
void prefs_window_contents();

// True when `host` may be stored as the proxy host: it holds no control character.
bool prefs_proxy_host_ok(const std::string& host);
