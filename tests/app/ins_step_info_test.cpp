// labels: net tsan
// The install-information step driven by the wizard driver frame by frame against servers on 127.0.0.1:
// a lookup endpoint and download server serving a release made by tools/mkrelease, and the failures
// that end in the wizard's last step or in the too-old message.
#include "app/Installer-f/ins_step_info.h"

#include "app/Installer-f/analytics_recorder.h"
#include "core/engine/ins_disc.h"
#include "core/engine/utils.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/files/UTL_error.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_init.h"
#include "core/ui/win_url.h"
#include "tests/app/wizard_test_steps.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{

// Title, contact text, download text and caption; the download text's %1 takes the server's name,
// for example "Downloading from Loopback One.", and the caption's %1 takes the percentage, with %%
// giving one sign, for example "25% done".
const any_get_install_info_net_msgs k_msgs{"Check Servers", "contacting", "Downloading from %1:server name%.",
                                           "%1:progress%% done"};

// What one frame of the step showed.
struct info_frame
{
    float progress = -1; // read back from the bar's fill; -1 when no bar was drawn
    std::string text;
    std::string caption;
};

// SetUp records draws, alerts and opened URLs, and resets the globals that the step reads and
// writes (mnw, stg, sim_info, server_list, current_disk); TearDown restores the shell and the
// recorders and resets them again.
class InfoStep : public testing::Test
{
protected:
    // Runs once for the suite, before any HTTP transfer, so curl and the HTTP layer are ready in
    // every test.
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
    }

    void SetUp() override
    {
        // The temporary folder is prepared here; the size-limit test inspects what is left in
        // temp_path.
        installer_init_temp_path();
        m_before = wizard_set_shell(&m_shell);
        OGL_set_draw_recorder([this](const draw_record& r) { m_drawn.push_back(r); });
        MACIBM_alert_set_recorder([this](const alert_record& r) { m_alerts.push_back(r); });
        WIN_set_url_opener([this](const std::string& url) { m_urls.push_back(url); });
        mnw = mnw_class();
        mnw.mouse_x = mnw.mouse_y = -1000;
        stg = stg_class();
        sim_info.clear();
        server_list = UTL_server_info_list();
        // -2 is a value the step is not expected to leave, so the success test can see it set to
        // -1.
        current_disk = -2;
        m_steps = add_test_steps(m_wizard, {"before"}, &m_log);
        // Arguments as used across these tests: not the CDN form, demo, betas not allowed, and the
        // step's messages.
        m_info = new any_get_install_info_net(&m_wizard, false, true, false, k_msgs);
        m_wizard.steps.push_back(m_info);
        // m_steps ends as before, after, last: [1] is where success leads and [2] is where
        // failures end.
        const std::vector<test_step*> rest = add_test_steps(m_wizard, {"after", "last"}, &m_log);
        m_steps.insert(m_steps.end(), rest.begin(), rest.end());
        g_wizard = m_info;
    }
    void TearDown() override
    {
        g_wizard = nullptr;
        OGL_set_draw_recorder(nullptr);
        MACIBM_alert_set_recorder(nullptr);
        WIN_set_url_opener(nullptr);
        wizard_set_shell(m_before);
        UTL_settings_reset();
        sim_info.clear();
        server_list = UTL_server_info_list();
        stg = stg_class();
    }

    // Starts the fault server on m_web as lookup endpoint and download server.
    void start_server()
    {
        // An ASSERT in a helper returns only from the helper, so callers of start_server go on
        // even if it fails.
        ASSERT_TRUE(m_server.start()) << m_server.error();
        // The lookup host points at this server, so the list request reaches it.
        UTL_set_setting_text("_lookup_host", "127.0.0.1:" + std::to_string(m_server.port()));
    }

    // A demo release "demo-1" of two files whose server list names this server.
    void make_release()
    {
        test_put_file(m_tree.path(), "Nimbrel", "#!/bin/sh\n", 0755);
        test_put_file(m_tree.path(), "Resources/a.txt", "alpha");
        const std::string host = "127.0.0.1:" + std::to_string(m_server.port());
        std::string output;
        // The release goes into m_web with this server as its only download server, named
        // "Loopback One"; the tests then read _lookup_10_/server_list_10.txt and
        // demo-1/directory.txt.zip from it.
        ASSERT_EQ(test_mkrelease({m_tree.path(), "--release-dir", "demo-1", "--release", "1", "--webroot",
                                  m_web.path(), "--channel", "demo", "--server", host, "/", "Loopback One"},
                                 &output),
                  0)
            << output;
    }

    // One frame of the driver; what it showed of the information step.
    info_frame frame()
    {
        // Cleared first so only this frame's draws are read.
        m_drawn.clear();
        APP_update();
        info_frame shown;
        for (const draw_record& r : m_drawn)
        {
            // The bar's fill width maps back to a percentage: width 20.8 gives 0, 145.6 (520 ×
            // 0.28) gives 25, and 520 gives 100.
            if (r.kind == DRAW_FRAME1 && r.mode == 6)
                shown.progress = (r.width / 520.0f - 0.04f) / 0.96f * 100.0f;
            // Step text at 230,440 and caption at 242,120; if either is drawn twice in a frame,
            // the last draw wins.
            if (r.kind == DRAW_STRING && r.x == 230 && r.y == 440)
                shown.text = r.text;
            if (r.kind == DRAW_STRING && r.x == 242 && r.y == 120)
                shown.caption = r.text;
        }
        return shown;
    }

    // Frames until the step is left (or 20 s pass); every frame shown while it was current.
    std::vector<info_frame> run_step()
    {
        std::vector<info_frame> shown;
        // The 20 s deadline makes a hung fetch fail the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_wizard == m_info && std::chrono::steady_clock::now() < end)
        {
            shown.push_back(frame());
            // Stops at the first alert, because the too-old case keeps the step current and the
            // loop would otherwise run to the deadline.
            if (!m_alerts.empty())
                break;
            // The pause gives the transfer time to progress between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return shown;
    }

    wizard_scripted_shell m_shell;
    wizard_shell_class* m_before = nullptr;
    wizard_collection m_wizard{nullptr};
    std::vector<std::string> m_log;
    std::vector<test_step*> m_steps; // before, after, last
    any_get_install_info_net* m_info = nullptr;
    std::vector<draw_record> m_drawn;
    std::vector<alert_record> m_alerts;
    std::vector<std::string> m_urls;
    test_temp_dir m_tree{"tree"};
    test_temp_dir m_web{"web"};
    // Built from m_web.path(), so it must be declared after m_web; members are constructed in
    // declaration order.
    FaultServer m_server{m_web.path()};
};

TEST_F(InfoStep, FetchesTheListAndTheDemoManifestWithTheBarFrom0To25To100ThenMovesOn)
{
    start_server();
    make_release();
    // The manifest's body waits a moment after its headers, so frames show the bar at 25 meanwhile.
    ASSERT_TRUE(m_server.set_rule("/demo-1/directory.txt.zip", {"/stall/0.3/demo-1/directory.txt.zip"}));

    // The server list is not stalled, so the frames go 0, then 25 with no caption once the list is
    // in, then 25 with a caption while the stalled manifest downloads, then 100.
    const std::vector<info_frame> shown = run_step();
    ASSERT_EQ(g_wizard, m_steps[1]) << "the step moves on to the next step by itself";
    ASSERT_GE(shown.size(), 3u);
    EXPECT_FLOAT_EQ(shown.front().progress, 0);
    EXPECT_EQ(shown.front().text, "contacting");
    EXPECT_EQ(shown.front().caption, "");

    bool seen_list = false, seen_25 = false, seen_100 = false;
    float last = 0;
    for (const info_frame& f : shown)
    {
        if (f.progress < 0)
            continue;
        // The 0.01 tolerance absorbs float rounding in the width-to-percent mapping.
        EXPECT_GE(f.progress, last - 0.01f) << "the bar never goes back";
        last = f.progress;
        // A bar at 25 with no caption means only the list has arrived; at 25 with a caption the
        // manifest download has begun.
        if (std::fabs(f.progress - 25) < 0.01f && f.caption.empty())
        {
            seen_list = true;
            EXPECT_EQ(f.text, "contacting") << "the list is in: the first quarter";
        }
        else if (std::fabs(f.progress - 25) < 0.01f)
        {
            seen_25 = true;
            EXPECT_EQ(f.caption, "25% done");
            EXPECT_EQ(f.text, "Downloading from Loopback One.");
        }
        if (std::fabs(f.progress - 100) < 0.01f)
        {
            seen_100 = true;
            EXPECT_EQ(f.caption, "100% done");
        }
        if (f.progress < 25 - 0.01f)
        {
            EXPECT_EQ(f.caption, "") << "no caption while the list is fetched";
        }
    }
    EXPECT_TRUE(seen_list);
    EXPECT_TRUE(seen_25);
    EXPECT_TRUE(seen_100);

    EXPECT_EQ(sim_info.release_dir, "demo-1");
    EXPECT_EQ(sim_info.data_src, INS_SRC_NET);
    EXPECT_NE(sim_info.version, 0);
    EXPECT_EQ(sim_info.files.size(), 2u);
    EXPECT_EQ(current_disk, -1);
    EXPECT_EQ(m_wizard.error_code, 0);
    // The downloader is released once the step finishes.
    EXPECT_EQ(m_info->downloader, nullptr);
    // One request for the server list and one for the manifest.
    EXPECT_EQ(m_server.requests().size(), 2u);

    // Entering the step again fetches both files anew.
    g_wizard = m_info;
    run_step();
    EXPECT_EQ(g_wizard, m_steps[1]);
    // Nothing is reused from the first run: two more requests, four in all.
    EXPECT_EQ(m_server.requests().size(), 4u);
}

// How each failure ends: in the wizard's last step with its code.
TEST_F(InfoStep, FailuresEndInTheLastStepWithTheirCode)
{
    // RefusedPort supplies a port on which connections are refused; port 0 would mean none was
    // found.
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    const struct
    {
        const char* name;
        const char* server_list; // nullptr: the release's own list
        int server_slot;
        bool refuse;
        bool drop_manifest;
        err_code_t expected;
    } cases[] = {
        {"refused connection", nullptr, 0, true, false, err_make(ERR_CAT_CURL, 7)},
        {"list not found", "", 0, false, false, err_make(ERR_CAT_HTTP, 404)},
        {"unreadable list", "<html>not a list</html>\n", 0, false, false,
         err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE)},
        {"server slot beyond the list", nullptr, 1, false, false,
         err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE)},
        {"negative server slot", nullptr, -1, false, false,
         err_make(ERR_CAT_READER, ERR_READER_NOT_VALID_FILE)},
        {"manifest not found", nullptr, 0, false, true, err_make(ERR_CAT_HTTP, 404)},
    };
    start_server();
    make_release();
    const std::string list_path = m_web.path() + "_lookup_10_/server_list_10.txt";
    const std::string good_list = test_read_file(list_path);
    // Each case starts from a cleared error, with the information step current and the list file
    // removed, then rewritten as the case says: nullptr restores the good list, an empty string
    // leaves it absent so the request gets a 404, and any other text replaces it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_wizard.error_code = 0;
        m_wizard.error_text.clear();
        g_wizard = m_info;
        // stg[1] takes the case's server slot; with one server in the list, both 1 and -1 fall
        // outside it.
        stg[1] = c.server_slot;
        std::filesystem::remove(list_path);
        if (c.server_list == nullptr)
            test_write_file(list_path, good_list);
        else if (*c.server_list != 0)
            test_write_file(list_path, c.server_list);
        const std::string manifest = m_web.path() + "demo-1/directory.txt.zip";
        const std::string hidden = m_web.path() + "hidden.zip";
        // The manifest is hidden by renaming and put back after the run, so the next cases find
        // it.
        if (c.drop_manifest)
            std::filesystem::rename(manifest, hidden);
        // Only the refused case sends the lookup request to the refused port.
        UTL_set_setting_text("_lookup_host",
                             "127.0.0.1:" + std::to_string(c.refuse ? refused.port() : m_server.port()));

        run_step();
        if (c.drop_manifest)
            std::filesystem::rename(hidden, manifest);
        // Every failure lands on the last step (m_steps[2]), with the text that error_str gives
        // for the code, no downloader left and no alert.
        EXPECT_EQ(g_wizard, m_steps[2]);
        EXPECT_EQ(m_wizard.error_code, c.expected);
        EXPECT_EQ(m_wizard.error_text, error_str(c.expected));
        EXPECT_EQ(m_info->downloader, nullptr);
        EXPECT_TRUE(m_alerts.empty());
    }
}

// A server list or a manifest larger than the list size limit (lowered here to 64 KiB) is a bad download:
// refused whether the archive announces the manifest's true size or a small one, and nothing near that
// size is left in the temporary folder.
TEST_F(InfoStep, AListOrManifestPastTheSizeLimitIsABadDownload)
{
    // With a 65536-byte limit, the big manifest carries 262144 '#' characters past its header.
    const size_t limit = 64 * 1024;
    const std::string big_manifest = "I\n1004 version\nINSTALLER\n" + std::string(4 * limit, '#') + "\n";
    const struct
    {
        const char* name;
        bool big_list;
        int64_t
            claimed_size; // the manifest member's announced size; -1 for the true one; 0 keeps the release's
    } cases[] = {
        {"server list past the limit", true, 0},
        {"manifest announced past the limit", false, -1},
        {"manifest announced small that inflates past the limit", false, 100},
    };
    start_server();
    make_release();
    UTL_set_setting_text("_list_size_limit", std::to_string(limit));
    const std::string list_path = m_web.path() + "_lookup_10_/server_list_10.txt";
    const std::string manifest_path = m_web.path() + "demo-1/directory.txt.zip";
    const std::string good_list = test_read_file(list_path);
    const std::string good_manifest = test_read_file(manifest_path);
    const err_code_t bad_download = err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_wizard.error_code = 0;
        m_wizard.error_text.clear();
        g_wizard = m_info;
        // The big list has 131072 newlines added past the good list, twice the limit.
        test_write_file(list_path, c.big_list ? good_list + std::string(2 * limit, '\n') : good_list);
        // claimed_size 0 keeps the release's manifest; otherwise the zip holds the big manifest,
        // with its header announcing either its true size (-1) or 100 bytes.
        if (c.claimed_size == 0)
            test_write_file(manifest_path, good_manifest);
        else
        {
            test_archive_member member{"directory.txt", big_manifest};
            member.claimed_size = c.claimed_size;
            test_write_file(manifest_path, test_make_zip({member}));
        }

        run_step();
        EXPECT_EQ(g_wizard, m_steps[2]);
        EXPECT_EQ(m_wizard.error_code, bad_download);
        EXPECT_EQ(m_wizard.error_text, error_str(bad_download));
        EXPECT_TRUE(m_alerts.empty());
        // A file over the limit in temp_path would show that a refused download was left behind.
        for (const auto& entry : std::filesystem::directory_iterator(temp_path))
        {
            if (entry.is_regular_file())
            {
                EXPECT_LE(entry.file_size(), limit) << entry.path();
            }
        }
    }
}

// A server list or a manifest of a newer format: the too-old message, once a frame, and the step stays.
TEST_F(InfoStep, ANewerFormatSaysTheInstallerIsTooOldAndQuits)
{
    start_server();
    make_release();
    const std::string list_path = m_web.path() + "_lookup_10_/server_list_10.txt";
    const std::string good_list = test_read_file(list_path);
    // The newer list is tried first; the second pass restores the good list and replaces the
    // manifest with a newer one.
    for (const bool newer_list : {true, false})
    {
        SCOPED_TRACE(newer_list ? "server list" : "manifest");
        m_alerts.clear();
        m_urls.clear();
        g_wizard = m_info;
        // A list whose version line says 2000, where the valid lists and manifests in these tests
        // say 1000 and 1004.
        if (newer_list)
            test_write_file(list_path, "I\n2000 version\nSERVERS\nENDOFLIST\n");
        else
        {
            test_write_file(list_path, good_list);
            test_write_file(m_web.path() + "demo-1/directory.txt.zip",
                            test_make_zip({{"directory.txt", "I\n2000 version\nINSTALLER\n"}}));
        }
        // run_step stops at the first alert, with the step still current.
        run_step();
        EXPECT_EQ(g_wizard, m_info) << "the step stays current";
        ASSERT_EQ(m_alerts.size(), 1u);
        EXPECT_NE(m_alerts[0].line1.find("demo installer is too old"), std::string::npos);
        ASSERT_EQ(m_urls.size(), 1u);
        // Besides the alert, one page is opened on the lookup host and a quit is requested, but no
        // wizard error is set.
        EXPECT_NE(m_urls[0].find("/_lookup_10_/new_demo_installer_330.html"), std::string::npos);
        EXPECT_TRUE(WIN_quit_requested());
        EXPECT_EQ(m_wizard.error_code, 0);
        // One more frame raises the alert again: two in all.
        frame();
        EXPECT_EQ(m_alerts.size(), 2u) << "asked again in every frame until the program quits";
        // The step is closed before the next pass starts it afresh.
        m_info->close();
    }
}

TEST_F(InfoStep, TheCdnFormReadsTheCdnListAndTakesTheManifestFromTheCdn)
{
    start_server();
    make_release();
    // The CDN form reads server_list_cdn.txt, so the good list is copied under that name.
    std::filesystem::copy_file(m_web.path() + "_lookup_10_/server_list_10.txt",
                               m_web.path() + "_lookup_10_/server_list_cdn.txt");
    UTL_set_setting_text("_cdn_host", "127.0.0.1:" + std::to_string(m_server.port()));
    any_get_install_info_net* const cdn = new any_get_install_info_net(&m_wizard, true, true, false, k_msgs);
    // The steps become before, info, cdn, after, last, so the step after cdn is m_steps[1].
    m_wizard.steps.insert(m_wizard.steps.begin() + 2, cdn);
    stg[1] = 7; // the CDN form uses no download server of the list
    // Cleared so that a rate above 0 afterwards shows the CDN download measured one.
    s_cdn_rate_bytes_sec = 0;

    sim_info.data_src = INS_SRC_DVD;
    // With a disc as the data source, open skips the step and returns the step after it.
    EXPECT_EQ(cdn->open(), m_steps[1]) << "a disc's manifest passes the CDN form over";
    sim_info.data_src = INS_SRC_NET;
    EXPECT_EQ(cdn->open(), cdn);

    // run_step loops while m_info is current, so it must point at the CDN step.
    m_info = cdn;
    g_wizard = cdn;
    run_step();
    EXPECT_EQ(g_wizard, m_steps[1]);
    EXPECT_EQ(m_wizard.error_code, 0);
    EXPECT_EQ(sim_info.data_src, INS_SRC_CDN);
    EXPECT_EQ(sim_info.files.size(), 2u);
    EXPECT_GT(s_cdn_rate_bytes_sec, 0);
    std::vector<std::string> targets;
    for (const FaultRequest& r : m_server.requests())
        targets.push_back(r.target);
    // Only the CDN list and the manifest are requested; the download server slot plays no part.
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/_lookup_10_/server_list_cdn.txt", "/demo-1/directory.txt.zip"}));
    // The rate is a global; it is cleared so later tests start from 0.
    s_cdn_rate_bytes_sec = 0;
}

// Which release folder's manifest is asked for; the folders are absent, so each fetch ends in a 404.
TEST_F(InfoStep, TheReleaseFolderFollowsTheBetaChoiceThenTheDemoFlag)
{
    start_server();
    const std::string host = "127.0.0.1:" + std::to_string(m_server.port());
    // The handwritten list names a BETA, a DEMO and a FINAL folder and one server; none of the
    // folders exist.
    test_put_file(m_web.path(), "_lookup_10_/server_list_10.txt",
                  "I\n1000 version\nSERVERS\nBETA b-1\nDEMO d-1\nFINAL f-1\nSERVER " + host +
                      "\n/\nOne\nENDOFLIST\n");
    const struct
    {
        bool demo, betas_allowed;
        int betas_wanted;
        const char* folder;
    } cases[] = {
        {true, false, 1, "/d-1/"}, {false, false, 1, "/f-1/"}, {true, true, 0, "/d-1/"},
        {true, true, 1, "/b-1/"},  {false, true, 1, "/b-1/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        any_get_install_info_net* const step =
            new any_get_install_info_net(&m_wizard, false, c.demo, c.betas_allowed, k_msgs);
        // Each new step is inserted at index 1 and made current; steps from earlier cases stay in
        // the wizard after it.
        m_wizard.steps.insert(m_wizard.steps.begin() + 1, step);
        // stg[1298] takes the case's betas_wanted.
        stg[1298] = c.betas_wanted;
        m_info = step;
        g_wizard = step;
        run_step();
        EXPECT_EQ(m_wizard.error_code, err_make(ERR_CAT_HTTP, 404));
        // The last request shows which folder's manifest was asked for.
        EXPECT_EQ(m_server.requests().back().target, std::string(c.folder) + "directory.txt.zip");
    }
}

TEST_F(InfoStep, BackDuringTheFetchCancelsItAndBackNeverLandsOnTheStep)
{
    start_server();
    make_release();
    // The list is stalled for 5 s, so the fetch is still running after the two frames below.
    ASSERT_TRUE(
        m_server.set_rule("/_lookup_10_/server_list_10.txt", {"/stall/5/_lookup_10_/server_list_10.txt"}));
    frame();
    frame();
    ASSERT_NE(m_info->downloader, nullptr);
    // close cancels the running fetch and releases the downloader.
    m_info->close();
    EXPECT_EQ(m_info->downloader, nullptr);
    // prev_for_step from the after step returns the before step, passing over the information
    // step.
    EXPECT_EQ(m_wizard.prev_for_step(m_steps[1]), m_steps[0]) << "Back from the step after passes it over";
}

// The step keeps its English texts and translates them in every frame: the contact text takes the lookup
// host, and a language changed between two frames shows in the next one.
TEST_F(InfoStep, TheTextsTakeTheHostAndFollowALanguageChangeAtTheNextFrame)
{
    start_server();
    make_release();
    ASSERT_TRUE(
        m_server.set_rule("/_lookup_10_/server_list_10.txt", {"/stall/5/_lookup_10_/server_list_10.txt"}));
    const std::string host = "127.0.0.1:" + std::to_string(m_server.port());
    // A wizard of its own holding only this step, with a contact text that has a %1:web site%
    // placeholder.
    wizard_collection wizard(nullptr);
    any_get_install_info_net* const info = new any_get_install_info_net(
        &wizard, false, true, false,
        {"Check Servers", "I am contacting %1:web site% to find a demo server.", "", ""});
    wizard.steps = {info};
    m_info = info;
    g_wizard = info;
    // Returns the first string drawn at 500,480 in the last frame, or an empty string if there was
    // none.
    const auto title = [&]
    {
        for (const draw_record& r : m_drawn)
            if (r.kind == DRAW_STRING && r.x == 500 && r.y == 480)
                return r.text;
        return std::string();
    };

    EXPECT_EQ(frame().text, "I am contacting " + host + " to find a demo server.");
    EXPECT_EQ(title(), "Check Servers");
    // Table 0 gets French entries for the title and the contact text; the translated contact text
    // keeps the placeholder, so the host is still filled in on the next frame.
    UTL_translate_begin_load(0);
    UTL_translate_add_entry(0, "Check Servers", "V\u00E9rification des serveurs", nullptr);
    UTL_translate_add_entry(0, "I am contacting %1:web site% to find a demo server.",
                            "Je contacte %1:web site% pour trouver un serveur de d\u00E9mo.", nullptr);
    UTL_translate_finish_load();
    EXPECT_EQ(frame().text, "Je contacte " + host + " pour trouver un serveur de d\u00E9mo.");
    EXPECT_EQ(title(), "V\u00E9rification des serveurs");
    // With the table cleared, the next frame shows the English texts again.
    UTL_translate_clear();
    EXPECT_EQ(frame().text, "I am contacting " + host + " to find a demo server.");
    // Closing cancels the stalled fetch; g_wizard is cleared because this wizard is destroyed at
    // the end of the test.
    info->close();
    g_wizard = nullptr;
}

// Sends nothing: the test wizard's licence step reports the usage box to it.
class silent_recorder : public ins_analytics_recorder
{
public:
    // Counts session starts so the test can check that none began.
    void start_session(const std::string&, const std::string&) override { ++sessions; }
    int sessions = 0;
};

// The front of the demo install: licence, information and pick destination, frame by frame with
// synthetic clicks and Return, against the release served on 127.0.0.1.
TEST_F(InfoStep, ATestWizardGoesLicenceInformationPickDestination)
{
    start_server();
    make_release();
    ASSERT_TRUE(m_server.set_rule("/demo-1/directory.txt.zip", {"/stall/0.3/demo-1/directory.txt.zip"}));
    silent_recorder recorder;
    ins_analytics_recorder* const before_recorder = g_analytics;
    g_analytics = &recorder;

    wizard_collection wizard(nullptr);
    see_eula* const eula = new see_eula(&wizard);
    any_get_install_info_net* const info = new any_get_install_info_net(&wizard, false, true, false, k_msgs);
    any_pick_install* const pick = new any_pick_install(
        &wizard, 1, 1, {"Nimbrel 10 Demo", "Name it.", "Pick.", "Enough.", "Too little."});
    wizard.steps = {eula, info, pick};
    m_info = info;
    g_wizard = eula;

    // A whole click at one point: the mouse position and the press point are the same, and press
    // and release fall in one frame.
    auto press = [](float x, float y)
    {
        mnw = mnw_class();
        mnw.mouse_x = mnw.press_x[0] = x;
        mnw.mouse_y = mnw.press_y[0] = y;
        mnw.clicked[0] = mnw.released[0] = 1;
    };
    // Ticked in one frame and Return in the next, because Next takes the box's state from an
    // earlier frame.
    press(250, 329); // the agreement box
    frame();
    mnw = mnw_class();
    mnw.mouse_x = mnw.mouse_y = -1000;
    return_hit = 1;
    frame();
    return_hit = 0;
    ASSERT_EQ(g_wizard, info);

    const std::vector<info_frame> shown = run_step();
    ASSERT_EQ(g_wizard, pick);
    ASSERT_FALSE(shown.empty());
    EXPECT_FLOAT_EQ(shown.front().progress, 0);
    bool seen_25 = false, seen_100 = false;
    for (const info_frame& f : shown)
    {
        seen_25 |= f.caption == "25% done";
        seen_100 |= f.caption == "100% done";
    }
    EXPECT_TRUE(seen_25);
    EXPECT_TRUE(seen_100);

    // One frame of the pick step: its text names the folder, and the destination is that folder in
    // HOME.
    const info_frame picked = frame();
    EXPECT_EQ(picked.text.rfind("I will create the folder 'Nimbrel 10 Demo' inside the folder", 0), 0u);
    EXPECT_EQ(dest_dir_path, std::string(getenv("HOME")) + "/Nimbrel 10 Demo/");
    for (const file_history_struct& file : sim_info.files)
        EXPECT_EQ(file.row().sig_have, "NONE");
    // Construction switches usage data on, but no session starts without a click on the box.
    EXPECT_EQ(recorder.sessions, 0) << "the usage box was left as it was";

    g_wizard = nullptr;
    m_info = nullptr;
    g_analytics = before_recorder;
    // dest_dir_path is a global, cleared so later tests start without a destination.
    dest_dir_path.clear();
}

// info_unpack_manifest writes only the directory.txt member to the target; the other member and
// the one whose name leads out of the folder are not written.
TEST(InfoManifest, OnlyTheManifestMemberIsUnpacked)
{
    test_temp_dir out("out");
    const std::string archive_text = test_make_zip(
        {{"../escape.txt", "x"}, {"other.txt", "other"}, {"directory.txt", "I\n1004 version\nINSTALLER\n"}});
    const std::vector<char> archive(archive_text.begin(), archive_text.end());
    const std::string target = out.path() + "directory.txt";
    ASSERT_EQ(info_unpack_manifest(archive, target), 0);
    EXPECT_EQ(test_read_file(target), "I\n1004 version\nINSTALLER\n");
    EXPECT_FALSE(std::filesystem::exists(out.path() + "other.txt"));
    EXPECT_FALSE(std::filesystem::exists(out.path() + "../escape.txt"));

    const std::string without_text = test_make_zip({{"other.txt", "other"}});
    const std::vector<char> without(without_text.begin(), without_text.end());
    // An archive without directory.txt gives a reader error, bytes that are not a zip give a zip
    // error, and in neither case is the target file created.
    EXPECT_EQ(info_unpack_manifest(without, out.path() + "x.txt"),
              err_make(ERR_CAT_READER, ERR_READER_CANT_OPEN));
    EXPECT_EQ(info_unpack_manifest({'n', 'o', 't'}, out.path() + "x.txt"),
              err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN));
    EXPECT_FALSE(std::filesystem::exists(out.path() + "x.txt"));
}

TEST(InfoTexts, TheContactTextTakesTheLookupHost)
{
    // The contact text's %1:web site% takes the lookup host setting.
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    EXPECT_EQ(info_contact_text("I am contacting %1:web site% to find a demo server."),
              "I am contacting 127.0.0.1:18080 to find a demo server.");
    UTL_settings_reset();
}

} // namespace
