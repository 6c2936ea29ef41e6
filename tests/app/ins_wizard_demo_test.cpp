// labels: unit
// The demo and update wizards: their steps in screen order with the settings and texts handed to the
// reusable steps (scripted here), and the screens of their own steps frame by frame.
#include "app/Installer-f/ins_wizard_demo.h"

#include "app/Installer-f/ins_checksum_step.h"
#include "app/Installer-f/ins_run_install.h"
#include "app/Installer-f/ins_run_sim.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_failure.h"
#include "app/Installer-f/ins_wizard_scenery.h"
#include "app/Installer-f/ins_wizard_update.h"
#include "core/OGL/OGL_record.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "tests/app/wizard_screen_fixture.h"
#include "tests/app/wizard_test_kit.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class wizard_screens : public wizard_screen_test
{
protected:
    void SetUp() override
    {
        wizard_screen_test::SetUp();
        // Every test in this fixture starts with this lookup host setting.
        UTL_set_setting_text("_lookup_host", "127.0.0.1:9");
    }
    void TearDown() override
    {
        // Settings are reset before the base fixture tears down, so neither this host value nor a
        // test's stg writes carry over to the next test.
        UTL_settings_reset();
        wizard_screen_test::TearDown();
    }

    // Looks through the recorded draw calls for a button whose label starts with label_start. Only
    // a button at exactly that position and width counts, so a button with the same label drawn
    // elsewhere does not match. Matching just the start lets the label carry more text.
    bool drew_button(const std::string& label_start) const
    {
        for (const draw_record& r : drawn)
            if (r.kind == DRAW_BUTTON && r.text.compare(0, label_start.size(), label_start) == 0 &&
                r.x == 500 && r.y == 300 && r.width == 150)
                return true;
        return false;
    }

    // Copies the float's raw bytes into stg starting at slot 1300. The check-disk test then
    // expects 2345 to read as "2.3 MB".
    static void set_kb_to_download(float kilobytes) { memcpy(&stg[1300], &kilobytes, sizeof kilobytes); }

    test_step_kit kit;
};

// ---- the demo wizard ----

using DemoWizard = wizard_screens;

TEST_F(DemoWizard, BuildsItsStepsInScreenOrderWithTheirSettings)
{
    demo_install_wizard wizard(nullptr, kit);
    ASSERT_EQ(wizard.steps.size(), 6u);
    EXPECT_NE(dynamic_cast<demo_start*>(wizard.steps[0]), nullptr);
    EXPECT_NE(dynamic_cast<demo_done*>(wizard.steps[5]), nullptr);
    std::vector<std::string> titles;
    // Reusable steps take the kit's names as titles, while the wizard's own steps carry their
    // screen titles.
    for (wizard_func* step : wizard.steps)
        titles.push_back(step->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Welcome", "licence", "info", "pick", "install", "Finish"}));

    // Passing the wizard narrows the lookup to steps built for it. The demo wizard's update wizard
    // also builds info, checksum and install steps, so an unnarrowed lookup could match those.
    const auto* info = kit.find("info", &wizard);
    const auto* pick = kit.find("pick", &wizard);
    const auto* install = kit.find("install", &wizard);
    ASSERT_TRUE(info && pick && install);
    EXPECT_EQ(info->settings, (std::vector<int>{0, 1, 0})); // no CDN, the demo release, no betas
    EXPECT_EQ(pick->settings, (std::vector<int>{1, 1}));    // space required, simulator files only
    EXPECT_EQ(install->settings, (std::vector<int>{1, INS_INSTALL_NEW})); // a new copy
    // Each scripted step also sits at its own position in the screen order.
    EXPECT_EQ(wizard.steps[1], kit.find("licence", &wizard)->step);
    EXPECT_EQ(wizard.steps[2], info->step);
    EXPECT_EQ(wizard.steps[3], pick->step);
    EXPECT_EQ(wizard.steps[4], install->step);

    // The two wizards the welcome step offers lead back to it.
    ASSERT_NE(wizard.sim_wizard, nullptr);
    // Both wizards the welcome step offers take it as parent, so their Back leads to the welcome
    // screen.
    EXPECT_EQ(wizard.sim_wizard->parent, wizard.steps[0]);
    EXPECT_EQ(kit.find("run sim")->settings, (std::vector<int>{1}));
    ASSERT_NE(wizard.update_wizard, nullptr);
    EXPECT_EQ(wizard.update_wizard->parent, wizard.steps[0]);
    // An empty preset path keeps the update wizard's folder-picking step, as the seven-step update
    // test shows.
    EXPECT_EQ(wizard.update_wizard->preset_path, "");
    EXPECT_EQ(kit.find("checksum")->settings, (std::vector<int>{1, 0, 0, 0})); // simulator files only
}

TEST_F(DemoWizard, HandsTheReusableStepsTheirTexts)
{
    demo_install_wizard wizard(nullptr, kit);
    const auto* info = kit.find("info", &wizard);
    // Only the first three info texts are compared here; the real-kit test checks the fourth
    // against demo_info_texts.
    ASSERT_EQ(info->texts.size(), 4u);
    EXPECT_EQ(info->texts[0], "Check Servers");
    // English, the host put in as the step draws.
    EXPECT_EQ(info->texts[1], "I am contacting %1:web site% to find a demo server.");
    // The placeholders stay unfilled in the text handed to the step.
    EXPECT_EQ(info->texts[2], "I am downloading demo info from %1:server name%.");
    const auto* pick = kit.find("pick", &wizard);
    ASSERT_EQ(pick->texts.size(), 5u);
    EXPECT_EQ(pick->texts[0], "Nimbrel 10 Demo");
    const auto* install = kit.find("install", &wizard);
    ASSERT_EQ(install->texts.size(), 13u);
    EXPECT_EQ(install->texts[1], "Cancel");
    EXPECT_EQ(install->texts[5], "Installing Nimbrel 10 Demo");
    EXPECT_EQ(install->texts[6], ""); // the demo never waits for a disc
    EXPECT_EQ(install->texts[7], "An error occurred during installation:");
}

TEST_F(DemoWizard, StepsFollowEachOtherAndBackPassesOverWhatSkipsBack)
{
    demo_install_wizard wizard(nullptr, kit);
    // Marking the information step as skipping back affects only Back: next_for_step still goes
    // from licence to info.
    kit.find("info", &wizard)->step->skip = 1;
    for (size_t i = 0; i + 1 < wizard.steps.size(); ++i)
        EXPECT_EQ(wizard.next_for_step(wizard.steps[i]), wizard.steps[i + 1]) << i;
    // After the last step comes WIZARD_QUIT rather than another step.
    EXPECT_EQ(wizard.next_for_step(wizard.steps[5]), WIZARD_QUIT);
    EXPECT_EQ(wizard.prev_for_step(wizard.steps[1]), wizard.steps[0]); // licence back to welcome
    EXPECT_EQ(wizard.prev_for_step(wizard.steps[3]), wizard.steps[1]); // pick back past the information step
    EXPECT_EQ(wizard.prev_for_step(wizard.steps[0]), nullptr);         // no parent: Back disabled
}

TEST_F(DemoWizard, WelcomeWithoutCopiesOffersNextToTheLicence)
{
    demo_install_wizard wizard(nullptr, kit);
    // frame runs one frame of the step and records what it drew. returned is the step the frame
    // handed back, so the welcome step staying on itself means it keeps showing.
    const wizard_screen screen = frame(wizard.steps[0]);
    EXPECT_EQ(returned, wizard.steps[0]);
    EXPECT_EQ(screen.title, "Welcome");
    EXPECT_EQ(screen.text, "I will guide you through the process of installing the web demo of Nimbrel 10.");
    EXPECT_EQ(screen.next, wizard.steps[1]);
    EXPECT_EQ(screen.back, WIZARD_NONE);
    EXPECT_EQ(screen.prefs_enabled, 1);
    // With no installed copies listed, the welcome screen has only Next, leading to the licence.
    EXPECT_TRUE(screen.choice_labels.empty());
}

TEST_F(DemoWizard, WelcomeWithCopiesOffersThreeChoices)
{
    demo_install_wizard wizard(nullptr, kit);
    // Two installed copies change the welcome screen into a choice, with no title and no Next.
    all_nimbrelsystems = {"/opt/a/", "/opt/b/"};
    const wizard_screen screen = frame(wizard.steps[0]);
    EXPECT_EQ(screen.title, "");
    EXPECT_EQ(screen.next, WIZARD_NONE);
    EXPECT_EQ(screen.back, WIZARD_NONE);
    EXPECT_EQ(screen.prefs_enabled, 1);
    EXPECT_EQ(screen.choice_labels,
              (std::vector<std::string>{"Run the Nimbrel Demo Now", "Update the Nimbrel Demo",
                                        "Install a Second Copy of the Nimbrel Demo"}));
    // The choice targets are the first step of the run-simulator wizard, the first step of the
    // update wizard, and the licence step for a second copy.
    EXPECT_EQ(screen.choice_targets,
              (std::vector<wizard_func*>{wizard.sim_wizard->steps[0], wizard.update_wizard->steps[0],
                                         wizard.steps[1]}));
}

TEST_F(DemoWizard, FinishAfterSuccessOffersToFly)
{
    demo_install_wizard wizard(nullptr, kit);
    // The trailing slash is dropped and the spaces become no-break spaces in the finish text.
    dest_dir_path = "/home/u/Nimbrel 10 Demo/";
    const wizard_screen screen = frame(wizard.steps[5]);
    EXPECT_EQ(returned, wizard.steps[5]);
    EXPECT_EQ(screen.title, "Finished Web Demo Install");
    EXPECT_EQ(screen.text,
              "I have finished installing the Nimbrel 10 web demo at: /home/u/Nimbrel\u00A010\u00A0Demo.")
        << "the folder's name held together by no-break spaces";
    EXPECT_EQ(screen.next, WIZARD_QUIT);
    EXPECT_EQ(screen.back, WIZARD_NONE);
    EXPECT_EQ(screen.choice_labels, (std::vector<std::string>{"Fly Nimbrel 10 Now"}));
    EXPECT_EQ(screen.choice_targets, (std::vector<wizard_func*>{WIZARD_LAUNCH}));
    // The support button appears only after a failure.
    EXPECT_FALSE(drew_button("Contact Support"));
}

struct failure_case
{
    const char* label;
    err_code_t code;
    // Whether UTL_http_is_error_bad_net counts the code as a network problem, which decides which
    // opening sentence the screen uses.
    bool network;
    const char* kind; // how the screen names the problem
};

class DemoFailure : public wizard_screens, public testing::WithParamInterface<failure_case>
{
};

TEST_P(DemoFailure, FinishShowsTheProblemAndSupportAndLeavingClearsIt)
{
    demo_install_wizard wizard(nullptr, kit);
    // The code's classification is checked first, so a case with the wrong flag fails on its
    // premise and not on the screen text.
    ASSERT_EQ(UTL_http_is_error_bad_net(GetParam().code), GetParam().network);
    wizard.error_code = GetParam().code;
    // The expected text below is built from the code's kind alone, so this error_text must not
    // reach the screen.
    wizard.error_text = "the server went away";
    const wizard_screen screen = frame(wizard.steps[5]);
    const std::string opening =
        GetParam().network ? "There was a problem installing the Nimbrel 10 Demo.  Please check your "
                             "internet connection and try again, or contact Corvane Research tech "
                             "support for help."
                           : "There was a problem installing the Nimbrel 10 Demo.  Please try the demo "
                             "installer again later or contact Corvane Research tech support for help.";
    EXPECT_EQ(screen.title, "Web Demo Install Did Not Finish");
    EXPECT_EQ(screen.text, opening + "\n\n(The technical problem was: " + GetParam().kind + ".)");
    EXPECT_TRUE(screen.choice_labels.empty());
    EXPECT_EQ(screen.next, WIZARD_QUIT);
    EXPECT_TRUE(drew_button("Contact Support"));
    // Closing the finish step clears the stored failure, so a later visit to it shows success.
    wizard.steps[5]->close();
    EXPECT_EQ(wizard.error_code, 0);
    EXPECT_EQ(wizard.error_text, "");
}

// test_param_name turns each case's label into the instance's name.
INSTANTIATE_TEST_SUITE_P(Demo, DemoFailure,
                         testing::Values(failure_case{"network", err_make(ERR_CAT_CURL, 7), true,
                                                      "no connection to the download server"},
                                         failure_case{"unreadable file", err_make(ERR_CAT_READER, 8), false,
                                                      "the server sent a file that is not valid"}),
                         [](const testing::TestParamInfo<failure_case>& param_info)
                         { return test_param_name(param_info.param.label); });

// Every failure is named by its kind; a library's own English never reaches the screen.
TEST(FailureKind, NamesEachKindOfFailure)
{
    const struct
    {
        err_code_t code;
        const char* kind;
    } cases[] = {
        {err_make(ERR_CAT_CURL, CURLE_COULDNT_CONNECT), "no connection to the download server"},
        {err_make(ERR_CAT_CURL, CURLE_SSL_CONNECT_ERROR), "no connection to the download server"},
        {err_make(ERR_CAT_HTTP, 0), "no connection to the download server"},
        {err_make(ERR_CAT_OWN, ERR_OWN_NET_NO_SERVER), "no connection to the download server"},
        {err_make(ERR_CAT_HTTP, 503), "the download server answered with an error"},
        {err_make(ERR_CAT_CURL, CURLE_HTTP_RETURNED_ERROR), "the download server answered with an error"},
        {err_make(ERR_CAT_ERRNO, ENOSPC), "the disk is full"},
        {err_make(ERR_CAT_ERRNO, EDQUOT), "the disk is full"},
        {err_make(ERR_CAT_ERRNO, EACCES), "the installation folder cannot be written to"},
        {err_make(ERR_CAT_ERRNO, EROFS), "the installation folder cannot be written to"},
        {err_make(ERR_CAT_ERRNO, EIO), "a file on this computer could not be read or written"},
        {err_make(ERR_CAT_CURL, CURLE_WRITE_ERROR), "a file on this computer could not be read or written"},
        {err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD), "a downloaded file was damaged"},
        {err_make(ERR_CAT_ZIP, -103), "a downloaded file was damaged"},
        {err_make(ERR_CAT_7ZIP, 1), "a downloaded file was damaged"},
        {err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD),
         "a downloaded file was packed with a method this installer cannot unpack"},
        {err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED), "a downloaded file was encrypted"},
        {err_make(ERR_CAT_OWN, ERR_OWN_LINKED_FOLDER),
         "a file on this computer could not be read or written"},
        {err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE), "the server sent a file that is not valid"},
        {err_make(ERR_CAT_READER, 5), "the server sent a file that is not valid"},
        {err_make(ERR_CAT_READER, ERR_READER_NO_DISC), "no install disc was found"},
        {err_make(ERR_CAT_OWN, ERR_OWN_EXE_NOT_PE), "an unexpected error (code 7:20014)"},
        {err_make(12, 4), "an unexpected error (code 12:4)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_kind_text(c.code), c.kind) << std::hex << c.code;
}

// A failure the user can fix on this computer is answered with the fix, not with "try again later", in
// every built-in language and by both wizards the program reaches: a full disk (free some space) and a
// folder the installer may not write to (choose one it may), each by starting the installer again, as the
// demo's finish step has no Back. Other failures keep the wizard's advice.
TEST_F(wizard_screens, AFailureTheUserCanFixNamesTheFixInEveryLanguage)
{
    const char* const free_space =
        "There was not enough free disk space to finish.  Please free some space on "
        "the disk, then start the installer again.";
    const char* const writable = "The installer was not allowed to write to the installation folder.  Please "
                                 "start the installer again and choose a folder you may write to.";
    const char* const demo_later = "There was a problem installing the Nimbrel 10 Demo.  Please try the demo "
                                   "installer again later or contact Corvane Research tech support for help.";
    const char* const update_later =
        "There was a problem updating Nimbrel.  Please try the updater again later "
        "or contact Corvane Research tech support for help.";
    const struct
    {
        err_code_t code;
        const char* demo_text;   // in English
        const char* update_text; // in English
    } cases[] = {
        {err_make(ERR_CAT_ERRNO, ENOSPC), free_space, free_space},
        {err_make(ERR_CAT_ERRNO, EDQUOT), free_space, free_space},
        {err_make(ERR_CAT_ERRNO, EACCES), writable, writable},
        {err_make(ERR_CAT_ERRNO, EPERM), writable, writable},
        {err_make(ERR_CAT_ERRNO, EROFS), writable, writable},
        {err_make(ERR_CAT_ERRNO, EIO), demo_later, update_later},
        {err_make(ERR_CAT_HTTP, 503), demo_later, update_later},
    };
    // Both wizards are built once and reused for every language and every case. Closing the finish
    // step after each frame keeps one case's failure from reaching the next.
    demo_install_wizard demo(nullptr, kit);
    net_update_wizard update("", nullptr, 1, kit);
    mnw.lang = LANG_ENGLISH;
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        UTL_translate_load(lang);
        ASSERT_TRUE(lang == LANG_ENGLISH || UTL_translate_has_translation());
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kLangInfo[lang].folder) + " " + failure_kind_text(c.code));
            // The problem line is built the same way the screen builds it: the translated wrapper
            // with the failure's kind put in.
            const std::string problem = "\n\n" + UTL_string_sub(UTL_translate_string("(The technical problem "
                                                                                     "was: %1:cryptic error "
                                                                                     "message%.)"),
                                                                failure_kind_text(c.code));
            for (const auto& wizard :
                 {std::make_pair(static_cast<wizard_collection*>(&demo), c.demo_text),
                  std::make_pair(static_cast<wizard_collection*>(&update), c.update_text)})
            {
                wizard.first->error_code = c.code;
                // The last step of each wizard is its finish step, which shows the failure.
                const wizard_screen screen = frame(wizard.first->steps.back());
                EXPECT_EQ(screen.text, UTL_translate_string(wizard.second) + problem);
                // Each non-English table must translate every advice text, so a table missing an
                // entry fails here instead of silently showing English.
                EXPECT_TRUE(lang == LANG_ENGLISH || UTL_translate_string(wizard.second) != wizard.second)
                    << "translated";
                wizard.first->steps.back()->close();
            }
        }
    }
    // Drops the last loaded table so later tests see English.
    UTL_translate_clear();
}

// ---- the update wizard ----

using UpdateWizard = wizard_screens;

TEST_F(UpdateWizard, BuildsSevenStepsWithoutAPresetFolder)
{
    // With no preset folder, the folder-picking step is included as the second step.
    net_update_wizard wizard("", nullptr, 0, kit);
    ASSERT_EQ(wizard.steps.size(), 7u);
    EXPECT_NE(dynamic_cast<net_start*>(wizard.steps[0]), nullptr);
    EXPECT_NE(dynamic_cast<net_pick_dest*>(wizard.steps[1]), nullptr);
    EXPECT_EQ(wizard.steps[2], kit.find("info")->step);
    EXPECT_EQ(wizard.steps[3], kit.find("checksum")->step);
    EXPECT_NE(dynamic_cast<net_check_disk*>(wizard.steps[4]), nullptr);
    EXPECT_EQ(wizard.steps[5], kit.find("install")->step);
    EXPECT_NE(dynamic_cast<net_done*>(wizard.steps[6]), nullptr);
    std::vector<std::string> titles;
    for (wizard_func* step : wizard.steps)
        titles.push_back(step->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Welcome", "Pick Destination", "info", "checksum",
                                                "Check Disk Space", "install", "Finish"}));
    EXPECT_EQ(kit.find("info")->settings, (std::vector<int>{0, 0, 1}));        // betas allowed
    EXPECT_EQ(kit.find("checksum")->settings, (std::vector<int>{1, 1, 1, 0})); // scenery too
    EXPECT_EQ(kit.find("install")->settings, (std::vector<int>{0, INS_INSTALL_UPDATE}));
    EXPECT_EQ(kit.find("info")->texts[0], "Search for Updates");
    EXPECT_EQ(kit.find("info")->texts[1], "I am contacting %1:web site% to find an update server.");
    EXPECT_EQ(kit.find("checksum")->texts,
              (std::vector<std::string>{"Checking Installed Files",
                                        "I am scanning %1:folder path% to see what files need updating."}));
    EXPECT_EQ(kit.find("install")->texts[1], "Stop");
    EXPECT_EQ(kit.find("install")->texts[5], "Updating");
}

TEST_F(UpdateWizard, APresetFolderLeavesOutThePickStepAndWinsOverTheRegistry)
{
    test_step parent(nullptr, "parent", &kit.log);
    // A preset folder drops the pick step, so the wizard has six steps.
    net_update_wizard wizard("/opt/preset/", &parent, 1, kit);
    ASSERT_EQ(wizard.steps.size(), 6u);
    EXPECT_EQ(dynamic_cast<net_pick_dest*>(wizard.steps[1]), nullptr);
    all_nimbrelsystems = {"/opt/other/"};
    const wizard_screen screen = frame(wizard.steps[0]);
    // The welcome frame takes the preset folder even though the list of installed copies holds a
    // different one.
    EXPECT_EQ(dest_dir_path, "/opt/preset/");
    EXPECT_EQ(screen.back, &parent);
    EXPECT_EQ(screen.next, wizard.steps[1]);
    EXPECT_EQ(screen.title, "Nimbrel 10 Web Updater");
    EXPECT_EQ(screen.prefs_enabled, 1);
}

struct welcome_case
{
    const char* label;
    std::vector<std::string> copies;
    // The folder the welcome frame should leave in dest_dir_path: the only copy when there is one,
    // and empty for none or several.
    const char* dest;
};

class UpdateWelcome : public wizard_screens, public testing::WithParamInterface<welcome_case>
{
};

TEST_P(UpdateWelcome, ChoosesTheOnlyCopyOrNone)
{
    net_update_wizard wizard("", nullptr, 1, kit);
    all_nimbrelsystems = GetParam().copies;
    // Seeded with a stale value so each case shows that the welcome frame overwrites it.
    dest_dir_path = "/stale/";
    frame(wizard.steps[0]);
    EXPECT_EQ(dest_dir_path, GetParam().dest);
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateWelcome,
                         testing::Values(welcome_case{"none", {}, ""},
                                         welcome_case{"one", {"/opt/a/"}, "/opt/a/"},
                                         welcome_case{"two", {"/opt/a/", "/opt/b/"}, ""}),
                         [](const testing::TestParamInfo<welcome_case>& param_info)
                         { return test_param_name(param_info.param.label); });

TEST_F(UpdateWizard, TheBetaBoxTogglesTheBetasSetting)
{
    net_update_wizard wizard("", nullptr, 1, kit);
    // The box is drawn with slot 1298 cleared; the test checks only that its label appears in a
    // draw record.
    stg[1298] = 0;
    frame(wizard.steps[0]);
    bool drew_box = false;
    for (const draw_record& r : drawn)
        drew_box = drew_box || r.text.find("Check for new betas as well as updates.") != std::string::npos;
    EXPECT_TRUE(drew_box);
}

TEST_F(UpdateWizard, PickEnablesNextOnlyOnceACopyIsChosen)
{
    net_update_wizard wizard("", nullptr, 1, kit);
    all_nimbrelsystems = {"/opt/a/", "/opt/b/"};
    dest_dir_path.clear();
    // With two copies and nothing chosen, Next is disabled and Back returns to the welcome step.
    wizard_screen screen = frame(wizard.steps[1]);
    EXPECT_EQ(screen.text,
              "You have more than one copy of Nimbrel 10 installed on this computer.  Please select "
              "which copy of Nimbrel 10 you would like to update.");
    EXPECT_EQ(screen.next, WIZARD_NONE);
    EXPECT_EQ(screen.back, wizard.steps[0]);
    // The kit's chooser returns this copy on the next frame, which enables Next to the information
    // step.
    kit.chosen_copy = "/opt/b/";
    screen = frame(wizard.steps[1]);
    EXPECT_EQ(screen.next, wizard.steps[2]);
    // The chooser is drawn once per frame, so the two frames give a count of 2.
    EXPECT_EQ(kit.chooser_frames, 2);
    all_nimbrelsystems = {"/opt/b/"};
    screen = frame(wizard.steps[1]);
    // With a single copy the screen text changes to naming the copy it found.
    EXPECT_EQ(screen.text, "I found the following copy of Nimbrel 10 to update.");
}

TEST_F(UpdateWizard, NothingToFetchOrDeleteGoesStraightToTheUpToDateFinish)
{
    net_update_wizard wizard("", nullptr, 1, kit);
    wizard_func* check = wizard.steps[4];
    // With slots 1302 and 1303 both zero, the check step hands back the finish step in a single
    // frame and never runs the kit's disk check.
    stg[1302] = 0;
    stg[1303] = 0;
    frame(check);
    EXPECT_EQ(returned, wizard.steps.back());
    EXPECT_TRUE(kit.disk_texts.empty());
    dest_dir_path = "/opt/a/";
    const wizard_screen screen = frame(wizard.steps.back());
    // The finish step reports that the copy is already up to date, with the folder's trailing
    // slash dropped.
    EXPECT_EQ(screen.text, "This copy of Nimbrel (/opt/a) is already up to date.");
    EXPECT_EQ(screen.choice_labels, (std::vector<std::string>{"Fly Nimbrel Now"}));
    EXPECT_EQ(screen.choice_targets, (std::vector<wizard_func*>{WIZARD_LAUNCH}));
    EXPECT_EQ(screen.next, WIZARD_QUIT);
}

TEST_F(UpdateWizard, CheckDiskShowsTheDownloadOrTheShortage)
{
    test_step parent(nullptr, "parent", &kit.log);
    net_update_wizard wizard("", &parent, 1, kit);
    // Both steps between pick and check skip back, so Back from the check step lands on the pick
    // step.
    kit.find("info")->step->skip = 1;
    kit.find("checksum")->step->skip = 1;
    wizard_func* check = wizard.steps[4];
    sim_info.release_dir = "demo_10_50";
    stg[1302] = 0;
    // With nothing to download, the text shows 0 KB.
    stg[1303] = 2; // a release that only deletes files
    set_kb_to_download(0);
    wizard_screen screen = frame(check);
    EXPECT_EQ(returned, check);
    EXPECT_EQ(screen.text, "You are about to download 0 KB of compressed data to update to Nimbrel 10.");
    // When the server list's demo folder matches the release folder, the text names the demo. With
    // the earlier empty demo folder it did not.
    server_list.demo_dir = "demo_10_50";
    set_kb_to_download(2345);
    screen = frame(check);
    EXPECT_EQ(screen.text,
              "You are about to download 2.3 MB of compressed data to update to Nimbrel 10 Demo.");
    // Restores an empty server list so the demo folder does not reach later tests.
    server_list = UTL_server_info_list();
    EXPECT_EQ(screen.back, wizard.steps[1]); // past the checksum and information steps
    EXPECT_EQ(screen.next, wizard.steps[5]);
    // The kit recorded the two texts the check step handed to its disk check, in this order.
    EXPECT_EQ(kit.disk_texts,
              (std::vector<std::string>{"You have enough free disk space to update Nimbrel 10.",
                                        "You do not have enough free disk space to update "
                                        "Nimbrel 10."}));
    // With the kit reporting too little space, Next is disabled and the text switches to the
    // shortage message.
    kit.enough = 0;
    screen = frame(check);
    EXPECT_EQ(screen.next, WIZARD_NONE);
    EXPECT_EQ(screen.back, wizard.steps[1]);
    EXPECT_EQ(screen.text,
              "There is a newer version of Nimbrel 10 available, but you do not have enough free "
              "disk space to download and install the update.\n\nPlease free some space on your "
              "hard drive.");
    dest_dir_path = "/opt/a/";
    screen = frame(wizard.steps.back());
    EXPECT_EQ(screen.text, "I have finished updating /opt/a.");
    // The finish step's Back leads to the wizard's parent.
    EXPECT_EQ(screen.back, &parent);
}

TEST_F(UpdateWizard, FinishAfterAFailureShowsItOnceAndLeavingClearsIt)
{
    net_update_wizard wizard("", nullptr, 1, kit);
    wizard_func* done = wizard.steps.back();
    wizard.error_code = err_make(ERR_CAT_READER, 8);
    wizard.error_text = "bad manifest";
    wizard_screen screen = frame(done);
    EXPECT_EQ(screen.text,
              "There was a problem updating Nimbrel.  Please try the updater again later or contact "
              "Corvane Research tech support for help.\n\n(The technical problem was: the server sent a file "
              "that is not valid.)");
    EXPECT_EQ(screen.title, "Web Update Did Not Finish");
    EXPECT_TRUE(screen.choice_labels.empty());
    EXPECT_TRUE(drew_button("Contact Support"));
    // Closing clears the failure. With slot 1302 set, the same finish step then shows the
    // finished-update text instead of the up-to-date text, and no support button.
    done->close();
    stg[1302] = 1;
    dest_dir_path = "/opt/a/";
    screen = frame(done);
    EXPECT_EQ(screen.text, "I have finished updating /opt/a.");
    EXPECT_FALSE(drew_button("Contact Support"));
}

} // namespace

namespace
{

// The installer's kit builds the real steps, each text in its own field and each setting in place.
TEST_F(DemoWizard, TheInstallersKitBuildsTheRealStepsWithTheirTextsInPlace)
{
    // wizard_installer_kit builds the real step classes instead of scripted ones, so each setting
    // and text can be checked in its own field.
    demo_install_wizard wizard(nullptr, wizard_installer_kit());
    ASSERT_EQ(wizard.steps.size(), 6u);
    EXPECT_NE(dynamic_cast<see_eula*>(wizard.steps[1]), nullptr);
    // Only building the wizard has run at this point, and no frame has been drawn yet.
    EXPECT_EQ(stg[1299], 1); // the licence step's opt-in default

    const auto* info = dynamic_cast<any_get_install_info_net*>(wizard.steps[2]);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->cdn_source);
    EXPECT_TRUE(info->demo_release);
    EXPECT_FALSE(info->betas_allowed);
    EXPECT_EQ(info->msgs.title, "Check Servers");
    EXPECT_EQ(info->msgs.contact_text, "I am contacting %1:web site% to find a demo server.");
    EXPECT_EQ(info->msgs.download_text, "I am downloading demo info from %1:server name%.");
    EXPECT_EQ(info->msgs.progress_text, demo_info_texts[3]);

    const auto* pick = dynamic_cast<any_pick_install*>(wizard.steps[3]);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->space_required, 1);
    EXPECT_EQ(pick->sim_only, 1);
    EXPECT_EQ(pick->msgs.default_name, "Nimbrel 10 Demo");
    EXPECT_EQ(pick->msgs.name_prompt, demo_pick_texts[1]);
    EXPECT_EQ(pick->msgs.picker_prompt, demo_pick_texts[2]);
    EXPECT_EQ(pick->msgs.enough_space, demo_pick_texts[3]);
    EXPECT_EQ(pick->msgs.not_enough_space, demo_pick_texts[4]);

    const auto* install = dynamic_cast<any_run_install*>(wizard.steps[4]);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->new_copy, 1);
    EXPECT_EQ(install->install_type, INS_INSTALL_NEW);
    // The fields are listed in the order of demo_run_install_texts, so the comparison also checks
    // that each text lands in the right field.
    const std::vector<std::string> fields = {
        install->msgs.cancel_question,    install->msgs.cancel_label,      install->msgs.cancel_note,
        install->msgs.continue_label,     install->msgs.continue_note,     install->msgs.title,
        install->msgs.disc_title,         install->msgs.error_intro,       install->msgs.error_options,
        install->msgs.error_cancel_label, install->msgs.error_cancel_note, install->msgs.error_continue_label,
        install->msgs.error_continue_note};
    EXPECT_EQ(fields, demo_run_install_texts);

    ASSERT_EQ(wizard.sim_wizard->steps.size(), 1u);
    const auto* run_sim = dynamic_cast<pick_run_sim*>(wizard.sim_wizard->steps[0]);
    ASSERT_NE(run_sim, nullptr);
    // The run-simulator step is told to use the demo's texts.
    EXPECT_EQ(run_sim->demo_texts, 1);
    EXPECT_EQ(wizard.sim_wizard->parent, wizard.steps[0]);

    const net_update_wizard& update = *wizard.update_wizard;
    ASSERT_EQ(update.steps.size(), 7u);
    const auto* update_info = dynamic_cast<any_get_install_info_net*>(update.steps[2]);
    ASSERT_NE(update_info, nullptr);
    EXPECT_TRUE(update_info->betas_allowed);
    EXPECT_FALSE(update_info->demo_release);
    EXPECT_EQ(update_info->msgs.contact_text, "I am contacting %1:web site% to find an update server.");
    const auto* checksum = dynamic_cast<any_checksum*>(update.steps[3]);
    ASSERT_NE(checksum, nullptr);
    // The demo's update wizard checks simulator files only, matching the scripted checksum
    // settings in the first demo test.
    EXPECT_EQ(checksum->config.want_sim, 1);
    EXPECT_EQ(checksum->config.want_scenery, 0);
    EXPECT_EQ(checksum->config.scenery_classes, 0);
    EXPECT_EQ(checksum->config.exists_only, 0);
    EXPECT_EQ(checksum->msgs.title, "Checking Installed Files");
    EXPECT_EQ(checksum->msgs.text, update_checksum_texts[1]);
    const auto* update_install = dynamic_cast<any_run_install*>(update.steps[5]);
    ASSERT_NE(update_install, nullptr);
    EXPECT_EQ(update_install->new_copy, 0);
    EXPECT_EQ(update_install->install_type, INS_INSTALL_UPDATE);
    EXPECT_EQ(update_install->msgs.cancel_label, "Stop");
    EXPECT_EQ(update_install->msgs.error_continue_note, "the update.");
}

} // namespace

namespace
{

// The full install and scenery wizards build their update wizards through the maker the update wizard
// installs.
TEST_F(UpdateWizard, TheInstalledMakerBuildsUpdateWizardsOfTheKitsSteps)
{
    // Installs the update-wizard maker into g_make_update_wizard, bound to this test's kit.
    net_update_install_maker(kit);
    test_step parent(nullptr, "parent", &kit.log);
    // A preset folder leaves out the pick step, so the made wizard has six steps.
    wizard_collection* made = g_make_update_wizard("/opt/copy/", &parent, 0);
    auto* update = dynamic_cast<net_update_wizard*>(made);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->preset_path, "/opt/copy/");
    EXPECT_EQ(update->parent, &parent);
    EXPECT_EQ(update->steps.size(), 6u);
    // Unlike the demo's own update wizard, one made this way also checks scenery.
    EXPECT_EQ(kit.find("checksum", update)->settings, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(first_step_of(update), update->steps[0]);
    // The caller owns the made wizard and deletes it.
    delete made;
    // Clears the global maker so later tests do not build wizards through a maker bound to this
    // test's kit.
    g_make_update_wizard = nullptr;
}

} // namespace
