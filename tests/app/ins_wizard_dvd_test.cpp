// labels: unit
// The full install and add/remove-scenery wizards as built: their step tables with the reusable steps'
// settings and texts, the wizards they offer, the test entries, the navigation through whole frames of the
// driver, the scenery wizard's pick, edit and finish steps, the full wizard's finish step, and the map's
// selection flowing into the sizes that the install step runs on.
#include "app/Installer-f/ins_wizard_full.h"

#include "core/engine/ins_filter.h"
#include "app/Installer-f/ins_checksum_step.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_run_sim.h"
#include "app/Installer-f/ins_selection_sizes.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "app/Installer-f/ins_world_map.h"
#include "core/OGL/OGL_record.h"
#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/app/wizard_screen_fixture.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// What the update-wizard maker was asked for, and how many of its wizards are alive.
struct made_update
{
    // The preset folder, parent and sim_only flag are copied from each call of the maker, so a
    // test can check exactly what a wizard asked for.
    std::string preset;
    wizard_func* parent;
    int sim_only;
};
// SetUp empties this list, and each maker call appends one entry, so its size counts the update
// wizards built since then.
std::vector<made_update> s_made;
// The constructor of counted_wizard raises this and its destructor lowers it, so it counts update
// wizards built and not yet deleted.
int s_alive = 0;

class counted_wizard : public wizard_collection
{
public:
    // back_to goes to the base class, and the tests read it back as the wizard's parent. The
    // scripted step writes to the fixture's log.
    explicit counted_wizard(wizard_func* back_to, std::vector<std::string>* log) : wizard_collection(back_to)
    {
        ++s_alive;
        add_test_steps(*this, {"update welcome"}, log);
    }
    ~counted_wizard() override { --s_alive; }
};

// Fixture that swaps in a recording update-wizard maker and a scripted shell for each test, then
// puts both back in TearDown.
class dvd_wizards : public wizard_screen_test
{
protected:
    void SetUp() override
    {
        wizard_screen_test::SetUp();
        s_made.clear();
        s_alive = 0;
        // The lambda captures this, so every wizard it makes logs into this fixture's log.
        // TearDown clears it so no later test calls a lambda bound to a destroyed fixture.
        g_make_update_wizard = [this](const std::string& preset, wizard_func* parent, int sim_only)
        {
            s_made.push_back({preset, parent, sim_only});
            return new counted_wizard(parent, &log);
        };
        // wizard_set_shell hands back the shell it replaces, and it is kept so TearDown can
        // restore it.
        m_before = wizard_set_shell(&shell);
    }
    void TearDown() override
    {
        // The shell is restored first. The maker and g_wizard are then cleared, because g_wizard
        // may still point into a wizard this test has destroyed.
        wizard_set_shell(m_before);
        g_make_update_wizard = nullptr;
        g_wizard = nullptr;
        wizard_screen_test::TearDown();
    }

    // A press and its release at (x, y) in the next frame.
    static void click(float x, float y)
    {
        // Press and release land in the same frame with nothing held, which makes a complete click
        // at one point. press_x and press_y record where the press began.
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = mnw.released[0] = 1;
        mnw.held[0] = 0;
        mnw.press_x[0] = x;
        mnw.press_y[0] = y;
    }
    static void no_click()
    {
        // The mouse moves to (-1000, -1000), off every button, so later frames see neither a click
        // nor a hover.
        mnw.clicked[0] = mnw.released[0] = mnw.held[0] = 0;
        mnw.mouse_x = mnw.mouse_y = -1000;
    }

    // Collects the titles of all steps in order, so a whole step table can be compared in one
    // assertion.
    std::vector<std::string> titles(const wizard_collection& wizard) const
    {
        std::vector<std::string> out;
        for (const wizard_func* step : wizard.steps)
            out.push_back(step->title);
        return out;
    }

    std::vector<std::string> log;
    // Records the pages the wizards ask to open. The support-button test reads shell.pages.
    wizard_scripted_shell shell;

private:
    wizard_shell_class* m_before = nullptr;
};

// ---- The step tables ------------------------------------------------------------------------------------

TEST_F(dvd_wizards, FullInstallWizardStepsSettingsAndOfferedWizards)
{
    // No parent and an empty preset folder. The constructor itself builds the three offered
    // wizards, so the maker runs once here.
    full_install_wizard wizard(nullptr, "");
    ASSERT_EQ(titles(wizard), (std::vector<std::string>{"Welcome", "Check Servers", "Pick Destination",
                                                        "License", "Select Scenery", "Install", "Finish"}));
    EXPECT_NE(dynamic_cast<dvd_start*>(wizard.steps[0]), nullptr);
    auto* info = dynamic_cast<any_get_install_info_net*>(wizard.steps[1]);
    auto* pick = dynamic_cast<any_pick_install*>(wizard.steps[2]);
    auto* run = dynamic_cast<any_run_install*>(wizard.steps[5]);
    ASSERT_TRUE(info && pick && run);
    EXPECT_NE(dynamic_cast<see_eula*>(wizard.steps[3]), nullptr);
    EXPECT_NE(dynamic_cast<dvd_scenery_install*>(wizard.steps[4]), nullptr);
    EXPECT_NE(dynamic_cast<dvd_done_install*>(wizard.steps[6]), nullptr);

    // The settings checked here are those given to the reusable information, pick and install
    // steps, one step at a time.
    EXPECT_TRUE(info->cdn_source);
    EXPECT_FALSE(info->demo_release || info->betas_allowed);
    EXPECT_EQ(info->msgs.download_text, "I am downloading patch info from %1:server name%.");
    EXPECT_EQ(info->msgs.contact_text, "I am contacting %1:web site% to find a download server.");
    EXPECT_EQ(pick->space_required, 0);
    EXPECT_EQ(pick->sim_only, 0);
    EXPECT_EQ(pick->msgs.default_name, "Nimbrel 10");
    EXPECT_EQ(pick->msgs.picker_prompt, "Pick a folder to install Nimbrel 10 into.");
    EXPECT_EQ(run->new_copy, 1);
    EXPECT_EQ(run->install_type, INS_INSTALL_NEW);
    EXPECT_EQ(run->msgs.cancel_label, "Cancel");
    EXPECT_EQ(run->msgs.title, "Installing Nimbrel");
    EXPECT_EQ(run->msgs.error_continue_note, "the install.");

    // The welcome step is the parent of all three offered wizards, so Back from any of them
    // returns to it.
    wizard_func* welcome = wizard.steps[0];
    EXPECT_EQ(wizard.preset_path, "");
    ASSERT_NE(dynamic_cast<run_sim_wizard*>(wizard.sim_wizard), nullptr);
    EXPECT_EQ(wizard.sim_wizard->parent, welcome);
    auto* scenery = dynamic_cast<add_remove_scenery_wizard*>(wizard.scenery_wizard);
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(scenery->parent, welcome);
    EXPECT_EQ(scenery->preset_path, "");
    // One maker call was made, during construction, with the empty preset, the welcome step as
    // parent and sim_only 0.
    ASSERT_EQ(s_made.size(), 1u);
    EXPECT_EQ(s_made[0].preset, "");
    EXPECT_EQ(s_made[0].parent, welcome);
    EXPECT_EQ(s_made[0].sim_only, 0);
    EXPECT_EQ(wizard.update_wizard->parent, welcome);
}

TEST_F(dvd_wizards, SceneryWizardStepsByPresetFolderAndSettings)
{
    // A scripted step serves as the parent, so the tests can check that Back from the first step
    // leads out of the wizard.
    test_step parent(nullptr, "parent", &log);
    const struct
    {
        const char* preset;
        std::vector<std::string> titles;
    } cases[] = {
        {"",
         {"Check Servers", "Select Nimbrel", "Scan Existing Files", "Select New Scenery", "Install",
          "Finish"}},
        {"/home/u/Nimbrel 10/",
         {"Welcome", "Check Servers", "Scan Existing Files", "Select New Scenery", "Install", "Finish"}},
    };
    // With an empty preset, a pick step "Select Nimbrel" follows the information step. With a
    // preset folder the pick is dropped and a "Welcome" step comes first.
    for (const auto& c : cases)
    {
        add_remove_scenery_wizard wizard(c.preset, &parent);
        ASSERT_EQ(titles(wizard), c.titles) << c.preset;
        EXPECT_EQ(wizard.parent, &parent);
        // Index of the information step: 1 when Welcome leads the table, otherwise 0.
        const size_t at = c.titles[0] == "Welcome" ? 1 : 0;
        auto* info = dynamic_cast<any_get_install_info_net*>(wizard.steps[at]);
        // The checksum step: with a preset, at=1 gives 1+1+0 = 2. Without one, at=0 gives 0+1+1 =
        // 2 as well, because the pick step sits between the two steps.
        auto* checksum = dynamic_cast<any_checksum*>(wizard.steps[at + 1 + (at == 0 ? 1 : 0)]);
        // The install step is always second to last, just before the finish step.
        auto* run = dynamic_cast<any_run_install*>(wizard.steps[wizard.steps.size() - 2]);
        ASSERT_TRUE(info && checksum && run) << c.preset;
        EXPECT_TRUE(info->cdn_source);
        EXPECT_FALSE(info->demo_release || info->betas_allowed);
        EXPECT_EQ(checksum->config.want_sim, 0);
        EXPECT_EQ(checksum->config.want_scenery, 1);
        EXPECT_EQ(checksum->config.scenery_classes, 1);
        EXPECT_EQ(checksum->config.exists_only, 1);
        EXPECT_EQ(checksum->msgs.title, "Scanning Nimbrel 10 for Installed Scenery");
        EXPECT_EQ(run->new_copy, 0);
        EXPECT_EQ(run->install_type, INS_INSTALL_SCENERY);
        EXPECT_EQ(run->msgs.cancel_label, "Stop");
        EXPECT_EQ(run->msgs.title, "Installing New Scenery");
        EXPECT_NE(dynamic_cast<dvd_done_scenery*>(wizard.steps.back()), nullptr);
    }
    EXPECT_TRUE(s_made.empty()) << "the update wizard is built only by the finish step";
}

// The checksum step's text takes the installation folder in its placeholder.
TEST_F(dvd_wizards, SceneryScanTextNamesTheFolder)
{
    // dest_dir_path is set after construction and differs from the "/c/" preset. The text
    // therefore takes the folder at frame time, not the preset given to the constructor.
    add_remove_scenery_wizard wizard("/c/", nullptr);
    dest_dir_path = "/home/u/My Copy/";
    sim_info.data_src = INS_SRC_DVD;
    sim_info.files.clear();
    wizard_func* scan = wizard.steps[2];
    scan->open();
    const wizard_screen screen = frame(scan);
    scan->close();
    // rfind(prefix, 0) == 0 checks that the text starts with the sentence. The rest of the screen
    // text is free to vary.
    EXPECT_EQ(screen.text.rfind("I am scanning /home/u/My Copy/ to see what scenery you already have", 0), 0u)
        << screen.text;
}

// ---- Test entries and navigation ------------------------------------------------------------------------

// The full wizard's entry: the welcome step current with the folder cleared; with copies installed its
// choice "Add Or Remove Scenery" leads into the scenery wizard, whose information step passes over a
// disc's manifest to the pick step; Back from there returns to the welcome step.
TEST_F(dvd_wizards, FullWizardEntryAndTheSceneryChoiceThroughTheDriver)
{
    // A real temporary folder serves as the one installed copy.
    test_temp_dir copy("copy");
    sim_info.data_src = INS_SRC_DVD;
    sim_info.disc_path = "/media/dvd/";
    dest_dir_path = "/somewhere/";
    // Starting makes the welcome step current and clears the "/somewhere/" folder set just before.
    full_install_wizard* wizard = start_full_install_wizard("");
    EXPECT_EQ(g_wizard, wizard->steps[0]);
    EXPECT_TRUE(dest_dir_path.empty());
    // Copies are filled in after the start, because the welcome step's open reads the installed
    // copies again.
    all_nimbrelsystems = {copy};
    APP_update();
    EXPECT_EQ(g_wizard, wizard->steps[0]);

    // A complete click at (500, 325) hits the second choice button, "Add Or Remove Scenery", in
    // this frame of the driver.
    click(500, 325); // the second choice
    APP_update();
    no_click();
    auto* scenery = static_cast<add_remove_scenery_wizard*>(wizard->scenery_wizard);
    // With a DVD source and no preset, steps[1] is the pick step, reached because steps[0], the
    // information step, is passed over.
    ASSERT_EQ(g_wizard, scenery->steps[1]) << "the disc's manifest passes the information step over";
    // The copies are set again before the pick step's frame, so exactly one copy is present when
    // it chooses.
    all_nimbrelsystems = {copy};
    APP_update();
    EXPECT_EQ(dest_dir_path, std::string(copy)) << "the only copy is chosen";

    // Back, at the window buttons' row: its target is the scenery wizard's parent.
    wizard_screen screen;
    // go() is called directly to read the step's Back and Next targets without another frame of
    // the driver.
    g_wizard->go(screen);
    // Back skips the passed-over information step and lands on the scenery wizard's parent, the
    // full wizard's welcome step.
    EXPECT_EQ(screen.back, wizard->steps[0]);
    EXPECT_EQ(screen.next, scenery->steps[2]);
    // Deleting the full wizard must also delete the update wizard made during its construction,
    // which brings s_alive back to 0.
    delete wizard;
    EXPECT_EQ(s_alive, 0);
}

TEST_F(dvd_wizards, SceneryWizardEntryWithAPresetCopy)
{
    // With a preset copy, the first step is the standalone welcome rather than the pick step.
    add_remove_scenery_wizard* wizard = start_add_remove_scenery_wizard("/home/u/Nimbrel 10/");
    EXPECT_EQ(g_wizard, wizard->steps[0]);
    EXPECT_NE(dynamic_cast<add_remove_scenery_standalone_start*>(g_wizard), nullptr);
    const wizard_screen screen = frame(g_wizard);
    // start_add_remove_scenery_wizard gives the wizard no parent, so its first step has no Back
    // target.
    EXPECT_EQ(screen.back, WIZARD_NONE) << "no parent";
    EXPECT_EQ(screen.next, wizard->steps[1]);
    delete wizard;
}

// ---- dvd_pick_scenery ------------------------------------------------------------------------------------

TEST_F(dvd_wizards, PickSceneryByInstalledCopies)
{
    test_step parent(nullptr, "parent", &log);
    add_remove_scenery_wizard wizard("", &parent);
    // With an empty preset, steps[1] is the pick step and steps[2] is the checksum scan.
    wizard_func* pick = wizard.steps[1];
    // Every field of server_list is filled, so the test can show which ones open() clears. The
    // directories for beta and final and the server list are emptied, while demo_dir and
    // final_version stay.
    server_list.beta_dir = "beta";
    server_list.final_dir = "final";
    server_list.demo_dir = "demo";
    server_list.final_version = 1050;
    server_list.servers.resize(2);
    EXPECT_EQ(pick->open(), pick);
    EXPECT_TRUE(server_list.beta_dir.empty() && server_list.final_dir.empty() && server_list.servers.empty());
    EXPECT_EQ(server_list.demo_dir, "demo");
    EXPECT_EQ(server_list.final_version, 1050);

    const std::string one = "I found the following copy of Nimbrel 10 to add scenery to.";
    const std::string many = "You have more than one copy of Nimbrel 10 installed on this computer.  Please "
                             "pick which copy of Nimbrel 10 you would like to add scenery to.";
    const struct
    {
        std::vector<std::string> copies;
        std::string dest_before;
        std::string text;
        std::string dest_after;
    } cases[] = {
        {{}, "", one, ""},
        {{"/a/"}, "", one, "/a/"},
        {{"/a/"}, "/b/", one, "/a/"},
        {{"/a/", "/b/"}, "", many, ""},
        {{"/a/", "/b/"}, "/b/", many, "/b/"},
    };
    for (const auto& c : cases)
    {
        all_nimbrelsystems = c.copies;
        dest_dir_path = c.dest_before;
        const wizard_screen screen = frame(pick);
        const std::string what = std::to_string(c.copies.size()) + " copies, dest " + c.dest_before;
        EXPECT_EQ(returned, pick) << what;
        EXPECT_EQ(screen.title, "Select Nimbrel 10 to Add or Remove Scenery") << what;
        EXPECT_EQ(screen.text, c.text) << what;
        EXPECT_EQ(dest_dir_path, c.dest_after) << what;
        // Back skips the information step at steps[0] and goes straight to the wizard's parent.
        EXPECT_EQ(screen.back, &parent) << "the information step skips back; " << what;
        // Next is enabled only once a folder is chosen, and it leads to the scan at steps[2].
        EXPECT_EQ(screen.next, c.dest_after.empty() ? WIZARD_NONE : wizard.steps[2]) << what;
    }
}

// ---- dvd_edit_scenery and the selection flowing into the install ----------------------------------------

class scenery_edit : public dvd_wizards
{
protected:
    void SetUp() override
    {
        dvd_wizards::SetUp();
        // m_copy is a member declared below, and it is already built when SetUp runs, so the
        // copy's folder exists.
        dest_dir_path = m_copy;
        stg[STG_TARGET_OS] = 3;
        set_install_filter(0, 1, 1);
        // Tile (5, 12) is installed, tile (18, 14) is not; the release offers both.
        const std::string have = "Global Scenery/Pack A/Earth nav data/+30-130/+34-122.dsf";
        const std::string lack = "Global Scenery/Pack B/Earth nav data/+50+000/+51+000.dsf";
        // Only the installed tile's file is written into the copy. The other tile's file is left
        // absent from disk.
        std::filesystem::create_directories(std::filesystem::path(dest_dir_path + have).parent_path());
        EXPECT_TRUE(test_write_file(dest_dir_path + have, "altered"));
        sim_info.files.push_back(ins_make_tile_file(have, "aa", "aa", 5, 12, 5, 12));
        sim_info.files.push_back(ins_make_tile_file(lack, "bb", "NONE", 18, 14, 18, 14));
        // init_directory runs after both rows are pushed, so it sees the whole release.
        init_directory();
    }

    // A press held on the centre of tile (lon, lat) of the map.
    static void press_tile(int lon, int lat)
    {
        // Centre of the tile: for example lon 18 gives WORLD_MAP_LEFT + 18.5 tile widths, and lat
        // 14 gives WORLD_MAP_BOTTOM + 14.5 tile heights.
        const float x = WORLD_MAP_LEFT + WORLD_MAP_TILE * (static_cast<float>(lon) + 0.5f);
        const float y = WORLD_MAP_BOTTOM + WORLD_MAP_TILE * (static_cast<float>(lat) + 0.5f);
        click(x, y);
        // The release is cleared and the button is left held, so the frame sees a press still down
        // on the tile.
        mnw.released[0] = 0;
        mnw.held[0] = 1;
    }

    // With an empty preset, steps[1] is the pick step, steps[3] the map edit step and steps[4] the
    // install step.
    add_remove_scenery_wizard wizard{"", nullptr};
    const test_temp_dir m_copy{"copy"};
};

// The step opens with exactly the copy's tiles selected and nothing to do; a click on the missing tile adds
// its file to fetch, a click on the installed one adds its file to delete: the totals the install step and
// the finish step run on.
TEST_F(scenery_edit, TheCopysTilesAreSelectedAndClicksChangeWhatTheInstallDoes)
{
    wizard_func* edit = wizard.steps[3];
    EXPECT_EQ(edit->open(), edit);
    // Opening selects exactly the tiles the copy has, so the selection matches what is installed
    // and both totals start at 0.
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 5, 12)], 1);
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 18, 14)], 0);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 0);
    EXPECT_EQ(stg[STG_FILES_TO_REMOVE], 0);

    wizard_screen screen = frame(edit);
    EXPECT_EQ(screen.title, "Select Scenery");
    EXPECT_EQ(
        screen.text.rfind("Click on the world map to select what scenery you would like to install.", 0), 0u);
    EXPECT_EQ(screen.back, wizard.steps[1]) << "the checksum step skips back to the pick step";
    EXPECT_EQ(screen.next, wizard.steps[4]);

    // Selecting the absent tile (18, 14) adds its one file to fetch and nothing to remove.
    press_tile(18, 14);
    frame(edit);
    no_click();
    EXPECT_EQ(stg[stg_tile_cell(STG_TILE_SELECTED, 18, 14)], 1);
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 1);
    EXPECT_EQ(stg[STG_FILES_TO_REMOVE], 0);

    // Pressing the installed tile (5, 12) deselects it and adds its file to remove, while the
    // fetch count stays at 1.
    press_tile(5, 12);
    frame(edit);
    no_click();
    EXPECT_EQ(stg[STG_FILES_TO_FETCH], 1);
    EXPECT_EQ(stg[STG_FILES_TO_REMOVE], 1);
}

// Too little free space for the selection disables Next on the edit step and on the full wizard's scenery
// step alike: the missing tile's file, chosen, at a size no disk holds, then at one kilobyte.
TEST_F(scenery_edit, NotEnoughSpaceDisablesNext)
{
    const auto choose_missing_file = [](float kb)
    {
        // The size is set before the tile is selected, and sizes are recomputed after, so each
        // frame reads fresh totals.
        newest_row(1).installed_size = kb;
        ins_select_tile(18, 14);
        wizard_recalc_disk_sizes();
    };
    wizard_func* edit = wizard.steps[3];
    edit->open();
    // 1e15 kilobytes is more than any disk holds, so Next must go off. One kilobyte then fits and
    // turns Next back on.
    choose_missing_file(1e15f);
    wizard_screen screen = frame(edit);
    EXPECT_EQ(screen.next, WIZARD_NONE);
    choose_missing_file(1.0f);
    screen = frame(edit);
    EXPECT_EQ(screen.next, wizard.steps[4]);

    // In the full wizard, steps[4] is the scenery step and its Next leads to the install step at
    // steps[5].
    full_install_wizard full(nullptr, "");
    auto* step = static_cast<dvd_scenery_install*>(full.steps[4]);
    step->open();
    step->sizes_done = 1; // the check has ended
    choose_missing_file(1e15f);
    screen = frame(step);
    EXPECT_EQ(screen.next, WIZARD_NONE);
    choose_missing_file(1.0f);
    screen = frame(step);
    EXPECT_EQ(screen.next, full.steps[5]);
}

// ---- The finish steps ------------------------------------------------------------------------------------

const err_code_t BAD_NET = err_make(ERR_CAT_CURL, 7);
// A failure on this computer that waiting may mend (a full disk or a refused folder is answered with its
// fix).
const err_code_t NOT_NET = err_make(ERR_CAT_ERRNO, EIO);

// The technical problem as the finish steps name it: by its kind, not by the error's own text.
std::string problem_line(err_code_t error)
{
    // Any code other than BAD_NET yields the local-file sentence. The tests only compare these two
    // codes.
    return error == BAD_NET
               ? "\n\n(The technical problem was: no connection to the download server.)"
               : "\n\n(The technical problem was: a file on this computer could not be read or written.)";
}

// The verb in the text follows the totals: neither gives "updated", fetch only gives "installed",
// both give "added and removed", remove only gives "removed". An error picks the network advice
// for BAD_NET and the try-later advice otherwise.
TEST_F(dvd_wizards, SceneryFinishTextsByWhatWasFetchedAndDeleted)
{
    test_step parent(nullptr, "parent", &log);
    add_remove_scenery_wizard wizard("", &parent);
    wizard_func* done = wizard.steps.back();
    const std::string try_net =
        "  Some of your scenery may not be usable.  Please check your internet connection "
        "and try again, or contact Corvane Research tech support for help.";
    const std::string try_later =
        "  Some of your scenery may not be usable.  Please try the installer again later "
        "or contact Corvane Research tech support for help.";
    const struct
    {
        int fetch, remove;
        err_code_t error;
        std::string text;
    } cases[] = {
        {0, 0, 0, "I have successfully updated scenery to match your choices on the map."},
        {3, 0, 0, "I have successfully installed more scenery to match your choices on the map."},
        {3, 2, 0, "I have successfully added and removed scenery to match your choices on the map."},
        {0, 2, 0, "I have successfully removed scenery to match your choices on the map."},
        {0, 0, BAD_NET, "There were errors while updating your scenery." + try_net},
        {3, 0, NOT_NET, "There were errors while installing your scenery." + try_later},
        {3, 2, BAD_NET, "There were errors while adding and removing your scenery." + try_net},
        {0, 2, NOT_NET, "There were errors while removing your scenery." + try_later},
    };
    dest_dir_path = "/home/u/Copy/";
    for (const auto& c : cases)
    {
        stg[STG_FILES_TO_FETCH] = c.fetch;
        stg[STG_FILES_TO_REMOVE] = c.remove;
        wizard.error_code = c.error;
        // The error's own text is set, yet the expected texts never contain "broken pipe".
        wizard.error_text = c.error != 0 ? "broken pipe" : "";
        // Cleared on each visit, so a visit that builds an update wizard shows exactly one entry.
        s_made.clear();
        EXPECT_EQ(done->open(), done);
        const wizard_screen screen = frame(done);
        const std::string what = std::to_string(c.fetch) + "/" + std::to_string(c.remove);
        EXPECT_EQ(screen.title,
                  c.error == 0 ? "Finished With Add/Remove Scenery" : "Add/Remove Scenery Did Not Finish")
            << what;
        EXPECT_EQ(screen.back, &parent) << what;
        EXPECT_EQ(screen.next, WIZARD_QUIT) << what;
        if (c.error == 0)
        {
            EXPECT_EQ(screen.text, c.text) << what;
            // Each successful open builds one update wizard for the folder dest_dir_path, with
            // this wizard's parent as its parent.
            ASSERT_EQ(s_made.size(), 1u) << what;
            EXPECT_EQ(s_made[0].preset, "/home/u/Copy/");
            EXPECT_EQ(s_made[0].parent, &parent) << "the update's Back returns to this wizard's parent";
            EXPECT_EQ(screen.choice_labels,
                      (std::vector<std::string>{"Check For Updates", "Run Nimbrel Now"}));
            // The first choice leads into the update wizard just built, and the second launches
            // the simulator.
            EXPECT_EQ(screen.choice_targets,
                      (std::vector<wizard_func*>{
                          static_cast<dvd_done_scenery*>(done)->update_wizard->steps[0], WIZARD_LAUNCH}));
        }
        else
        {
            EXPECT_EQ(screen.text, c.text + problem_line(c.error)) << what;
            EXPECT_TRUE(s_made.empty()) << what;
            EXPECT_TRUE(screen.choice_labels.empty()) << what;
        }
        // close() resets the wizard's error code and text, so the next case starts clean.
        done->close();
        EXPECT_EQ(wizard.error_code, 0);
        EXPECT_TRUE(wizard.error_text.empty());
    }
    // Four successful visits built four update wizards and only one is alive, so each visit
    // deleted the one before.
    EXPECT_EQ(s_alive, 1) << "each successful visit replaces the update wizard of the one before";
}

TEST_F(dvd_wizards, FullFinishTextsAndChoicesBySourceAndError)
{
    full_install_wizard wizard(nullptr, "");
    auto* done = static_cast<dvd_done_install*>(wizard.steps.back());
    const struct
    {
        // DVD success offers both "Check For Updates" and "Run Nimbrel Now". CDN success offers
        // only the launch. Failures offer no choices and add the problem line.
        ins_data_src source;
        err_code_t error;
        std::string text;
        std::vector<std::string> choices;
    } cases[] = {
        {INS_SRC_DVD, 0, "Installation was successful.", {"Check For Updates", "Run Nimbrel Now"}},
        {INS_SRC_CDN, 0, "Installation was successful.", {"Run Nimbrel Now"}},
        {INS_SRC_CDN,
         BAD_NET,
         "There was a problem installing Nimbrel 10.  Please check your internet connection and try again, "
         "or "
         "contact Corvane Research tech support for help." +
             problem_line(BAD_NET),
         {}},
        {INS_SRC_DVD,
         NOT_NET,
         "There was a problem installing Nimbrel 10.  Please try the installer again later or contact "
         "Corvane "
         "Research tech support for help." +
             problem_line(NOT_NET),
         {}},
    };
    dest_dir_path = "/home/u/New Copy/";
    for (const auto& c : cases)
    {
        sim_info.data_src = c.source;
        wizard.error_code = c.error;
        // "refused" never appears in the expected texts, so the screen shows the error's kind, not
        // its text.
        wizard.error_text = "refused";
        s_made.clear();
        // Remembered so the failure cases can show that open() leaves the earlier update wizard in
        // place.
        wizard_collection* before = done->update_wizard;
        done->open();
        const wizard_screen screen = frame(done);
        EXPECT_EQ(screen.title,
                  c.error == 0 ? "Finished Installing Nimbrel" : "Installing Nimbrel Did Not Finish");
        EXPECT_EQ(screen.back, wizard.steps[0]);
        EXPECT_EQ(screen.next, WIZARD_QUIT);
        EXPECT_EQ(screen.text, c.text);
        EXPECT_EQ(screen.choice_labels, c.choices);
        if (c.error == 0)
        {
            ASSERT_EQ(s_made.size(), 1u);
            EXPECT_EQ(s_made[0].preset, "/home/u/New Copy/") << "the update has no pick step";
            EXPECT_EQ(s_made[0].parent, wizard.steps[0]);
            EXPECT_EQ(s_made[0].sim_only, 0);
            EXPECT_EQ(screen.choice_targets.back(), WIZARD_LAUNCH);
            // The first target is the new update wizard only in the DVD case, which has two
            // choices.
            if (c.choices.size() == 2)
            {
                EXPECT_EQ(screen.choice_targets[0], done->update_wizard->steps[0]);
            }
        }
        else
        {
            EXPECT_TRUE(s_made.empty());
            EXPECT_EQ(done->update_wizard, before) << "kept from the earlier visit";
        }
        done->close();
        EXPECT_EQ(wizard.error_code, 0);
    }
    // The construction made one update wizard and the two successful visits made two more, of
    // which the first was deleted: two remain.
    EXPECT_EQ(s_alive, 2) << "the welcome's update wizard and the finish step's latest one";
}

// The support button after a failure opens the support page through the shell; without a maker no update
// wizard is built and the finish step offers only the start.
TEST_F(dvd_wizards, SupportButtonAndNoUpdateMaker)
{
    full_install_wizard wizard(nullptr, "");
    auto* done = static_cast<dvd_done_install*>(wizard.steps.back());
    // NOT_NET gives the failure screen, which carries the support button.
    wizard.error_code = NOT_NET;
    done->open();
    frame(done);
    // A complete click at (500, 300) hits the support button on the failure screen.
    click(500, 300);
    frame(done);
    no_click();
    ASSERT_EQ(shell.pages.size(), 1u);
    EXPECT_EQ(shell.pages[0], UTL_lookup_url("/_lookup_10_/installer_support_330.html"));
    done->close();

    // With no maker set, open() builds no update wizard. close() has already cleared the error, so
    // this visit shows the success screen.
    g_make_update_wizard = nullptr;
    sim_info.data_src = INS_SRC_DVD;
    done->open();
    EXPECT_EQ(done->update_wizard, nullptr);
    const wizard_screen screen = frame(done);
    // With a DVD source, two choices still appear, but the update choice has no target because no
    // update wizard was built.
    EXPECT_EQ(screen.choice_targets, (std::vector<wizard_func*>{WIZARD_NONE, WIZARD_LAUNCH}));
}

} // namespace
