#pragma once

#include <string>
#include <vector>

class xmap_class;

// Translation table files and the loader that fills the translation tables from them.
//
// File format (UTF-8 text): the common file header (text, version 900, keyword "TRANSLATION"), then
// entry lines: optional blanks, "STRING" (nominative row) or "GENITIVE" (genitive row), exactly one
// blank, then "<English>====<translation>" up to the line end. The first "====" splits; "\r" and "\n"
// (backslash + letter) stand for CR and LF. Every other line is ignored.
//
// The loader reports bad entries as raw lines in the log file (not flushed), each beginning
// "ERROR: language file line '" + the entry text; entries that lack the splitter or a translation, and
// second translations of a text, are dropped; entries with mismatched parameters, invalid UTF-8, label
// parts, leading or trailing spaces are reported and used. Loading never stops early.
//
// All functions run on the main thread (start-up, language chooser, preferences, disc scan).

// Loads language `lang` (LANG_ENGLISH to LANG_JAPANESE, core/files/UTL_lang.h): logs the change, empties the
// tables, sets the language's plural rule and reads its built-in table; a language without a table, a missing
// table or a bad header leaves every text in English (logged).
void UTL_translate_load(int lang);

// Reads the translation table at `path` (a "RESOURCE:" name or a file path) into the tables that
// `UTL_translate_load` has just emptied: steps from the open onwards. Exposed so that a table can be
// read from any path.
void FILE_translation_read(const std::string& path);

// The same for a table that is already open: checks its header and reads its entries from the start.
void FILE_translation_read_from(xmap_class& reader);

// Narrows the offered languages to those named by "LANG <code>" lines of a disc's version file (no
// header needed). Returns the default language among them (UTL_get_default_language) when it is a
// language other than `current`, else LANG_NONE; the caller makes the change.
int UTL_limit_lang(const std::string& path, int current);

// Appends to `out` the number of every parameter token ("%<n>:<name>%") of `text` whose number is
// greater than 0.
void UTL_string_check(const std::string& text, std::vector<int>& out);

// True when `text` holds only whole UTF-8 sequences by lead and continuation bytes (overlong forms,
// surrogates and values above U+10FFFF are not examined).
bool FILE_translation_utf8_ok(const std::string& text);
