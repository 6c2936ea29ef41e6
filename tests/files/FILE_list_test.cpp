// labels: unit
#include "core/files/FILE_list.h"

#include "core/files/UTL_commands.h"
#include "core/thread/UTL_log.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_init.h"
#include "tests/files/app_folder_support.h"
#include "tests/support/test_log.h"
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Checks the folder listing, its name sort and the finders built on it against real files, folders
// and links that FILE_list_app creates under app_path before each test. Most tests go through
// list(), which calls opensave_getitems with a filter number and pairs each returned name with its
// kind, so a whole listing is compared in one expectation. The sort tests compare
// opensave_sort_items with exchange_sort, a plain quadratic reference, and carry each name's input
// position in the kinds vector to show how names equal but for case get reordered. The alert test
// changes the alert recorder and the death test style and puts both back afterwards; the command
// table test adds commands to the global table and leaves them there.
typedef std::vector<std::pair<std::string, file_type_t>> listing;

// The listing warns through the log, which runs for the whole test program.
static testing::Environment* const s_log_environment =
    testing::AddGlobalTestEnvironment(new test_log_environment);

// make() builds entries under app_path and list() reads one folder back through the listing, so
// each test states its tree and its expected listings side by side.
class FILE_list_app : public private_app_folder
{
protected:
    // Creates the entries below the application folder: names ending in "/" are folders.
    void make(std::initializer_list<const char*> entries)
    {
        for (const std::string entry : entries)
        {
            // A trailing slash picks mkdir over a one-byte file; an ASSERT here returns only from
            // make(), so a failed entry skips the remaining ones while the calling test goes on
            // after reporting it.
            if (entry.back() == '/')
                ASSERT_EQ(mkdir((app_path + entry).c_str(), 0755), 0) << entry;
            else
                ASSERT_TRUE(test_write_file(app_path + entry, "x")) << entry;
        }
    }

    static listing list(const std::string& path, file_type_t filter)
    {
        // Both vectors start with a stale entry to show the listing replaces their contents
        // instead of appending: no expected listing contains "stale" or kind 99.
        std::vector<std::string> names = {"stale"};
        std::vector<file_type_t> kinds = {99};
        const int count = opensave_getitems(path, filter, names, kinds, "ignored");
        // The count must match what was stored, and names and kinds must stay parallel, since the
        // loop below reads both at the same index.
        EXPECT_EQ(count, static_cast<int>(names.size()));
        EXPECT_EQ(names.size(), kinds.size());
        listing result;
        for (size_t i = 0; i < names.size(); ++i)
            result.emplace_back(names[i], kinds[i]);
        return result;
    }
};

TEST_F(FILE_list_app, HiddenEntriesDependOnTheFilter)
{
    make({"Aircraft/", ".config", ".hidden dir/", "readme", "b.txt"});
    // Names starting with a dot drop out under file_type_any but stay under file_type_everything;
    // either way the order ignores case, so "Aircraft" precedes "b.txt", and folders come back as
    // kind 1, files as 0.
    EXPECT_EQ(list("", file_type_any), (listing{{"Aircraft", 1}, {"b.txt", 0}, {"readme", 0}}));
    EXPECT_EQ(list("", file_type_everything),
              (listing{{".config", 0}, {".hidden dir", 1}, {"Aircraft", 1}, {"b.txt", 0}, {"readme", 0}}));
    // An absolute folder path lists the same entries as the empty relative path.
    EXPECT_EQ(list(app_path, file_type_any), list("", file_type_any));
}

TEST_F(FILE_list_app, KindsFollowTheExtensionTable)
{
    // The names vary the extension, its letter case, a second extension and the bare extension
    // alone, so each filter below shows exactly which names it accepts.
    make({"x.Acf", "y.inst", "z.acf/", "plain/", "w.WPN", "p.png", "q.BMP", "t.txt", "j.joy", "s.acf.inst",
          ".acf", "acf", "n.ixn", "r.pss"});
    // Under filter 3 the extension match ignores case ("x.Acf") and also takes a folder ("z.acf"),
    // which then carries kind 3 instead of 1; "s.acf.inst", ".acf" and "acf" are left out, and the
    // plain folder stays as kind 1.
    EXPECT_EQ(list("", 3), (listing{{"plain", 1}, {"x.Acf", 3}, {"z.acf", 3}}));
    // Filter 16 takes its own .inst names and the .acf names as well, each tagged with its own
    // kind.
    EXPECT_EQ(list("", 16),
              (listing{{"plain", 1}, {"s.acf.inst", 16}, {"x.Acf", 3}, {"y.inst", 16}, {"z.acf", 3}}));
    EXPECT_EQ(list("", file_type_folder), (listing{{"plain", 1}}));
    // Filter 13 accepts both ".png" and ".BMP", so letter case does not matter here either.
    EXPECT_EQ(list("", 13), (listing{{"p.png", 13}, {"plain", 1}, {"q.BMP", 13}}));
    EXPECT_EQ(list("", 21), (listing{{"j.joy", 21}}));
    // Filters 6, 18 and 22 list nothing at all, not even the plain folder, and filters 21 and 20
    // give their single file without it.
    EXPECT_EQ(list("", 6), listing{});
    EXPECT_EQ(list("", 17), (listing{{"plain", 1}, {"r.pss", 17}}));
    EXPECT_EQ(list("", 20), (listing{{"n.ixn", 20}}));
    EXPECT_EQ(list("", 18), listing{});
    EXPECT_EQ(list("", 22), listing{});
    // Filters 0 and 2 give only the kinds 0 and 1.
    for (const auto& entry : list("", file_type_any))
        EXPECT_TRUE(entry.second == 0 || entry.second == 1) << entry.first;
}

TEST_F(FILE_list_app, ReservedFoldersAreNotListed)
{
    make({"Global Scenery/", "Global Scenery 2/", "custom scenery/", "Custom Scenery/", "Plugins/",
          "My Plugins/", "COCKPIT/", "Resources/", "liveries/", "cockpits/"});
    // Under the folder filter seven of the ten folders are held back, and spelling matters:
    // "Custom Scenery" and "cockpits" are listed while "custom scenery" and "COCKPIT" are not.
    EXPECT_EQ(list("", file_type_folder),
              (listing{{"cockpits", 1}, {"Custom Scenery", 1}, {"My Plugins", 1}}));
    // All ten folders appear under file_type_any, so the held-back names act only under the folder
    // filter.
    EXPECT_EQ(list("", file_type_any).size(), 10u);
}

TEST_F(FILE_list_app, MarkerFilesAbandonTheListing)
{
    make({"Aircraft/", "Aircraft/a.acf", "Aircraft/b.acf", "Aircraft/LIBRARY.TXT", "Other/", "Other/c.acf",
          "Other/dont_search_here.txt", "Nav/", "Nav/Earth Nav Data/", "Nav/d.acf", "library.txt", "e.acf"});
    // Each folder holds something that empties its whole listing under filter 3: a LIBRARY.TXT
    // file, a dont_search_here.txt file or an "Earth Nav Data" subfolder; the .acf files beside
    // them are dropped too.
    EXPECT_EQ(list("Aircraft/", 3), listing{});
    EXPECT_EQ(list("Other/", 3), listing{});
    EXPECT_EQ(list("Nav/", 3), listing{});
    // The same folder lists normally under file_type_any and under filter 16, so whether the
    // listing is abandoned depends on the filter.
    EXPECT_EQ(list("Aircraft/", file_type_any), (listing{{"a.acf", 0}, {"b.acf", 0}, {"LIBRARY.TXT", 0}}));
    EXPECT_EQ(list("Aircraft/", 16), (listing{{"a.acf", 3}, {"b.acf", 3}}));
    // A marker file counts only below a path given; the application folder itself is listed.
    EXPECT_EQ(list("", 3), (listing{{"Aircraft", 1}, {"e.acf", 3}, {"Nav", 1}, {"Other", 1}}));
}

TEST_F(FILE_list_app, DocumentFiltersWalkTowardsTheirFolder)
{
    make({"Output/", "Output/situations/", "Output/situations/old/", "Output/situations/a.sit",
          "Output/replays/", "Aircraft/", "airfoils x/", "Weapons/", "weapons2/", "w.wpn"});
    // Filter 8 shows at each level only the folder leading on towards its files; inside the folder
    // holding them, the .sit file and its subfolder "old" are both listed.
    EXPECT_EQ(list("", 8), (listing{{"Output", 1}}));
    EXPECT_EQ(list("Output/", 8), (listing{{"situations", 1}}));
    EXPECT_EQ(list("Output/situations/", 8), (listing{{"a.sit", 8}, {"old", 1}}));
    // Filter 9 follows a different branch of the same Output folder.
    EXPECT_EQ(list("Output/", 9), (listing{{"replays", 1}}));
    EXPECT_EQ(list("", 4), (listing{{"airfoils x", 1}}));
    // Both "Weapons" and "weapons2" are kept, so this folder match is not an exact, case-sensitive
    // name.
    EXPECT_EQ(list("", 5), (listing{{"w.wpn", 5}, {"Weapons", 1}, {"weapons2", 1}}));
    // The folder test reads the path as passed in: given in full, Output no longer leads anywhere.
    EXPECT_EQ(list(app_path, 8), listing{});
}

TEST_F(FILE_list_app, DanglingLinksAndDirCharsAreSkipped)
{
    // Names containing ':' or '\' must be left out of the listing.
    make({"good", "a:b", "back\\slash"});
    ASSERT_EQ(symlink((app_path + "missing").c_str(), (app_path + "dangling").c_str()), 0);
    ASSERT_EQ(symlink((app_path + "good").c_str(), (app_path + "link").c_str()), 0);
    // The dangling link is dropped, the link to a file is listed as a plain file of kind 0, and
    // neither odd name appears.
    EXPECT_EQ(list("", file_type_everything), (listing{{"good", 0}, {"link", 0}}));

    std::vector<std::string> lines;
    // Reads back every line the log holds, which includes lines from earlier tests, since the log
    // runs for the whole program.
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4000), 4000, lines);
    int warnings = 0;
    for (const std::string& line : lines)
    {
        if (line.find(
                "W/SYS: Found file or folder with a dirchar in filename: a:b. I'm ignoring this file or "
                "folder and wont list it in the file listing") != std::string::npos)
            ++warnings;
    }
    // The colon name warns exactly once; the backslash name gives no line with this text.
    EXPECT_EQ(warnings, 1);
}

TEST_F(FILE_list_app, MissingFoldersListAsEmpty)
{
    // A folder that does not exist gives an empty listing, not a failure.
    EXPECT_EQ(list("Nowhere/", file_type_any), listing{});
    // An absolute path outside the application folder is listed as well.
    EXPECT_FALSE(list("/", file_type_folder).empty());
}

TEST_F(FILE_list_app, PathWithoutTrailingSlashIsAnAssertion)
{
    make({"Aircraft/"});
    // Fork without re-running the test, so that the child lists this test's folder.
    testing::FLAGS_gtest_death_test_style = "fast";
    // The recorder writes each alert on one stderr line with fields split by '|', so EXPECT_EXIT
    // can match it; the pattern escapes each '|' because it is a regular expression.
    MACIBM_alert_set_recorder(
        [](const alert_record& alert)
        {
            fprintf(stderr, "alert %d: %s|%s|%s|%s at %s:%d\n", alert.mode, alert.line1.c_str(),
                    alert.line2.c_str(), alert.line3.c_str(), alert.line4.c_str(), alert.source.c_str(),
                    alert.line);
        });
    // A folder path without its trailing slash raises the alert and the child exits with code 1;
    // its stderr must hold the alert's four lines, the path and the source place that raised it.
    EXPECT_EXIT(list("Aircraft", file_type_any), testing::ExitedWithCode(1),
                "alert 3: Working path does not appear to be a directory!\\|This is not consistent with my "
                "labelling practices!\\|I need to end all paths with the directory indicator!\\|Aircraft at "
                "source_code/core/files/FILE_ops:677");
    // Both globals go back to their defaults, so later tests neither record alerts nor fork in the
    // fast style.
    MACIBM_alert_set_recorder(nullptr);
    testing::FLAGS_gtest_death_test_style = "threadsafe";
}

TEST(FILE_list, CommandTableListsItsPathComponents)
{
    // The commands land in the global command table and stay there; the unusual prefix keeps them
    // apart from any other entry.
    cmnd.add_cmd("zz_list_test/operation/quit", "Quit");
    cmnd.add_cmd("zz_list_test/view/x", "View");
    cmnd.add_cmd("zz_list_test/leaf", "Leaf");
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    // Filter 19 lists the command table rather than the disk: components with more path below them
    // come back as folders of kind 1, direct leaves with kind 19.
    EXPECT_EQ(opensave_getitems("zz_list_test/", 19, names, kinds, ""), 3);
    // Not sorted: "view" stays ahead of "leaf", in the order the commands were added.
    EXPECT_EQ(names, (std::vector<std::string>{"operation", "view", "leaf"})) << "the table's order";
    EXPECT_EQ(kinds, (std::vector<file_type_t>{1, 1, 19}));
    // An unknown prefix returns 0 and empties the vectors left filled by the previous call.
    EXPECT_EQ(opensave_getitems("no such prefix/", 19, names, kinds, ""), 0);
    EXPECT_TRUE(names.empty() && kinds.empty());
}

TEST(FILE_list, SortFollowsTheExchangeProcedure)
{
    // Each pair is an input and its expected order. Case is ignored, a prefix sorts first, and a
    // leading byte above 0x7f comes before letters because bytes compare as signed values. The
    // unstable case runs x,b,B,a to b,x,B,a to b,B,x,a to a,B,x,b to a,B,b,x, so b and B change
    // places.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"b", "A", "a"}, {"A", "a", "b"}},
        {{"a", "A", "b"}, {"a", "A", "b"}},
        {{"abc", "ab"}, {"ab", "abc"}},
        {{"apple", "\xC3\xA9t\xC3\xA9"}, {"\xC3\xA9t\xC3\xA9", "apple"}},
        {{"Z", "y", "X"}, {"X", "y", "Z"}},
        // Not a stable sort: an insertion in front of equal names reorders them.
        {{"x", "b", "B", "a"}, {"a", "B", "b", "x"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> names = c.first;
        std::vector<file_type_t> kinds;
        // Each kind starts as its input position, so after the sort it names the input slot its
        // name came from.
        for (size_t i = 0; i < names.size(); ++i)
            kinds.push_back(static_cast<file_type_t>(i));
        opensave_sort_items(names, kinds);
        EXPECT_EQ(names, c.second);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(c.first[static_cast<size_t>(kinds[i])], names[i]) << "kinds travel with their names";
    }
}

// Only ASCII capitals are lowered; every other byte, including those above 0x7f, passes unchanged.
static char tolower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The listing's order: lower-cased bytes compared as signed values, a prefix first.
static bool name_before(const std::string& a, const std::string& b)
{
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        // A byte above 0x7f becomes negative here, so names starting with one come before ASCII
        // letters.
        const signed char x = static_cast<signed char>(tolower_ascii(a[i]));
        const signed char y = static_cast<signed char>(tolower_ascii(b[i]));
        if (x != y)
            return x < y;
    }
    // With all compared bytes equal the shorter name comes first, so "ab" precedes "abc", and two
    // names equal but for case are not before each other either way.
    return a.size() < b.size();
}

// The exchange procedure itself, the reference for the order of equal names.
static void exchange_sort(std::vector<std::string>& names, std::vector<file_type_t>& kinds)
{
    // Each later name is swapped with every earlier one it sorts before, which keeps the front
    // part sorted; equal names move only when a smaller name is carried through them. This takes
    // about n²/2 comparisons.
    for (size_t i = 1; i < names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (name_before(names[i], names[j]))
            {
                std::swap(names[i], names[j]);
                std::swap(kinds[i], kinds[j]);
            }
}

// Kinds holding 0 to count-1, marking where each name started.
static std::vector<file_type_t> input_positions(size_t count)
{
    std::vector<file_type_t> kinds(count);
    for (size_t i = 0; i < count; ++i)
        kinds[i] = static_cast<file_type_t>(i);
    return kinds;
}

// Short names over a few letters (both cases and a byte above 0x7f), so that names equal but for case
// come in long runs; the longer lists turn those runs many times over.
TEST(FILE_list, SortOrdersEqualNamesAsTheExchangeProcedureDoes)
{
    const char letters[] = {'a', 'A', 'b', 'B', '\xE9', 'c'};
    // A fixed seed makes every pass the same on each run, so a failing pass number can be looked
    // at again.
    std::mt19937 gen(11);
    for (int pass = 0; pass < 600; ++pass)
    {
        // Passes 0 to 559 use up to 39 names; the last 40 use 1000 to 2999.
        const size_t count = pass < 560 ? gen() % 40 : 1000 + gen() % 2000;
        // Odd passes allow names of up to three letters, even passes at most one; a length of 0
        // can be drawn, so empty names are sorted too.
        const size_t longest = pass % 2 ? 3 : 1;
        std::vector<std::string> names(count);
        for (std::string& name : names)
            for (size_t length = gen() % (longest + 1); length > 0; --length)
                name += letters[gen() % sizeof letters];
        std::vector<std::string> expected = names;
        std::vector<file_type_t> expected_kinds = input_positions(count);
        exchange_sort(expected, expected_kinds);
        std::vector<file_type_t> kinds = input_positions(count);
        opensave_sort_items(names, kinds);
        // ASSERT stops at the first differing pass, whose number the message gives.
        ASSERT_EQ(names, expected) << "pass " << pass;
        ASSERT_EQ(kinds, expected_kinds) << "pass " << pass;
    }
}

// Each entry reduced to the run of equal names it belongs to, numbered in order.
static std::vector<int> run_numbers(const std::vector<std::string>& sorted)
{
    std::vector<int> runs;
    for (size_t i = 0; i < sorted.size(); ++i)
        runs.push_back(runs.empty() ? 0 : runs.back() + (name_before(sorted[i - 1], sorted[i]) ? 1 : 0));
    return runs;
}

// A folder of 200,000 names, which the exchange procedure takes minutes to sort: distinct names, and
// six spellings of three names whose runs are each turned tens of thousands of times. The first is
// checked for order; the second against the runs built as the exchange procedure builds them (members
// appended in input order, each run turned by one for every later name that sorts before it).
TEST(FILE_list, SortOfAHugeFolderKeepsTheOrder)
{
    const size_t count = 200000;
    std::mt19937 gen(3);
    std::vector<std::string> names(count);
    for (size_t i = 0; i < count; ++i)
        names[i] = "tex_" + std::to_string(gen() % 1000000000) + (gen() % 2 ? ".png" : ".PNG");
    std::vector<std::string> sorted = names;
    std::vector<file_type_t> kinds = input_positions(count);
    opensave_sort_items(sorted, kinds);
    for (size_t i = 0; i < count; ++i)
    {
        // Each sorted name must be the input name its kind points at, so kinds moved with their
        // names.
        ASSERT_EQ(sorted[i], names[static_cast<size_t>(kinds[i])]) << i;
        if (i > 0)
        {
            // No name may sort before the one ahead of it.
            ASSERT_FALSE(name_before(sorted[i], sorted[i - 1])) << i;
        }
    }
    // Sorted kinds equal to 0 to count-1 show every input slot appears exactly once.
    std::vector<file_type_t> seen = kinds;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, input_positions(count));

    const char* spellings[] = {"a", "A", "b", "B", "c", "C"};
    for (std::string& name : names)
        name = spellings[gen() % 6];
    std::vector<std::deque<size_t>> runs(3);
    for (size_t i = 0; i < count; ++i)
    {
        // Run 0, 1 or 2 for a/A, b/B and c/C; every later run that has members is then turned by
        // one.
        const size_t run = static_cast<size_t>(tolower_ascii(names[i][0]) - 'a');
        for (size_t later = run + 1; later < runs.size(); ++later)
            if (!runs[later].empty())
            {
                // Turning moves a run's first member to its end, as the exchange procedure carries
                // that member past its equals when a smaller name is inserted ahead. Inputs b, B,
                // a: run 1 becomes [0,1], then a turns it to [1,0], so the expected kinds are 2,
                // 1, 0.
                runs[later].push_back(runs[later].front());
                runs[later].pop_front();
            }
        // The name lands after the members its run already has, at the slot where the first
        // greater name stood.
        runs[run].push_back(i);
    }
    std::vector<file_type_t> expected;
    for (const std::deque<size_t>& run : runs)
        for (size_t i : run)
            expected.push_back(static_cast<file_type_t>(i));
    kinds = input_positions(count);
    sorted = names;
    opensave_sort_items(sorted, kinds);
    ASSERT_EQ(kinds, expected);
    // Three letters give three runs, numbered 0 to 2.
    EXPECT_EQ(run_numbers(sorted).back(), 2);
}

TEST_F(FILE_list_app, TreesListOwnEntriesBeforeSubfolders)
{
    make({"T/", "T/b/", "T/b/y.acf", "T/a/", "T/a/deep/", "T/a/deep/z.acf", "T/a/x.acf", "T/top.acf"});
    std::vector<std::string> names = {"kept"};
    std::vector<file_type_t> kinds = {0};
    // Unlike the listing, this appends ("kept" stays) and walks the tree: each folder's own
    // entries in sorted order, then each subfolder in turn, so T/a/deep/z.acf comes before
    // anything from T/b.
    get_all_files_of_type("T/", 3, names, kinds, "");
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "T/a", "T/b", "T/top.acf", "T/a/deep", "T/a/x.acf",
                                               "T/a/deep/z.acf", "T/b/y.acf"}));
    EXPECT_EQ(kinds, (std::vector<file_type_t>{0, 1, 1, 3, 1, 3, 3, 3}));

    std::vector<std::string> prefixed = {"a", "b"};
    // Prefixes the folder to each string in place.
    append_base_dir_to_strings("dir/", prefixed);
    EXPECT_EQ(prefixed, (std::vector<std::string>{"dir/a", "dir/b"}));
}

TEST_F(FILE_list_app, ContentFindersReturnFilesOnly)
{
    make({"Aircraft/", "Aircraft/Cessna/", "Aircraft/Cessna/c172.acf", "Aircraft/Cessna/weapons/",
          "Aircraft/Cessna/weapons/gun.wpn", "Aircraft/Cessna/liveries/", "Aircraft/Cessna/liveries/Red/",
          "Aircraft/Cessna/liveries/Blue/", "Aircraft/Cessna/liveries/note.txt", "Extra Aircraft/",
          "Extra Aircraft/b.ACF", "Weapons/", "Weapons/bomb.wpn", "Resources/", "Resources/flight controls/",
          "Resources/flight controls/stick.joy", "Resources/flight controls/readme.txt"});
    std::vector<std::string> out = {"stale"};
    // The stale entry is gone, so the finders replace their output; ".acf" is matched in any
    // letter case and only files come back, from both aircraft folders.
    get_all_acf_files(out);
    EXPECT_EQ(out, (std::vector<std::string>{"Aircraft/Cessna/c172.acf", "Extra Aircraft/b.ACF"}));
    // Weapons come from the folder beside the given .acf file and from the top-level Weapons
    // folder.
    get_all_wpn_files("Aircraft/Cessna/c172.acf", out);
    EXPECT_EQ(out, (std::vector<std::string>{"Aircraft/Cessna/weapons/gun.wpn", "Weapons/bomb.wpn"}));
    get_all_joy_description_files(out);
    EXPECT_EQ(out, (std::vector<std::string>{"Resources/flight controls/stick.joy"}));
    // Returns the number of livery folders, with their names sorted; the loose note.txt is not
    // counted.
    EXPECT_EQ(get_liveries_for_acf_path("Aircraft/Cessna/c172.acf", out), 2);
    EXPECT_EQ(out, (std::vector<std::string>{"Blue", "Red"}));
}
