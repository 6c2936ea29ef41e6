// labels: unit
// The pick-install step's location test on real folders and its disk-space report.
#include "app/Installer-f/ins_step_pick.h"

#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/engine/ins_disc.h"
#include "core/engine/ins_filter.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_string_sub.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace
{

TEST(PickLocation, EachStatusAndNothingLeftBehind)
{
    test_temp_dir parent("pick");
    const std::string base = parent.path();
    ASSERT_TRUE(std::filesystem::create_directory(base + "Taken"));
    test_put_file(base, "Taken/keep.txt", "kept");
    const struct
    {
        const char* name;
        std::string path;
        int expected;
    } cases[] = {
        {"Nimbrel 10 Demo", base + "Nimbrel 10 Demo/", LOCATION_OK},
        {"a:b", base + "a:b/", LOCATION_BAD_NAME},
        {"a/b", base + "a/b/", LOCATION_BAD_NAME},
        {"a\\b", base + "a\\b/", LOCATION_BAD_NAME},
        {"Taken", base + "Taken/", LOCATION_EXISTS},
        {"Deeper", base + "missing/Deeper/", LOCATION_FAILED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(any_pick_install::analyze_install_location(c.name, c.path), c.expected);
    }
    EXPECT_EQ(test_read_file(base + "Taken/keep.txt"), "kept") << "an existing folder is left untouched";
    std::vector<std::string> names;
    ASSERT_TRUE(test_folder_names(base, names, true));
    EXPECT_EQ(names, std::vector<std::string>{"Taken"}) << "the probe leaves nothing behind";
}

TEST(PickLocation, AFolderWithoutWritePermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    test_temp_dir parent("locked");
    ASSERT_EQ(chmod(parent.path().c_str(), 0555), 0);
    EXPECT_EQ(any_pick_install::analyze_install_location("X", parent.path() + "X/"), LOCATION_NO_PERMISSION);
    chmod(parent.path().c_str(), 0755);
}

TEST(PickDiskReport, SizesStatusAndTheLongFormWithARate)
{
    const struct
    {
        double total_kb, free_kb;
        float need_kb, download_kb, rate;
        int enough;
        const char* report;
    } cases[] = {
        {500000000, 2000000, 1999999, 900000, 0, 1,
         "Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 2.0 GB\n\nok"},
        {500000000, 2000000, 2000000, 0, 0, 1,
         "Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 2.0 GB\n\nok"},
        {800000, 1000, 1001, 0, 0, 0,
         "Disk size: 800 MB\nFree disk space: 1.0 MB\nDisk space needed to install: 1.0 MB\n\nshort"},
        {1000000, 1000000, 5000, 120000, 1000000, 1,
         "Disk size: 1000 MB\nFree disk space: 1000 MB\nDisk space needed to install: 5.0 MB\nDownload size: "
         "120 MB "
         "(2 minutes)\n\nok"},
    };
    for (const auto& c : cases)
    {
        int enough = -1;
        EXPECT_EQ(disk_space_report(c.total_kb, c.free_kb, c.need_kb, c.download_kb, c.rate, "ok", "short",
                                    &enough),
                  c.report);
        EXPECT_EQ(enough, c.enough);
    }
}

class PickDiskSpace : public testing::Test
{
protected:
    void SetUp() override
    {
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        dest_dir_path.clear();
        stg = stg_class();
    }
    static void set_need(float kb) { memcpy(&stg[STG_KB_TO_INSTALL], &kb, sizeof(kb)); }
    std::vector<draw_record> drawn;
};

TEST_F(PickDiskSpace, DrawsTheReportAndAnswersWhetherTheSpaceSuffices)
{
    test_temp_dir home("dest");
    dest_dir_path = home.path() + "Copy/";
    set_need(0);
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, DRAW_STRING);
    EXPECT_EQ(drawn[0].colour, 54);
    EXPECT_EQ(drawn[0].x, 220);
    EXPECT_EQ(drawn[0].y, 130);
    EXPECT_EQ(drawn[0].width, 560);
    EXPECT_NE(drawn[0].text.find("\n\nok"), std::string::npos);

    drawn.clear();
    set_need(1e15f);
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].text.find("\n\nshort"), std::string::npos);

    drawn.clear();
    dest_dir_path = home.path() + "no/such/folder/Copy/";
    EXPECT_EQ(UTIL_disk_space("ok", "short"), 1) << "an unmeasurable space counts as sufficient";
    EXPECT_TRUE(drawn.empty());
}

// The step driven through the wizard driver frame by frame, with a scripted folder chooser.
class PickStep : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::string(getenv("HOME")) + "/";
        m_before_shell = wizard_set_shell(&m_shell);
        m_before_picker = wizard_set_folder_picker(
            [this](const std::string& title, const std::string& prompt, const std::string& button,
                   const std::string& start, std::string* chosen)
            {
                m_picks.push_back(title + "|" + prompt + "|" + button + "|" + start);
                if (m_answer.empty())
                    return false;
                *chosen = m_answer;
                return true;
            });
        OGL_set_draw_recorder([this](const draw_record& r) { m_drawn.push_back(r); });
        stg = stg_class();
        sim_info.clear();
        add_row("Nimbrel", 100);
        add_row("Resources/a.txt", 50);
        clear_input();
        m_steps = add_test_steps(m_wizard, {"before"}, &m_log);
        m_step = new any_pick_install(&m_wizard, 1, 1, k_msgs);
        m_wizard.steps.push_back(m_step);
        m_steps.push_back(add_test_steps(m_wizard, {"after"}, &m_log)[0]);
        g_wizard = m_step;
    }
    void TearDown() override
    {
        g_wizard = nullptr;
        OGL_set_draw_recorder(nullptr);
        wizard_set_folder_picker(m_before_picker);
        wizard_set_shell(m_before_shell);
        std::filesystem::remove_all(m_home + "Nimbrel 10 Demo");
        sim_info.clear();
        dest_dir_path.clear();
        all_nimbrelsystems.clear();
        launch_app_name.clear();
        stg = stg_class();
        clear_input();
    }

    static void add_row(const std::string& path, float installed_kb)
    {
        file_history_struct file;
        file_version_struct row;
        row.path = path;
        row.sig_want = "0123456789abcdef0123456789abcdef";
        row.download_size = installed_kb / 2;
        row.installed_size = installed_kb;
        row.disc = -1;
        file.versions.push_back(row);
        sim_info.files.push_back(file);
    }
    static void clear_input()
    {
        mnw = mnw_class();
        mnw.mouse_x = mnw.mouse_y = -1000;
        return_hit = 0;
    }
    static float stg_float(int slot)
    {
        float value;
        memcpy(&value, &stg[slot], sizeof(value));
        return value;
    }

    // One frame; with `click` a whole click at the point, with `enter` Return. The screen text is kept.
    void frame(const float* click = nullptr, bool enter = false)
    {
        clear_input();
        m_drawn.clear();
        if (click != nullptr)
        {
            mnw.mouse_x = mnw.press_x[0] = click[0];
            mnw.mouse_y = mnw.press_y[0] = click[1];
            mnw.clicked[0] = mnw.released[0] = 1;
        }
        return_hit = enter ? 1 : 0;
        APP_update();
        return_hit = 0;
        m_text.clear();
        m_report.clear();
        for (const draw_record& r : m_drawn)
        {
            if (r.kind == DRAW_STRING && r.x == 230 && r.y == 440)
                m_text = r.text;
            if (r.kind == DRAW_STRING && r.x == 220 && r.y == 130)
                m_report = r.text;
        }
    }
    // Opens the step again and runs one frame with Return: true when Next moved on.
    bool next_works()
    {
        g_wizard = m_step->open();
        frame(nullptr, true);
        const bool moved = g_wizard == m_steps[1];
        g_wizard = m_step;
        return moved;
    }

    const any_pick_install_msgs k_msgs{"Nimbrel 10 Demo", "Name it.", "Pick a folder.", "Enough.",
                                       "Too little."};
    std::string m_home;
    wizard_scripted_shell m_shell;
    wizard_shell_class* m_before_shell = nullptr;
    wizard_folder_picker m_before_picker;
    std::vector<std::string> m_picks;
    std::string m_answer; // empty: the chooser is cancelled
    std::vector<draw_record> m_drawn;
    std::string m_text, m_report;
    wizard_collection m_wizard{nullptr};
    std::vector<std::string> m_log;
    std::vector<test_step*> m_steps; // before, after
    any_pick_install* m_step = nullptr;
};

TEST_F(PickStep, AUsableLocationOnTheDesktopResetsTheSelectionAndEnablesNext)
{
    EXPECT_EQ(m_step->parent_folder, m_home);
    EXPECT_EQ(m_step->install_name, "Nimbrel 10 Demo");
    frame();
    EXPECT_EQ(dest_dir_path, m_home + "Nimbrel 10 Demo/");
    EXPECT_EQ(m_text, "I will create the folder 'Nimbrel 10 Demo' inside the folder '" + m_home + "'.")
        << "the home folder is not the desktop";
    EXPECT_NE(m_report.find("Enough."), std::string::npos);
    for (const file_history_struct& file : sim_info.files)
        EXPECT_EQ(file.row().sig_have, "NONE") << "every file of the manifest is absent";
    EXPECT_FLOAT_EQ(stg_float(STG_KB_TO_INSTALL), 150);
    EXPECT_FLOAT_EQ(stg_float(STG_KB_TO_DOWNLOAD), 75);
    EXPECT_FALSE(std::filesystem::exists(m_home + "Nimbrel 10 Demo")) << "the probe leaves nothing behind";
    EXPECT_TRUE(next_works());
}

// The title names the product, never the release folder's id.
TEST_F(PickStep, TitleNamesTheProduct)
{
    sim_info.release_dir = "demo_10_local";
    wizard_screen screen;
    m_step->go(screen);
    EXPECT_EQ(screen.title, "Pick Install Destination for Nimbrel 10 Demo.");
}

TEST_F(PickStep, NamesAndPlacesThatDisableNext)
{
    ASSERT_TRUE(std::filesystem::create_directory(m_home + "Nimbrel 10 Demo"));
    EXPECT_FALSE(next_works());
    EXPECT_EQ(m_text, "The folder 'Nimbrel 10 Demo' already exists inside the folder '" + m_home +
                          "'.\n\nPlease change the install name or destination.");
    EXPECT_TRUE(std::filesystem::exists(m_home + "Nimbrel 10 Demo"));

    m_step->install_name = "a:b";
    EXPECT_FALSE(next_works());
    EXPECT_EQ(
        m_text,
        "Please pick a name for your Nimbrel folder that does not contain the slashes or the : character.");

    m_step->install_name.clear();
    EXPECT_FALSE(next_works());
    EXPECT_EQ(m_text, "Name it.");
    EXPECT_EQ(dest_dir_path, m_home) << "an empty name leaves the parent folder itself";
}

// The desktop sentence follows the folder the desktop shows (the user-dirs file's, else "Desktop" in the home
// folder, when it exists): only a copy made right inside it appears there, in every language.
TEST_F(PickStep, TheDesktopSentenceOnlyForTheDesktopsOwnFolder)
{
    test_temp_dir config("config");
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string saved_config = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::string desktop = m_home + "Desktop/", bureau = m_home + "Bureau/";
    const struct
    {
        const char* what;
        const char* user_dirs; // nullptr: no file
        std::vector<std::string> folders;
        std::string parent;
        bool sentence;
    } cases[] = {
        {"the home folder, no desktop folder", nullptr, {}, m_home, false},
        {"the home folder beside a desktop folder", nullptr, {desktop}, m_home, false},
        {"the desktop folder", nullptr, {desktop}, desktop, true},
        {"the desktop the user-dirs file names",
         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         {desktop, bureau},
         bureau,
         true},
        {"\"Desktop\" when the file names another",
         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         {desktop, bureau},
         desktop,
         false},
        {"a folder inside the desktop", nullptr, {desktop + "Games/"}, desktop + "Games/", false},
    };
    mnw.lang = LANG_ENGLISH;
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kLangInfo[lang].folder) + ": " + c.what);
            UTL_translate_load(lang);
            std::filesystem::remove(config + "user-dirs.dirs");
            if (c.user_dirs != nullptr)
            {
                ASSERT_TRUE(test_write_file(config + "user-dirs.dirs", c.user_dirs));
            }
            for (const std::string& folder : c.folders)
                ASSERT_TRUE(std::filesystem::create_directories(folder));
            m_step->parent_folder = c.parent;
            g_wizard = m_step->open();
            frame();
            const std::string sentence = UTL_string_sub(
                UTL_translate_string("\n\n(The folder %1:install name% will appear on your desktop.)"),
                "Nimbrel 10 Demo");
            ASSERT_NE(sentence.find("Nimbrel 10 Demo"), std::string::npos);
            EXPECT_EQ(dest_dir_path, c.parent + "Nimbrel 10 Demo/");
            const bool shown =
                m_text.size() > sentence.size() &&
                m_text.compare(m_text.size() - sentence.size(), sentence.size(), sentence) == 0;
            EXPECT_EQ(shown, c.sentence) << m_text;
            std::filesystem::remove_all(desktop);
            std::filesystem::remove_all(bureau);
        }
    UTL_translate_clear();
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PickStep, ChangeDestinationPicksTheParentAndDropsTheDesktopNote)
{
    test_temp_dir other("other");
    frame();
    const draw_record* button = nullptr;
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Change Destination")
            button = &r;
    ASSERT_NE(button, nullptr);
    const float change[2] = {button->x, button->y};
    frame(change);
    ASSERT_EQ(m_picks.size(), 1u);
    EXPECT_EQ(m_picks[0], "Select Destination|Pick a folder.|Select|" + m_home);
    EXPECT_EQ(m_step->parent_folder, m_home) << "cancelling changes nothing";

    m_answer = other.path().substr(0, other.path().size() - 1);
    frame(change);
    EXPECT_EQ(m_step->parent_folder, other.path());
    EXPECT_EQ(dest_dir_path, other.path() + "Nimbrel 10 Demo/");
    EXPECT_EQ(m_text, "I will create the folder 'Nimbrel 10 Demo' inside the folder '" + other.path() + "'.");
}

// Change Destination stands one margin in from the screen panel's left edge whatever its label's width in the
// language, with the real tables and fonts; the install name's label follows it, clear of it.
TEST_F(PickStep, ChangeDestinationKeepsItsPlaceInEveryLanguage)
{
    mnw.lang = LANG_ENGLISH;
    OGL_measure_string("x"); // the fonts are made at their full width, as after a switch in Preferences
    for (const int lang : {LANG_ENGLISH, LANG_FRENCH, LANG_GERMAN, LANG_RUSSIAN, LANG_SPANISH})
    {
        SCOPED_TRACE(kLangInfo[lang].folder);
        UTL_translate_load(lang);
        frame();
        const std::string change = UTL_translate_string("Change Destination");
        const std::string name_label = UTL_translate_string("Install Name:");
        const draw_record* button = nullptr;
        const draw_record* label = nullptr;
        for (const draw_record& r : m_drawn)
        {
            if (r.kind == DRAW_BUTTON && r.text == change)
                button = &r;
            if (r.kind == DRAW_STRING && r.text == name_label)
                label = &r;
        }
        ASSERT_NE(button, nullptr);
        ASSERT_NE(label, nullptr);
        const float left = button->x - button->width / 2, right = button->x + button->width / 2;
        EXPECT_FLOAT_EQ(left, WIZARD_SCREEN_PANEL_LEFT + 20) << "\"" << change << "\"";
        EXPECT_FLOAT_EQ(button->width, std::floor(OGL_measure_string(change) + 21));
        ASSERT_EQ(label->just, JUST_RIGHT);
        EXPECT_LT(right, label->x - OGL_measure_string(name_label)) << "the name's label stays clear";
    }
    UTL_translate_clear();
}

// The step hands its folder to the wizard when the user changes it (and when the step opens), never in a
// frame without input: whatever else the wizard put into `dest_dir_path` meanwhile stays.
TEST_F(PickStep, TheFolderIsSetOnlyWhenTheUserActs)
{
    test_temp_dir other("other");
    const struct
    {
        const char* act;
        std::function<void()> run;
    } acts[] = {
        {"open again", [this] { g_wizard = m_step->open(); }},
        {"pick a parent",
         [this, &other]
         {
             frame();
             const draw_record* button = nullptr;
             for (const draw_record& r : m_drawn)
                 if (r.kind == DRAW_BUTTON && r.text == "Change Destination")
                     button = &r;
             ASSERT_NE(button, nullptr);
             const float change[2] = {button->x, button->y};
             m_answer = other.path().substr(0, other.path().size() - 1);
             frame(change);
             EXPECT_EQ(m_step->parent_folder, other.path());
         }},
        {"edit the name",
         [this]
         {
             const std::string before = m_step->install_name;
             const draw_record* field = nullptr;
             for (const draw_record& r : m_drawn)
                 if (r.kind == DRAW_STRING && r.text == before)
                     field = &r;
             ASSERT_NE(field, nullptr) << "the name field's text";
             const float at[2] = {field->x + 2, field->y + 1};
             BTN_begin_focus_ring();
             frame(at);
             BTN_dispatch_to_focus('X', 'X', KEY_FLAG_DOWN | nbpm_ShiftFlag);
             BTN_begin_focus_ring();
             frame();
             EXPECT_NE(m_step->install_name, before);
         }},
    };
    frame();
    for (const auto& a : acts)
    {
        SCOPED_TRACE(a.act);
        dest_dir_path = "untouched/";
        for (int i = 0; i < 3; ++i)
        {
            BTN_begin_focus_ring();
            frame();
        }
        EXPECT_EQ(dest_dir_path, "untouched/") << "frames without input";
        a.run();
        BTN_begin_focus_ring();
        frame();
        EXPECT_EQ(dest_dir_path, m_step->parent_folder + m_step->install_name + "/");
    }
    BTN_unfocus_any();
}

TEST_F(PickStep, AShortageOfSpaceDisablesNextOnlyWhenSpaceIsRequired)
{
    sim_info.files[0].row().installed_size = 1e15f;
    EXPECT_FALSE(next_works());
    EXPECT_NE(m_report.find("Too little."), std::string::npos);

    any_pick_install* lenient = new any_pick_install(&m_wizard, 0, 1, k_msgs);
    m_wizard.steps.insert(m_wizard.steps.begin() + 1, lenient);
    g_wizard = lenient;
    frame(nullptr, true);
    EXPECT_NE(m_report.find("Too little."), std::string::npos);
    EXPECT_EQ(g_wizard, m_step) << "Next leads on although the space is short";
}

TEST_F(PickStep, TheChooserOfCopiesSelectsFindsAndRefuses)
{
    test_temp_dir copies("copies");
    launch_app_name = "Nimbrel-x86_64";
    const std::string copy = copies.path() + "Copy/";
    for (const char* folder : {"Airfoils", "Instructions", "Output", "Resources/deep/er"})
        std::filesystem::create_directories(copy + folder);
    test_put_file(copy, "Nimbrel-x86_64", "#!/bin/sh\n", 0755);

    // No copy: only the prompt at y 400 and Find It at y 403.
    m_drawn.clear();
    UTIL_pick_install();
    bool prompt_at_400 = false, find_at_403 = false;
    for (const draw_record& r : m_drawn)
    {
        prompt_at_400 |=
            r.kind == DRAW_STRING && r.y == 400 && r.text.find("missing from this list") != std::string::npos;
        find_at_403 |= r.kind == DRAW_BUTTON && r.y == 403 && r.text == "Find It";
    }
    EXPECT_TRUE(prompt_at_400);
    EXPECT_TRUE(find_at_403);

    // One copy and no destination: the chooser takes it by itself.
    all_nimbrelsystems = {copy};
    UTIL_pick_install();
    EXPECT_EQ(dest_dir_path, copy);

    // Find It on a folder deep inside another copy walks up to it and registers it.
    const std::string other = copies.path() + "Other/";
    for (const char* folder : {"Airfoils", "Instructions", "Output", "Resources/deep/er"})
        std::filesystem::create_directories(other + folder);
    test_put_file(other, "Nimbrel-x86_64", "#!/bin/sh\n", 0755);
    m_answer = other + "Resources/deep/er";
    m_drawn.clear();
    UTIL_pick_install();
    float find_x = 0, find_y = 0;
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Find It")
        {
            find_x = r.x;
            find_y = r.y;
        }
    EXPECT_EQ(find_y, 353) << "one copy: 403 - 25 - 25";
    mnw.mouse_x = mnw.press_x[0] = find_x;
    mnw.mouse_y = mnw.press_y[0] = find_y;
    mnw.clicked[0] = mnw.released[0] = 1;
    UTIL_pick_install();
    clear_input();
    EXPECT_EQ(dest_dir_path, other);
    EXPECT_NE(std::find(all_nimbrelsystems.begin(), all_nimbrelsystems.end(), other),
              all_nimbrelsystems.end());

    // A folder in no copy: the warning, and the destination comes back.
    std::vector<alert_record> alerts;
    MACIBM_alert_set_recorder([&alerts](const alert_record& r) { alerts.push_back(r); });
    m_answer = copies.path().substr(0, copies.path().size() - 1);
    dest_dir_path = copy;
    m_drawn.clear();
    UTIL_pick_install();
    for (const draw_record& r : m_drawn)
        if (r.kind == DRAW_BUTTON && r.text == "Find It")
        {
            mnw.mouse_x = mnw.press_x[0] = r.x;
            mnw.mouse_y = mnw.press_y[0] = r.y;
        }
    mnw.clicked[0] = mnw.released[0] = 1;
    UTIL_pick_install();
    MACIBM_alert_set_recorder(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].line1, "You selected the folder path:");
    EXPECT_EQ(alerts[0].line2, m_answer);
    EXPECT_EQ(dest_dir_path, copy);
}

} // namespace
