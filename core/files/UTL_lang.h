#pragma once

#include <string>
#include <vector>

// The languages the program can show its texts in. A language is named by its language index, the
// row of `kLangInfo` (0 to 7); -1 means "no language" and is only ever a result of
// `UTL_get_default_language`. English needs no translation table: every text is written in English.

struct lang_info_t
{
    const char* label;   // the language's own name for the chooser, preceded by "|"
    const char* folder;  // English name with a trailing "/", for per-language paths
    const char* table;   // built-in translation table ("RESOURCE:..."), or null
    const char* path;    // translation file of a full installation, or null for English (never read)
    const char* code;    // two-letter ISO 639-1 code
    int platform_number; // another platform's numeric identifier of the language (never read)
    int plural_rule;     // 0, 1 or 2: how counted nouns are translated
};

constexpr int LANG_COUNT = 8;
extern const lang_info_t kLangInfo[LANG_COUNT];

// Row accessors: any thread; the index is not checked (callers pass 0 to 7).
std::string UTL_lang_get_button(int lang);
std::string UTL_lang_get_folder(int lang);
std::string UTL_get_iso_639_language_code(int lang);

// The offered languages, in offer order. An empty list is refilled with the default offer (English,
// then every language with a built-in table) whenever it is read. Main thread only.
void UTL_lang_get_languages(std::vector<int>& out);

// Replaces the offered languages (the disc limit of the translation loader); an empty list means the
// default offer on next use. Main thread only.
void UTL_lang_set_languages(const std::vector<int>& languages);

// The start-up language among the offered ones: the only one when there is exactly one; else the one
// whose code equals the "--lang" option; else the one whose code is the first two bytes of the first
// of LC_ALL, LC_MESSAGES, LANG that is set (even when empty); else -1. Main thread only.
int UTL_get_default_language();
