#pragma once

#include <string>

// The message box and the chooser's background. Main thread only.

// A modal box in legacy window 994 with line1 centred on top, line2 and line3 beside two push buttons,
// button1 above button2. Runs main-loop frames (legacy_shell_run_frame, core/legacy_widgets/legacy_shell.h) until
// a button is clicked (then opens window 0 and returns 1 for the first button, 0 for the second) or another
// window is opened meanwhile (returns 3 and leaves that window open). Blocks the caller for as long as the
// box is up.
int msg_alert(std::string line1, std::string button1, std::string line2, std::string button2,
              std::string line3);

// Draws the background of the fallback Open (999) and Save (1000) windows for this frame; in the Open window
// with file kinds 3, 12 and 18 two more panels, and for kind 12 the "COMM" line of the ".fdr" data file at
// `path` (read once per new path).
void stand_io_dialog(int window_id, int file_kind, std::string path);
