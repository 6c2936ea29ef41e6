// labels: unit
// The record of untranslated texts is opened once per process, so its tests live in their own program.
#include "core/files/UTL_translate.h"

#include "core/files/UTL_cmdline.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace
{
class UntranslatedRecord : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new test_temp_dir("record");
        app_path = *s_folder;
        // A stale record from an earlier run is emptied by the first record of this one.
        test_write_file(*s_folder + "Untranslated Strings.txt", "stale\n");
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        cmdline = UTL_cmdline();
        g_debug_trans.value = 0;
        mnw.dump_untran_strings = 1;
        load_french();
        m_before = record_text();
    }

    void TearDown() override
    {
        mnw.dump_untran_strings = 0;
        UTL_translate_clear();
    }

    static void load_french()
    {
        UTL_translate_begin_load(0);
        UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "Quit", "Quitter", nullptr);
        UTL_translate_finish_load();
    }

    static std::string record_text() { return test_read_file(*s_folder + "Untranslated Strings.txt"); }

    // What this test added to the record; all of it when the record was emptied meanwhile.
    std::string recorded() const
    {
        const std::string text = record_text();
        if (text.compare(0, m_before.size(), m_before) == 0)
            return text.substr(m_before.size());
        return text;
    }

    static test_temp_dir* s_folder;
    std::string m_before;
};

test_temp_dir* UntranslatedRecord::s_folder = nullptr;

TEST_F(UntranslatedRecord, RecordsEachMissingTextOnceAsATableEntry)
{
    EXPECT_EQ(UTL_translate_string("Missing one"), "Missing one");
    EXPECT_EQ(UTL_translate_string("Missing one"), "Missing one");
    EXPECT_EQ(UTL_translate_string("Quit"), "Quitter");
    EXPECT_EQ(UTL_translate_string("Missing two", TRANSLATE_ROW_GENITIVE), "Missing two");
    EXPECT_EQ(recorded(), "STRING Missing one====Missing one\nSTRING Missing two====Missing two\n");
    EXPECT_EQ(record_text().find("stale"), std::string::npos);
}

TEST_F(UntranslatedRecord, LineBreaksAreWrittenAsEscapes)
{
    UTL_translate_string("line\r\none\ntwo");
    EXPECT_EQ(recorded(), "STRING line\\r\\none\\ntwo====line\\r\\none\\ntwo\n");
}

TEST_F(UntranslatedRecord, ANewLoadRecordsTextsAgainWithoutEmptyingTheFile)
{
    UTL_translate_string("Again");
    load_french();
    UTL_translate_string("Again");
    EXPECT_EQ(recorded(), "STRING Again====Again\nSTRING Again====Again\n");
}

TEST_F(UntranslatedRecord, NothingIsRecordedInEnglishOrWithoutTheDumpFlag)
{
    UTL_translate_clear();
    UTL_translate_string("English current");
    load_french();
    mnw.dump_untran_strings = 0;
    UTL_translate_string("Flag off");
    g_debug_trans.value = 1;
    mnw.dump_untran_strings = 1;
    UTL_translate_string("Test mode");
    EXPECT_EQ(recorded(), "");
}

// Runs in a fresh process (death-test child), so the record has not been opened yet.
TEST(UntranslatedRecordFailure, AFileThatCannotBeCreatedIsNeverRetried)
{
    const test_temp_dir norecord("norecord");
    const std::string folder = norecord + "later/";
    EXPECT_EXIT(
        {
            app_path = folder;
            mnw.dump_untran_strings = 1;
            UTL_translate_begin_load(0);
            UTL_translate_finish_load();
            UTL_translate_string("First");
            mkdir(folder.c_str(), 0700);
            UTL_translate_string("Second");
            struct stat info;
            const bool created = stat((folder + "Untranslated Strings.txt").c_str(), &info) == 0;
            std::filesystem::remove_all(test_home_dir()); // the child's own home folder
            exit(created ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
