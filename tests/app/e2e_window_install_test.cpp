// labels: xvfb net
// The demo installer as a user runs it: the real program in its window under X, driven with XTest (Return
// for Next, clicks held 120 ms), against the local demo's servers on 127.0.0.1. A fresh install walks
// Welcome, Licence, Check Servers, Pick Destination, Install and Finish and leaves a copy equal to the
// release, registered in the registry of installed copies, with its analytics preference file; the run's
// statistics are printed and the collector got the download-ended hit. Unticking the usage-data box on the
// licence step stops every hit from then on, this run's download-ended hit and the next start's session
// start included, and the choice is kept in the installer's preferences. A start that finds the copy
// installed offers to run, update or install a second copy: "run" starts the installed simulator, the second
// copy goes into a new folder beside the first, and the update wizard finds the copy up to date without
// fetching a file, then, once the release changed, fetches exactly the changed and added files.
#include "tests/app/e2e_fixture.h"
#include "tests/app/window_wizard.h"
#include "tests/support/test_release.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The update wizard's rows in the step list; it has one more row than the demo wizard.
enum update_row
{
    ROW_UPDATE_WELCOME = 0,
    ROW_UPDATE_PICK_COPY = 1,
    ROW_UPDATE_CHECK_DISK_SPACE = 4,
    ROW_UPDATE_FINISH = 6
};

// The choices of a start that finds the demo installed, top to bottom.
enum start_choice
{
    CHOICE_RUN = 0,
    CHOICE_UPDATE = 1,
    CHOICE_SECOND_COPY = 2
};

// The wizard's choice buttons, 250 units wide and centred at x 500, one below the other.
constexpr float choice_ui_y(int index)
{
    return 350 - 25.0f * static_cast<float>(index);
}

// The pick step's install-name field, in legacy UI units.
constexpr float NAME_FIELD_X = 700, NAME_FIELD_Y = 200;

const std::string ANALYTICS_PREFS = "Output/preferences/Nimbrel Analytics.prf";

// A choice button's face: a light grey-blue gradient behind the label, neither the panel's near-white
// nor the black of a window not drawn yet.
bool choice_drawn(const x_picture& picture, int index)
{
    const int middle = window_y(choice_ui_y(index));
    const int left = 380, right = 620, top = middle - 7, bottom = middle + 7;
    return picture.count(left, top, right, bottom, 0xeef1f5, 12) > (right - left) * (bottom - top) / 2;
}

// Whether the step list has a step at `row`: its name in dark grey, or in blue when it is the current step.
bool step_listed(const x_picture& picture, int row)
{
    const int middle = 116 + 20 * row;
    return picture.count(25, middle - 9, 190, middle + 9, 0x2f3b48, 24) +
               picture.count(25, middle - 9, 190, middle + 9, 0x3333cc, 24) >
           5;
}

// The Next button's label is dark while it is enabled, a light grey while it is not.
bool next_enabled(const x_picture& picture)
{
    return picture.count(665, 567, 775, 588, 0x2b3745, 40) > 20;
}

// The product's banner in the band above the panels (window rows 0 to 96): its mark's blue field at the
// left and the name's dark letters beside it, where the bare background is a pale gradient alone.
bool banner_shown(const x_picture& picture)
{
    int blue = 0, dark = 0;
    for (int y = 0; y < 97; ++y)
        for (int x = 10; x < 790; ++x)
        {
            const unsigned p = picture.pixel(x, y);
            const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff),
                      b = static_cast<int>(p & 0xff);
            blue += x < 90 && b > 140 && r < 110;
            dark += x >= 90 && r < 90 && g < 90 && b < 100;
        }
    return blue > 800 && dark > 400;
}

class WindowInstall : public WindowWizardTest
{
protected:
    // A fresh install in a run of its own, which then quits.
    void install_and_quit()
    {
        installer_window window(x, servers, home_path());
        ASSERT_NO_FATAL_FAILURE(install_fresh(window));
        window.close();
        ASSERT_EQ(window.run.wait(), 0) << window.run.err();
    }

    // A start that finds the copy installed: the welcome step shows the three choice buttons and no more;
    // then `choice` is clicked.
    void choose_at_start(installer_window& window, start_choice choice)
    {
        ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
        ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("start_choices");
        ASSERT_TRUE(test_eventually([&] { return choice_drawn(window.picture(), CHOICE_SECOND_COPY); }))
            << window.keep_picture("start_choices");
        const x_picture picture = window.picture();
        EXPECT_EQ(shown_step(picture), ROW_WELCOME);
        for (int i : {CHOICE_RUN, CHOICE_UPDATE, CHOICE_SECOND_COPY})
            EXPECT_TRUE(choice_drawn(picture, i)) << "choice " << i << window.keep_picture("start_choices");
        EXPECT_FALSE(choice_drawn(picture, CHOICE_SECOND_COPY + 1)) << window.keep_picture("start_choices");
        EXPECT_FALSE(next_enabled(picture)) << window.keep_picture("start_choices");
        window.click(500, choice_ui_y(choice));
    }
};

// The band above the panels is no longer bare: every screen shows the product's mark and name there.
TEST_F(WindowInstall, TheBandAboveThePanelsCarriesTheBanner)
{
    installer_window window(x, servers, home_path());
    ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
    ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("banner_welcome");
    EXPECT_TRUE(test_eventually([&] { return banner_shown(window.picture()); }))
        << window.keep_picture("banner_welcome");
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_LICENCE)) << window.keep_picture("banner_licence");
    EXPECT_TRUE(banner_shown(window.picture())) << window.keep_picture("banner_licence");
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}

TEST_F(WindowInstall, FreshInstallEqualsTheReleaseAndIsRegistered)
{
    installer_window window(x, servers, home_path());
    install_fresh(window);
    const std::string copy = home + "Nimbrel 10 Demo/";

    // The copy holds the release's files byte for byte, with their modes and times, and nothing else but
    // the analytics preference file the run writes into a new copy.
    const std::string prefs_rel = "Output/preferences/Nimbrel Analytics.prf";
    const std::string prefs = test_read_file(copy + prefs_rel);
    ASSERT_FALSE(prefs.empty()) << "no analytics preference file";
    EXPECT_TRUE(contains(prefs, "_send_analytics 2\n")) << prefs;
    struct stat info = {};
    ASSERT_EQ(stat((copy + prefs_rel).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(std::remove((copy + prefs_rel).c_str()), 0);
    e2e_expect_same_tree(servers.tree(), copy, 022);

    EXPECT_EQ(test_read_file(home + ".nim-brel/nim-brel_install_10.txt"), copy + "\n");

    // The statistics of the run are printed once it ends, and the collector got the download-ended hit
    // of a complete new demo install from the network.
    const std::map<std::string, e2e_entry> release = e2e_read_tree(servers.tree());
    size_t file_count = 0;
    for (const auto& [path, entry] : release)
        file_count += entry.type == 'f' ? 1 : 0;
    const std::string out = window.run.out();
    const std::string stats = out.substr(std::min(out.find("Files: "), out.size()));
    const std::vector<std::string> keys = {"Files",   "Chunks",       "Total kbytes", "DL Time",
                                           "DL Rate", "DL deviation", "Retries",      "Source",
                                           "Product", "Complete",     "Fatal Errors"};
    std::istringstream lines(stats);
    std::map<std::string, std::string> values;
    for (const std::string& key : keys)
    {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.compare(0, key.size() + 2, key + ": "), 0) << "expected " << key << ":\n" << out;
        values[key] = line.substr(std::min(line.size(), key.size() + 2));
    }
    EXPECT_EQ(values["Files"], std::to_string(file_count)) << out;
    EXPECT_EQ(values["Source"], "1") << "from the network";
    EXPECT_EQ(values["Product"], "0") << "the demo";
    EXPECT_EQ(values["Complete"], "yes");
    EXPECT_EQ(values["Fatal Errors"], "0");
    EXPECT_TRUE(test_eventually([&] { return contains(servers.hits(), "ec=Ended Download"); }))
        << servers.hits();
    const std::string hits = servers.hits();
    EXPECT_TRUE(contains(hits, "cd8=Demo cd9=Net cd11=Complete")) << hits;
    // Each event is one hit, so the run's list of hits names it once.
    size_t ended = 0;
    for (size_t at = hits.find("ec=Ended Download"); at != std::string::npos;
         at = hits.find("ec=Ended Download", at + 1))
        ++ended;
    EXPECT_EQ(ended, 1u) << hits;
    EXPECT_TRUE(contains(hits, "cd13=New Install")) << hits;

    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}

TEST_F(WindowInstall, OptOutStopsEveryHitAndIsKeptForTheNextStart)
{
    {
        installer_window window(x, servers, home_path());
        ASSERT_NO_FATAL_FAILURE(install_fresh(window, false));
        EXPECT_TRUE(test_eventually([&] { return contains(window.run.out(), "Complete: yes\n"); }))
            << window.run.out();
        window.close();
        // The exit waits for a hit in flight, so whatever the run sent has arrived once it ended.
        ASSERT_EQ(window.run.wait(), 0) << window.run.err();
    }
    // The session start of the run came before the opt-out, and nothing after it.
    const std::vector<std::string> before = text_lines(servers.hits());
    ASSERT_EQ(before.size(), 1u) << servers.hits();
    EXPECT_TRUE(contains(before[0], SESSION_START_HIT)) << before[0];
    EXPECT_FALSE(test_eventually([&] { return text_lines(servers.hits()) != before; }, 500))
        << servers.hits();

    // The new copy's analytics preference file and the installer's own preferences keep the choice.
    const std::string copy = home + "Nimbrel 10 Demo/";
    const std::string analytics_prefs = test_read_file(copy + ANALYTICS_PREFS);
    EXPECT_TRUE(contains(analytics_prefs, "_send_analytics 1\n")) << analytics_prefs;
    const std::string installer_prefs = test_read_file(home + ".nim-brel/Nimbrel Installer.prf");
    EXPECT_TRUE(contains(installer_prefs, "_send_analytics 0\n")) << installer_prefs;

    // The next start sends no session start.
    installer_window again(x, servers, home_path());
    ASSERT_NE(again.open(), static_cast<Window>(None)) << again.run.err();
    ASSERT_TRUE(again.wait_for_step(ROW_WELCOME)) << again.keep_picture("opt_out_again");
    again.close();
    ASSERT_EQ(again.run.wait(), 0) << again.run.err();
    EXPECT_FALSE(test_eventually([&] { return text_lines(servers.hits()) != before; }, 500))
        << servers.hits();
}

// "Run" goes to the start-the-simulator wizard, which finds the one copy and starts it; the installer ends.
TEST_F(WindowInstall, RunChoiceStartsTheInstalledCopy)
{
    ASSERT_NO_FATAL_FAILURE(install_and_quit());
    const test_temp_dir records("records");
    const std::string record = records + "simulator.txt";
    test_put_file(copy(), DEMO_SIMULATOR, recording_script(record), 0755);

    installer_window window(x, servers, home_path());
    ASSERT_NO_FATAL_FAILURE(choose_at_start(window, CHOICE_RUN));
    EXPECT_EQ(window.run.wait(), 0) << window.keep_picture("run_choice") << window.run.err();
    ASSERT_TRUE(test_eventually([&] { return !test_read_file(record).empty(); }))
        << "the simulator was not started";
    const std::vector<std::string> lines = text_lines(test_read_file(record));
    ASSERT_EQ(lines.size(), 2u) << "started with arguments: " << test_read_file(record);
    EXPECT_EQ(lines[0], copy() + DEMO_SIMULATOR);
}

TEST_F(WindowInstall, SecondCopyGoesIntoANewFolderBesideTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(install_and_quit());
    const std::string first = home + "Nimbrel 10 Demo/", second = home + "Nimbrel 10 Demo 2/";

    installer_window window(x, servers, home_path());
    ASSERT_NO_FATAL_FAILURE(choose_at_start(window, CHOICE_SECOND_COPY));
    ASSERT_TRUE(window.wait_for_step(ROW_LICENCE)) << window.keep_picture("second_licence");
    EXPECT_FALSE(step_listed(window.picture(), ROW_FINISH + 1)) << window.keep_picture("second_licence");
    window.click(AGREE_X, AGREE_Y);
    window.next();
    // The first copy's folder is taken, so the pick step waits for another name.
    ASSERT_TRUE(window.wait_for_step(ROW_PICK_DESTINATION)) << window.keep_picture("second_pick");
    EXPECT_FALSE(next_enabled(window.picture())) << window.keep_picture("second_pick");
    window.click(NAME_FIELD_X, NAME_FIELD_Y);
    for (unsigned long key : {XK_End, XK_space, XK_2})
        x.press_key(key);
    ASSERT_TRUE(test_eventually([&] { return next_enabled(window.picture()); }))
        << window.keep_picture("second_pick_named");
    window.next();
    ASSERT_TRUE(window.wait_for_step(ROW_FINISH)) << window.keep_picture("second_finish") << window.run.out();
    EXPECT_TRUE(test_eventually([&] { return contains(window.run.out(), "Complete: yes\n"); }))
        << window.run.out();
    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();

    EXPECT_EQ(test_read_file(home + ".nim-brel/nim-brel_install_10.txt"), first + "\n" + second + "\n");
    for (const std::string& copy : {first, second})
    {
        SCOPED_TRACE(copy);
        ASSERT_EQ(std::remove((copy + ANALYTICS_PREFS).c_str()), 0);
        e2e_expect_same_tree(servers.tree(), copy, 022);
    }
}

// The same copy updated twice: first against the release it came from, then against the next one.
TEST_F(WindowInstall, UpdateFindsTheCopyUpToDateThenFetchesOnlyWhatChanged)
{
    ASSERT_NO_FATAL_FAILURE(install_and_quit());
    const std::string copy = home + "Nimbrel 10 Demo/";
    ASSERT_EQ(std::remove((copy + ANALYTICS_PREFS).c_str()), 0);
    const std::string release = "/" + servers.release_dir + "/";
    const std::string access_log = servers.work + "nginx/logs/access.log";

    for (int revision : {1, 2})
    {
        SCOPED_TRACE("revision " + std::to_string(revision));
        const std::map<std::string, e2e_entry> installed = e2e_read_tree(servers.tree());
        if (revision > 1)
        {
            ASSERT_TRUE(servers.publish(revision)) << servers.output;
        }
        // The payloads of the files whose bytes the copy lacks; each is one of the release's.
        std::vector<std::string> wanted;
        const std::vector<std::string> payloads =
            e2e_payload_paths(servers.work + "webroot/", servers.release_dir);
        for (const auto& [rel, entry] : e2e_read_tree(servers.tree()))
        {
            const auto had = installed.find(rel);
            if (entry.type != 'f' || (had != installed.end() && had->second.contents == entry.contents))
                continue;
            wanted.push_back(release + rel + ".zip");
            EXPECT_NE(std::find(payloads.begin(), payloads.end(), wanted.back()), payloads.end()) << rel;
        }
        EXPECT_EQ(wanted.empty(), revision == 1);
        const size_t asked_before = e2e_nginx_paths(test_read_file(access_log)).size();

        installer_window window(x, servers, home_path());
        ASSERT_NO_FATAL_FAILURE(choose_at_start(window, CHOICE_UPDATE));
        ASSERT_TRUE(test_eventually([&] { return step_listed(window.picture(), ROW_UPDATE_FINISH); }))
            << window.keep_picture("update_welcome");
        ASSERT_EQ(window.step(), ROW_UPDATE_WELCOME) << window.keep_picture("update_welcome");
        window.next();
        ASSERT_TRUE(window.wait_for_step(ROW_UPDATE_PICK_COPY)) << window.keep_picture("update_pick");
        ASSERT_TRUE(test_eventually([&] { return next_enabled(window.picture()); }))
            << window.keep_picture("update_pick");
        window.next();
        if (!wanted.empty())
        {
            ASSERT_TRUE(window.wait_for_step(ROW_UPDATE_CHECK_DISK_SPACE))
                << window.keep_picture("update_disk_space");
            window.next();
        }
        ASSERT_TRUE(window.wait_for_step(ROW_UPDATE_FINISH)) << window.keep_picture("update_finish");
        window.close();
        EXPECT_EQ(window.run.wait(), 0) << window.run.err();

        // The run read the release's manifest and fetched exactly the payloads it needed.
        const auto asked = [&]
        {
            const std::vector<std::string> all = e2e_nginx_paths(test_read_file(access_log));
            return std::vector<std::string>(all.begin() + static_cast<long>(asked_before), all.end());
        };
        EXPECT_TRUE(test_eventually(
            [&]
            {
                const std::vector<std::string> now = asked();
                return std::find(now.begin(), now.end(), release + "directory.txt.zip") != now.end();
            }));
        // nginx logs a request once its answer has gone out, which may be a moment after the program has it.
        test_eventually(
            [&] { return e2e_sorted(e2e_payload_requests(asked(), release)) == e2e_sorted(wanted); }, 2000);
        EXPECT_EQ(e2e_sorted(e2e_payload_requests(asked(), release)), e2e_sorted(wanted));
        e2e_expect_same_tree(servers.tree(), copy, 022);
    }
}
} // namespace
