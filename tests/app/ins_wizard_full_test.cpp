// labels: unit
// The own steps of the full install and add/remove-scenery wizards, frame by frame inside a wizard whose
// other places hold scripted steps: the welcome texts and choices by disc and installed copies, the scenery
// step's check polled frame by frame with the map only after it, and the navigation through the driver.
#include "app/Installer-f/ins_wizard_full.h"

#include "core/engine/ins_checksum_driver.h"
#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "app/Installer-f/ins_world_map.h"
#include "core/OGL/OGL_record.h"
#include "core/files/UTL_md5.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/app/wizard_screen_fixture.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{

// The full install wizard's order: welcome, information, pick, licence, scenery, install, finish; the
// reusable steps and the three offered wizards are scripted steps.
class full_install_steps : public wizard_screen_test
{
protected:
    full_install_steps() : wizard(&parent_step)
    {
        welcome = new dvd_start(&wizard, &links);
        wizard.steps.push_back(welcome);
        add_test_steps(wizard, {"info", "pick", "licence"}, &log);
        scenery = new dvd_scenery_install(&wizard);
        wizard.steps.push_back(scenery);
        add_test_steps(wizard, {"install", "finish"}, &log);
        links.sim_wizard = &sim_wizard;
        links.scenery_wizard = &scenery_wizard;
        links.update_wizard = &update_wizard;
        add_test_steps(sim_wizard, {"run sim"}, &log);
        add_test_steps(scenery_wizard, {"scenery welcome"}, &log);
        add_test_steps(update_wizard, {"update welcome"}, &log);
    }
    void SetUp() override
    {
        wizard_screen_test::SetUp();
        sim_info.data_src = INS_SRC_NET; // a manifest is loaded: no disc scan
    }
    void TearDown() override
    {
        checksum_directory_kill();
        g_wizard = nullptr;
        wizard_screen_test::TearDown();
    }

    size_t map_quads() const
    {
        size_t n = 0;
        for (const draw_record& r : drawn)
            n += r.kind == DRAW_QUAD && r.tex_ref == TEX_WORLD_MAP ? 1 : 0;
        return n;
    }

    std::vector<std::string> log;
    test_step parent_step{nullptr, "parent", &log};
    full_install_links links;
    wizard_collection wizard;
    wizard_collection sim_wizard{nullptr}, scenery_wizard{nullptr}, update_wizard{nullptr};
    dvd_start* welcome = nullptr;
    dvd_scenery_install* scenery = nullptr;
};

// ---- Welcome -------------------------------------------------------------------------------------------

TEST_F(full_install_steps, WelcomeByDiscAndInstalledCopies)
{
    const std::string plain = "Welcome to the Nimbrel 10 Installer.  I will guide you through the process of "
                              "installing Nimbrel 10.";
    const struct
    {
        const char* what;
        const char* disc_path;
        int product;
        bool copies;
        std::string text;
        bool next;
        std::vector<std::string> choices;
    } cases[] = {
        {"no disc, no copy", "", INS_PRODUCT_GLOBAL, false, plain, true, {}},
        {"a scenery disc, no copy",
         "/media/dvd/",
         INS_PRODUCT_GLOBAL_UPGRADED,
         false,
         "This DVD (Disc 10.50) contains global scenery.  You must install the sim before you install the "
         "global scenery.",
         false,
         {}},
        {"a simulator disc, no copy",
         "/media/dvd/",
         INS_PRODUCT_GLOBAL,
         false,
         "Welcome to the Nimbrel 10 Installer.  I will guide you through the process of installing Disc "
         "10.50.",
         true,
         {}},
        {"copies installed",
         "",
         INS_PRODUCT_GLOBAL,
         true,
         "You already have Nimbrel 10 installed on this computer.  What would you like to do?",
         false,
         {"Run Nimbrel Now", "Add Or Remove Scenery", "Update Nimbrel", "Install a Second Copy of Nimbrel"}},
        {"copies installed, a scenery disc",
         "/media/dvd/",
         INS_PRODUCT_GLOBAL_UPGRADED,
         true,
         "You already have Nimbrel 10 installed on this computer.  What would you like to do?",
         false,
         {"Run Nimbrel Now", "Add Or Remove Scenery"}},
    };
    const std::vector<wizard_func*> all_targets = {sim_wizard.steps[0], scenery_wizard.steps[0],
                                                   update_wizard.steps[0], wizard.steps[1]};
    for (const auto& c : cases)
    {
        sim_info.disc_path = c.disc_path;
        sim_info.release_dir = "Disc 10.50";
        sim_info.product = c.product;
        all_nimbrelsystems.clear();
        if (c.copies)
            all_nimbrelsystems.push_back("/home/u/Nimbrel 10/");
        const wizard_screen screen = frame(welcome);
        EXPECT_EQ(returned, welcome) << c.what;
        EXPECT_EQ(screen.title, "Nimbrel 10 Installer / Updater") << c.what;
        EXPECT_EQ(screen.text, c.text) << c.what;
        EXPECT_EQ(screen.back, WIZARD_NONE) << c.what;
        EXPECT_EQ(screen.next, c.next ? wizard.steps[1] : WIZARD_NONE) << c.what;
        EXPECT_EQ(screen.prefs_enabled, 1) << c.what;
        EXPECT_EQ(screen.choice_labels, c.choices) << c.what;
        EXPECT_EQ(screen.choice_targets,
                  std::vector<wizard_func*>(all_targets.begin(), all_targets.begin() + c.choices.size()))
            << c.what;
    }
}

// A changed mount table drops the loaded manifest and scans again; with no disc mounted the plain welcome
// follows in the same frame.
TEST_F(full_install_steps, ChangedMountTableDropsTheDiscManifest)
{
    sim_info.data_src = INS_SRC_DVD;
    sim_info.disc_path = "/media/dvd/";
    sim_info.release_dir = "Disc 10.50";
    sim_info.files.push_back(ins_make_file("a", {"aa"}, "NONE"));
    mnw.new_dvd = 1;
    const wizard_screen screen = frame(welcome);
    EXPECT_EQ(mnw.new_dvd, 0);
    EXPECT_TRUE(sim_info.disc_path.empty());
    EXPECT_TRUE(sim_info.files.empty());
    EXPECT_NE(screen.text.find("installing Nimbrel 10."), std::string::npos) << screen.text;
    EXPECT_EQ(screen.next, wizard.steps[1]);
}

// Opening refreshes the installed copies and clears the installation folder unless one is preset.
TEST_F(full_install_steps, OpenClearsTheFolderUnlessPreset)
{
    all_nimbrelsystems.push_back("/gone/");
    dest_dir_path = "/home/u/X/";
    EXPECT_EQ(welcome->open(), welcome);
    EXPECT_TRUE(all_nimbrelsystems.empty()) << "read again from the (empty) registry";
    EXPECT_TRUE(dest_dir_path.empty());
    links.preset_path = "/home/u/X/";
    dest_dir_path = "/home/u/X/";
    welcome->open();
    EXPECT_EQ(dest_dir_path, "/home/u/X/");
}

// ---- The scenery step's check --------------------------------------------------------------------------

class scenery_check : public full_install_steps
{
protected:
    void SetUp() override
    {
        full_install_steps::SetUp();
        stg[STG_TARGET_OS] = 3;
        set_install_filter(1, 1, 1);
        dest_dir_path = m_copy;
    }

    // Rows for `count` files on disk as the release wants them, and one tile file the copy lacks.
    void add_release(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string path = "f" + std::to_string(i);
            ASSERT_TRUE(test_write_file(dest_dir_path + path, path));
            sim_info.files.push_back(ins_make_file(path, {md5_it(path)}, ""));
        }
        sim_info.files.push_back(ins_make_tile_file("Global Scenery/t.dsf", "tt", "", 12, 6, 12, 6));
        init_directory();
        ins_select_tile(12, 6);
    }

    // Frames until the step shows the map; the frames it took, or -1 after `limit`.
    int frames_until_map(int limit)
    {
        for (int n = 1; n <= limit; ++n)
        {
            const wizard_screen screen = frame(scenery);
            if (map_quads() > 0)
                return n;
            EXPECT_EQ(screen.next, WIZARD_NONE) << "frame " << n;
            EXPECT_EQ(returned, scenery);
            checksum_directory_wait(1000);
        }
        return -1;
    }

    const test_temp_dir m_copy{"copy"};
};

// Opening returns at once; the check is polled once a frame with its progress on the screen and no map;
// when it ends the sizes are computed and the map, the text and Next follow.
TEST_F(scenery_check, PollsTheCheckFrameByFrame)
{
    add_release(300);
    stg[STG_FILES_TO_FETCH] = 777;
    EXPECT_EQ(scenery->open(), scenery);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 777) << "open() does not run the check";

    const wizard_screen first = frame(scenery);
    EXPECT_EQ(first.title, "Select Scenery");
    EXPECT_EQ(first.back, wizard.steps[3]) << "the licence step";
    ASSERT_EQ(map_quads(), 0u) << "no map while the check runs";
    EXPECT_EQ(first.next, WIZARD_NONE);
    EXPECT_GE(first.progress, 0.0f);
    EXPECT_EQ(first.progress_caption.rfind("Scanning ", 0), 0u) << first.progress_caption;
    EXPECT_NE(first.progress_caption.find(" of 301 files."), std::string::npos) << first.progress_caption;
    EXPECT_GT(frames_until_map(2000), 0);
    EXPECT_EQ(scenery->started, 0);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 1) << "the missing tile file, the others match";
    for (size_t i = 0; i + 1 < sim_info.files.size(); ++i)
        ASSERT_EQ(sim_info.files[i].row().installed, 1) << i;

    const wizard_screen shown = frame(scenery);
    EXPECT_GT(map_quads(), 0u);
    EXPECT_EQ(shown.next, wizard.steps[5]);
    EXPECT_LT(shown.progress, 0.0f);
    EXPECT_EQ(shown.text.rfind("Please pick the scenery you would like to install now.", 0), 0u);
}

// A missing installation folder ends the check in the first frame, which shows the map.
TEST_F(scenery_check, MissingFolderShowsTheMapAtOnce)
{
    add_release(3);
    dest_dir_path = m_copy + "not there/";
    scenery->open();
    frame(scenery);
    EXPECT_GT(map_quads(), 0u);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 4);
}

// A file that cannot be read ends the check: the wizard records the error and moves to its last step.
TEST_F(scenery_check, FailedCheckMovesToTheLastStep)
{
    add_release(20);
    ASSERT_EQ(mkdir((dest_dir_path + "folder").c_str(), 0755), 0);
    sim_info.files.push_back(ins_make_file("folder", {"aa"}, ""));
    scenery->open();
    for (int n = 0; n < 2000 && returned != wizard.steps.back(); ++n)
    {
        frame(scenery);
        checksum_directory_wait(1000);
    }
    EXPECT_EQ(returned, wizard.steps.back());
    EXPECT_NE(wizard.error_code, 0);
    EXPECT_EQ(wizard.error_text, dest_dir_path + "folder");
    EXPECT_EQ(scenery->started, 0);
}

// Leaving in the middle of the check tears it down; coming back checks again from the first file.
TEST_F(scenery_check, LeavingMidwayAndComingBackChecksAgain)
{
    add_release(300);
    scenery->open();
    frame(scenery);
    scenery->close();
    EXPECT_EQ(scenery->started, 0);
    EXPECT_EQ(scenery->open(), scenery);
    EXPECT_EQ(scenery->next_index, 0);
    EXPECT_GT(frames_until_map(2000), 0);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 1);
}

// ---- Navigation through the driver ---------------------------------------------------------------------

// Through whole frames of the driver: a choice of the welcome step leaves for the offered wizard, and Next
// from the scenery step moves on once the check is done.
TEST_F(full_install_steps, DriverFollowsTheWelcomeChoices)
{
    wizard_scripted_shell shell;
    wizard_shell_class* before = wizard_set_shell(&shell);
    all_nimbrelsystems.push_back("/home/u/Nimbrel 10/");
    g_wizard = welcome;
    APP_update();
    EXPECT_EQ(g_wizard, welcome);
    // The second choice button, "Add Or Remove Scenery", at (500, 325), pressed and released in one frame.
    mnw.mouse_x = 500;
    mnw.mouse_y = 325;
    mnw.clicked[0] = mnw.released[0] = 1;
    mnw.held[0] = 0;
    mnw.press_x[0] = 500;
    mnw.press_y[0] = 325;
    APP_update();
    EXPECT_EQ(g_wizard, scenery_wizard.steps[0]);
    EXPECT_EQ(log.back(), "scenery welcome.open");
    wizard_set_shell(before);
}

// ---- The scenery wizard's welcome ----------------------------------------------------------------------

TEST(scenery_standalone_start, GreetsAndLeadsOnward)
{
    std::vector<std::string> log;
    test_step parent(nullptr, "parent", &log);
    wizard_collection wizard(&parent);
    auto* start = new add_remove_scenery_standalone_start(&wizard);
    wizard.steps.push_back(start);
    add_test_steps(wizard, {"info"}, &log);
    wizard_screen screen;
    EXPECT_EQ(start->go(screen), start);
    EXPECT_EQ(start->title, "Welcome");
    EXPECT_EQ(screen.title, "Nimbrel 10 Installer");
    EXPECT_EQ(screen.text,
              "Welcome to the Nimbrel 10 Installer / Updater.  I will guide you through the process "
              "of adding and removing scenery.");
    EXPECT_EQ(screen.prefs_enabled, 1);
    EXPECT_EQ(screen.back, &parent);
    EXPECT_EQ(screen.next, wizard.steps[1]);
}

} // namespace
