// labels: unit
#include "core/engine/ins_choose.h"

#include "core/engine/ins_filter.h"
#include "core/engine/ins_screens.h"
#include "core/thread/UTL_log.h"
#include "core/ui/hl_init.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/test_support.h"

// Destination prefix for every choose_files call; questions and log lines show it joined to the
// row path, e.g. "/opt/sim/A/one.txt".
static const char* const s_dest = "/opt/sim/";

class FileChoice : public ins_engine_test
{
protected:
    // The base setup runs first, then m_screens becomes the source of answers, so each question in
    // a test is answered from its queue and recorded in select_questions().
    void SetUp() override
    {
        ins_engine_test::SetUp();
        ins_set_screens(&m_screens);
    }

    ins_scripted_screens m_screens;
};

// One row of the table-driven test below; "NONE" as sig_have stands for a file absent on disk, and
// "GONE" as the newest history entry for a file the release drops.
struct decision_case
{
    const char* name;
    std::vector<std::string> history; // wanted signatures, oldest first
    const char* sig_have;
    bool tiles_selected; // for tile files: their one tile selected
    bool tile_file;
    // Each is 0 or 1, so the case can preset the opposite mark with 1 minus it.
    int expect_fetch, expect_remove;
};

// Every row here is decided without a question: not present, current, or recognised.
TEST_F(FileChoice, DecidesEachRowByItsStateWithoutAsking)
{
    // Traced: "older release" has history {a, b} and "a" on disk, a signature the history knows,
    // so the row is fetched without a question; "dropped by the release" matches "a" under a
    // newest "GONE" and is removed.
    const decision_case cases[] = {
        {"absent", {"a"}, "NONE", false, false, 1, 0},
        {"absent and dropped", {"a", "GONE"}, "NONE", false, false, 0, 0},
        {"current", {"a"}, "a", false, false, 0, 0},
        {"older release", {"a", "b"}, "a", false, false, 1, 0},
        {"dropped by the release", {"a", "GONE"}, "a", false, false, 0, 1},
        {"tile wanted, absent", {"t"}, "NONE", true, true, 1, 0},
        {"tile wanted, current", {"t"}, "t", true, true, 0, 0},
        {"tile unwanted, absent", {"t"}, "NONE", false, true, 0, 0},
        {"tile unwanted, current", {"t"}, "t", false, true, 0, 1},
    };
    for (const decision_case& c : cases)
    {
        // Each case starts from an empty table, so newest_row(0) is always this case's row.
        sim_info.clear();
        // Called before any selection so that the "tile unwanted" cases, which follow cases that
        // selected tile (3, 4), see no tile taken.
        scenery_take_none();
        file_history_struct file = ins_make_file("Resources/f.txt", c.history, c.sig_have);
        // The tile file covers exactly the one tile at longitude 3, latitude 4, the same one
        // ins_select_tile(3, 4) picks.
        if (c.tile_file)
        {
            file.row().has_tiles = 1;
            file.row().tile_lon_min = file.row().tile_lon_max = 3;
            file.row().tile_lat_min = file.row().tile_lat_max = 4;
        }
        if (c.tiles_selected)
            ins_select_tile(3, 4);
        // Starting each mark at the opposite value shows choose_files writes both marks rather
        // than only setting them; e.g. a case expecting fetch 0 starts with fetch 1.
        file.row().fetch = 1 - c.expect_fetch; // earlier marks are replaced
        file.row().remove = 1 - c.expect_remove;
        sim_info.files.push_back(file);
        EXPECT_EQ(choose_files(s_dest, 1), 1) << c.name;
        EXPECT_EQ(newest_row(0).fetch, c.expect_fetch) << c.name;
        EXPECT_EQ(newest_row(0).remove, c.expect_remove) << c.name;
    }
    // Checked once after every case, since m_screens keeps recording across the loop.
    EXPECT_TRUE(m_screens.select_questions().empty());
}

TEST_F(FileChoice, RowsOutsideTheFilterAreNeitherFetchedNorRemoved)
{
    sim_info.files.push_back(ins_make_file("win.dll", {"a"}, "NONE"));
    newest_row(0).os = INS_OS_WIN;
    newest_row(0).fetch = 1;
    sim_info.files.push_back(ins_make_file("regional.dsf", {"a", "GONE"}, "a"));
    newest_row(1).scenery_class = INS_SCENERY_REGIONAL;
    newest_row(1).remove = 1;
    // With a Linux target, the Windows row and the regional scenery row fall outside the filter,
    // so their preset marks must come back cleared.
    stg[STG_TARGET_OS] = INS_OS_LIN;
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(newest_row(i).fetch, 0);
        EXPECT_EQ(newest_row(i).remove, 0);
    }
}

TEST_F(FileChoice, LocalChangeIsAskedAboutOnceAndLogged)
{
    const test_temp_dir folder("log");
    const std::string log = folder + "log.txt";
    xer.open(log);
    sim_info.files.push_back(ins_make_file("A/one.txt", {"a", "b"}, "local"));
    sim_info.files.push_back(ins_make_file("A/two.txt", {"a", "GONE"}, "local"));
    // Answers are taken in queue order, one per question: first for one.txt, then for two.txt.
    m_screens.push_select_answer(SELECT_REPLACE);
    m_screens.push_select_answer(SELECT_REPLACE);
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    xer.close();

    ASSERT_EQ(m_screens.select_questions().size(), 2u);
    EXPECT_EQ(m_screens.select_questions()[0].path, "/opt/sim/A/one.txt");
    EXPECT_EQ(m_screens.select_questions()[0].removing, 0);
    EXPECT_EQ(m_screens.select_questions()[1].path, "/opt/sim/A/two.txt");
    EXPECT_EQ(m_screens.select_questions()[1].removing, 1);
    EXPECT_EQ(newest_row(0).fetch, 1);
    EXPECT_EQ(newest_row(0).remove, 0);
    EXPECT_EQ(newest_row(1).fetch, 0);
    EXPECT_EQ(newest_row(1).remove, 1);
    // Each asked row logs one line with two spaces between fields, sig_want being the newest
    // history entry ("GONE" for a dropped file).
    EXPECT_EQ(test_read_file(log), "File: /opt/sim/A/one.txt  sig_want=b  sig_have=local\n"
                                   "File: /opt/sim/A/two.txt  sig_want=GONE  sig_have=local\n");
}

TEST_F(FileChoice, WithoutAskingALocalChangeIsReplaced)
{
    sim_info.files.push_back(ins_make_file("A/one.txt", {"a"}, "local"));
    sim_info.files.push_back(ins_make_file("A/two.txt", {"a", "GONE"}, "local"));
    // With asking off, each local change takes the release's choice: the changed file is fetched
    // and the dropped one removed.
    EXPECT_EQ(choose_files(s_dest, 0), 1);
    EXPECT_TRUE(m_screens.select_questions().empty());
    EXPECT_EQ(newest_row(0).fetch, 1);
    EXPECT_EQ(newest_row(1).remove, 1);
}

TEST_F(FileChoice, KeepingAFileLeavesItAlone)
{
    sim_info.files.push_back(ins_make_file("A/one.txt", {"a"}, "local"));
    sim_info.files.push_back(ins_make_file("A/two.txt", {"a", "GONE"}, "local"));
    m_screens.push_select_answer(SELECT_KEEP);
    m_screens.push_select_answer(SELECT_KEEP);
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    EXPECT_EQ(m_screens.select_questions().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(newest_row(i).fetch, 0);
        EXPECT_EQ(newest_row(i).remove, 0);
    }
}

// The answer for a whole folder covers the later changed files of exactly that folder.
TEST_F(FileChoice, FolderAnswersCoverTheSameFolderOnly)
{
    // Each folder answer is run once with the same four rows and a second answer of SELECT_KEEP.
    const struct
    {
        int answer;
        int fetch_in_folder; // of the later file in A/B/
    } cases[] = {{SELECT_REPLACE_FOLDER, 1}, {SELECT_KEEP_FOLDER, 0}};
    for (const auto& c : cases)
    {
        sim_info.clear();
        ins_scripted_screens screens;
        ins_set_screens(&screens);
        sim_info.files.push_back(ins_make_file("A/B/one.txt", {"a"}, "local"));
        sim_info.files.push_back(ins_make_file("A/B/C/deeper.txt", {"a"}, "local"));
        sim_info.files.push_back(ins_make_file("A/B/two.txt", {"a"}, "local"));
        sim_info.files.push_back(ins_make_file("A/B/known.txt", {"a", "b"}, "a"));
        // Traced: one.txt gets the folder answer; deeper.txt sits in A/B/C, another folder, so it
        // is asked again and kept; two.txt in A/B takes the folder answer without a question;
        // known.txt holds a known older signature and is never asked. Two questions in all.
        screens.push_select_answer(c.answer);
        screens.push_select_answer(SELECT_KEEP);
        EXPECT_EQ(choose_files(s_dest, 1), 1);
        ASSERT_EQ(screens.select_questions().size(), 2u);
        EXPECT_EQ(screens.select_questions()[1].path, "/opt/sim/A/B/C/deeper.txt");
        EXPECT_EQ(newest_row(0).fetch, c.fetch_in_folder);
        EXPECT_EQ(newest_row(1).fetch, 0);
        EXPECT_EQ(newest_row(2).fetch, c.fetch_in_folder);
        EXPECT_EQ(newest_row(3).fetch, 1); // recognised: never asked, whatever the folder's answer
    }
    // The lists live for one call only.
    ins_scripted_screens again;
    ins_set_screens(&again);
    again.set_select_fallback(SELECT_KEEP);
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    EXPECT_EQ(again.select_questions().size(), 3u);
}

TEST_F(FileChoice, CancelStopsAtOnceAndKeepsLaterMarks)
{
    sim_info.files.push_back(ins_make_file("a.txt", {"a"}, "NONE"));
    sim_info.files.push_back(ins_make_file("b.txt", {"a"}, "local"));
    sim_info.files.push_back(ins_make_file("c.txt", {"a"}, "NONE"));
    newest_row(2).remove = 1;
    for (file_history_struct& file : sim_info.files)
        file.row().progress_start = 0.25f;
    // a.txt is absent and is marked for fetch before b.txt is asked; cancelling there returns 0 at
    // once, so c.txt keeps its preset marks and no row's progress_start is recomputed.
    m_screens.push_select_answer(SELECT_CANCEL);
    EXPECT_EQ(choose_files(s_dest, 1), 0);
    EXPECT_EQ(newest_row(0).fetch, 1);
    EXPECT_EQ(newest_row(2).fetch, 0);
    EXPECT_EQ(newest_row(2).remove, 1);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(newest_row(i).progress_start, 0.25f);
}

TEST_F(FileChoice, UnscriptedQuestionCancelsRatherThanOverwrites)
{
    // With no screens set, select_alert answers SELECT_CANCEL (as the last test checks), so the
    // call ends undecided and the local row is left unmarked.
    ins_set_screens(nullptr);
    sim_info.files.push_back(ins_make_file("b.txt", {"a"}, "local"));
    EXPECT_EQ(choose_files(s_dest, 1), 0);
    EXPECT_EQ(newest_row(0).fetch, 0);
    EXPECT_EQ(newest_row(0).remove, 0);
}

TEST_F(FileChoice, ProgressStartIsTheShareOfWorkBeforeEachRow)
{
    const float sizes[] = {10, 5, 30, 60, 7};
    const char* const have[] = {"NONE", "a", "NONE", "NONE", "a"}; // rows 1 and 4 are current
    for (size_t i = 0; i < 5; ++i)
    {
        sim_info.files.push_back(ins_make_file("f" + std::to_string(i), {"a"}, have[i]));
        newest_row(i).installed_size = sizes[i];
    }
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    // Only rows 0, 2 and 3 are fetched, 100 in all; each value is the fetched size before the row
    // over the total: row 1 is 10/100, row 3 is 40/100, row 4 is 100/100.
    const float expected[] = {0.0f, 0.1f, 0.1f, 0.4f, 1.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(newest_row(i).progress_start, expected[i]) << i;
}

TEST_F(FileChoice, SizesAndCountsOfTheRun)
{
    sim_info.files.push_back(ins_make_file("a", {"a"}, "NONE"));
    sim_info.files.push_back(ins_make_file("b", {"a"}, "local")); // replaced silently here
    sim_info.files.push_back(ins_make_file("c", {"a", "GONE"}, "a"));
    sim_info.files.push_back(ins_make_file("d", {"a"}, "a"));
    // Fetched rows a and b give 1.5 + 2.25 = 3.75 to download and 3 + 4.5 = 7.5 to install; the
    // removed row c and current row d add nothing to the sizes despite their 100s. All these
    // values are exact in binary floating point, so EXPECT_EQ is exact.
    const float download[] = {1.5f, 2.25f, 100, 100};
    const float installed[] = {3, 4.5f, 100, 100};
    for (size_t i = 0; i < 4; ++i)
    {
        newest_row(i).download_size = download[i];
        newest_row(i).installed_size = installed[i];
    }
    const ins_disk_sizes sizes = recalc_disk_sizes();
    EXPECT_TRUE(m_screens.select_questions().empty());
    EXPECT_EQ(sizes.kb_to_download, 3.75f);
    EXPECT_EQ(sizes.kb_to_install, 7.5f);
    EXPECT_EQ(sizes.files_to_fetch, 2);
    EXPECT_EQ(sizes.files_to_remove, 1);
    EXPECT_FLOAT_EQ(newest_row(1).progress_start, 3.0f / 7.5f);
}

// The totals come back to the caller; the settings cells that the wizard keeps them in stay as they were.
TEST_F(FileChoice, NothingToFetchGivesHalfwayAndZeroTotals)
{
    // The value 5 marks the cells, so the check below shows recalc_disk_sizes leaves them
    // untouched.
    for (int cell = STG_KB_TO_DOWNLOAD; cell <= STG_FILES_TO_REMOVE; ++cell)
        stg[cell] = 5;
    sim_info.files.push_back(ins_make_file("a", {"a"}, "a"));
    sim_info.files.push_back(ins_make_file("b", {"a", "GONE"}, "NONE"));
    // Nothing is fetched, so the total is zero; every row then gets progress_start 0.5 instead of
    // a division by zero.
    const ins_disk_sizes sizes = recalc_disk_sizes();
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(newest_row(i).progress_start, 0.5f);
    EXPECT_EQ(sizes.kb_to_download, 0.0f);
    EXPECT_EQ(sizes.kb_to_install, 0.0f);
    EXPECT_EQ(sizes.files_to_fetch, 0);
    EXPECT_EQ(sizes.files_to_remove, 0);
    for (int cell = STG_KB_TO_DOWNLOAD; cell <= STG_FILES_TO_REMOVE; ++cell)
        EXPECT_EQ(stg[cell], 5) << cell;
}

TEST_F(FileChoice, EmptyTableIsDecided)
{
    EXPECT_EQ(choose_files(s_dest, 1), 1);
    EXPECT_EQ(recalc_disk_sizes().files_to_fetch, 0);
}

TEST_F(FileChoice, PayloadSourceNames)
{
    const struct
    {
        int kind;
        const char* path;
        const char* source;
    } cases[] = {
        {INS_PAYLOAD_FILE, "Resources/a b.txt", "Resources/a b.txt"},
        {INS_PAYLOAD_ZIP, "Resources/a.txt", "Resources/a.txt.zip"},
        {INS_PAYLOAD_7Z, "Resources/a.txt", "Resources/a.txt.7z"},
        {INS_PAYLOAD_FOLDER_ZIP, "Resources/fonts/a.ttf", "Resources/fonts.zip"},
        {INS_PAYLOAD_FOLDER_ZIP, "top.txt", ".zip"},
        {0x10, "odd.bin", "odd.bin"},
    };
    sim_info.files.push_back(ins_make_file("x", {"a"}, "NONE"));
    for (const auto& c : cases)
    {
        // Row 0's payload kind is changed for each case and read by suffix_for_file through the
        // row index 0; a folder archive is named after the file's folder, so a top-level file
        // gives just ".zip", and a kind outside the named ones keeps the path.
        newest_row(0).payload_kind = c.kind;
        EXPECT_EQ(suffix_for_file(c.path, 0), c.source) << c.kind << " " << c.path;
    }
}

// Rows: path, kind, fetch.
static void add_ticket_row(const char* path, int kind, int fetch)
{
    // Every row is absent with a one-entry history, so only the preset kind and fetch mark matter
    // to get_slot_set.
    sim_info.files.push_back(ins_make_file(path, {"a"}, "NONE"));
    sim_info.files.back().row().payload_kind = kind;
    sim_info.files.back().row().fetch = fetch;
}

TEST_F(FileChoice, TicketOfAFolderArchiveGathersItsFolder)
{
    add_ticket_row("M/a", INS_PAYLOAD_FOLDER_ZIP, 1);   // 0
    add_ticket_row("M/skip", INS_PAYLOAD_FILE, 0);      // 1: stepped over
    add_ticket_row("M/b", INS_PAYLOAD_FOLDER_ZIP, 1);   // 2
    add_ticket_row("M/c", INS_PAYLOAD_FOLDER_ZIP, 1);   // 3
    add_ticket_row("M/x/d", INS_PAYLOAD_FOLDER_ZIP, 1); // 4: another folder ends the set
    add_ticket_row("M/x/e", INS_PAYLOAD_FOLDER_ZIP, 1); // 5
    add_ticket_row("M/x/single", INS_PAYLOAD_ZIP, 1);   // 6: another kind ends the set
    add_ticket_row("N/f", INS_PAYLOAD_FOLDER_ZIP, 0);   // 7: not fetched
    add_ticket_row("N/g", INS_PAYLOAD_FOLDER_ZIP, 1);   // 8

    // The stale 42 shows get_slot_set replaces the list rather than appending to it.
    std::vector<int> rows = {42};
    // Returns the index after the set: from 0 it takes rows 0, 2 and 3, steps over the unfetched
    // row 1 without ending the set, and stops at row 4.
    EXPECT_EQ(get_slot_set(0, rows), 4);
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(get_slot_set(4, rows), 6);
    EXPECT_EQ(rows, (std::vector<int>{4, 5}));
    EXPECT_EQ(get_slot_set(6, rows), 7);
    EXPECT_EQ(rows, (std::vector<int>{6}));
    EXPECT_EQ(get_slot_set(7, rows), 9); // the first row joins only when it is fetched
    EXPECT_EQ(rows, (std::vector<int>{8}));
    EXPECT_EQ(get_slot_set(1, rows), 2); // not a folder archive: the row alone
    EXPECT_EQ(rows, (std::vector<int>{1}));
}

TEST(ScriptedScreens, AnswersInOrderThenTheFallback)
{
    ins_scripted_screens screens;
    // One queued answer is used first; after that, calls get ABORT_CLOSED until a fallback is set,
    // and every call, answered or not, is recorded.
    screens.push_abort_answer(ABORT_FIRST);
    EXPECT_EQ(screens.abort_alert("failed", "Stop", "ends it", "Go on", "retries"), ABORT_FIRST);
    EXPECT_EQ(screens.abort_alert("again", "a", "b", "c", "d"), ABORT_CLOSED);
    screens.set_abort_fallback(ABORT_SECOND);
    EXPECT_EQ(screens.abort_alert("third", "a", "b", "c", "d"), ABORT_SECOND);
    ASSERT_EQ(screens.abort_questions().size(), 3u);
    EXPECT_EQ(screens.abort_questions()[0].message, "failed");
    EXPECT_EQ(screens.abort_questions()[0].note_b, "retries");

    ins_set_screens(&screens);
    // Once installed, the program-level abort_alert goes through these screens and is recorded
    // with the others.
    EXPECT_EQ(abort_alert("through the program", "a", "b", "c", "d"), ABORT_SECOND);
    EXPECT_EQ(screens.abort_questions().size(), 4u);
    // With no screens, abort_alert gives ABORT_CLOSED and select_alert gives SELECT_CANCEL.
    ins_set_screens(nullptr);
    EXPECT_EQ(abort_alert("nobody scripted", "a", "b", "c", "d"), ABORT_CLOSED);
    EXPECT_EQ(select_alert("/x", 0), SELECT_CANCEL);
}
