#pragma once

#include <string>

// The fallback file and folder chooser, drawn with the legacy widgets in legacy window 999 (Open, with a
// Select button) or 1000 (Save, with a Save button and a file-name field) when no desktop picker is
// available. `kind` is the file kind (0 to 21; 1 folders); *path holds the suggested file or folder on
// entry and, after a confirmed Open, the choice: a folder ends in "/". Runs main-loop frames
// (legacy_shell_run_frame, core/legacy_widgets/legacy_shell.h) until the user confirms (returns 1) or cancels
// (returns 0, also when the window was closed by other means); the window open before is reopened on every
// exit the chooser takes itself.
// A window id other than 999 and 1000 or a kind outside 0 to 21 raises the assertion alert, which ends the
// program. Main thread only; blocks the caller for as long as the window is up.
int LIN_WIN_installer_folder_chooser(int window, int kind, std::string* path);
