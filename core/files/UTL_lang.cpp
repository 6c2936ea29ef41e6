/*
 * Answers which languages the program offers and which one it starts in, reading rows of
 * `kLangInfo`. The offered list `all` is filled lazily with the default offer the first time it is
 * read while empty, so a list set through UTL_lang_set_languages before that read replaces the
 * defaults. UTL_get_default_language picks among the offered languages, first from the "--lang"
 * option and then from the locale variables. UTL_lang_change only forwards to the hook the shell
 * installs.
 */
#include "core/files/UTL_lang.h"

#include "core/files/UTL_cmdline.h"

#include <cstdlib>
#include <cstring>

// Platform numbers are the primary language identifiers of another desktop system.
const lang_info_t kLangInfo[LANG_COUNT] = {
    {"|English", "English/", nullptr, nullptr, "en", 0x09, 1},
    {"|Français", "French/", "RESOURCE:French.txt", "Resources/text/French.txt", "fr", 0x0C, 0},
    {"|Deutsch", "German/", "RESOURCE:German.txt", "Resources/text/German.txt", "de", 0x07, 1},
    {"|Русский", "Russian/", "RESOURCE:Russian.txt", "Resources/text/Russian.txt", "ru", 0x19, 2},
    {"|Italiano", "Italian/", nullptr, "Resources/text/Italian.txt", "it", 0x10, 1},
    {"|Español", "Spanish/", "RESOURCE:Spanish.txt", "Resources/text/Spanish.txt", "es", 0x0A, 1},
    {"|Português", "Portuguese/", nullptr, "Resources/text/Portuguese.txt", "pt", 0x16, 1},
    {"|日本語", "Japanese/", nullptr, "Resources/text/Japanese.txt", "ja", 0x11, 1},
};

// The offered languages; touched on the main thread only.
static std::vector<int> all;

// The shell's change of language; main thread only.
static void (*s_change_hook)(int lang) = nullptr;

static void fill_default_offer()
{
    // A list set through UTL_lang_set_languages is kept; only an empty one is refilled.
    if (!all.empty())
        return;
    all.push_back(LANG_ENGLISH);
    // With the table above, the default offer is English, French, German, Russian and Spanish
    // (indices 0, 1, 2, 3, 5), because Italian, Portuguese and Japanese have no built-in table.
    for (int lang = LANG_ENGLISH + 1; lang < LANG_COUNT; ++lang)
        if (kLangInfo[lang].table != nullptr)
            all.push_back(lang);
}

std::string UTL_lang_get_button(int lang)
{
    return kLangInfo[lang].label;
}

std::string UTL_lang_get_folder(int lang)
{
    return kLangInfo[lang].folder;
}

std::string UTL_get_iso_639_language_code(int lang)
{
    return kLangInfo[lang].code;
}

void UTL_lang_get_languages(std::vector<int>& out)
{
    fill_default_offer();
    out = all;
}

void UTL_lang_set_languages(const std::vector<int>& languages)
{
    all = languages;
}

void UTL_lang_set_change_hook(void (*change)(int lang))
{
    s_change_hook = change;
}

void UTL_lang_change(int lang)
{
    if (s_change_hook != nullptr)
        s_change_hook(lang);
}

// The first of the locale variables that is set, even to the empty text; null when none is.
static const char* locale_text()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = getenv(name))
            return value;
    return nullptr;
}

int UTL_get_default_language()
{
    fill_default_offer();
    // A single offered language wins without looking at the option or the locale.
    if (all.size() == 1)
        return all.front();
    if (cmdline.has_option("--lang"))
    {
        const std::string wanted = cmdline.get_option("--lang");
        for (int lang : all)
            if (wanted == kLangInfo[lang].code)
                return lang;
    }
    const char* locale = locale_text();
    if (locale == nullptr)
        return LANG_NONE;
    // Only the first two bytes count, so "de_DE.UTF-8" matches German's "de", while a variable
    // that is set but empty matches no code.
    for (int lang : all)
        if (strncmp(locale, kLangInfo[lang].code, 2) == 0)
            return lang;
    return LANG_NONE;
}

int UTL_lang_offered(int lang)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    for (const int language : languages)
        if (language == lang)
            return lang;
    // With the offer {0, 2}, asking for 3 gives LANG_NONE; with the offer {2}, asking for 3 gives
    // 2.
    return languages.size() == 1 ? languages[0] : LANG_NONE;
}
