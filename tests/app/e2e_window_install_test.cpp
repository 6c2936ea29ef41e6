// labels: xvfb net
// The demo installer as a user runs it: the real program in its window under X, driven with XTest (Return
// for Next, clicks held 120 ms), against the local demo's servers on 127.0.0.1. A fresh install walks
// Welcome, Licence, Check Servers, Pick Destination, Install and Finish and leaves a copy equal to the
// release, registered in the registry of installed copies, with its analytics preference file; the run's
// statistics are printed and the collector got the download-ended hit.
#include "tests/app/e2e_fixture.h"
#include "tests/app/window_wizard.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The demo wizard's rows in the step list.
enum demo_row
{
    ROW_WELCOME = 0,
    ROW_LICENCE = 1,
    ROW_CHECK_SERVERS = 2,
    ROW_PICK_DESTINATION = 3,
    ROW_INSTALL = 4,
    ROW_FINISH = 5
};

// The licence step's agreement box, in legacy UI units.
constexpr float AGREE_X = 250, AGREE_Y = 328;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class WindowInstall : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(servers.started()) << servers.output;
        ASSERT_NE(x.display(), nullptr);
    }

    // From a first start to the finish screen: ticks the licence box and takes every step's default.
    void install_fresh(installer_window& window)
    {
        ASSERT_NE(window.open(), static_cast<Window>(None)) << window.run.err();
        ASSERT_TRUE(window.wait_for_step(ROW_WELCOME)) << window.keep_picture("fresh_welcome");
        window.next();
        ASSERT_TRUE(window.wait_for_step(ROW_LICENCE)) << window.keep_picture("fresh_licence");
        window.click(AGREE_X, AGREE_Y);
        window.next();
        ASSERT_TRUE(window.wait_for_step(ROW_PICK_DESTINATION)) << window.keep_picture("fresh_pick");
        window.next();
        ASSERT_TRUE(window.wait_for_step(ROW_FINISH))
            << window.keep_picture("fresh_finish") << window.run.out();
    }

    // HOME as users have it, without a closing "/".
    std::string home_path() const { return home.path().substr(0, home.path().size() - 1); }

    demo_servers servers;
    x_checker x;
    test_temp_dir home{"home"};
};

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
    EXPECT_TRUE(contains(hits, "cd13=New Install")) << hits;

    window.close();
    EXPECT_EQ(window.run.wait(), 0) << window.run.err();
}
} // namespace
