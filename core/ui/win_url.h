#pragma once

#include <functional>
#include <string>

// Asks the desktop to open `url` in the web browser ("xdg-open") and returns at once, without waiting
// for the browser. When the opener cannot be started (none on the PATH, no process) it logs a line and
// prints "Open URL <url> failed: <error number>" on standard output. Any thread; the call
// itself waits only for a short-lived helper process.
void WIN_open_url(const char* url);

// Test seam: while set, every address goes to `opener` (on the calling thread) instead of the desktop.
// An empty function restores the desktop.
void WIN_set_url_opener(std::function<void(const std::string&)> opener);
