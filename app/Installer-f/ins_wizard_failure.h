#pragma once

#include "app/Installer-f/ins_wizard.h"
#include "core/files/UTL_error.h"

#include <string>

// How the wizards report a failed run: the kind of problem as the failure question and the finish steps
// name it, what the user can do about it, and the finish steps' button that leads to the support page.
// Main thread, unless said otherwise.

// The support page on the lookup endpoint, offered by the finish steps after a failure.
static const char* const LOOKUP_INSTALLER_SUPPORT_PATH = "/_lookup_10_/installer_support_330.html";

// The failure report of a finish step for the current frame: draws the "Contact Support" button centred
// at (500, 300), which opens the support page, and returns `failure_text`, a blank line and the
// technical problem named by its kind (failure_kind_text of `wizard`'s error code; the wizard's own error
// text, often a library's English, goes to the log instead).
std::string dvd_failure_text(const wizard_collection& wizard, const std::string& failure_text);

// What went wrong, named by its kind in the current language, as it fits the sentence "The technical
// problem was: ..." (no connection, a server error, a full disk, a damaged download ...). A code of no
// known kind gives "an unexpected error" with its category and value. Any thread.
std::string failure_kind_text(err_code_t code);

// The same kind as a sentence of its own in the current language, without its closing full stop: "The disk
// is full", "Der Datenträger ist voll". Any thread.
std::string failure_kind_sentence(err_code_t code);

// What the user can do at the failure question (stop the run, or go on without the file that failed) about
// a failure of this kind, in the current language: after no connection, a server's fault, a full disk or a
// folder that may not be written to. Empty for any other kind (a damaged download and the rest), where the
// wizard's own advice to go on and repair the damaged files later stands. Any thread.
std::string failure_question_advice(err_code_t code);

// What the user can do about a failure that lies on this computer and is theirs to fix, in the current
// language, as the finish steps say it in place of their advice to try again later: a full disk (free some
// space) and a folder that may not be written to (choose one that may), each by starting the installer
// again. Empty for any other kind. Any thread.
std::string failure_fix_text(err_code_t code);
