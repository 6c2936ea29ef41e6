// labels: unit tsan
#include "core/files/UTL_translate.h"

#include "core/files/UTL_cmdline.h"
#include "core/ui/hl_init.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// One table entry: the row it goes into, the English key and its translation.
struct entry
{
    int row;
    const char* english;
    const char* translation;
};

// The entries become visible to look-ups only after finish_load, as the first test checks.
void load_table(int plural_rule, std::initializer_list<entry> entries)
{
    UTL_translate_begin_load(plural_rule);
    for (const entry& e : entries)
        UTL_translate_add_entry(e.row, e.english, e.translation, nullptr);
    UTL_translate_finish_load();
}

// Puts a program name first, so the given options follow it in argv.
void set_command_line(std::vector<const char*> args)
{
    cmdline = UTL_cmdline();
    args.insert(args.begin(), "nimbrel-test");
    cmdline.parse_unix(static_cast<int>(args.size()), args.data());
}

class Translate : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // The command line, the test mode, the dump flag and the tables are process-wide, so they are
    // reset both before and after each test.
    static void reset()
    {
        cmdline = UTL_cmdline();
        g_debug_trans.value = 0;
        mnw.dump_untran_strings = 0;
        UTL_translate_clear();
    }
};

// Look-ups need an exact, case-sensitive match of the whole text, and the genitive row is separate
// from the default one.
TEST_F(Translate, LooksUpWholeEnglishTextsOnceLoaded)
{
    UTL_translate_begin_load(0);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "Quit", "Quitter", nullptr);
    // Until the load ends, look-ups stay English.
    EXPECT_EQ(UTL_translate_string("Quit"), "Quit");
    UTL_translate_finish_load();

    EXPECT_TRUE(UTL_translate_has_translation());
    EXPECT_EQ(UTL_translate_string("Quit"), "Quitter");
    EXPECT_EQ(UTL_translate_string("quit"), "quit");
    EXPECT_EQ(UTL_translate_string("Quit "), "Quit ");
    EXPECT_EQ(UTL_translate_string("Quit", TRANSLATE_ROW_GENITIVE), "Quit");
}

// After a clear, the plural mode reads 1, the English rule, whatever the last load set.
TEST_F(Translate, ClearGoesBackToEnglish)
{
    load_table(2, {{0, "Quit", "Выход"}});
    ASSERT_EQ(UTL_translate_plural_mode(), 2);

    UTL_translate_clear();
    EXPECT_FALSE(UTL_translate_has_translation());
    EXPECT_EQ(UTL_translate_plural_mode(), 1);
    EXPECT_EQ(UTL_translate_string("Quit"), "Quit");
}

// The finish titles keep their keys (the tables are keyed on them); English shows them spelt right.
TEST_F(Translate, SlippedEnglishKeysShowTheirCorrectedWording)
{
    EXPECT_EQ(UTL_translate_string("Finshed Web Demo Install"), "Finished Web Demo Install");
    EXPECT_EQ(UTL_translate_string("Finshed Web Update"), "Finished Web Update");

    load_table(0, {{0, "Finshed Web Demo Install", "Installation de la démo web terminée"}});
    EXPECT_EQ(UTL_translate_string("Finshed Web Demo Install"), "Installation de la démo web terminée");
    EXPECT_EQ(UTL_translate_string("Finshed Web Update"), "Finished Web Update");
}

// The first translation of a key stays in place. A duplicate returns false and writes the kept
// translation to the out-parameter, which a successful add leaves untouched.
TEST_F(Translate, FirstTranslationOfATextStaysAndRowsAreSeparate)
{
    UTL_translate_begin_load(2);
    std::string stored = "untouched";
    EXPECT_TRUE(UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "file", "first", &stored));
    EXPECT_EQ(stored, "untouched");
    EXPECT_FALSE(UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "file", "second", &stored));
    EXPECT_EQ(stored, "first");
    EXPECT_TRUE(UTL_translate_add_entry(TRANSLATE_ROW_GENITIVE, "file", "genitive", nullptr));
    EXPECT_TRUE(UTL_translate_add_entry(TRANSLATE_ROW_GENITIVE, "files", "only genitive", nullptr));
    UTL_translate_finish_load();

    EXPECT_EQ(UTL_translate_string("file"), "first");
    EXPECT_EQ(UTL_translate_string("file", TRANSLATE_ROW_GENITIVE), "genitive");
    // Only "files" is listed, because it exists in the genitive row without a nominative entry;
    // "file" has both.
    const auto orphans = UTL_translate_genitive_only_entries();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].first, "files");
    EXPECT_EQ(orphans[0].second, "only genitive");
}

// Loading a new table drops every entry of the old one, including genitive-only entries.
TEST_F(Translate, BeginLoadEmptiesThePreviousTables)
{
    load_table(0, {{0, "Quit", "Quitter"}, {1, "files", "x"}});
    load_table(1, {{0, "Cancel", "Abbrechen"}});
    EXPECT_EQ(UTL_translate_string("Quit"), "Quit");
    EXPECT_EQ(UTL_translate_string("Cancel"), "Abbrechen");
    EXPECT_TRUE(UTL_translate_genitive_only_entries().empty());
}

struct plural_case
{
    int rule;
    bool genitive_entry; // whether the genitive table holds the plural text
    int count;
    const char* expected;
};

class TranslatePlural : public Translate, public testing::WithParamInterface<plural_case>
{
};

// Builds a table with singular, plural and, when asked, genitive forms, then checks which one the
// count selects.
TEST_P(TranslatePlural, PicksFormAndRowByTheLanguagesRule)
{
    const plural_case& c = GetParam();
    UTL_translate_begin_load(c.rule);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "file", "SING", nullptr);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "files", "PLUR", nullptr);
    if (c.genitive_entry)
        UTL_translate_add_entry(TRANSLATE_ROW_GENITIVE, "files", "GEN", nullptr);
    UTL_translate_finish_load();
    EXPECT_EQ(UTL_translate_plural(c.count, "file", "files"), c.expected);
}

// Worked rule-2 counts: 22 ends in 2 outside 12 to 14, so it gives GEN; 112 and 1011 end in a teen
// (12, 11), so they give PLUR. Without a genitive entry, 22 falls back to PLUR. Rule 0 treats
// every count up to 1, even -3, as singular.
INSTANTIATE_TEST_SUITE_P(
    Rules, TranslatePlural,
    testing::Values(
        // Rule 0 (French): singular up to 1.
        plural_case{0, false, -3, "SING"}, plural_case{0, false, 0, "SING"}, plural_case{0, false, 1, "SING"},
        plural_case{0, true, 2, "PLUR"},
        // Rule 1 and unknown rules: singular only for exactly 1.
        plural_case{1, false, 0, "PLUR"}, plural_case{1, false, 1, "SING"}, plural_case{1, true, 2, "PLUR"},
        plural_case{7, false, 0, "PLUR"}, plural_case{7, false, 1, "SING"},
        // Rule 2 (Russian): singular for 1 endings outside 11; genitive for 2-4 endings outside the teens,
        // when the table holds it.
        plural_case{2, true, 1, "SING"}, plural_case{2, true, 2, "GEN"}, plural_case{2, true, 5, "PLUR"},
        plural_case{2, true, 11, "PLUR"}, plural_case{2, true, 12, "PLUR"}, plural_case{2, true, 21, "SING"},
        plural_case{2, true, 22, "GEN"}, plural_case{2, true, 101, "SING"}, plural_case{2, true, 111, "PLUR"},
        plural_case{2, true, 112, "PLUR"}, plural_case{2, true, 121, "SING"}, plural_case{2, true, 122, "GEN"},
        plural_case{2, true, 1011, "PLUR"}, plural_case{2, true, 0, "PLUR"}, plural_case{2, true, -2, "PLUR"},
        plural_case{2, true, -1, "PLUR"}, plural_case{2, false, 2, "PLUR"}, plural_case{2, false, 21, "SING"},
        plural_case{2, false, 22, "PLUR"}));

TEST_F(Translate, PluralWithoutATableFollowsTheRuleInEnglish)
{
    // begin_load alone already sets rule 0, so a count of 0 picks the English singular. After the
    // clear, rule 1 gives the plural.
    UTL_translate_begin_load(0); // a language whose table could not be read
    EXPECT_EQ(UTL_translate_plural(0, "file", "files"), "file");
    UTL_translate_clear();
    EXPECT_EQ(UTL_translate_plural(0, "file", "files"), "files");
}

TEST_F(Translate, CommandLineTurnsTheTestModeOnAndItStaysOn)
{
    load_table(0, {{0, "Quit", "Quitter"}});
    EXPECT_EQ(UTL_translate_string("Quit"), "Quitter");

    // The --translate_test flag is read when the tables are cleared.
    set_command_line({"--translate_test"});
    UTL_translate_clear();
    EXPECT_NE(g_debug_trans.value, 0.0f);

    // Emptying the command line afterwards does not turn the test mode off, so the next load masks
    // even a text the table translates.
    cmdline = UTL_cmdline();
    load_table(0, {{0, "Quit", "Quitter"}});
    EXPECT_EQ(UTL_translate_string("Quit"), "XXXX");
}

TEST_F(Translate, TestModeStartsWithTheLoaderToo)
{
    set_command_line({"--translate_test"});
    // Loading through the loader reads the flag as well.
    UTL_translate_test_mode_from_cmdline();
    EXPECT_NE(g_debug_trans.value, 0.0f);
}

// Each case gives the exact mask. Token markers, separators and blanks are kept as shown, and code
// 0 is not involved.
TEST_F(Translate, TestModeMasksEverythingButTokensAndSeparators)
{
    g_debug_trans.value = 1;
    const struct
    {
        const char* english;
        const char* masked;
    } cases[] = {
        {"Install %1:name% now", "XXXXXXX %1:XXXX% XXX"},
        {"50%off", "XX%oXX"},
        {"%%a", "%%a"},
        {"Label|tip{help}", "XXXXX|XXX{XXXX}"},
        {"a-b:c", "X-X:X"},
        {"\xc3\xa9t\xc3\xa9", "XXXXX"}, // each byte of a UTF-8 character is masked on its own
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTL_translate_string(c.english), c.masked) << c.english;
}

// Look-ups on worker threads while the main thread changes language see either table, never a torn one.
TEST_F(Translate, LookUpsRaceSafelyWithLanguageChanges)
{
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    const std::string text = UTL_translate_string("Quit");
                    if (text != "Quit" && text != "Quitter" && text != "Beenden")
                        bad.fetch_add(1);
                    // The plural look-up's result is not checked; it runs so that the rule switch
                    // between 0 and 2 is exercised under the thread race.
                    UTL_translate_plural(2, "file", "files");
                }
            });
    for (int round = 0; round < 200; ++round)
    {
        load_table(round % 2 == 0 ? 0 : 2,
                   {{0, "Quit", round % 2 == 0 ? "Quitter" : "Beenden"}, {1, "files", "x"}});
        if (round % 7 == 0)
            UTL_translate_clear();
    }
    // The readers are stopped and joined before bad is read, so their last counts are included.
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}
} // namespace
