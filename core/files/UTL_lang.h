#pragma once

#include <string>
#include <vector>

// The languages the program can show its texts in. A language is named by its language index, the
// row of `kLangInfo`; LANG_NONE means "no language" and is only ever a result of
// `UTL_get_default_language`. English needs no translation table: every text is written in English.
// Indices stay plain ints where they are stored (`mnw.lang`, the preference file keeps the number).
enum lang_index_t
{
    LANG_NONE = -1,
    LANG_ENGLISH = 0,
    LANG_FRENCH = 1,
    LANG_GERMAN = 2,
    LANG_RUSSIAN = 3,
    LANG_ITALIAN = 4,
    LANG_SPANISH = 5,
    LANG_PORTUGUESE = 6,
    LANG_JAPANESE = 7
};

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

constexpr int LANG_COUNT = LANG_JAPANESE + 1;
extern const lang_info_t kLangInfo[LANG_COUNT];

// Row accessors: any thread; the index is not checked (callers pass LANG_ENGLISH to LANG_JAPANESE).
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
// of LC_ALL, LC_MESSAGES, LANG that is set (even when empty); else LANG_NONE. Main thread only.
int UTL_get_default_language();

// `lang` when it is among the offered languages; else the only offered one when there is exactly one;
// else LANG_NONE. Main thread only.
int UTL_lang_offered(int lang);

// A change of language reaches everything that shows texts (the translation tables, the picture sheet,
// `mnw.lang`), which the shell owns; the shell installs the function that makes the change at start-up.
// Installing null removes it. Main thread only.
void UTL_lang_set_change_hook(void (*change)(int lang));

// Makes `lang` (LANG_ENGLISH to LANG_JAPANESE) the program's language through the installed function; does
// nothing when none is installed (a program that never starts the shell keeps its language). Main thread.
void UTL_lang_change(int lang);
