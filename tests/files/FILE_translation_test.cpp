// labels: unit
#include "core/files/FILE_translation.h"
#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "tests/files/xmap_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every table begins with these three lines; a table claiming version 901 is rejected as a bad
// header.
const char* const k_header = "I\n900 version\nTRANSLATION\n";

class translation_files : public testing::Test
{
protected:
    // The loader works on shared state. The command line, the tables, the offered languages, the
    // mnw fields and LANG are all reset so that one test cannot affect the next.
    void TearDown() override
    {
        cmdline = UTL_cmdline();
        UTL_translate_clear();
        UTL_lang_set_languages({});
        mnw.lang = -1;
        mnw.dump_untran_strings = 0;
        unsetenv("LANG");
    }

    std::string write_table(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + name;
        EXPECT_TRUE(test_write_file(path, bytes));
        return path;
    }

    // Loads a table with the given body and plural rule; returns what the loader logged.
    std::string load(const std::string& body, int plural_rule = 1)
    {
        const std::string path = write_table("table.txt", k_header + body);
        xer_capture log;
        UTL_translate_begin_load(plural_rule);
        FILE_translation_read(path);
        return log.text();
    }

    static void set_command_line(const char* option)
    {
        // cmdline is replaced before parsing so that options from an earlier call do not carry
        // over; argv[0] only holds a program name.
        cmdline = UTL_cmdline();
        const char* argv[] = {"installer", option};
        cmdline.parse_unix(2, argv);
    }

    const test_temp_dir m_dir{"translation"};
};

} // namespace

TEST_F(translation_files, EntriesFillTheTables)
{
    // Keywords may follow leading spaces and be separated by a space or tab, and CRLF endings are
    // accepted. The first "====" splits source from translation, so "a" maps to "b====c". "\n" and
    // "\r" escapes are decoded on both sides. "STRINGS" and '#' lines are skipped without a
    // report. Lookup is case-sensitive, and GENITIVE fills its own row.
    const std::string log = load("# TRAN: shared texts\n"
                                 "STRING Quit====Quitter\n"
                                 "\tSTRING\tTab====Onglet\r\n"
                                 "   GENITIVE Quit====de Quitter\n"
                                 "STRING a====b====c\n"
                                 "STRING Line\\nTwo\\r====Ligne\\nDeux\\r\n"
                                 "STRINGS Skip====Sauter\n"
                                 "# end of dictionary.\n"
                                 "#STRING Old====Vieux\n");
    EXPECT_EQ(log, "");
    EXPECT_TRUE(UTL_translate_has_translation());
    EXPECT_EQ(UTL_translate_string("Quit"), "Quitter");
    EXPECT_EQ(UTL_translate_string("quit"), "quit");
    EXPECT_EQ(UTL_translate_string("Quit", TRANSLATE_ROW_GENITIVE), "de Quitter");
    EXPECT_EQ(UTL_translate_string("Tab"), "Onglet");
    EXPECT_EQ(UTL_translate_string("a"), "b====c");
    EXPECT_EQ(UTL_translate_string("Line\nTwo\r"), "Ligne\nDeux\r");
    EXPECT_EQ(UTL_translate_string("Skip"), "Skip");
    EXPECT_EQ(UTL_translate_string("Old"), "Old");
}

TEST_F(translation_files, BadEntriesAreReportedInOrder)
{
    // One separating space follows the keyword, so "STRING  Lead" has the source " Lead", whose
    // translation lacks that space. A line with no ==== or with an empty right side is not stored,
    // and a duplicate keeps the first translation. " Lead" and the help-tip row are reported yet
    // stored, and reordered parameters pass silently. One line can raise several reports:
    // parameters, then leading, then trailing spaces.
    const std::string log = load("STRING Quit====Quitter\n"
                                 "STRING Quit\n"
                                 "STRING Exit====\n"
                                 "STRING %1:a% of %2:b%====%2:b% de %1:a%\n"
                                 "STRING %1:a% once====%1:a% %1:a%\n"
                                 "STRING Bad \xC3 byte====Mauvais\n"
                                 "STRING Save|Saves the file====Sauver\n"
                                 "STRING  Lead====Tete\n"
                                 "STRING Trail ====Queue\n"
                                 "STRING Quit====Sortir\n"
                                 "STRING  %1:x% ====%2:x%\n");
    const std::string e = "ERROR: language file line '";
    EXPECT_EQ(log, e + "Quit' missing ==== splitter.\n" +                  //
                       e + "Exit====' missing right side translation.\n" + //
                       e + "%1:a% once====%1:a% %1:a%' has incorrect translated parameters.\n" + e +
                       "Bad \xC3 byte====Mauvais' contains invalid UTF8 characters.\n" + e +
                       "Save|Saves the file====Sauver' does not have its help tips correctly formatted.\n" +
                       e + " Lead====Tete' does not have the same leading spaces.\n" + e +
                       "Trail ====Queue' does not have the same trailing spaces.\n" + e +
                       "Quit====Sortir' is a second translation of Quit====Quitter\n" + e +
                       " %1:x% ====%2:x%' has incorrect translated parameters.\n" + e +
                       " %1:x% ====%2:x%' does not have the same leading spaces.\n" + e +
                       " %1:x% ====%2:x%' does not have the same trailing spaces.\n");
    EXPECT_EQ(UTL_translate_string("Quit"), "Quitter");
    EXPECT_EQ(UTL_translate_string("Exit"), "Exit");
    EXPECT_EQ(UTL_translate_string("%1:a% of %2:b%"), "%2:b% de %1:a%");
    EXPECT_EQ(UTL_translate_string(" Lead"), "Tete"); // reported, still used
    EXPECT_EQ(UTL_translate_string("Save|Saves the file"), "Sauver");
}

TEST_F(translation_files, GenitiveWithoutPluralIsReportedForRussianRulesOnly)
{
    const std::string body = "STRING file====файл\n"
                             "GENITIVE file====файла\n"
                             "GENITIVE files====файлов\n";
    // Under plural rule 2, "files", given only as GENITIVE, draws a warning while "file", which
    // also has a STRING entry, does not; rules 1 and 0 print nothing for the same body.
    EXPECT_EQ(load(body, 2),
              "WARNING: language file line files====файлов is provided in genitive but not plural case.\n");
    EXPECT_EQ(load(body, 1), "");
    EXPECT_EQ(load(body, 0), "");
}

TEST_F(translation_files, MissingTablesAndBadHeadersLeaveEnglish)
{
    xer_capture log;
    UTL_translate_begin_load(0);
    // Both a missing file and a table whose header says 901 leave no translation, so lookups
    // return the English text; each gets one log line, in the order read.
    FILE_translation_read(m_dir + "absent.txt");
    EXPECT_FALSE(UTL_translate_has_translation());

    const std::string bad = write_table("bad.txt", "I\n901 version\nTRANSLATION\nSTRING Quit====Quitter\n");
    FILE_translation_read(bad);
    EXPECT_FALSE(UTL_translate_has_translation());
    EXPECT_EQ(UTL_translate_string("Quit"), "Quit");
    EXPECT_EQ(log.text(), "Could not find translation file: " + m_dir + "absent.txt; using English.\n" +
                              "Translation file " + bad + " is not version 900 or has a bad header.\n");
}

TEST_F(translation_files, LoadingALanguageByIndex)
{
    {
        xer_capture log;
        // Index 0 is English, whose file name is empty, so the loader reports that it cannot find
        // "" and uses plural mode 1.
        UTL_translate_load(0);
        EXPECT_EQ(log.text(), " ==== CHANGING LANGUAGE TO: English. ====\n"
                              "Could not find translation file: ; using English.\n");
        EXPECT_EQ(UTL_translate_plural_mode(), 1);
    }
    {
        // The test programs carry no built-in tables: the language keeps its plural rule, texts stay English.
        xer_capture log;
        // Index 3 names "RESOURCE:Russian.txt" and switches to plural mode 2 even though that
        // table is not found.
        UTL_translate_load(3);
        EXPECT_EQ(log.text(), " ==== CHANGING LANGUAGE TO: Русский. ====\n"
                              "Could not find translation file: RESOURCE:Russian.txt; using English.\n");
        EXPECT_EQ(UTL_translate_plural_mode(), 2);
        EXPECT_FALSE(UTL_translate_has_translation());
    }
}

// In test mode every letter comes back as 'X' and spaces stay, which is why "Quit now" must give
// "XXXX XXX".
TEST_F(translation_files, OptionsOfTheLoader)
{
    set_command_line("--missing_strings");
    // After parsing --missing_strings and loading a table, mnw.dump_untran_strings is 1.
    load("STRING Quit====Quitter\n");
    EXPECT_EQ(mnw.dump_untran_strings, 1);

    // The test mode never switches off again, so it is checked in a child process.
    EXPECT_EXIT(
        {
            set_command_line("--translate_test");
            UTL_translate_load(0);
            exit(UTL_translate_string("Quit now") == "XXXX XXX" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(translation_files, DiscLimitsTheOfferedLanguages)
{
    // LANG names German and the current language is 0. The disc file cuts the offer down to two
    // entries, 4 and 2, with the unknown code, the "LANGUAGE" line and the bare "LANG" among its
    // lines. UTL_limit_lang returns 2 as the language to switch to and logs nothing.
    setenv("LANG", "de_DE.UTF-8", 1);
    mnw.lang = 0;
    const std::string disc =
        write_table("dvd_version.txt", "DVD 1\nLANG it\nLANG xx\n  LANG de\nLANGUAGE fr\n"
                                       "LANG fr \nLANG\n");
    xer_capture log;
    EXPECT_EQ(UTL_limit_lang(disc, 0), 2);
    std::vector<int> offered;
    UTL_lang_get_languages(offered);
    EXPECT_EQ(offered, (std::vector<int>{4, 2}));
    EXPECT_EQ(log.text(), "") << "the caller makes the change";

    // Already the current language: nothing to change.
    EXPECT_EQ(UTL_limit_lang(disc, 2), LANG_NONE);

    // A missing file leaves the default offer.
    EXPECT_EQ(UTL_limit_lang(m_dir + "absent.txt", 2), LANG_NONE);
    // After the missing file the offer is again the full default list of five languages.
    UTL_lang_get_languages(offered);
    EXPECT_EQ(offered, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(mnw.lang, 0) << "the language is the caller's to store";
}

TEST(translation_checks, ParameterNumbers)
{
    struct check_case
    {
        const char* text;
        std::vector<int> numbers;
    };
    // UTL_string_check appends the number of each %n:name% token in order of appearance and keeps
    // what the vector already held. Zero and negative numbers are dropped, a space after '%' is
    // skipped, and a bare percent sign or an unclosed token adds nothing. 4294967297 is 2^32 + 1
    // and comes out as 1.
    const check_case cases[] = {
        {"%1:a% of %2:b%", {1, 2}},
        {"%2:b% de %1:a%", {2, 1}},
        {"50% done: %1:x%", {1}},
        {"%0:x% %-1:x%", {}},
        {"% 3:x%", {3}},
        {"%1:x%%2:y%", {1, 2}},
        {"%1 of 5: %2:name%", {1}},
        {"no tokens", {}},
        {"%4294967297:x%", {1}},
        {"%7:never closed", {}},
    };
    for (const check_case& c : cases)
    {
        std::vector<int> out = {99};
        UTL_string_check(c.text, out);
        std::vector<int> expected = {99};
        expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
        EXPECT_EQ(out, expected) << c.text;
    }
}

TEST(translation_checks, Utf8Sequences)
{
    struct utf8_case
    {
        std::string text;
        bool ok;
    };
    // A lead byte without enough continuation bytes fails, and so do a lone continuation byte, a
    // five-byte lead and a lead followed by a plain ASCII byte; the empty string passes.
    const utf8_case cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", true},
        {"\xC0\xAF", true}, // overlong forms are not examined
        {"caf\xC3", false},
        {"\xE2\x82", false},
        {"\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xC3\x41", false},
        {"", true},
    };
    for (const utf8_case& c : cases)
        EXPECT_EQ(FILE_translation_utf8_ok(c.text), c.ok) << c.text;
}

// Broken tables are reported and end the load cleanly.
TEST_F(translation_files, MalformedFixturesAreReported)
{
    // Every file in the fixture folder must produce either a line error or a bad-header report.
    // The count check stops an empty folder from passing with no cases.
    const std::string dir = fixture_dir("translation");
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(dir, names)) << dir;
    for (const std::string& name : names)
    {
        xer_capture log;
        UTL_translate_begin_load(2);
        FILE_translation_read(dir + name);
        const std::string text = log.text();
        EXPECT_TRUE(text.find("ERROR: language file line '") != std::string::npos ||
                    text.find("has a bad header") != std::string::npos)
            << name << ": " << text;
    }
    EXPECT_GE(names.size(), 4u);
}
