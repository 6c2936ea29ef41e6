// labels: unit
// The translation tables built into the program, loaded as start-up loads a language: through the
// language's "RESOURCE:" table. Each loads without one error line of the loader, and counted nouns take
// the form that the language's plural rule picks, read from the table's own entries.
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/files/UTL_string_sub.h"
#include "tests/files/xmap_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace
{

const int k_tables[] = {LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH};

// The counted key that the tests read: the time left in an install.
const char* const k_singular = "%1:seconds% second";
const char* const k_plural = "%1:seconds% seconds";

class builtin_tables : public testing::Test
{
protected:
    void TearDown() override { UTL_translate_clear(); }

    // Loads `lang` as start-up does; returns what the loader wrote to the log.
    static std::string load(int lang)
    {
        xer_capture log;
        UTL_translate_load(lang);
        return log.text();
    }
};

// The table file of `lang` in the source tree, as "<keyword> <English>" -> translation, escapes unresolved.
std::map<std::string, std::string> table_entries(int lang)
{
    const char* dir = std::getenv("NIM_SOURCE_DIR");
    const std::string name = std::string(kLangInfo[lang].table).substr(std::string("RESOURCE:").size());
    std::istringstream in(test_read_file(std::string(dir ? dir : ".") + "/resources/text/" + name));
    std::map<std::string, std::string> entries;
    for (std::string line; std::getline(in, line);)
    {
        const size_t split = line.find("====");
        if (split != std::string::npos && (line.rfind("STRING ", 0) == 0 || line.rfind("GENITIVE ", 0) == 0))
            entries.emplace(line.substr(0, split), line.substr(split + 4));
    }
    return entries;
}

} // namespace

TEST_F(builtin_tables, EachLoadsWithoutAnErrorLine)
{
    for (const int lang : k_tables)
    {
        const std::string log = load(lang);
        EXPECT_EQ(log, std::string(" ==== CHANGING LANGUAGE TO: ") + (kLangInfo[lang].label + 1) + ". ====\n")
            << kLangInfo[lang].folder;
        EXPECT_TRUE(UTL_translate_has_translation()) << kLangInfo[lang].folder;
    }
}

// Which entry of the table a count takes.
enum counted_form
{
    SINGULAR,
    PLURAL,
    GENITIVE_PLURAL
};

TEST_F(builtin_tables, CountedNounsTakeTheFormOfTheLanguagesRule)
{
    // French: the singular up to 1. German and Spanish: the singular for 1 alone. Russian: the singular after
    // a last digit 1 outside 11, the genitive plural after a last digit 2 to 4 outside the teens, else the
    // plural.
    const struct
    {
        int lang, count;
        counted_form form;
    } cases[] = {
        {LANG_FRENCH, 0, SINGULAR},   {LANG_FRENCH, 1, SINGULAR},   {LANG_FRENCH, 2, PLURAL},
        {LANG_FRENCH, 5, PLURAL},     {LANG_FRENCH, 21, PLURAL},    {LANG_FRENCH, 22, PLURAL},
        {LANG_GERMAN, 0, PLURAL},     {LANG_GERMAN, 1, SINGULAR},   {LANG_GERMAN, 2, PLURAL},
        {LANG_GERMAN, 5, PLURAL},     {LANG_GERMAN, 21, PLURAL},    {LANG_GERMAN, 22, PLURAL},
        {LANG_SPANISH, 0, PLURAL},    {LANG_SPANISH, 1, SINGULAR},  {LANG_SPANISH, 2, PLURAL},
        {LANG_SPANISH, 5, PLURAL},    {LANG_SPANISH, 21, PLURAL},   {LANG_SPANISH, 22, PLURAL},
        {LANG_RUSSIAN, 0, PLURAL},    {LANG_RUSSIAN, 1, SINGULAR},  {LANG_RUSSIAN, 2, GENITIVE_PLURAL},
        {LANG_RUSSIAN, 5, PLURAL},    {LANG_RUSSIAN, 21, SINGULAR}, {LANG_RUSSIAN, 22, GENITIVE_PLURAL},
        {LANG_RUSSIAN, 11, PLURAL},   {LANG_RUSSIAN, 101, SINGULAR}, {LANG_RUSSIAN, 111, PLURAL},
        {LANG_RUSSIAN, 121, SINGULAR},
    };
    for (const auto& c : cases)
    {
        const std::map<std::string, std::string> entries = table_entries(c.lang);
        const std::string key = c.form == SINGULAR ? std::string("STRING ") + k_singular
                                : c.form == PLURAL ? std::string("STRING ") + k_plural
                                                   : std::string("GENITIVE ") + k_plural;
        const auto entry = entries.find(key);
        ASSERT_NE(entry, entries.end()) << kLangInfo[c.lang].folder << " has no entry " << key;
        ASSERT_EQ(load(c.lang).find("ERROR"), std::string::npos);
        const std::string expected = UTL_string_sub(entry->second, std::to_string(c.count));
        EXPECT_EQ(UTL_string_sub(UTL_translate_plural(c.count, k_singular, k_plural), std::to_string(c.count)),
                  expected)
            << kLangInfo[c.lang].folder << " " << c.count;
        EXPECT_NE(expected.find(std::to_string(c.count)), std::string::npos) << expected;
    }
}
