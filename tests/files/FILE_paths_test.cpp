// labels: unit
#include "core/files/FILE_paths.h"

#include "core/ui/hl_init.h"
#include "tests/files/app_folder_support.h"
#include "tests/support/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class FILE_paths_app : public private_app_folder
{
protected:
    // A failed ASSERT inside these helpers returns from the helper only, so the calling test keeps
    // running; the cases below show that app_path ends in a slash, since names are appended to it
    // directly.
    void make_dir(const std::string& relative) { ASSERT_EQ(mkdir((app_path + relative).c_str(), 0755), 0); }
    void make_file(const std::string& relative) { ASSERT_TRUE(test_write_file(app_path + relative, "x")); }
};

TEST_F(FILE_paths_app, RelativePathsLieBelowTheApplicationFolder)
{
    // With case_sensitive at 0 no spelling is looked up: a relative path is only prefixed with
    // app_path, an absolute one such as "/etc/x" comes back unchanged, and the empty path yields
    // app_path itself.
    case_sensitive = 0;
    const std::pair<std::string, std::string> cases[] = {
        {"Output/log.txt", app_path + "Output/log.txt"},
        {"/etc/x", "/etc/x"},
        {"", app_path},
        {"a b/c", app_path + "a b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_to_full_helper(c.first), c.second) << c.first;
}

TEST_F(FILE_paths_app, LetterCaseIsCorrectedComponentByComponent)
{
    make_dir("Resources");
    make_file("Resources/Foo.PNG");
    make_dir("Resources/Sub Dir");
    // Each component is matched against the entries of its parent folder regardless of case and
    // replaced by the stored spelling, so "RESOURCES/FOO.png" becomes "Resources/Foo.PNG". A
    // trailing slash, a doubled slash and a "." component are kept as written while later
    // components are still corrected. These rows depend on correction being on when the test
    // starts.
    const std::pair<std::string, std::string> cases[] = {
        {"Resources/foo.png", "Resources/Foo.PNG"},
        {"RESOURCES/FOO.png", "Resources/Foo.PNG"},
        {"resources/sub dir/", "Resources/Sub Dir/"},
        // A missing component stops the correction: it and everything after it keep their spelling.
        {"resources/none/x.txt", "Resources/none/x.txt"},
        {"resources/none/sub dir", "Resources/none/sub dir"},
        {"resources//foo.png", "Resources//Foo.PNG"},
        {"resources/./foo.png", "Resources/./Foo.PNG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_to_full_helper(c.first), app_path + c.second) << c.first;

    // Clearing case_sensitive turns the correction off, so the lower-case spelling passes through
    // even though "Resources" exists.
    case_sensitive = 0;
    EXPECT_EQ(path_to_full_helper("resources/foo.png"), app_path + "resources/foo.png");
}

// An installation folder is used as given, even where a folder differing only in case exists; below it
// the components are corrected as everywhere.
TEST_F(FILE_paths_app, BeneathARootOnlyTheRelativePartIsCorrected)
{
    // Only "casedir" exists, so the root "CaseDir/" is kept as written and, with no such folder on
    // disk, "data/file.txt" below it keeps its spelling too.
    make_dir("casedir");
    make_dir("casedir/Data");
    make_file("casedir/Data/File.txt");
    make_dir("Root");
    make_dir("Root/Data");
    make_file("Root/Data/File.txt");
    struct beneath_case
    {
        std::string root, relative, expected;
    };
    // A relative root such as "Root/" is first made full below app_path. "root/" names no folder,
    // so correction stops at once. In "DATA/new/x" the stop falls inside the relative part, where
    // "new" is missing. An empty relative part returns the root alone.
    const beneath_case cases[] = {
        {app_path + "CaseDir/", "data/file.txt", app_path + "CaseDir/data/file.txt"},
        {app_path + "CaseDir/", "", app_path + "CaseDir/"},
        {app_path + "Root/", "data/file.txt", app_path + "Root/Data/File.txt"},
        {app_path + "Root/", "DATA/new/x", app_path + "Root/Data/new/x"},
        {"Root/", "data/FILE.TXT", app_path + "Root/Data/File.txt"},
        {"root/", "data/file.txt", app_path + "root/data/file.txt"},
    };
    for (const beneath_case& c : cases)
        EXPECT_EQ(path_to_full_beneath(c.root, c.relative), c.expected) << c.root << " + " << c.relative;

    case_sensitive = 0;
    // With case_sensitive at 0 even the existing "Data/File.txt" is not looked up, and the
    // relative part is appended as given.
    EXPECT_EQ(path_to_full_beneath("Root/", "data/file.txt"), app_path + "Root/data/file.txt");
}

TEST_F(FILE_paths_app, ExistingSpellingWinsThenTheFirstListedEntry)
{
    // Both spellings exist side by side, which needs a file system that tells case apart. An exact
    // match is preferred over any case-insensitive one.
    make_dir("dup");
    make_dir("DUP");
    EXPECT_EQ(path_to_full_helper("dup"), app_path + "dup");
    EXPECT_EQ(path_to_full_helper("DUP"), app_path + "DUP");

    // A spelling that exists in neither form takes the entry the system lists first.
    std::string first;
    // The expected winner for "Dup" comes from walking the same folder in readdir order and taking
    // the first entry that matches either spelling, since that order is up to the file system.
    DIR* dir = opendir(app_path.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "dup" || name == "DUP")
        {
            first = name;
            break;
        }
    }
    closedir(dir);
    EXPECT_EQ(path_to_full_helper("Dup"), app_path + first);
}

TEST_F(FILE_paths_app, LongPathsAreMadeFullWithoutCorrection)
{
    make_dir("Long");
    const std::string tail(520, 'x');
    // A 520-character tail makes the full path too long for the work buffer, so it is still joined
    // to app_path but "long" is not corrected to "Long".
    EXPECT_EQ(path_to_full_helper("long/" + tail), app_path + "long/" + tail);

    // Just below the work buffer's limit the correction still runs.
    const std::string short_tail(499 - app_path.size() - 5, 'y');
    EXPECT_EQ(path_to_full_helper("long/" + short_tail), app_path + "Long/" + short_tail);
}

TEST_F(FILE_paths_app, RelativePathsAreCorrectedAgainstTheWorkingFolder)
{
    make_dir("Alpha");
    make_file("Alpha/Beta.txt");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    // findPath corrects a relative name against the working folder and rewrites the char array in
    // place. The old folder is restored before the check, so later tests do not run inside
    // app_path.
    ASSERT_EQ(chdir(app_path.c_str()), 0);
    char path[] = "alpha/beta.TXT";
    findPath(path);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_STREQ(path, "Alpha/Beta.txt");
}

TEST_F(FILE_paths_app, DataPathsPreferCustomData)
{
    make_dir("Custom Data");
    make_dir("Resources");
    make_file("Custom Data/earth.dat");
    // earth.dat exists only under "Custom Data" and is found there. moon.dat exists nowhere, and
    // the result then falls back to "Resources" although no such file is there.
    EXPECT_EQ(data_path_to_full_helper("earth.dat"), app_path + "Custom Data/earth.dat");
    EXPECT_EQ(data_path_to_full_helper("moon.dat"), app_path + "Resources/moon.dat");
}

// Sets or unsets HOME for one test and restores it.
class FILE_paths_home : public testing::Test
{
protected:
    // SetUp keeps HOME's value and TearDown sets it back, so a test may change or unset it freely.
    void SetUp() override { m_saved = getenv("HOME"); }
    void TearDown() override { setenv("HOME", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

TEST_F(FILE_paths_home, HomeFoldersFollowTheEnvironment)
{
    const test_temp_dir home("home");
    // test_temp_dir paths end in a slash. HOME is set without it, while every folder returned
    // below carries one.
    const std::string home_var = home.path().substr(0, home.path().size() - 1);
    setenv("HOME", home_var.c_str(), 1);
    // Here the desktop and default-apps requests both yield the home folder, and the preferences
    // folder is ".nim-brel/" below it. out starts as "stale" to show that each call overwrites it.
    const std::pair<os_dir_type, std::string> cases[] = {
        {os_dir_desktop, home},
        {os_dir_default_apps, home},
        {os_dir_prefs, home + ".nim-brel/"},
    };
    for (const auto& c : cases)
    {
        std::string out = "stale";
        get_OS_abs_path(c.first, out);
        EXPECT_EQ(out, c.second) << c.first;
    }
    struct stat info;
    // The preferences folder is created on demand with mode 0700, and a second request finds it
    // rather than failing.
    ASSERT_EQ(stat((home + ".nim-brel").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the preferences are the user's alone";

    // Asking again with the folder already there is fine.
    std::string again;
    get_OS_abs_path(os_dir_prefs, again);
    EXPECT_EQ(again, home + ".nim-brel/");
}

TEST_F(FILE_paths_home, UnsetHomeLeavesTheStringAndCreatesNothing)
{
    unsetenv("HOME");
    // Without HOME each request leaves the caller's string untouched, and so does the value 17
    // cast to os_dir_type.
    for (os_dir_type which : {os_dir_desktop, os_dir_default_apps, os_dir_prefs})
    {
        std::string out = "previous";
        get_OS_abs_path(which, out);
        EXPECT_EQ(out, "previous") << which;
    }
    std::string out = "previous";
    get_OS_abs_path(static_cast<os_dir_type>(17), out);
    EXPECT_EQ(out, "previous");
}

// The desktop folder is the one the user-dirs file names (else "Desktop" in the home folder), and only when
// it exists: the home folder itself only when the file says so.
TEST_F(FILE_paths_home, TheDesktopFolderIsTheOneTheUserDirsFileNamesWhenItExists)
{
    const test_temp_dir home("home"), config("config"), elsewhere("elsewhere");
    const std::string home_var = home.path().substr(0, home.path().size() - 1);
    const char* saved_config = getenv("XDG_CONFIG_HOME");
    const std::string saved = saved_config != nullptr ? saved_config : "";
    // Each row lists the folders to create in the home folder, the text of user-dirs.dirs (or
    // none) and where that file lives. The rows show that the last matching line wins, that '#'
    // lines are skipped, that leading spaces are allowed and that a trailing slash is not doubled.
    // A named folder that is missing gives "" with no fallback to Desktop. A relative value counts
    // as no entry, so Desktop is used.
    const struct
    {
        const char* what;
        const char* config_home; // "": unset; "config": the private folder
        const char* user_dirs;   // nullptr: no file
        std::vector<std::string> folders;
        std::string expected;
    } cases[] = {
        {"no file, no Desktop", "", nullptr, {}, ""},
        {"no file", "", nullptr, {"Desktop"}, home + "Desktop/"},
        {"the file's own folder",
         "",
         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         {"Desktop", "Bureau"},
         home + "Bureau/"},
        {"the file's folder is missing", "", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", {"Desktop"}, ""},
        {"a comment and a later entry",
         "",
         "# XDG_DESKTOP_DIR=\"$HOME/Old\"\nXDG_DESKTOP_DIR=\"$HOME/First\"\n  "
         "XDG_DESKTOP_DIR=\"$HOME/Last/\"\n",
         {"Old", "First", "Last"},
         home + "Last/"},
        {"the home folder itself", "", "XDG_DESKTOP_DIR=\"$HOME\"\n", {}, home.path()},
        {"a relative path counts as none",
         "",
         "XDG_DESKTOP_DIR=\"Bureau\"\n",
         {"Desktop", "Bureau"},
         home + "Desktop/"},
        {"$XDG_CONFIG_HOME is read",
         "config",
         "XDG_DESKTOP_DIR=\"$HOME/Skrivbord\"\n",
         {"Skrivbord"},
         home + "Skrivbord/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both folders are wiped and rebuilt for every row, so that a file or folder left by an
        // earlier row cannot change the result.
        std::filesystem::remove_all(home.path());
        std::filesystem::remove_all(config.path());
        ASSERT_TRUE(std::filesystem::create_directories(home + ".config"));
        ASSERT_TRUE(std::filesystem::create_directories(config.path()));
        for (const std::string& folder : c.folders)
            ASSERT_TRUE(std::filesystem::create_directories(home + folder));
        // user-dirs.dirs goes into home's ".config/" when the row leaves XDG_CONFIG_HOME unset,
        // and into the config folder when the row sets it.
        const std::string dirs_folder =
            std::string(c.config_home).empty() ? home + ".config/" : config.path();
        if (c.user_dirs != nullptr)
        {
            ASSERT_TRUE(test_write_file(dirs_folder + "user-dirs.dirs", c.user_dirs));
        }
        if (std::string(c.config_home).empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("HOME", home_var.c_str(), 1);
        EXPECT_EQ(xdg_desktop_folder(), c.expected);
    }
    // An absolute entry outside the home folder.
    unsetenv("XDG_CONFIG_HOME");
    // An absolute value outside the home folder is returned as is, with its own trailing slash.
    ASSERT_TRUE(
        test_write_file(home + ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + elsewhere.path() + "\"\n"));
    EXPECT_EQ(xdg_desktop_folder(), elsewhere.path());
    // Without HOME the desktop lookup gives the empty string even though the file is still there.
    unsetenv("HOME");
    EXPECT_EQ(xdg_desktop_folder(), "");
    // XDG_CONFIG_HOME is put back only if it was set; otherwise the unsetenv above already left it
    // as it was. HOME is restored by nothing here, since this test does not use the HOME fixture.
    if (saved_config != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(FILE_paths, ApplicationEntriesComeFromTheRunningProgram)
{
    char exe[1024] = {};
    // readlink adds no terminator, so the buffer is zeroed and one byte is held back for it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    const std::string exe_path = exe;
    const int saved_case = case_sensitive;
    // case_sensitive is cleared first, to show that asking for the program's path sets it to 1;
    // the old value is put back at the end.
    case_sensitive = 0;
    std::string out;
    get_OS_abs_path(os_dir_this_app_exe, out);
    EXPECT_EQ(out, exe_path);
    EXPECT_EQ(case_sensitive, 1);
    get_OS_abs_path(os_dir_this_app, out);
    // os_dir_this_app is the program's folder with its trailing slash, so "/opt/x/app" would give
    // "/opt/x/".
    EXPECT_EQ(out, exe_path.substr(0, exe_path.rfind('/') + 1));
    case_sensitive = saved_case;
}

TEST(FILE_paths, TemporaryFolderIsPrivateToTheProcessAndRemovedAtShutdown)
{
    std::string first;
    get_OS_abs_path(os_dir_temp, first);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '/');
    // The folder must start with $TMPDIR and a slash and must not be /tmp itself; this line
    // assumes TMPDIR is set.
    EXPECT_EQ(first.rfind(std::string(getenv("TMPDIR")) + "/", 0), 0u) << first;
    EXPECT_NE(first, "/tmp/");
    struct stat info;
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::string second;
    get_OS_abs_path(os_dir_temp, second);
    // A second request returns the same folder instead of making a new one.
    EXPECT_EQ(second, first);

    ASSERT_TRUE(test_write_file(first + "server_list_10.txt", "x"));
    // remove_os_temp_dir deletes the folder even with a file still inside it.
    remove_os_temp_dir();
    EXPECT_NE(stat(first.c_str(), &info), 0);

    // The shell's shutdown removes it too.
    std::string fresh;
    get_OS_abs_path(os_dir_temp, fresh);
    // After removal the next request makes a folder with a different name, and MACIBM_finishup
    // removes that one as well.
    EXPECT_NE(fresh, first);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    MACIBM_finishup(0);
    EXPECT_NE(stat(fresh.c_str(), &info), 0);
}

TEST(FILE_paths, ComponentListsSplitAndJoin)
{
    // make_component_list appends without clearing the list. It drops the empty components made by
    // "//" and by leading or trailing slashes, yet the empty string itself gives one empty
    // component.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"/a//b/", {"a", "b"}}, {"/", {}}, {"", {""}}, {"a/b.txt", {"a", "b.txt"}}, {"x", {"x"}},
    };
    for (const auto& c : cases)
    {
        std::list<std::string> parts = {"kept"};
        make_component_list(c.first, parts);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), expected) << c.first;
    }
    // join_component_list puts "/" between entries, so a leading empty entry rebuilds an absolute
    // path: {"", "b"} gives "/b".
    EXPECT_EQ(join_component_list({}), "");
    EXPECT_EQ(join_component_list({"", "b"}), "/b");
    EXPECT_EQ(join_component_list({"a", "b", "c"}), "a/b/c");
}

TEST(FILE_paths, RelativePathsBetweenFolders)
{
    // For "/a/b/c/" to "/a/d/e.txt" the shared part is "a", so the remaining folders b and c each
    // become "..", followed by "d/e.txt". An empty origin returns the target unchanged, and a
    // trailing slash on the target is dropped.
    const struct
    {
        const char* origin;
        const char* target;
        const char* relative;
    } cases[] = {
        {"/a/b/c/", "/a/d/e.txt", "../../d/e.txt"},
        {"/a/b/", "/a/b/c", "c"},
        {"/a/b/", "/a/b/", ""},
        {"", "x/y", "x/y"},
        {"/a/b", "/a/c", "../c"},      // a last component without "/" still counts as a folder
        {"/a/B/", "/a/b/x", "../b/x"}, // compared byte for byte
        {"/x/", "/y/z/", "../y/z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compute_relative_path(c.origin, c.target), c.relative) << c.origin << " -> " << c.target;
}

TEST(FILE_paths, FolderPartOfAPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/x/y.txt", "/x/"}, {"/x", "/"},  {"y.txt", ""}, {"a/", "a/"}, {"/", "/"}, {"", ""},
        {"a/b/c/", "a/b/"},  {"/a/", "/"}, {"ab/", ""},
    };
    for (const auto& c : cases)
    {
        std::string folder = "stale";
        get_path_with_path(folder, c.first);
        EXPECT_EQ(folder, c.second) << c.first;
    }
    std::string same = "/x/y.txt";
    // The output string may also be the input: "/x/y.txt" becomes "/x/" in place.
    get_path_with_path(same, same);
    EXPECT_EQ(same, "/x/");
}

TEST(FILE_paths, SmallTextHelpers)
{
    std::string mixed = "C:\\Games\\sim:x/y";
    // Backslashes and colons both become '/', so "C:\" turns into "C//" and "sim:x" into "sim/x".
    set_path_to_right_dirchars(mixed);
    EXPECT_EQ(mixed, "C//Games/sim/x/y");

    std::string link = "/some/file.lnk";
    // ResolveShortcut reports false here and leaves the path as it was.
    EXPECT_FALSE(ResolveShortcut(link));
    EXPECT_EQ(link, "/some/file.lnk");

    // compute_full_path joins folder and name as given. Among these cases is_path_full is true
    // only for the path starting with '/'.
    EXPECT_EQ(compute_full_path("/a/", "b"), "/a/b");
    EXPECT_TRUE(is_path_full("/"));
    EXPECT_FALSE(is_path_full(""));
    EXPECT_FALSE(is_path_full("a/"));
}
