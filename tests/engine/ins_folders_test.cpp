// labels: unit tsan
#include "core/engine/ins_folders.h"

#include "core/engine/ins_beneath.h"
#include "core/files/UTL_error.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_string.h"
#include "core/ui/hl_init.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/test_log.h"
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

// Deletions are reported through the log, which runs for the whole test program.
static testing::Environment* const s_log_environment =
    testing::AddGlobalTestEnvironment(new test_log_environment);

static err_code_t errno_error(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

static const err_code_t k_linked_folder = err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER);

static bool is_folder(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

static void make_file(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(test_write_file(path, "x"));
}

// The messages of the log lines written so far, without their time and level prefix.
static std::vector<std::string> logged_messages(const char* tag)
{
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4000), 4000, lines);
    std::vector<std::string> messages;
    const std::string marker = std::string(tag) + ": ";
    for (const std::string& line : lines)
    {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            messages.push_back(line.substr(at + marker.size()));
    }
    return messages;
}

static const char* const s_user_folders[] = {
    "Output",    "Output/FMS plans",  "Output/logbooks", "Output/replays", "Output/situations",
    "Resources", "Output/preferences"};

// An installation folder below a fresh temporary folder, not yet made, and a folder outside it that
// hostile links point to.
class FolderPreparation : public ins_engine_test
{
protected:
    void SetUp() override
    {
        ins_engine_test::SetUp();
        m_outside = m_base + "outside/";
        fs::create_directories(m_outside);
        m_dest = m_base + "deep/Nimbrel Demo/";
    }

    void add_row(const std::string& path, int fetch, int remove)
    {
        sim_info.files.push_back(ins_make_file(path, {"a"}, "a"));
        sim_info.files.back().row().fetch = fetch;
        sim_info.files.back().row().remove = remove;
        sim_info.files.back().row().installed = 1;
    }

    // Everything below the outside folder, so tests can show that nothing there changed.
    std::vector<std::string> outside_tree() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_outside))
            entries.push_back(entry.path().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    const test_temp_dir m_base{"prep"};
    std::string m_outside;
    std::string m_dest; // the installation folder that the preparation is given
};

TEST_F(FolderPreparation, MakesTheInstallationRowAndUserFolders)
{
    add_row("A/B/c.txt", 1, 0);
    add_row("A/d.txt", 1, 0);
    add_row("Kept/e.txt", 0, 0);    // not fetched
    add_row("Windows/f.dll", 1, 0); // outside the filter
    sim_info.files.back().row().os = INS_OS_WIN;
    stg[0] = INS_OS_LIN;

    EXPECT_EQ(make_dirs(m_dest), 0);
    EXPECT_TRUE(m_alerts.empty());
    for (const char* folder : {"A", "A/B"})
        EXPECT_TRUE(is_folder(m_dest + folder)) << folder;
    for (const char* folder : s_user_folders)
        EXPECT_TRUE(is_folder(m_dest + folder)) << folder;
    EXPECT_FALSE(exists(m_dest + "Kept"));
    EXPECT_FALSE(exists(m_dest + "Windows"));

    // Everything is there now: a second pass is quiet.
    EXPECT_EQ(make_dirs(m_dest), 0);
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(FolderPreparation, NothingToFetchStillMakesTheFixedFolders)
{
    EXPECT_EQ(make_dirs(m_dest), 0);
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_TRUE(is_folder(m_dest));
    for (const char* folder : s_user_folders)
        EXPECT_TRUE(is_folder(m_dest + folder)) << folder;
}

TEST_F(FolderPreparation, InstallationFolderThatCannotBeMadeStopsTheRun)
{
    make_file(m_base + "plain");
    m_dest = m_base + "plain/Nimbrel/";
    add_row("A/c.txt", 1, 0);
    EXPECT_EQ(make_dirs(m_dest), errno_error(ENOTDIR));
    ASSERT_EQ(m_alerts.size(), 1u);
    const alert_record& alert = m_alerts[0];
    EXPECT_EQ(alert.line1, "I am unable to install or update Nimbrel. An error occurred while creating new "
                           "folders. Make sure you are installing to a directory that you have access to!");
    EXPECT_EQ(alert.line2, "Error: " + error_str(errno_error(ENOTDIR)));
    EXPECT_EQ(alert.line3, "Install Location: " + m_dest);
    EXPECT_EQ(alert.line4, "Install Path:" + m_base + "plain/Nimbrel");
    EXPECT_EQ(alert.mode, alert_mode_warning);
    EXPECT_EQ(alert.source, "source_code/app/Installer-f/utils");
    EXPECT_EQ(alert.line, 257);
}

TEST_F(FolderPreparation, RowFolderThatCannotBeMadeStopsBeforeTheFixedFolders)
{
    make_file(m_dest + "A");
    add_row("A/B/c.txt", 1, 0);
    EXPECT_EQ(make_dirs(m_dest), errno_error(ENOTDIR));
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(m_alerts[0].line4, "Install Path:" + m_dest + "A");
    EXPECT_FALSE(exists(m_dest + "Output"));
}

TEST_F(FolderPreparation, FixedFolderFailuresAreReportedButDoNotStopTheRun)
{
    make_file(m_dest + "Output");
    EXPECT_EQ(make_dirs(m_dest), 0);
    EXPECT_EQ(m_alerts.size(), 6u); // "Output/" and its five folders
    EXPECT_TRUE(is_folder(m_dest + "Resources"));
}

TEST_F(FolderPreparation, EmptyInstallationFolderIsRefused)
{
    m_dest.clear();
    EXPECT_EQ(make_dirs(m_dest), errno_error(ENOENT));
    EXPECT_EQ(m_alerts.size(), 1u);
}

// A link inside the installation that points outside it never leads a folder to be made out there.
TEST_F(FolderPreparation, HostileLinksNeverLeadOutside)
{
    fs::create_directories(m_dest);
    fs::create_directory_symlink(m_outside, m_dest + "A");
    fs::create_directory_symlink(m_outside, m_dest + "Output");
    add_row("A/B/c.txt", 1, 0);
    std::string failed;
    EXPECT_EQ(make_dirs(m_dest, nullptr, nullptr, &failed), k_linked_folder);
    EXPECT_EQ(failed, m_dest + "A");
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(m_alerts[0].line2, "Error: " + error_str(k_linked_folder));
    EXPECT_EQ(m_alerts[0].line4, "Install Path:" + m_dest + "A");

    sim_info.clear();
    m_alerts.clear();
    EXPECT_EQ(make_dirs(m_dest), 0);
    EXPECT_EQ(m_alerts.size(), 6u);
    EXPECT_TRUE(outside_tree().empty());
}

// ---- Many folders, and their letter case ----------------------------------------------------------------

// Every entry below `root`, relative, each with its kind: "d " a folder, "f " a file, "l " a link.
static std::vector<std::string> tree_of(const std::string& root)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        const char* kind = entry.is_symlink() ? "l " : entry.is_directory() ? "d " : "f ";
        entries.push_back(kind + entry.path().string().substr(root.size()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Puts `entries` below `root`: "x/" a folder, "x@" a link to `outside`, anything else a file.
static void plant(const std::string& root, const std::vector<std::string>& entries,
                  const std::string& outside)
{
    fs::create_directories(root);
    for (const std::string& entry : entries)
    {
        if (entry.back() == '/')
            fs::create_directories(root + entry);
        else if (entry.back() == '@')
            fs::create_directory_symlink(outside, root + entry.substr(0, entry.size() - 1));
        else
            make_file(root + entry);
    }
}

// What make_dirs did before it kept its listings: each folder made on its own by beneath_make_folder, which
// corrects the letter case afresh, in the same order (row folders in byte order, stopping at the first
// failure that counts, then the user folders). The yardstick of the on-disk results.
static err_code_t make_dirs_one_by_one(const std::string& root, const std::vector<std::string>& rows)
{
    std::set<std::string> folders;
    for (std::string path : rows)
        for (size_t slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/'))
        {
            path.erase(slash);
            folders.insert(path);
        }
    for (const std::string& folder : folders)
    {
        const err_code_t code = beneath_make_folder(root, folder);
        if (show_make_dir_err(code))
            return code;
    }
    for (const char* folder : s_user_folders)
        beneath_make_folder(root, folder);
    return 0;
}

// The letter-case correction on (as the program runs), put back afterwards.
class FolderLetterCase : public FolderPreparation
{
protected:
    void SetUp() override
    {
        FolderPreparation::SetUp();
        m_saved_case = case_sensitive;
        case_sensitive = 1;
        m_reference = m_base + "reference/Nimbrel Demo/";
    }
    void TearDown() override
    {
        case_sensitive = m_saved_case;
        FolderPreparation::TearDown();
    }

    void add_rows(const std::vector<std::string>& rows)
    {
        for (const std::string& row : rows)
            add_row(row, 1, 0);
    }

    int m_saved_case = 0;
    std::string m_reference;
};

// 10,000 new leaf folders below 1,000 top folders, some of which exist in another letter case and some of
// which the rows spell in two cases: every parent that existed is listed at most once, a folder made in
// the run is never listed, and the tree is the one that folder-by-folder creation makes.
TEST_F(FolderLetterCase, TenThousandFoldersListEachParentAtMostOnce)
{
    std::vector<std::string> existing;
    for (int top = 0; top < 1000; top += 10)
    {
        existing.push_back(stl_printf("TOP%03d/", top));
        existing.push_back(stl_printf("TOP%03d/SUB3/", top));
    }
    std::vector<std::string> rows;
    for (int top = 0; top < 1000; ++top)
        for (int sub = 0; sub < 10; ++sub)
        {
            // Odd top folders come in two spellings: the first made decides the case of the others.
            const char* spelling =
                top % 2 == 1 && sub % 2 == 1 ? "ToP%03d/sub%d/file.txt" : "top%03d/Sub%d/file.txt";
            rows.push_back(stl_printf(spelling, top, sub));
        }
    plant(m_dest, existing, m_outside);
    plant(m_reference, existing, m_outside);
    add_rows(rows);

    uint64_t listings = 0;
    EXPECT_EQ(make_dirs(m_dest, &listings), 0);
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_EQ(make_dirs_one_by_one(m_reference, rows), 0);
    const size_t folders_before = existing.size() + 1; // and the installation folder
    EXPECT_GE(listings, 1u);
    EXPECT_LE(listings, folders_before);
    const std::vector<std::string> made = tree_of(m_dest);
    EXPECT_EQ(made, tree_of(m_reference));
    EXPECT_EQ(made.size(), existing.size() + 1000 - 100 + 10000 - 100 + 7); // not one folder in two cases
}

// What the correction makes of a row's folders, against what folder-by-folder creation makes of them; the
// row files then land through the one-off road in both trees, which must stay alike.
struct letter_case_case
{
    const char* name;
    std::vector<std::string> existing;
    std::vector<std::string> rows;
    const char* expected_folder; // a folder that must be there afterwards, as spelled on disk
    err_code_t result;           // of make_dirs
    const char* failed;          // the folder that a failure names, below the installation folder
};

static const letter_case_case s_letter_case_cases[] = {
    {"existing folder in another case", {"Data/"}, {"data/x.txt"}, "Data", 0, ""},
    {"new folder below it", {"Data/"}, {"data/New/x.txt"}, "Data/New", 0, ""},
    {"new folder below a new folder", {}, {"New/Deeper/x.txt"}, "New/Deeper", 0, ""},
    {"deep existing folders in another case", {"Data/Sub/"}, {"DATA/sub/More/x.txt"}, "Data/Sub/More", 0, ""},
    {"a folder made in the run serves later spellings",
     {},
     {"new/a.txt", "NEW/b/c.txt", "nEw/B/d/e.txt"},
     "NEW/b/d",
     0,
     ""},
    {"a folder there as spelled is taken as spelled",
     {"data/", "Data/"},
     {"Data/y.txt", "data/z.txt"},
     "Data",
     0,
     ""},
    {"a file in the folder's place", {"data"}, {"Data/x/y.txt"}, "", errno_error(ENOTDIR), "Data"},
    // The failure names the link as it is on disk.
    {"a link in another case", {"Data@"}, {"data/new/x.txt"}, "", k_linked_folder, "Data"},
    {"a fixed folder below a row folder in another case", {}, {"output/x.txt"}, "output/FMS plans", 0, ""},
};

static void PrintTo(const letter_case_case& c, std::ostream* out)
{
    *out << c.name;
}

// Each case alone, and among enough other folders that the preparation shares the folders out among
// threads: the results are those of folder-by-folder creation either way.
class FolderLetterCaseTable : public FolderLetterCase,
                              public testing::WithParamInterface<std::tuple<letter_case_case, bool>>
{
};

// The tree without the folders of the padding rows, which a preparation that failed may have made in part.
static std::vector<std::string> without_padding(std::vector<std::string> tree)
{
    tree.erase(std::remove_if(tree.begin(), tree.end(),
                              [](const std::string& entry) { return entry.compare(2, 3, "pad") == 0; }),
               tree.end());
    return tree;
}

TEST_P(FolderLetterCaseTable, KeepsTheResultsOfFolderByFolderCreation)
{
    const letter_case_case& c = std::get<0>(GetParam());
    std::vector<std::string> rows = c.rows;
    if (std::get<1>(GetParam()))
        for (int i = 0; i < 300; ++i)
            rows.push_back(stl_printf("pad%03d/f.txt", i));
    plant(m_dest, c.existing, m_outside);
    plant(m_reference, c.existing, m_outside);
    add_rows(rows);
    const err_code_t expected = c.result;
    std::string failed;
    EXPECT_EQ(make_dirs(m_dest, nullptr, nullptr, &failed), expected);
    EXPECT_EQ(failed, expected == 0 ? std::string() : m_dest + c.failed);
    EXPECT_EQ(m_alerts.size(), expected == 0 ? 0u : 1u);
    EXPECT_EQ(make_dirs_one_by_one(m_reference, rows), expected);
    if (*c.expected_folder != '\0')
    {
        EXPECT_TRUE(is_folder(m_dest + c.expected_folder));
    }
    for (const std::string& row : c.rows)
        EXPECT_EQ(beneath_replace_file(m_dest, row, "x", 0644),
                  beneath_replace_file(m_reference, row, "x", 0644))
            << row;
    if (expected == 0)
        EXPECT_EQ(tree_of(m_dest), tree_of(m_reference));
    else
        EXPECT_EQ(without_padding(tree_of(m_dest)), without_padding(tree_of(m_reference)));
    EXPECT_TRUE(outside_tree().empty());
}

static std::string letter_case_name(const testing::TestParamInfo<std::tuple<letter_case_case, bool>>& param)
{
    std::string name;
    for (const char* c = std::get<0>(param.param).name; *c != '\0'; ++c)
        if (isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + (std::get<1>(param.param) ? "AmongManyFolders" : "");
}

INSTANTIATE_TEST_SUITE_P(cases, FolderLetterCaseTable,
                         testing::Combine(testing::ValuesIn(s_letter_case_cases), testing::Bool()),
                         letter_case_name);

TEST_F(FolderPreparation, DeletionRemovesTheFileAndFoldersLeftEmpty)
{
    const struct
    {
        bool other_file_in_a; // A/ holds something besides B/
        bool a_remains;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases)
    {
        fs::remove_all(m_base + "deep");
        sim_info.clear();
        make_file(m_dest + "A/B/c.txt");
        make_file(m_dest + "Z/keep.txt");
        if (c.other_file_in_a)
            make_file(m_dest + "A/.hidden");
        add_row("A/B/c.txt", 0, 1);
        add_row("Z/keep.txt", 0, 0);

        EXPECT_EQ(delete_files(m_dest), 0);
        EXPECT_FALSE(exists(m_dest + "A/B"));
        EXPECT_EQ(exists(m_dest + "A"), c.a_remains);
        EXPECT_TRUE(exists(m_dest + "Z/keep.txt"));
        EXPECT_TRUE(is_folder(m_dest));
        EXPECT_EQ(newest_row(0).sig_have, "NONE");
        EXPECT_EQ(newest_row(0).installed, 0);
        EXPECT_EQ(newest_row(1).sig_have, "a");
        EXPECT_EQ(newest_row(1).installed, 1);
    }
    const std::vector<std::string> messages = logged_messages("I/INS");
    ASSERT_GE(messages.size(), 5u);
    const std::vector<std::string> last(messages.end() - 2, messages.end());
    EXPECT_EQ(last[0], "Deleting file " + m_dest + "A/B/c.txt: ");
    EXPECT_EQ(last[1], "Deleting file " + m_dest + "A/B/: ");
    EXPECT_EQ(messages[messages.size() - 3], "Deleting file " + m_dest + "A/: ");
}

TEST_F(FolderPreparation, MissingFileIsLoggedAndCountsAsGone)
{
    fs::create_directories(m_dest + "A");
    make_file(m_dest + "A/other.txt");
    add_row("A/missing.txt", 0, 1);
    EXPECT_EQ(delete_files(m_dest), 0);
    EXPECT_EQ(newest_row(0).sig_have, "NONE");
    EXPECT_EQ(newest_row(0).installed, 0);
    const std::vector<std::string> messages = logged_messages("I/INS");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "Deleting file " + m_dest + "A/missing.txt: " + error_str(errno_error(ENOENT)));
    EXPECT_TRUE(is_folder(m_dest + "A"));
}

TEST_F(FolderPreparation, FailedDeletionIsReturnedAndTheRunContinues)
{
    fs::create_directories(m_dest + "folder");
    make_file(m_dest + "b.txt");
    add_row("folder", 0, 1); // a folder where the release had a file
    add_row("b.txt", 0, 1);
    EXPECT_EQ(delete_files(m_dest), errno_error(EISDIR));
    EXPECT_TRUE(is_folder(m_dest + "folder"));
    EXPECT_FALSE(exists(m_dest + "b.txt"));
    EXPECT_EQ(newest_row(0).sig_have, "NONE"); // as the release intends, whatever the outcome
    EXPECT_TRUE(m_alerts.empty());
}

// Links inside the installation that point outside it: nothing outside is deleted.
TEST_F(FolderPreparation, HostileLinksNeverLeadDeletionOutside)
{
    make_file(m_outside + "B/c.txt");
    make_file(m_outside + "target.txt");
    fs::create_directories(m_outside + "empty");
    fs::create_directories(m_dest + "Real");
    fs::create_directory_symlink(m_outside, m_dest + "A");
    fs::create_directory_symlink(m_outside + "empty", m_dest + "Real/Linked");
    fs::create_symlink(m_outside + "target.txt", m_dest + "link.txt");
    const std::vector<std::string> before = outside_tree();

    add_row("A/B/c.txt", 0, 1);         // through a linked parent
    add_row("Real/Linked/x.txt", 0, 1); // through a linked parent that leads to an empty folder
    add_row("link.txt", 0, 1);          // a link itself is the file: the link goes, not its target
    EXPECT_EQ(delete_files(m_dest), k_linked_folder);

    EXPECT_EQ(outside_tree(), before);
    EXPECT_TRUE(exists(m_dest + "A"));
    EXPECT_TRUE(exists(m_dest + "Real/Linked"));
    EXPECT_FALSE(exists(m_dest + "link.txt"));
    const std::vector<std::string> messages = logged_messages("I/INS");
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Deleting file " + m_dest + "A/B/c.txt: " + error_str(k_linked_folder)),
              messages.end());
}

// A run's preparation: make_dirs, delete_files, make_dirs again. The second call walks the row folders again
// only when the deletions removed a folder, and then every folder a fetched file needs is back; the
// installation folder and the fixed user folders, with their alerts, are made by every call.
TEST_F(FolderPreparation, TheCallAfterTheDeletionsRemakesOnlyWhatTheyRemoved)
{
    const struct
    {
        const char* name;
        std::vector<std::string> planted; // files there before the run, below the installation folder
        std::vector<std::string> fetched; // rows to fetch
        std::vector<std::string> removed; // rows to remove
        bool deletions;                   // delete_files runs between the two calls
        uint64_t second_row_folders;      // row folders the second call made or found
        size_t second_alerts;
    } cases[] = {
        {"the deletions leave every folder",
         {"A/B/old.txt", "A/B/keep.txt"},
         {"A/B/new.txt", "C/d.txt"},
         {"A/B/old.txt"},
         true,
         0,
         0},
        {"nothing to delete", {}, {"A/B/new.txt"}, {}, true, 0, 0},
        {"the deletions empty folders that fetched files need",
         {"A/B/old.txt"},
         {"A/B/new.txt", "C/d.txt"},
         {"A/B/old.txt"},
         true,
         3,
         0},
        {"the deletions empty a folder that no fetched file needs",
         {"X/old.txt"},
         {"A/new.txt"},
         {"X/old.txt"},
         true,
         1,
         0},
        {"a fixed folder is in the way", {"Output"}, {"A/new.txt"}, {}, true, 0, 6},
        {"two calls without deletions", {}, {"A/B/new.txt"}, {}, false, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base + "deep");
        sim_info.clear();
        m_alerts.clear();
        for (const std::string& file : c.planted)
            make_file(m_dest + file);
        for (const std::string& row : c.fetched)
            add_row(row, 1, 0);
        for (const std::string& row : c.removed)
            add_row(row, 0, 1);

        ASSERT_EQ(make_dirs(m_dest), 0);
        const size_t first_alerts = m_alerts.size();
        if (c.deletions)
        {
            EXPECT_EQ(delete_files(m_dest), 0);
        }
        uint64_t row_folders = 99;
        EXPECT_EQ(make_dirs(m_dest, nullptr, &row_folders), 0);

        EXPECT_EQ(row_folders, c.second_row_folders);
        EXPECT_EQ(m_alerts.size() - first_alerts, c.second_alerts);
        EXPECT_EQ(first_alerts, c.second_alerts);
        for (const std::string& row : c.fetched)
            EXPECT_TRUE(is_folder(fs::path(m_dest + row).parent_path().string())) << row;
        for (const std::string& row : c.removed)
            EXPECT_FALSE(exists(m_dest + row)) << row;
        for (const char* folder : s_user_folders)
            EXPECT_EQ(is_folder(m_dest + folder), c.second_alerts == 0 || folder[0] == 'R') << folder;
    }
}

TEST(Beneath, RefusesPathsThatCouldLeaveTheRoot)
{
    const test_temp_dir root("beneath");
    make_file(root + "inner/x.txt");
    for (const char* relative :
         {"", "/etc", "a//b", "..", "../x", "inner/../../x", "./inner", "inner/.", "//"})
    {
        EXPECT_EQ(beneath_make_folder(root, relative), errno_error(EINVAL)) << relative;
        EXPECT_EQ(beneath_delete(root, relative), errno_error(EINVAL)) << relative;
    }
    EXPECT_TRUE(exists(root + "inner/x.txt"));
    EXPECT_EQ(beneath_make_folder(root + "missing/", "a"), errno_error(ENOENT));
    EXPECT_EQ(beneath_delete("", "inner/x.txt"), errno_error(EINVAL));
    EXPECT_EQ(beneath_make_folder(root, "inner/new/deeper/"), 0);
    EXPECT_TRUE(is_folder(root + "inner/new/deeper"));
    EXPECT_EQ(beneath_delete(root, "inner/new/"), errno_error(ENOTEMPTY));
    EXPECT_EQ(beneath_delete(root, "inner/new/deeper/"), 0);
    EXPECT_EQ(beneath_delete(root, "inner/x.txt/"), errno_error(ENOTDIR));
}
