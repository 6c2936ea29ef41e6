// labels: unit tsan
// The engine works in the installation folder that its caller hands it, never in the wizard's global one:
// a whole update (checksum pass, file choice with its question, folder preparation, deletions, install run)
// with `dest_dir_path` naming another copy of the release leaves that copy as it was.
#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_driver.h"
#include "core/engine/ins_folders.h"
#include "core/engine/ins_screens.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "tests/engine/driver_fixture.h"
#include "tests/engine/ins_fixture.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Every entry below `root` by relative path: a file's bytes, "<folder>" for a folder.
std::map<std::string, std::string> tree_of(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        const std::string path = entry.path().string().substr(root.size());
        tree[path] = entry.is_directory() ? "<folder>" : test_read_file(entry.path().string());
    }
    return tree;
}

class EngineFolder : public ins_engine_test
{
protected:
    void SetUp() override
    {
        ins_engine_test::SetUp();
        nimbrel_log_start();
        ins_set_screens(&m_screens);
    }
    void TearDown() override
    {
        install_files_kill();
        checksum_directory_kill();
        sim_info.clear();
        dest_dir_path.clear();
        nimbrel_log_stop();
        ins_engine_test::TearDown();
    }

    ins_scripted_screens m_screens;
};

TEST_F(EngineFolder, EveryStepWorksInTheFolderItIsGivenNotTheWizardsGlobal)
{
    drv_release release("update");
    release.add({"a.txt", "first", 0x40});
    release.add({"M/x", "x in M", 0xC0});
    release.add({"M/y", "y in M", 0xC0});
    release.add({"local.txt", "the release's", 0x40});
    ASSERT_TRUE(release.publish());
    // A file that the release drops: present in both folders as its first version had it.
    sim_info.files.push_back(ins_make_file("old.txt", {md5_it("old"), "GONE"}, ""));

    // The copy being updated holds the dropped file and a locally changed one.
    const std::string dest = drv_make_dest(release);
    ASSERT_TRUE(test_write_file(dest + "old.txt", "old"));
    ASSERT_TRUE(test_write_file(dest + "local.txt", "mine"));
    // The wizard's global names a copy that is complete and current: a step that looked there would
    // find nothing to fetch, ask about nothing and change that copy.
    const test_temp_dir decoy("decoy");
    for (const test_release_file& file : release.files())
        test_put_file(decoy, file.path, file.contents);
    test_put_file(decoy, "old.txt", "old");
    dest_dir_path = decoy;
    const std::map<std::string, std::string> decoy_before = tree_of(decoy);

    int next_row = 0;
    float progress = 0;
    int answer = INS_CHECKSUM_BUSY;
    for (int calls = 0; calls < 20000 && answer == INS_CHECKSUM_BUSY; ++calls)
    {
        answer = checksum_directory(dest, next_row, 0, progress);
        checksum_directory_wait(1000);
    }
    ASSERT_EQ(answer, INS_CHECKSUM_DONE);
    m_screens.push_select_answer(SELECT_REPLACE);
    ASSERT_EQ(choose_files(dest, 1), 1);
    ASSERT_EQ(make_dirs(dest), 0);
    EXPECT_EQ(delete_files(dest), 0);
    ASSERT_EQ(make_dirs(dest), 0);
    int feed = 0, done = 0;
    ASSERT_EQ(drv_run(dest, feed, 0, done), INS_RUN_DONE);

    ASSERT_EQ(m_screens.select_questions().size(), 1u);
    EXPECT_EQ(m_screens.select_questions()[0].path, dest + "local.txt");
    EXPECT_TRUE(m_alerts.empty());
    for (const test_release_file& file : release.files())
        EXPECT_EQ(test_read_file(dest + file.path), file.contents) << file.path;
    EXPECT_FALSE(fs::exists(dest + "old.txt"));
    EXPECT_TRUE(fs::is_directory(dest + "Output/preferences"));
    EXPECT_EQ(tree_of(decoy), decoy_before);
}

} // namespace
