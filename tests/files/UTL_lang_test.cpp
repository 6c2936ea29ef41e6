// labels: unit
#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_lang.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Puts the command line, the locale variables and the offered languages back after each test.
class lang_env : public testing::Test
{
protected:
    // Puts the command line, the offered languages and the locale variables back, so that settings
    // made by one test do not leak into the next.
    void TearDown() override
    {
        cmdline = UTL_cmdline();
        // Hands over an empty list, so the list set by a test is not left in place.
        UTL_lang_set_languages({});
        set_locale(nullptr, nullptr, nullptr);
    }

    // A null option leaves the command line empty. Otherwise the option is parsed as the only
    // argument after the program name.
    static void set_command_line(const char* option)
    {
        cmdline = UTL_cmdline();
        if (option == nullptr)
            return;
        const char* argv[] = {"installer", option};
        cmdline.parse_unix(2, argv);
    }

    // A null value unsets the variable, which is not the same as setting it to "": an empty LC_ALL
    // is still taken.
    static void set_locale(const char* lc_all, const char* lc_messages, const char* lang)
    {
        set_variable("LC_ALL", lc_all);
        set_variable("LC_MESSAGES", lc_messages);
        set_variable("LANG", lang);
    }

private:
    static void set_variable(const char* name, const char* value)
    {
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    }
};

struct default_case
{
    const char* option; // command-line argument, or null
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    // The row expected from UTL_get_default_language, or -1 where nothing matches.
    int expected;
};

} // namespace

// UTL_lang_get_languages overwrites the vector, so the 9 must vanish. By default, rows 4, 6 and 7
// are not offered.
TEST_F(lang_env, DefaultOfferIsEnglishAndEveryTable)
{
    std::vector<int> offered = {9};
    UTL_lang_get_languages(offered);
    EXPECT_EQ(offered, (std::vector<int>{0, 1, 2, 3, 5}));

    UTL_lang_set_languages({4, 2});
    UTL_lang_get_languages(offered);
    EXPECT_EQ(offered, (std::vector<int>{4, 2}));
}

TEST_F(lang_env, RowAccessors)
{
    EXPECT_EQ(UTL_lang_get_button(1), "|Français");
    EXPECT_EQ(UTL_lang_get_folder(3), "Russian/");
    EXPECT_EQ(UTL_get_iso_639_language_code(7), "ja");
    // Row 0 has neither a table nor a path, so English has no file to read.
    EXPECT_STREQ(kLangInfo[5].table, "RESOURCE:Spanish.txt");
    EXPECT_EQ(kLangInfo[0].table, nullptr);
    EXPECT_EQ(kLangInfo[0].path, nullptr);
    EXPECT_STREQ(kLangInfo[2].path, "Resources/text/German.txt");
    // Plural rules by row: 0 for French, 2 for Russian and 1 for the others, matching the rules
    // the translation tests exercise.
    const int rules[LANG_COUNT] = {1, 0, 1, 2, 1, 1, 1, 1};
    for (int lang = 0; lang < LANG_COUNT; ++lang)
        EXPECT_EQ(kLangInfo[lang].plural_rule, rules[lang]) << lang;
}

// Every language has a name, in the table's order, and each name finds its own row.
TEST_F(lang_env, EachLanguageNameNamesItsRow)
{
    const struct
    {
        int lang;
        const char* code;
        const char* folder;
    } names[] = {
        {LANG_ENGLISH, "en", "English/"},       {LANG_FRENCH, "fr", "French/"},
        {LANG_GERMAN, "de", "German/"},         {LANG_RUSSIAN, "ru", "Russian/"},
        {LANG_ITALIAN, "it", "Italian/"},       {LANG_SPANISH, "es", "Spanish/"},
        {LANG_PORTUGUESE, "pt", "Portuguese/"}, {LANG_JAPANESE, "ja", "Japanese/"},
    };
    // Stops before the loop if the table gains a row without a name, rather than reading past
    // names.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), static_cast<size_t>(LANG_COUNT)) << "a name for every row";
    for (int row = 0; row < LANG_COUNT; ++row)
    {
        SCOPED_TRACE(names[row].code);
        EXPECT_EQ(names[row].lang, row) << "names follow the table's order";
        EXPECT_STREQ(kLangInfo[names[row].lang].code, names[row].code);
        EXPECT_EQ(UTL_get_iso_639_language_code(names[row].lang), names[row].code);
        EXPECT_EQ(UTL_lang_get_folder(names[row].lang), names[row].folder);
    }
    // "No language" is no row: it is what the default gives when nothing matches.
    set_locale(nullptr, nullptr, "xx_XX");
    EXPECT_EQ(UTL_get_default_language(), LANG_NONE);
}

// The cases show the order: first a --lang value that is exactly the code of an offered language
// ("ES" and "fr_FR" miss), then LC_ALL, LC_MESSAGES and LANG. A locale matches on its first two
// letters, so "english" finds row 0 while "e", "C" and "POSIX" find nothing.
TEST_F(lang_env, DefaultLanguageFromOptionThenLocale)
{
    const default_case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", 2},
        {"--lang=es", nullptr, nullptr, "de_DE.UTF-8", 5},
        {"--lang=it", nullptr, nullptr, "de_DE.UTF-8", 2}, // Italian is not offered by default
        {"--lang=ES", nullptr, nullptr, "de_DE.UTF-8", 2},
        {"--lang=fr_FR", nullptr, nullptr, nullptr, -1},
        {"--lang", nullptr, nullptr, "ru_RU", 3},
        {nullptr, "", nullptr, "fr_FR.UTF-8", -1}, // an empty LC_ALL is taken and matches nothing
        {nullptr, "es_ES", "fr_FR", "de_DE", 5},
        {nullptr, nullptr, "fr_FR", "de_DE", 1},
        {nullptr, nullptr, nullptr, "C", -1},
        {nullptr, nullptr, nullptr, "POSIX", -1},
        {nullptr, nullptr, nullptr, nullptr, -1},
        {nullptr, nullptr, nullptr, "e", -1},
        {nullptr, nullptr, nullptr, "english", 0},
        {nullptr, nullptr, nullptr, "ja_JP", -1}, // Japanese has no table, so it is not offered
    };
    for (const default_case& c : cases)
    {
        set_command_line(c.option);
        set_locale(c.lc_all, c.lc_messages, c.lang);
        EXPECT_EQ(UTL_get_default_language(), c.expected)
            << (c.option ? c.option : "-") << " LC_ALL=" << (c.lc_all ? c.lc_all : "unset")
            << " LANG=" << (c.lang ? c.lang : "unset");
    }
}

// With one language offered, it is chosen over both the option and the locale. With two, --lang=pt
// still picks row 6.
TEST_F(lang_env, SingleOfferedLanguageWins)
{
    UTL_lang_set_languages({4});
    set_command_line("--lang=fr");
    set_locale(nullptr, nullptr, "de_DE");
    EXPECT_EQ(UTL_get_default_language(), 4);

    UTL_lang_set_languages({4, 6});
    set_command_line("--lang=pt");
    EXPECT_EQ(UTL_get_default_language(), 6);
}
