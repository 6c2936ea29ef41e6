#pragma once

// What the legacy widgets ask of the platform shell above them, which they never include: a whole frame of
// the main loop for their modal loops (the dialogs, the fallback chooser) and, for the key bindings, whether
// the current legacy window may close and its closing. The shell's frame procedures install them
// (core/ui/hl_frame.h). Main thread only.
struct legacy_shell_hooks
{
    void (*run_frame)();       // one whole frame: input, the frame's procedures, the buffer swap
    int (*window_may_close)(); // the current legacy window closes by Return and Escape
    void (*close_window)();    // closes the current legacy window
};

// Installs `hooks`, which must live until replaced; null removes them.
void legacy_set_shell_hooks(const legacy_shell_hooks* hooks);

// Runs one frame of the main loop; without the shell's hooks nothing runs.
void legacy_shell_run_frame();

// 1 when the current legacy window may close by Return and Escape; 0 without the shell's hooks.
int legacy_shell_window_may_close();

// Closes the current legacy window; nothing without the shell's hooks.
void legacy_shell_close_window();
