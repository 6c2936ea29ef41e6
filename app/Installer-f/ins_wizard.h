#pragma once

#include "core/engine/ins_disc.h"
#include "core/files/UTL_error.h"

#include <cstdint>
#include <string>
#include <vector>

// The wizard framework: every screen of the installer is a step (`wizard_func`) of a wizard
// (`wizard_collection`). Once a frame the wizard driver (app/Installer-f/ins_wizard_driver.h) asks the
// current step to fill a `wizard_screen`, draws it, and moves to another step when a target is chosen.
//
// Targets. A target (the screen's `back`, `next`, a choice target, what `go` or `open` returns) is a step or
// one of the special values below, which are never dereferenced: WIZARD_NONE (no target: the button is
// disabled), WIZARD_QUIT (quit the installer) and WIZARD_LAUNCH (start the simulator from the installation
// folder and quit).
//
// Threads: main thread only; nothing here blocks.

class wizard_func;
class wizard_collection;

inline wizard_func* const WIZARD_NONE = nullptr;
inline wizard_func* const WIZARD_QUIT = reinterpret_cast<wizard_func*>(1);
inline wizard_func* const WIZARD_LAUNCH = reinterpret_cast<wizard_func*>(3);

// True for a real step: neither null nor one of the special values.
inline bool wizard_is_step(const wizard_func* target)
{
    return reinterpret_cast<uintptr_t>(target) > 3;
}

// What a step shows in one frame. The driver makes a fresh record every frame: texts and lists empty,
// targets WIZARD_NONE, `progress` -1, `prefs_enabled` 0.
struct wizard_screen
{
    std::string title;               // drawn centred in bold above the text; empty: no title
    std::string text;                // the body; may hold line breaks
    wizard_func* back = WIZARD_NONE; // Back's target; WIZARD_NONE disables Back
    // Next's target; WIZARD_NONE disables Next; WIZARD_QUIT turns Next into a Quit button and hides the
    // separate Quit and Prefs buttons.
    wizard_func* next = WIZARD_NONE;
    float progress = -1;          // fraction done, 0 to 1; negative hides the bar and its caption
    std::string progress_caption; // under the bar, only while the bar shows
    int prefs_enabled = 0;        // non-zero enables Prefs
    // One push button per label, in order (a label may carry help after "{"), and each button's target.
    std::vector<std::string> choice_labels;
    std::vector<wizard_func*> choice_targets;
};

// One step. Owned by its wizard, which deletes it through the virtual destructor.
class wizard_func
{
public:
    // `title` is the English title, kept as it is: the step list translates it when it draws it, so that it
    // follows a change of language.
    wizard_func(wizard_collection* owner, const std::string& title);
    virtual ~wizard_func() = default;
    wizard_func(const wizard_func&) = delete;
    wizard_func& operator=(const wizard_func&) = delete;

    // Once a frame while the step is current: fills `screen` and returns the step to be current after this
    // frame (itself to stay, another step, WIZARD_QUIT or WIZARD_LAUNCH); never WIZARD_NONE. Never blocks.
    virtual wizard_func* go(wizard_screen& screen) = 0;

    // The step is about to become current: resets what it keeps per visit and returns the step that is to
    // become current, itself to accept. Must return a step, never a special value.
    virtual wizard_func* open() { return this; }

    // Called once when the step stops being current.
    virtual void close() {}

    // Asked before a user's choice leaves the step, and when Quit is pressed; 0 keeps the step current.
    virtual int check_can_close() { return 1; }

    // Non-zero makes Back pass over this step.
    virtual int skip_back() { return 0; }

    wizard_collection* owner;
    const std::string title;
};

// One wizard: an ordered list of steps, in screen order, which it owns.
class wizard_collection
{
public:
    // `parent`: the step Back leads to from the first step; may be null.
    explicit wizard_collection(wizard_func* parent);
    virtual ~wizard_collection();
    wizard_collection(const wizard_collection&) = delete;
    wizard_collection& operator=(const wizard_collection&) = delete;

    // Back's target of `step`: the nearest earlier step whose skip_back() is 0, else `parent`; `parent` for
    // the first step; null for an empty list or a step that is not in the list.
    wizard_func* prev_for_step(wizard_func* step);

    // The step after `step`; WIZARD_QUIT after the last step; WIZARD_NONE for an empty list or a step that
    // is not in the list. Never consults skip_back().
    wizard_func* next_for_step(wizard_func* step);

    wizard_func* parent;
    std::vector<wizard_func*> steps;
    // A failed step's error, for the wizard's final step to report; 0 and empty when none.
    err_code_t error_code = 0;
    std::string error_text;
};

// ---- Installer globals (beside the engine's `sim_info`, `server_list` and `dest_dir_path`, `temp_path`
// of core/engine/utils.h, and `launch_app_name` and `want_file_disk` of
// core/engine/ins_disc.h) ----

// The current step or a special target; null at start; the entry sets it, the driver moves it.
extern wizard_func* g_wizard;
// The installation folders of the installed copies (the registry of installed copies); empty at start.
extern std::vector<std::string> all_nimbrelsystems;
// The folder part of the "-path" argument; empty when there is none.
extern std::string cmd_line_path;
// 1 when the "-path" argument carried the "SCN" prefix.
extern int go_scenery;
