// labels: net tsan
// Usage analytics against a loopback collector that records every POST: the session-start hit at
// start-up, form-encoded, with the installer's user agent; after an opt-out nothing more, not even at the
// next start; hits leave in order, one at a time; hits queued before an opt-out are dropped; the exit
// waits a bounded time for the hit in flight.

#include "app/Installer-f/analytics_event_data.h"
#include "app/Installer-f/analytics_recorder.h"
#include "core/files/FILE_paths.h"
#include "core/sockets/PCSBSocket.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "tests/app/analytics_id_support.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace
{

const char* const SESSION_START_TAIL = "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session";

class analytics_net : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
        UTL_runloop_init();
    }
    static void TearDownTestSuite() { UTL_runloop_shutdown(); }
    // A collector of its own for each test, as the collector counts the hits of a path for its rules.
    void SetUp() override
    {
        s_collector = new FaultServer();
        ASSERT_TRUE(s_collector->start()) << s_collector->error();
        ASSERT_TRUE(s_collector->set_rule("/collect", {"/status/200"}));
        UTL_set_setting_text("_analytics_host", "127.0.0.1:" + std::to_string(s_collector->port()));
        UTL_clear_analytics_choice();
        stg[STG_SEND_ANALYTICS] = 1; // as building the licence step leaves it
    }
    void TearDown() override
    {
        if (g_analytics != nullptr)
            settle();
        PCSBSocket::SetShutdownHook(nullptr);
        UTL_settings_reset();
        UTL_clear_analytics_choice();
        stg[STG_SEND_ANALYTICS] = 0;
        delete s_collector;
        s_collector = nullptr;
    }

    // The POSTs the collector received.
    static std::vector<FaultRequest> posts()
    {
        std::vector<FaultRequest> out;
        for (const FaultRequest& request : s_collector->requests())
            if (request.method == "POST" && request.target == "/collect")
                out.push_back(request);
        return out;
    }

    // Runs the main-thread run loop until the client has sent everything it holds.
    static void settle()
    {
        ASSERT_TRUE(test_eventually(
            []
            {
                UTL_runloop_run(10);
                return !g_analytics->request_in_flight() && g_analytics->pending_hits().empty();
            }));
    }

    // Runs the run loop for a while, for a test that expects nothing to arrive.
    static void quiet_spell()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end)
        {
            UTL_runloop_run(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // What the program's entry does at the next start with the preference file written at this quit: the
    // writer stores the choice only when one was made, the reader gives it back, and building the licence
    // step switches the setting on again before the recorder is made.
    static void next_start()
    {
        settle();
        const int saved = UTL_analytics_choice();
        UTL_clear_analytics_choice();
        if (saved != UTL_ANALYTICS_NO_CHOICE)
            UTL_set_analytics_choice(saved);
        stg[STG_SEND_ANALYTICS] = 1;
        ins_analytics_startup();
    }

    static void send_ended_download()
    {
        sim_info_struct info;
        info.data_src = INS_SRC_NET;
        g_analytics->finished_download(dl_stats(), info, true, 0, INS_INSTALL_NEW);
    }

    static FaultServer* s_collector;
};

FaultServer* analytics_net::s_collector = nullptr;

TEST_F(analytics_net, SessionStartsAtStartUpAndAnOptOutHoldsAtTheNextStart)
{
    ins_analytics_startup();
    settle();
    std::vector<FaultRequest> got = posts();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(got[0].user_agent, UTL_http_user_agent());
    EXPECT_EQ(got[0].body, "v=1&tid=UA-00000000-1&cid=" + analytics_kept_client_id() +
                               "&an=Nimbrel&av=Nimbrel%20Demo%20Installer%203.34r1&vp=800x600&ul=en&sr=0x0" +
                               SESSION_START_TAIL);
    EXPECT_EQ(analytics_kept_client_id().size(), 36u);

    // The user unticks the box on the licence step: nothing leaves any more.
    stg[STG_SEND_ANALYTICS] = 0;
    ins_analytics_usage_box(1);
    send_ended_download();
    g_analytics->log_crash("crash");
    quiet_spell();
    EXPECT_EQ(posts().size(), 1u);

    // Nor at the next start, although the licence step switches the setting on while the wizard is built.
    next_start();
    EXPECT_EQ(stg[STG_SEND_ANALYTICS], 0);
    send_ended_download();
    quiet_spell();
    EXPECT_EQ(posts().size(), 1u);

    // Ticked again: the session starts at once, and so does the next start.
    stg[STG_SEND_ANALYTICS] = 1;
    ins_analytics_usage_box(0);
    send_ended_download();
    settle();
    got = posts();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[1].body.find(SESSION_START_TAIL), std::string::npos);
    EXPECT_NE(got[2].body.find("&ec=Ended%20Download&el=Ended%20Download&"), std::string::npos);

    next_start();
    settle();
    got = posts();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NE(got[3].body.find(SESSION_START_TAIL), std::string::npos);
}

TEST_F(analytics_net, WithoutAChoiceTheDefaultSendsAtEveryStart)
{
    ins_analytics_startup();
    next_start();
    settle();
    const std::vector<FaultRequest> got = posts();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(UTL_analytics_choice(), UTL_ANALYTICS_NO_CHOICE) << "nothing to write to the preferences";
}

TEST_F(analytics_net, HitsLeaveOneAtATimeInOrder)
{
    ins_analytics_startup(); // the session start is in flight
    for (const char* name : {"E1", "E2", "E3"})
        g_analytics->log_event(name, analytics_params(), false);
    EXPECT_EQ(g_analytics->pending_hits().size(), 4u);
    settle();
    const std::vector<FaultRequest> got = posts();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NE(got[0].body.find(SESSION_START_TAIL), std::string::npos);
    EXPECT_NE(got[1].body.find("&ec=E1&"), std::string::npos);
    EXPECT_NE(got[2].body.find("&ec=E2&"), std::string::npos);
    EXPECT_NE(got[3].body.find("&ec=E3&"), std::string::npos);
}

TEST_F(analytics_net, AFailedHitIsLostAndTheNextOneLeaves)
{
    ASSERT_TRUE(s_collector->set_rule("/collect", {"/status/500", "/status/200"}));
    ins_analytics_startup();
    g_analytics->log_event("After", analytics_params(), false);
    settle();
    const std::vector<FaultRequest> got = posts();
    ASSERT_EQ(got.size(), 2u) << "no retry";
    EXPECT_NE(got[1].body.find("&ec=After&"), std::string::npos);
}

TEST_F(analytics_net, HitsQueuedBeforeAnOptOutAreDropped)
{
    ASSERT_TRUE(s_collector->set_rule("/collect", {"/stall/0.5/status/200"}));
    ins_analytics_startup(); // in flight, held by the collector
    g_analytics->log_event("Queued1", analytics_params(), false);
    g_analytics->log_event("Queued2", analytics_params(), false);
    ASSERT_TRUE(test_eventually([] { return posts().size() == 1; }));
    stg[STG_SEND_ANALYTICS] = 0;
    ins_analytics_usage_box(1);
    EXPECT_EQ(g_analytics->pending_hits().size(), 1u) << "only the hit in flight is left";
    settle();
    quiet_spell();
    const std::vector<FaultRequest> got = posts();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].body.find(SESSION_START_TAIL), std::string::npos);
}

TEST_F(analytics_net, TheExitWaitsABoundedTimeForTheHitInFlight)
{
    ASSERT_TRUE(s_collector->set_rule("/collect", {"/stall/0.3/status/200", "/stall/30/status/200"}));
    ins_analytics_startup();
    ASSERT_TRUE(test_eventually([] { return posts().size() == 1; }));
    PCSBSocket::ShutdownNetworking(); // runs the exit wait
    EXPECT_TRUE(g_analytics->wait_for_request_in_flight(0)) << "the slow hit has ended";
    settle();

    g_analytics->log_event("Stuck", analytics_params(), false);
    const auto start = std::chrono::steady_clock::now();
    PCSBSocket::ShutdownNetworking();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(ANALYTICS_EXIT_WAIT_MS - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(ANALYTICS_EXIT_WAIT_MS + 5000));
    EXPECT_FALSE(g_analytics->wait_for_request_in_flight(0));
    // A new start replaces the recorder: the stuck request is stopped with it and never reports back.
    ASSERT_TRUE(s_collector->set_rule("/collect", {"/status/200"}));
    ins_analytics_startup();
}

// Standard output of this process, sent to a file from construction until `finish`, which gives back what
// was written.
class stdout_capture
{
public:
    explicit stdout_capture(const std::string& path) : m_path(path)
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~stdout_capture() { finish(); }
    std::string finish()
    {
        if (m_saved >= 0)
        {
            fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        return test_read_file(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// A loopback port that nothing listens on.
int closed_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// In debug mode the client prints each hit it builds, how its request ended and the hit it completed; the
// session start is not printed when it is built. What it prints is what went over the wire, nothing more.
TEST_F(analytics_net, DebugModePrintsEachHitAndHowItsRequestEnded)
{
    struct debug_case
    {
        const char* name;
        const char* rule;     // the collector's answer; null: nothing listens
        const char* end_line; // the line before "Completed", or its start; empty for none
    };
    const debug_case cases[] = {
        {"delivered", "/status/200", ""},
        {"refused by the server", "/status/500", "Error sending network request: "},
        {"nothing listens", nullptr, "Bad network connection; try reconnecting your computer to the Internet.\n"},
    };
    const test_temp_dir folder("debug");
    for (const debug_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.rule != nullptr)
            ASSERT_TRUE(s_collector->set_rule("/collect", {c.rule, c.rule}));
        else
            UTL_set_setting_text("_analytics_host", "127.0.0.1:" + std::to_string(closed_port()));
        const size_t posts_before = posts().size();
        std::string printed;
        {
            stdout_capture capture(folder + "stdout.txt");
            google_analytics_desktop_ins client("UA-00000000-1", true);
            client.start_session("Nimbrel", "3.34r1");
            client.log_event("Debug Event", analytics_params{{"Screen", "Pick Install"}}, false);
            EXPECT_TRUE(test_eventually(
                [&]
                {
                    UTL_runloop_run(10);
                    return !client.request_in_flight() && client.pending_hits().empty();
                }));
            printed = capture.finish();
        }
        google_analytics_desktop::s_debug = false;
        std::vector<std::string> bodies;
        for (size_t i = posts_before; i < posts().size(); ++i)
            bodies.push_back(posts()[i].body);
        ASSERT_EQ(bodies.size(), c.rule != nullptr ? 2u : 0u);
        if (c.rule == nullptr)
        {
            // Nothing arrived, so the hits are read back from what the client printed for the event.
            const std::string head = "Sending request with payload:\n";
            ASSERT_EQ(printed.compare(0, head.size(), head), 0) << printed;
            const std::string event = printed.substr(head.size(), printed.find('\n', head.size()) - head.size());
            const std::string session = event.substr(0, event.find("&t=")) + SESSION_START_TAIL;
            bodies = {session, event};
        }
        ASSERT_NE(bodies[0].find(SESSION_START_TAIL), std::string::npos);
        std::string expected = "Sending request with payload:\n" + bodies[1] + "\n\n\n";
        for (const std::string& body : bodies)
        {
            const size_t end_at = expected.size();
            expected += c.end_line;
            if (std::string(c.end_line).find('\n') == std::string::npos && c.end_line[0] != '\0')
            {
                // The error's own text follows; it is one line.
                const size_t line_end = printed.find('\n', end_at);
                ASSERT_NE(line_end, std::string::npos) << printed;
                ASSERT_GT(line_end, expected.size()) << "the error names its cause: " << printed;
                expected += printed.substr(expected.size(), line_end + 1 - expected.size());
            }
            expected += "Completed request with payload: " + body + "\n\n";
        }
        EXPECT_EQ(printed, expected);
        EXPECT_NE(bodies[1].find("&cd=Pick%20Install"), std::string::npos) << bodies[1];
    }
}

} // namespace
