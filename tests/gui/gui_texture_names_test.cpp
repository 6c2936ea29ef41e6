// labels: unit
#include "core/GUI/gui_property_table.h"
#include "core/GUI/gui_texture_names.h"
#include "core/TEX/TEX_obj.h"
#include "core/thread/UTL_log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

struct tree_file
{
    const char* path;
    bool listed;
};

// Image extensions in any case, a file named only "png", hidden files and other kinds.
const tree_file k_tree[] = {
    {"png", true},
    {"Sky.BMP", true},
    {"notes.png.txt", false},
    {".hidden.png", false},
    {"terrain/Grass.PNG", true},
    {"terrain/rock.Dds", true},
    {"terrain/readme.txt", false},
    {"terrain/grass/dry_grass.png", true},
    {"terrain/grass/wet grass.dds", true},
    {"terrain/grass/grass", false},
    {"objects/hangar_rock.bmp", true},
};

// The sample tree in a private folder, with the folder links the scan must not follow: one back to an
// ancestor (a loop) and one to a folder outside the tree.
class texture_tree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const tree_file& file : k_tree)
        {
            make_parents(file.path);
            ASSERT_TRUE(test_write_file(root + file.path, "x"));
            if (file.listed)
                expected.insert(file.path);
        }
        ASSERT_TRUE(test_write_file(outside + "outside.png", "x"));
        ASSERT_EQ(symlink(root.path().c_str(), (root + "terrain/loop").c_str()), 0);
        ASSERT_EQ(symlink(outside.path().c_str(), (root + "linked").c_str()), 0);
        ASSERT_EQ(symlink((outside + "outside.png").c_str(), (root + "objects/file_link.png").c_str()), 0);
        expected.insert("objects/file_link.png");
        content.load_texture_names_from_dir(root);
    }

    void make_parents(const std::string& relative)
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1))
            mkdir((root + relative.substr(0, slash)).c_str(), 0755);
    }

    // The expected names that hold every word, ignoring case, in byte order.
    std::vector<std::string> expected_matching(const std::vector<std::string>& words) const
    {
        std::vector<std::string> out;
        for (const std::string& name : expected)
        {
            std::string lower_name;
            for (char c : name)
                lower_name += char(tolower(c));
            bool all = true;
            for (const std::string& word : words)
            {
                std::string lower_word;
                for (char c : word)
                    lower_word += char(tolower(c));
                all = all && lower_name.find(lower_word) != std::string::npos;
            }
            if (all)
                out.push_back(name);
        }
        return out;
    }

    test_temp_dir root{"textures"};
    test_temp_dir outside{"outside"};
    std::set<std::string> expected;
    gui_property_table_content content;
};

TEST_F(texture_tree, ScanListsImagesInAnyCaseAndNoLinkedFolders)
{
    EXPECT_EQ(content.texture_root, root.path());
    EXPECT_EQ(content.texture_names, expected);
}

TEST_F(texture_tree, FilterKeepsNamesHoldingEveryWordInAnyOrderAndCase)
{
    struct filter_case
    {
        const char* text;
        std::vector<std::string> words;
    };
    const filter_case cases[] = {
        {"", {}},
        {"   ", {}},
        {"GRASS", {"GRASS"}},
        {"grass dry", {"grass", "dry"}},
        {"DRY\tgrass", {"DRY", "grass"}},
        {"rock hangar", {"rock", "hangar"}},
        {"grass hangar", {"grass", "hangar"}},
        {"nothing", {"nothing"}},
    };
    for (const filter_case& entry : cases)
    {
        std::vector<std::string> items{"stale"};
        gui_property_table_content::tex_filter_cb(entry.text, items, &content);
        EXPECT_EQ(items, expected_matching(entry.words)) << "text \"" << entry.text << "\"";
    }
    std::vector<std::string> items;
    gui_property_table_content::tex_filter_cb("grass dry", items, &content);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], "terrain/grass/dry_grass.png");
}

// Makes the last scan look as if it ran long after the folders' last change, so that only a change of a
// folder's times or identity since then can call for a new scan.
void settle(gui_property_table_content& content)
{
    content.texture_stamps.scanned_ns += 10 * gui_texture_settle_ns;
}

std::vector<std::string> filtered(gui_property_table_content& content, const std::string& text)
{
    std::vector<std::string> items;
    gui_property_table_content::tex_filter_cb(text, items, &content);
    return items;
}

TEST_F(texture_tree, FolderChangesWhileTypingShowAtTheNextCall)
{
    struct change_case
    {
        const char* what;
        std::function<bool()> change;
        std::vector<std::string> added, removed;
    };
    const change_case cases[] = {
        {"a file added at the top",
         [&] { return test_write_file(root + "added.png", "x"); },
         {"added.png"},
         {}},
        {"a file added two folders down",
         [&] { return test_write_file(root + "terrain/grass/Fresh.png", "x"); },
         {"terrain/grass/Fresh.png"},
         {}},
        {"a file removed",
         [&] { return unlink((root + "terrain/rock.Dds").c_str()) == 0; },
         {},
         {"terrain/rock.Dds"}},
        {"a file renamed",
         [&] { return rename((root + "Sky.BMP").c_str(), (root + "Sky2.BMP").c_str()) == 0; },
         {"Sky2.BMP"},
         {"Sky.BMP"}},
        {"a folder added with an image",
         [&]
         { return mkdir((root + "new").c_str(), 0755) == 0 && test_write_file(root + "new/one.dds", "x"); },
         {"new/one.dds"},
         {}},
        // An archive extractor puts a folder's old modification time back after writing into it.
        {"a file added and the folder's time put back",
         [&]
         {
             struct stat before;
             if (stat((root + "objects").c_str(), &before) != 0 ||
                 !test_write_file(root + "objects/unpacked.png", "x"))
                 return false;
             const timespec times[2] = {before.st_atim, before.st_mtim};
             return utimensat(AT_FDCWD, (root + "objects").c_str(), times, 0) == 0;
         },
         {"objects/unpacked.png"},
         {}},
    };
    for (const change_case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(filtered(content, ""), std::vector<std::string>(expected.begin(), expected.end()));
        settle(content);
        ASSERT_TRUE(entry.change());
        for (const std::string& name : entry.added)
            expected.insert(name);
        for (const std::string& name : entry.removed)
            expected.erase(name);
        EXPECT_EQ(filtered(content, ""), std::vector<std::string>(expected.begin(), expected.end()));
        for (const std::string& name : entry.added)
        {
            std::string text = name.substr(0, name.size() - 2);
            EXPECT_EQ(gui_property_table_content::tex_complete_cb(text, &content), 1);
            EXPECT_EQ(text, name) << "the completion sees the new name";
        }
    }
}

// A name planted in the list stays until the folder is scanned again, which shows whether a call scanned.
TEST_F(texture_tree, NoScanWhileNoFolderChanged)
{
    settle(content);
    content.texture_names.insert("planted.png");
    EXPECT_EQ(filtered(content, "planted"), std::vector<std::string>{"planted.png"});
    EXPECT_EQ(filtered(content, "planted"), std::vector<std::string>{"planted.png"})
        << "nor at the next call";
    std::string text = "plan";
    EXPECT_EQ(gui_property_table_content::tex_complete_cb(text, &content), 1);
    EXPECT_EQ(text, "planted.png");

    ASSERT_TRUE(test_write_file(root + "terrain/grass/late.png", "x"));
    EXPECT_TRUE(filtered(content, "planted").empty()) << "a change deep down scans again";
    EXPECT_EQ(filtered(content, "late"), std::vector<std::string>{"terrain/grass/late.png"});
}

// File systems stamp changes with a coarse clock: a change within the same tick as the scan may leave a
// folder's times as the scan saw them, so a folder changed just before the scan is scanned again.
TEST_F(texture_tree, AFolderChangedJustBeforeTheScanIsScannedAgain)
{
    content.texture_names.insert("planted.png");
    EXPECT_TRUE(filtered(content, "planted").empty());
    EXPECT_EQ(filtered(content, "Sky"), std::vector<std::string>{"Sky.BMP"});
}

TEST(texture_scan, StampsOfAMissingFolderShowWhenItAppears)
{
    test_temp_dir root("appearing");
    gui_texture_scan_stamps stamps;
    EXPECT_TRUE(gui_texture_folders_changed(stamps)) << "no scan yet";
    std::set<std::string> names;
    rebuild_textures_recursive(root + "later/", "", names, &stamps);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(gui_texture_folders_changed(stamps)) << "still missing";
    ASSERT_EQ(mkdir((root + "later").c_str(), 0755), 0);
    EXPECT_TRUE(gui_texture_folders_changed(stamps));
}

TEST_F(texture_tree, TabCompletesToTheLongestSharedPrefix)
{
    struct complete_case
    {
        const char* text;
        int answer;
        const char* after;
    };
    const complete_case cases[] = {
        {"terrain/g", 1, "terrain/grass/"}, // a folder and its names share "terrain/grass/"
        {"terrain/grass/d", 1, "terrain/grass/dry_grass.png"},
        {"terrain/G", 1, "terrain/Grass.PNG"}, // byte order: upper case is its own prefix
        {"Sky", 1, "Sky.BMP"},
        {"png", 1, "png"},           // complete already: found, nothing added
        {"objects/", 1, "objects/"}, // two names share nothing more
        {"zebra", 0, "zebra"},
        {"terrain/x", 0, "terrain/x"},
    };
    for (const complete_case& entry : cases)
    {
        std::string text = entry.text;
        EXPECT_EQ(gui_property_table_content::tex_complete_cb(text, &content), entry.answer) << entry.text;
        EXPECT_EQ(text, entry.after) << entry.text;
        if (entry.answer == 1)
        {
            for (const std::string& name : expected)
            {
                const bool began = name.compare(0, strlen(entry.text), entry.text) == 0;
                EXPECT_TRUE(!began || name.compare(0, text.size(), text) == 0) << name << " lost by " << text;
            }
        }
    }
}

TEST_F(texture_tree, TextureCellsCarryTheCompletionFunctions)
{
    std::vector<std::string> items;
    gui_prop_helper_texture row;
    row.owner = &content;
    TEX_field texture;
    pnl_cell_content cell;
    row.get(reinterpret_cast<char*>(&texture), 1, cell);
    EXPECT_EQ(cell.func_ref, &content);
    ASSERT_NE(cell.filter_func, nullptr);
    ASSERT_NE(cell.complete_func, nullptr);
    cell.filter_func("wet", items, cell.func_ref);
    EXPECT_EQ(items, std::vector<std::string>{"terrain/grass/wet grass.dds"});

    gui_prop_helper_texture orphan; // made without a content: finds nothing instead of reading through null
    orphan.get(reinterpret_cast<char*>(&texture), 1, cell);
    cell.filter_func("wet", items, cell.func_ref);
    EXPECT_TRUE(items.empty());
    std::string text = "terrain/g";
    EXPECT_EQ(cell.complete_func(text, cell.func_ref), 0);
    EXPECT_EQ(text, "terrain/g");
}

TEST(texture_scan, DeepFoldersStopAtTheDepthLimit)
{
    test_temp_dir root("deep");
    std::string relative;
    std::set<std::string> expected;
    for (int depth = 0; depth <= gui_texture_scan_max_depth + 2; ++depth)
    {
        ASSERT_TRUE(test_write_file(root + relative + "t.png", "x"));
        if (depth <= gui_texture_scan_max_depth)
            expected.insert(relative + "t.png");
        relative += "d/";
        ASSERT_EQ(mkdir((root + relative).c_str(), 0755), 0);
    }
    std::set<std::string> names;
    rebuild_textures_recursive(root, "", names);
    EXPECT_EQ(names, expected);
}

TEST(texture_scan, MissingOrEmptyFolderListsNothing)
{
    test_temp_dir root("missing");
    std::set<std::string> names;
    rebuild_textures_recursive(root + "absent/", "", names);
    EXPECT_TRUE(names.empty());
    rebuild_textures_recursive("", "", names);
    EXPECT_TRUE(names.empty());
}

// A folder mounted a second time inside itself shows the same device and inode twice: its files are listed
// once, under their first path. Runs in a child with a mount namespace of its own, so the mount ends with it.
TEST(texture_scan, FolderSeenTwiceThroughABindMountIsScannedOnce)
{
    test_temp_dir root("bound");
    ASSERT_TRUE(test_write_file(root + "t.png", "x"));
    ASSERT_EQ(mkdir((root + "again").c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(root.path().c_str(), (root + "again").c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        struct stat probe;
        if (stat((root + "again/t.png").c_str(), &probe) != 0)
            _exit(78);
        std::set<std::string> names;
        rebuild_textures_recursive(root, "", names);
        _exit(names == std::set<std::string>{"t.png"} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "78: the bind mount shows nothing; 1: the folder was listed twice";
}

// Clears (or restores) the effective capabilities that let a root process read any folder, so that a
// folder without permissions is unreadable to this process as it would be to a user.
bool set_dac_override(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective = on ? (data[0].effective | (data[0].permitted & bits)) : (data[0].effective & ~bits);
    return syscall(SYS_capset, &header, data) == 0;
}

TEST(texture_scan, UnreadableFolderIsLoggedAndTheRestListed)
{
    test_temp_dir root("locked");
    ASSERT_EQ(mkdir((root + "locked").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(root + "locked/hidden_away.png", "x"));
    ASSERT_TRUE(test_write_file(root + "open.png", "x"));
    ASSERT_EQ(chmod((root + "locked").c_str(), 0), 0);
    nimbrel_log_start();
    std::set<std::string> names;
    ASSERT_TRUE(set_dac_override(false));
    rebuild_textures_recursive(root, "", names);
    ASSERT_TRUE(set_dac_override(true));
    chmod((root + "locked").c_str(), 0755);
    EXPECT_EQ(names, std::set<std::string>{"open.png"});
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4096), 4096, lines);
    bool logged = false;
    for (const std::string& line : lines)
        logged = logged ||
                 (line.find("GUI") != std::string::npos && line.find(root + "locked") != std::string::npos);
    EXPECT_TRUE(logged);
    nimbrel_log_stop();
}

} // namespace
