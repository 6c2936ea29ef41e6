#pragma once

#include "core/memory/UTL_stat.h"

#include <string>
#include <utility>
#include <vector>

// Translation of user-visible texts into the current language. The English text is the key; numbered
// parameter tokens are filled in after translation by the caller.
//
// Threads: look-ups may come from any thread. Loading and clearing (the functions below marked
// "main thread") run on the main thread; a look-up never sees a table half filled, because the tables
// are guarded by a reader-writer lock. Recording untranslated texts is serialised by its own lock.

// Grammatical rows of the tables.
enum
{
    TRANSLATE_ROW_NOMINATIVE = 0, // from "STRING" lines
    TRANSLATE_ROW_GENITIVE = 1    // from "GENITIVE" lines
};

// The translation of `english` in the given row (0 or 1), or `english` itself when there is none or
// nothing is loaded (a few keys with a slip in their English wording show the corrected wording). In test
// mode every byte becomes "X" except "%", "-", ":", "|", "{", "}", space and the byte after a "%". While
// the dump flag `mnw.dump_untran_strings` is set and a table is loaded, a text without a translation is
// recorded once in "Untranslated Strings.txt" in `app_path`.
std::string UTL_translate_string(const std::string& english, int row = TRANSLATE_ROW_NOMINATIVE);

// The translated form of a counted noun, picked by the current language's plural rule (0: French,
// singular up to 1; 2: Russian, singular for 1 endings outside 11, genitive plural for 2-4 endings
// outside the teens when the genitive table holds it, else the plural; anything else: singular only for 1).
std::string UTL_translate_plural(int count, const std::string& singular, const std::string& plural);

// Main thread. Back to English: both tables and the record of logged texts emptied, plural rule 1.
// Turns the test mode on when the command line has "--translate_test".
void UTL_translate_clear();

// The test-mode switch "translate/debug_hard_coded_strings" (kind 5); any value other than 0 turns
// the test mode on. Once on, the program never turns it off.
extern UTL_stat g_debug_trans;

// ---- Filling the tables (the translation table loader) ----

// Main thread. Turns the test mode on when the command line has "--translate_test".
void UTL_translate_test_mode_from_cmdline();

// Main thread. Starts a load: empties both tables and the record of logged texts, marks the tables as
// not loaded (look-ups give English) and sets the plural rule of the language being loaded.
void UTL_translate_begin_load(int plural_rule);

// Main thread. Adds english -> translation to a row. When the row already holds `english` nothing
// changes (the first translation stays), the stored translation is written to *stored (when not null)
// and the result is false.
bool UTL_translate_add_entry(int row, const std::string& english, const std::string& translation,
                             std::string* stored);

// Main thread. The genitive entries whose English text has no nominative entry, in the genitive
// table's iteration order.
std::vector<std::pair<std::string, std::string>> UTL_translate_genitive_only_entries();

// Main thread. Ends a load: the tables count as loaded from now on.
void UTL_translate_finish_load();

// State read back by the loader and by tests.
bool UTL_translate_has_translation();
int UTL_translate_plural_mode();
