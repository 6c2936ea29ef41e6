// labels: unit
// The checksum step frame by frame against the engine's checksum pipeline: the scan of a copy is polled
// once a frame without waiting, counts the files handed out, moves on when done, reports a failed file in
// the wizard's last step, starts over on every entry and is passed over by Back.
#include "app/Installer-f/ins_checksum_step.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/files/UTL_md5.h"
#include "core/installer/UTL_installer_data.h"
#include "core/thread/UTL_log.h"
#include "core/types/hl_globals.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

const int FILE_COUNT = 400;

class ChecksumStep : public testing::Test
{
protected:
    void SetUp() override
    {
        nimbrel_log_start();
        sim_info.clear();
        stg[0] = 3;
        dest_dir_path = m_copy;
        steps = add_test_steps(wizard, {"before"}, &log);
        step = new any_checksum(&wizard, {1, 1, 1, 0},
                                {"Scanning", "Looking at the copy in %1:folder path% now."});
        wizard.steps.push_back(step);
        const std::vector<test_step*> rest = add_test_steps(wizard, {"after", "finish"}, &log);
        steps.insert(steps.end(), rest.begin(), rest.end());
    }
    void TearDown() override
    {
        step->close();
        checksum_directory_kill();
        sim_info.clear();
        set_install_filter(1, 1, 0);
        dest_dir_path.clear();
        nimbrel_log_stop();
    }

    // FILE_COUNT rows; every even one is on disk as the release wants it, every odd one is missing.
    void add_copy()
    {
        for (int i = 0; i < FILE_COUNT; ++i)
        {
            const std::string path = "Resources/f" + std::to_string(i);
            if (i % 2 == 0)
                test_put_file(dest_dir_path, path, std::string(2000, 'a') + path);
            add_row(path, md5_it(std::string(2000, 'a') + path));
        }
    }

    static void add_row(const std::string& path, const std::string& sig_want)
    {
        file_history_struct file;
        file.versions.emplace_back();
        file.versions.back().path = path;
        file.versions.back().sig_want = sig_want;
        sim_info.files.push_back(file);
    }

    // Frames of the step until it answers something else than itself; the answer, or null after the wait.
    wizard_func* poll_to_end(std::vector<wizard_screen>* screens = nullptr)
    {
        wizard_func* result = step;
        const bool ended = test_eventually(
            [&]
            {
                wizard_screen screen;
                result = step->go(screen);
                if (screens != nullptr && result == step)
                    screens->push_back(screen);
                return result != step;
            });
        return ended ? result : nullptr;
    }

    const test_temp_dir m_copy{"copy"};
    std::vector<std::string> log;
    wizard_collection wizard{nullptr};
    std::vector<test_step*> steps; // before, after, finish
    any_checksum* step = nullptr;
};

TEST_F(ChecksumStep, ScansTheCopyFrameByFrameAndMovesOn)
{
    add_copy();
    ASSERT_EQ(step->open(), step);
    std::vector<wizard_screen> screens;
    EXPECT_EQ(poll_to_end(&screens), steps[1]);
    EXPECT_EQ(step->started, 0);

    // The first frame only starts the scan: the frame is never held until the scan ends.
    ASSERT_FALSE(screens.empty());
    int last = -1;
    float last_progress = -1;
    for (const wizard_screen& screen : screens)
    {
        EXPECT_EQ(screen.title, "Scanning");
        EXPECT_EQ(screen.text, "Looking at the copy in " + dest_dir_path + " now.");
        EXPECT_EQ(screen.back, steps[0]);
        EXPECT_EQ(screen.next, WIZARD_NONE);
        int handed = -1, total = -1;
        ASSERT_EQ(sscanf(screen.progress_caption.c_str(), "Scanning %d of %d files.", &handed, &total), 2)
            << screen.progress_caption;
        EXPECT_EQ(total, FILE_COUNT);
        EXPECT_GE(handed, last);
        EXPECT_LE(handed, FILE_COUNT);
        last = handed;
        EXPECT_GE(screen.progress, last_progress);
        EXPECT_NEAR(screen.progress, static_cast<float>(handed) / FILE_COUNT, 1e-6);
        last_progress = screen.progress;
    }
    for (int i = 0; i < FILE_COUNT; ++i)
        EXPECT_EQ(sim_info.files[static_cast<size_t>(i)].row().installed, i % 2 == 0 ? 1 : 0) << i;
}

TEST_F(ChecksumStep, ACopyThatIsGoneMovesOnInTheFirstFrame)
{
    add_copy();
    dest_dir_path = m_copy.path() + "gone/";
    ASSERT_EQ(step->open(), step);
    wizard_screen screen;
    EXPECT_EQ(step->go(screen), steps[1]);
    for (const file_history_struct& file : sim_info.files)
        EXPECT_EQ(file.row().sig_have, "NONE");
}

TEST_F(ChecksumStep, AFileThatCannotBeReadEndsInTheLastStepWithTheError)
{
    add_copy();
    ASSERT_EQ(mkdir((dest_dir_path + "folder").c_str(), 0755), 0);
    add_row("folder", md5_it("a file, not a folder"));
    ASSERT_EQ(step->open(), step);
    EXPECT_EQ(poll_to_end(), steps[2]);
    EXPECT_NE(wizard.error_code, 0);
    EXPECT_EQ(wizard.error_text, dest_dir_path + "folder");
    EXPECT_EQ(step->started, 0);
    // The pipeline is down: a new scan starts from the first file.
    ASSERT_EQ(step->open(), step);
    EXPECT_EQ(step->next_index, 0);
}

// Leaving by Back in the middle of a scan tears it down; entering again scans from the first file.
TEST_F(ChecksumStep, BackInTheMiddleEndsTheScanAndTheNextEntryStartsOver)
{
    add_copy();
    wizard_scripted_shell shell;
    wizard_shell_class* const before = wizard_set_shell(&shell);
    OGL_set_draw_recorder([](const draw_record&) {});
    mnw = mnw_class();
    g_wizard = step->open();
    APP_update();
    ASSERT_EQ(g_wizard, step);
    ASSERT_EQ(step->started, 1);
    ASSERT_GT(step->next_index, 0);

    mnw.mouse_x = 600; // Back
    mnw.mouse_y = 20;
    mnw.clicked[0] = mnw.held[0] = 1;
    APP_update();
    EXPECT_EQ(g_wizard, steps[0]);
    EXPECT_EQ(step->started, 0);

    g_wizard = nullptr;
    mnw = mnw_class();
    OGL_set_draw_recorder(nullptr);
    wizard_set_shell(before);

    for (file_history_struct& file : sim_info.files)
        file.row().installed = -1;
    ASSERT_EQ(step->open(), step);
    EXPECT_EQ(step->next_index, 0);
    EXPECT_EQ(poll_to_end(), steps[1]);
    for (int i = 0; i < FILE_COUNT; ++i)
        EXPECT_EQ(sim_info.files[static_cast<size_t>(i)].row().installed, i % 2 == 0 ? 1 : 0) << i;
}

TEST_F(ChecksumStep, BackFromALaterStepPassesOverTheScan)
{
    EXPECT_EQ(wizard.prev_for_step(steps[1]), steps[0]);
}

// The configuration's first three values are the install filter set on entry; the fourth only tests
// whether each file exists.
TEST_F(ChecksumStep, TheConfigurationSetsTheFilterAndTheExistenceTest)
{
    add_row("Resources/changed", md5_it("what the release wants"));
    test_put_file(dest_dir_path, "Resources/changed", "something else");
    add_row("Custom Scenery/regional", md5_it("x"));
    sim_info.files.back().row().scenery_class = INS_SCENERY_REGIONAL;

    const struct
    {
        any_checksum_config config;
        int changed_installed;
        bool scenery_scanned;
    } cases[] = {
        {{1, 1, 0, 0}, 0, false},
        {{1, 1, 1, 1}, 1, true},
    };
    for (const auto& c : cases)
    {
        any_checksum scan(&wizard, c.config, {"t", "x"});
        wizard.steps.insert(wizard.steps.begin() + 2, &scan);
        for (file_history_struct& file : sim_info.files)
        {
            file.row().installed = -1;
            file.row().sig_have.clear();
        }
        ASSERT_EQ(scan.open(), &scan);
        wizard_func* result = nullptr;
        ASSERT_TRUE(test_eventually(
            [&]
            {
                wizard_screen screen;
                result = scan.go(screen);
                return result != &scan;
            }));
        wizard.steps.erase(wizard.steps.begin() + 2);
        EXPECT_EQ(result, steps[1]);
        EXPECT_EQ(sim_info.files[0].row().installed, c.changed_installed) << c.config.exists_only;
        EXPECT_EQ(!sim_info.files[1].row().sig_have.empty(), c.scenery_scanned) << c.config.scenery_classes;
    }
}

} // namespace
