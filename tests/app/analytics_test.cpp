// labels: unit tsan
// Usage analytics without a network: hit bodies byte for byte, the bucket and dimension tables, event
// data, the recorders' consent gate, the client id file, and the server-failure beacon that reaches the
// recorder from other threads through the main-thread run loop.

#include "app/Installer-f/analytics_recorder.h"
#include "core/OGL/OGL_context.h"
#include "core/files/FILE_paths.h"
#include "core/thread/UTL_runloop.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/hl_globals.h"
#include "tests/app/analytics_catcher.h"
#include "tests/app/analytics_id_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace
{

// Written into the id file by SetUp so every hit's cid is known in advance; it is lower-case,
// since the same text in capitals is among the contents ClientIdIsMadeOnceAndKeptPrivate sees
// replaced by a fresh id.
const char* const KNOWN_ID = "0f0e0d0c-0b0a-4908-8706-050403020100";
// The common start of every hit in these tests: no session yet, the 800x600 window, English, and no
// display open, so no screen size.
const std::string PREFIX =
    std::string("v=1&tid=UA-00000000-1&cid=") + KNOWN_ID + "&an=&av=&vp=800x600&ul=en&sr=0x0";

// Overwrites the id file with exactly the given text; the temporary stream is closed at the end of
// the statement, so the next read of the file sees the whole text.
void write_client_id(const std::string& text)
{
    std::ofstream(analytics_id_file()) << text;
}

// Each test starts from a known id file, the usage setting on and no stored choice; TearDown puts
// back every global the tests change, so one test's recorder, choice or machine fields never reach
// the next.
class analytics : public testing::Test
{
protected:
    // The run loop is needed only by the beacon tests, which drain it on the main thread; it lives
    // for the whole suite.
    static void SetUpTestSuite() { UTL_runloop_init(); }
    static void TearDownTestSuite() { UTL_runloop_shutdown(); }
    void SetUp() override
    {
        // The trailing newline is how a kept file looks; the id is read back as the first line, so
        // PREFIX carries it without the newline.
        write_client_id(std::string(KNOWN_ID) + "\n");
        // Catchers ignore this setting unless follow_setting is set; the consent tests switch it
        // themselves.
        stg[STG_SEND_ANALYTICS] = 1;
        UTL_clear_analytics_choice();
    }
    void TearDown() override
    {
        // Some tests point the global recorder at a catcher on their own stack, so it is cleared
        // before that object is gone.
        g_analytics = nullptr;
        stg[STG_SEND_ANALYTICS] = 0;
        UTL_clear_analytics_choice();
        // These three fields are what set_machine fills and what the download hit reads for the
        // CPU, GPU and RAM dimensions; emptying them keeps those dimensions out of later tests.
        mnw.cpu_text[0] = 0;
        mnw.ram_class = 0;
        glExt.renderer.clear();
    }
};

// ---- Hit bodies ----

struct hit_case
{
    const char* what;
    std::function<void(analytics_catcher&)> send;
    // Only the part after PREFIX differs between cases, so each case states just that tail.
    std::string tail; // what follows the common start
};

// Each case gets a fresh catcher, so no session has started and the hit begins exactly with
// PREFIX.
TEST_F(analytics, HitBodiesByteForByte)
{
    const analytics_params none;
    // Screen is dimension 10, so a screen name goes out both as cd and as cd10; an empty name is
    // treated as no screen at all.
    const analytics_params screen{{"Screen", "Pick Install"}};
    const analytics_params empty_screen{{"Screen", ""}};
    // Traces: an event's category doubles as its label; a screen turns the type into screenview; a
    // timing of 250 ms adds utc, utv, utl and utt=250, while 0 ms adds none of them; an
    // exception's el is true and exf=1 only for a fatal one, and a label of "True" still gives
    // exf=0; a runtime exception reads "X: go (steps:12)", with " --- full" appended when a
    // message is given; a caller's own action replaces app_action, with + encoded as %2B.
    const hit_case cases[] = {
        {"event", [&](analytics_catcher& a) { a.log_event("Ended Download", none, false); },
         "&t=event&ea=app_action&ec=Ended%20Download&el=Ended%20Download"},
        {"event on a screen", [&](analytics_catcher& a) { a.log_event("Go", screen, true); },
         "&t=screenview&ea=app_action&ec=Go&el=Go&cd=Pick%20Install&cd10=Pick%20Install"},
        {"an empty screen counts as none",
         [&](analytics_catcher& a) { a.log_event("Go", empty_screen, false); },
         "&t=event&ea=app_action&ec=Go&el=Go"},
        {"screen view", [&](analytics_catcher& a) { a.view_screen(screen); },
         "&t=screenview&ea=app_action&ec=Screen%20View&el=Screen%20View&cd=Pick%20Install&cd10=Pick%"
         "20Install"},
        {"timing", [&](analytics_catcher& a) { a.end_timed_event("Load", screen, 250); },
         "&t=timing&ea=app_action&ec=Load&el=Timing&cd=Pick%20Install&utc=Load&utv=Pick%20Install&utl=Timing"
         "&utt=250&cd10=Pick%20Install"},
        {"timing without a screen", [&](analytics_catcher& a) { a.end_timed_event("Load", none, 9); },
         "&t=timing&ea=app_action&ec=Load&el=Timing&utc=Load&utv=&utl=Timing&utt=9"},
        {"timing of 0 ms", [&](analytics_catcher& a) { a.end_timed_event("Load", none, 0); },
         "&t=timing&ea=app_action&ec=Load&el=Timing"},
        {"crash", [&](analytics_catcher& a) { a.log_crash("Boom"); },
         "&t=exception&ea=app_action&ec=Boom&el=true&exd=Boom&exf=1"},
        {"runtime exception",
         [&](analytics_catcher& a) { a.log_runtime_exception("X", "", "go", "steps", 12, false); },
         "&t=exception&ea=app_action&ec=X%3A%20go%20(steps%3A12)&el=false&exd=X%3A%20go%20(steps%3A12)&exf="
         "0"},
        {"fatal runtime exception with a message",
         [&](analytics_catcher& a) { a.log_runtime_exception("Disk", "full", "write", "w.cpp", 7, true); },
         "&t=exception&ea=app_action&ec=Disk%3A%20write%20(w.cpp%3A7)%20---%20full&el=true"
         "&exd=Disk%3A%20write%20(w.cpp%3A7)%20---%20full&exf=1"},
        {"exception whose label is not exactly true",
         [&](analytics_catcher& a) { a.schedule_post_request("exception", "E", none, "True", "", 0); },
         "&t=exception&ea=app_action&ec=E&el=True&exd=E&exf=0"},
        {"own action and label",
         [&](analytics_catcher& a) { a.schedule_post_request("event", "Cat", none, "Lab el", "Act+1", 0); },
         "&t=event&ea=Act%2B1&ec=Cat&el=Lab%20el"},
        {"a category cannot add pairs",
         [&](analytics_catcher& a) { a.schedule_post_request("event", "A&B=C%", none, "", "", 0); },
         "&t=event&ea=app_action&ec=A%26B%3DC%25&el=A%26B%3DC%25"},
    };
    // One hit per call: a case that built two would fail here before its text is compared.
    for (const hit_case& c : cases)
    {
        analytics_catcher catcher;
        c.send(catcher);
        ASSERT_EQ(catcher.hits.size(), 1u) << c.what;
        EXPECT_EQ(catcher.hits[0], PREFIX + c.tail) << c.what;
    }
}

// After start_session every later hit carries the application name and version, encoded like any
// other value, in place of the empty an and av.
TEST_F(analytics, SessionStartCarriesTheApplicationFromThenOn)
{
    analytics_catcher catcher;
    catcher.start_session("Nimbrel", "Nimbrel Demo Installer 3.34r1");
    catcher.log_event("Ended Download", analytics_params(), false);
    const std::string prefix = std::string("v=1&tid=UA-00000000-1&cid=") + KNOWN_ID +
                               "&an=Nimbrel&av=Nimbrel%20Demo%20Installer%203.34r1&vp=800x600&ul=en&sr=0x0";
    ASSERT_EQ(catcher.hits.size(), 2u);
    // The session-start hit has its own fixed fields, sc=start and ni=1, and carries neither the
    // default action app_action nor a label.
    EXPECT_EQ(catcher.hits[0], prefix + "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session");
    EXPECT_EQ(catcher.hits[1], prefix + "&t=event&ea=app_action&ec=Ended%20Download&el=Ended%20Download");
    EXPECT_TRUE(catcher.session_started());
}

// Space becomes %20 rather than +; letters, digits and - _ . ~ ! ' * ( ) are kept; every other
// byte, including each byte of a two-byte UTF-8 letter, becomes % and two upper-case hex digits.
TEST_F(analytics, FormEncodingLeavesOnlySafeBytes)
{
    EXPECT_EQ(analytics_form_encode("Regional (North America)"), "Regional%20(North%20America)");
    EXPECT_EQ(analytics_form_encode("a&b=c+d%e"), "a%26b%3Dc%2Bd%25e");
    EXPECT_EQ(analytics_form_encode("az-AZ_09.~!'*"), "az-AZ_09.~!'*");
    EXPECT_EQ(analytics_form_encode("\r\n\xC3\xA9/:"), "%0D%0A%C3%A9%2F%3A");
    EXPECT_EQ(analytics_form_encode(""), "");
}

// ---- Buckets and dimensions ----

TEST_F(analytics, BucketTables)
{
    // One bucket per decade; zero and negatives share "0", and every value of a billion or more
    // falls in the open top bucket, as 2000000000 shows.
    const std::pair<int, const char*> decades[] = {
        {0, "0"},
        {-5, "0"},
        {1, "1 - 9"},
        {9, "1 - 9"},
        {10, "10 - 99"},
        {99, "10 - 99"},
        {100, "100 - 999"},
        {9999, "1000 - 9999"},
        {99999999, "100000000 - 999999999"},
        {2000000000, "1000000000+"},
    };
    for (const auto& c : decades)
        EXPECT_EQ(bucket_log_10(c.first), c.second) << c.first;
    // Buckets of ten; unlike the decade table, -3 goes to "1 - 9" and only 0 itself gives "0".
    const std::pair<int, const char*> tens[] = {{0, "0"},        {-3, "1 - 9"},   {7, "1 - 9"},
                                                {10, "10 - 19"}, {25, "20 - 29"}, {99, "90 - 99"}};
    for (const auto& c : tens)
        EXPECT_EQ(bucket_10(c.first), c.second) << c.first;
    // Buckets thirty wide in minutes: 95 falls in "90 - 119".
    const std::pair<int, const char*> halves[] = {
        {0, "0 - 29"}, {29, "0 - 29"}, {30, "30 - 59"}, {95, "90 - 119"}};
    for (const auto& c : halves)
        EXPECT_EQ(bucket_half_hours(c.first), c.second) << c.first;
}

TEST_F(analytics, SettersBucketTheirValues)
{
    struct setter_case
    {
        std::function<void(event_data_ins&)> set;
        const char* name;
        const char* value;
    };
    // Traces of the unit changes: 1023 KB is under one MB and gives "0", 1024 KB gives "1 - 9";
    // 1799 seconds is 29 minutes and 1800 is 30; a rate of 0.9 gives "0". Enum values outside the
    // known ones fall back to "Demo" for the product type and to an empty value for the source and
    // the installation type.
    const setter_case cases[] = {
        {[](event_data_ins& d) { d.set_total_download_size_kb(1023); }, "Total MB", "0"},
        {[](event_data_ins& d) { d.set_total_download_size_kb(1024); }, "Total MB", "1 - 9"},
        {[](event_data_ins& d) { d.set_total_download_size_kb(10240); }, "Total MB", "10 - 99"},
        {[](event_data_ins& d) { d.set_download_rate_kbps(0.9f); }, "DL Rate", "0"},
        {[](event_data_ins& d) { d.set_download_rate_deviation_kbps(150.5f); }, "DL Rate Deviation",
         "100 - 999"},
        {[](event_data_ins& d) { d.set_download_time_secs(1799); }, "DL Time", "0 - 29"},
        {[](event_data_ins& d) { d.set_download_time_secs(1800); }, "DL Time", "30 - 59"},
        {[](event_data_ins& d) { d.set_fatal_error_count(0); }, "Fatal Error Count", "0"},
        {[](event_data_ins& d) { d.set_fatal_error_count(7); }, "Fatal Error Count", "1 - 9"},
        {[](event_data_ins& d) { d.set_fatal_error_count(10); }, "Fatal Error Count", "10 - 19"},
        {[](event_data_ins& d) { d.set_file_count(120); }, "File Count", "100 - 999"},
        {[](event_data_ins& d) { d.set_file_chunk_count(5); }, "Chunk Count", "1 - 9"},
        {[](event_data_ins& d) { d.set_retry_count(0); }, "Retry Count", "0"},
        {[](event_data_ins& d) { d.set_download_complete(false); }, "DL Complete?", "Incomplete"},
        {[](event_data_ins& d) { d.set_product_type(INS_PRODUCT_GLOBAL_UPGRADED); }, "Product Type",
         "Global (Upgraded)"},
        {[](event_data_ins& d) { d.set_product_type(static_cast<ins_product_type>(8)); }, "Product Type",
         "Demo"},
        {[](event_data_ins& d) { d.set_data_source(INS_SRC_CDN); }, "DL Source", "CDN"},
        {[](event_data_ins& d) { d.set_data_source(static_cast<ins_data_src>(4)); }, "DL Source", ""},
        {[](event_data_ins& d) { d.set_install_type(INS_INSTALL_SCENERY); }, "Installation Type",
         "Add/Remove Scenery"},
        {[](event_data_ins& d) { d.set_install_type(static_cast<ins_install_type>(-1)); },
         "Installation Type", ""},
        {[](event_data_ins& d) { d.set_ram_class(16); }, "RAM Class", "16"},
    };
    for (const setter_case& c : cases)
    {
        // A fresh record is empty, one setter makes it non-empty, and its map always carries
        // Platform as well as the value that was set.
        event_data_ins data;
        EXPECT_TRUE(data.is_empty());
        c.set(data);
        const analytics_params values = data.to_map();
        ASSERT_EQ(values.count(c.name), 1u) << c.name;
        EXPECT_EQ(values.at(c.name), c.value) << c.name;
        EXPECT_EQ(values.at("Platform"), "Linux");
        EXPECT_FALSE(data.is_empty()) << c.name;
    }
}

// Names and ids of the custom dimensions in table order: the ids skip 14 and 15, so the last four
// names go out as cd16 to cd19.
TEST_F(analytics, DimensionTableAndItsKeys)
{
    const char* const names[] = {
        "Unknown",           "File Count",        "Chunk Count",  "Total MB",  "DL Time",   "DL Rate",
        "DL Rate Deviation", "Retry Count",       "Product Type", "DL Source", "Screen",    "DL Complete?",
        "Fatal Error Count", "Installation Type", "Platform",     "CPU Class", "GPU Class", "RAM Class"};
    const int ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19};
    for (int i = 0; i < GA_CUSTOM_DIMENSION_COUNT; ++i)
    {
        EXPECT_STREQ(ga_custom_dimension_name[i], names[i]);
        EXPECT_EQ(ga_custom_dimension_id[i], ids[i]);
    }

    // The second argument is the debug switch the network tests turn on; here nothing is printed.
    const google_analytics_desktop_ins client("UA-1", false);
    // Every dimension in table order, whatever the order of the map; "Unknown" and the names without a
    // dimension stay behind, and so do empty values.
    analytics_params params;
    // Each value names its table slot, so the expected text shows which slot became which cd
    // number: v14 goes out as cd16.
    for (int i = 0; i < GA_CUSTOM_DIMENSION_COUNT; ++i)
        params[names[i]] = std::string("v") + std::to_string(i);
    params["Product Type"] = "Regional (North America)";
    // An empty value is left out, so cd9 is missing below; the last two names have no dimension
    // and are left out too.
    params["DL Source"] = "";
    params["Rendering Settings"] = "high";
    params["Active A/B Tests"] = "A, Group 1";
    std::string text;
    client.append_custom_dimensions_to_url(params, text);
    // "Unknown" (v0) is never sent, and the values come out in table order although the map orders
    // them by name.
    EXPECT_EQ(text, "&cd1=v1&cd2=v2&cd3=v3&cd4=v4&cd5=v5&cd6=v6&cd7=v7&cd8=Regional%20(North%20America)"
                    "&cd10=v10&cd11=v11&cd12=v12&cd13=v13&cd16=v14&cd17=v15&cd18=v16&cd19=v17");

    std::string nothing;
    // With no dimension among the names nothing at all is appended, not even a separator.
    client.append_custom_dimensions_to_url({{"Rendering Settings", "x"}, {"Active A/B Tests", "y"}}, nothing);
    EXPECT_EQ(nothing, "");
}

// ---- The download-ended event ----

void set_machine()
{
    // Fills the globals that the system parameters are read from, giving known values for the CPU,
    // GPU and RAM class dimensions.
    snprintf(mnw.cpu_text, sizeof(mnw.cpu_text), "%s", "Test CPU - Speed: 3.2-3.6 GHz - Cores: 8");
    glExt.renderer = "llvmpipe";
    mnw.ram_class = 16;
}

TEST_F(analytics, DownloadEndedEventByteForByte)
{
    set_machine();
    // Traced into the hit below: 120 files and 130 chunks both give "100 - 999", 10240 KB is 10 MB
    // and gives "10 - 99", 1800 seconds gives "30 - 59", a rate of 0.9 gives "0", a deviation of
    // 55 gives "10 - 99" and 0 retries give "0".
    const dl_stats stats{120, 130, 10240.0f, 1800.0f, 0.9f, 55.0f, 0};
    sim_info_struct info;
    info.data_src = INS_SRC_NET;
    info.product = INS_PRODUCT_NORTH_AMERICA;
    analytics_catcher catcher;
    // The tests joined here show up nowhere in the hit, because their name has no dimension.
    catcher.log_user_in_ab_test("B", 1);
    catcher.log_user_in_ab_test("A", 2);
    // Complete, 7 fatal errors and a new install give cd11=Complete, cd12="1 - 9" and cd13="New
    // Install".
    catcher.finished_download(stats, info, true, 7, INS_INSTALL_NEW);
    ASSERT_EQ(catcher.hits.size(), 1u);
    EXPECT_EQ(catcher.hits[0], PREFIX +
                                   "&t=event&ea=app_action&ec=Ended%20Download&el=Ended%20Download"
                                   "&cd1=100%20-%20999&cd2=100%20-%20999&cd3=10%20-%2099&cd4=30%20-%2059"
                                   "&cd5=0&cd6=10%20-%2099&cd7=0&cd8=Regional%20(North%20America)&cd9=Net"
                                   "&cd11=Complete&cd12=1%20-%209&cd13=New%20Install&cd16=Linux"
                                   "&cd17=Test%20CPU%20-%20Speed%3A%203.2-3.6%20GHz%20-%20Cores%3A%208"
                                   "&cd18=llvmpipe&cd19=16");

    // A source and an installation type outside the known values map to empty values, so cd9 and
    // cd13 are dropped; false and 0 errors give Incomplete and "0".
    info.data_src = static_cast<ins_data_src>(9);
    catcher.finished_download(stats, info, false, 0, static_cast<ins_install_type>(5));
    ASSERT_EQ(catcher.hits.size(), 2u);
    EXPECT_EQ(catcher.hits[1].find("&cd9="), std::string::npos);
    EXPECT_EQ(catcher.hits[1].find("&cd13="), std::string::npos);
    EXPECT_NE(catcher.hits[1].find("&cd11=Incomplete&cd12=0&cd16=Linux"), std::string::npos);
}

// With no tests the entry is present but empty; afterwards tests come out in name order as "name,
// Group n" joined by ";", and a second entry for A replaces the first, so group 2 is the one kept.
TEST_F(analytics, SystemParametersJoinTheTestsInNameOrder)
{
    set_machine();
    analytics_catcher catcher;
    event_data data;
    catcher.set_generic_system_parameters(&data);
    EXPECT_EQ(data.to_map().at("Active A/B Tests"), "");
    catcher.log_user_in_ab_test("B", 1);
    catcher.log_user_in_ab_test("A", 3);
    catcher.log_user_in_ab_test("A", 2);
    catcher.set_generic_system_parameters(&data);
    const analytics_params values = data.to_map();
    EXPECT_EQ(values.at("Active A/B Tests"), "A, Group 2;B, Group 1");
    EXPECT_EQ(values.at("CPU Class"), "Test CPU - Speed: 3.2-3.6 GHz - Cores: 8");
    EXPECT_EQ(values.at("GPU Class"), "llvmpipe");
    EXPECT_EQ(values.at("RAM Class"), "16");
}

// ---- Recorders ----

TEST_F(analytics, TimedEventsNumberTheirRecords)
{
    // Untimed events return all bits set; timed ones are numbered 0, 1, 2 in order, counting only
    // timed calls, and every call builds a hit either way.
    analytics_catcher catcher;
    event_data data;
    EXPECT_EQ(catcher._fire_event("a", data, false), ~uint64_t(0));
    EXPECT_EQ(catcher._fire_event("b", data, true), 0u);
    EXPECT_EQ(catcher._fire_event("c", data, true), 1u);
    EXPECT_EQ(catcher._fire_event("d", data, false), ~uint64_t(0));
    EXPECT_EQ(catcher._fire_event("e", data, true), 2u);
    EXPECT_EQ(catcher.hits.size(), 5u);
}

TEST_F(analytics, HardwareAddressValues)
{
    // Exactly six colon-separated hex parts, in either case, are accepted; five or seven parts, a
    // trailing space, an empty part, a non-hex digit or an empty string all give 0.
    const std::pair<const char*, uint64_t> cases[] = {
        {"1:2:3:4:5:6", 0x010203040506ull},
        {"00:00:00:00:00:07", 7},
        {"ff:FF:0:0:0:1", 0xFFFF00000001ull},
        {"1:2:3:4:5", 0},
        {"00:00:00:00:00:07:08", 0},
        {"1:2:3:4:5:6 ", 0},
        {"1:2::4:5:6", 0},
        {"g:2:3:4:5:6", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mac_address_string_to_int(c.first), c.second) << c.first;
    // A part over ff is shifted without masking, so 0x100 in the first part gives 0x100 << 40
    // rather than 0.
    EXPECT_EQ(mac_address_string_to_int("100:0:0:0:0:0"), 0x100ull << 40) << "parts are not masked";
}

TEST_F(analytics, AbTestGroupsStayInRange)
{
    // A count of zero or less gives group 0; otherwise the 200 draws check only that each group
    // lies in 0 to count - 1.
    EXPECT_EQ(desktop_analytics_recorder::get_group_for_ab_test(0), 0);
    EXPECT_EQ(desktop_analytics_recorder::get_group_for_ab_test(-4), 0);
    for (int i = 0; i < 200; ++i)
    {
        const int group = desktop_analytics_recorder::get_group_for_ab_test(4);
        EXPECT_GE(group, 0);
        EXPECT_LT(group, 4);
    }
}

// ---- Consent ----

TEST_F(analytics, NothingIsBuiltWhileTheSettingIsOff)
{
    // With follow_setting the catcher asks the real setting, and can_send_analytics_now needs both
    // the setting on and a started session.
    set_machine();
    analytics_catcher catcher;
    catcher.follow_setting = true;
    stg[STG_SEND_ANALYTICS] = 0;
    catcher.start_session("Nimbrel", "v");
    catcher.finished_download(dl_stats(), sim_info_struct(), true, 0, INS_INSTALL_NEW);
    catcher.booted_after_crash("crash");
    EXPECT_TRUE(catcher.hits.empty());
    EXPECT_FALSE(catcher.session_started());
    EXPECT_FALSE(catcher.can_send_analytics_now());

    stg[STG_SEND_ANALYTICS] = 1;
    EXPECT_FALSE(catcher.can_send_analytics_now()) << "no session yet";
    catcher.start_session("Nimbrel", "v");
    EXPECT_TRUE(catcher.can_send_analytics_now());
    catcher.booted_after_crash("crash");
    catcher.finished_download(dl_stats(), sim_info_struct(), true, 0, INS_INSTALL_NEW);
    // Session start, crash and download make three hits once the setting is on and the session has
    // started.
    EXPECT_EQ(catcher.hits.size(), 3u);

    stg[STG_SEND_ANALYTICS] = 0;
    EXPECT_FALSE(catcher.can_send_analytics_now());
    catcher.finished_download(dl_stats(), sim_info_struct(), true, 0, INS_INSTALL_NEW);
    EXPECT_EQ(catcher.hits.size(), 3u);
}

// The call keeps a choice only when the setting no longer matches the value passed in; 1 against a
// setting of 1 is no click.
TEST_F(analytics, TheUsageBoxKeepsTheChoiceAndStartsTheSession)
{
    analytics_catcher catcher;
    catcher.follow_setting = true;
    g_analytics = &catcher;

    ins_analytics_usage_box(1); // no click in this frame
    EXPECT_EQ(UTL_analytics_choice(), UTL_ANALYTICS_NO_CHOICE);
    EXPECT_TRUE(catcher.hits.empty());

    stg[STG_SEND_ANALYTICS] = 0; // unticked
    ins_analytics_usage_box(1);
    EXPECT_EQ(UTL_analytics_choice(), 0);
    EXPECT_TRUE(catcher.hits.empty());

    stg[STG_SEND_ANALYTICS] = 1; // ticked again
    // Ticking again stores 1 and starts the session with the installer's own name and version.
    ins_analytics_usage_box(0);
    EXPECT_EQ(UTL_analytics_choice(), 1);
    ASSERT_EQ(catcher.hits.size(), 1u);
    EXPECT_NE(catcher.hits[0].find("&an=Nimbrel&av=Nimbrel%20Demo%20Installer%203.34r1&"), std::string::npos);
    EXPECT_NE(catcher.hits[0].find("&ec=Session_Control&ea=Start_Session"), std::string::npos);
}

// ---- Client id ----

TEST_F(analytics, ClientIdIsMadeOnceAndKeptPrivate)
{
    // With the file removed a new id is made: 36 characters, lower-case hex and dashes, version
    // digit 4, in a file only its owner can read or write, and read back unchanged on the next
    // call.
    const std::string path = analytics_id_file();
    std::remove(path.c_str());
    const std::string id = analytics_client_id();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4') << "a version-4 id";
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(analytics_client_id(), id) << "kept";

    // An empty file, text that is not an id, the known id in capitals and a hardware address all
    // count as broken: each is replaced by a new random id, which is then kept.
    const char* const broken[] = {"", "not an id", "0F0E0D0C-0B0A-4908-8706-050403020100",
                                  "00:11:22:33:44:55"};
    for (const char* text : broken)
    {
        write_client_id(text);
        const std::string fresh = analytics_client_id();
        EXPECT_EQ(fresh.size(), 36u) << text;
        EXPECT_NE(fresh, text);
        EXPECT_NE(fresh, id) << "a new random id";
        EXPECT_EQ(analytics_client_id(), fresh) << text;
    }
}

// What may be found at the client id's place in a per-user folder that others could reach: never read
// through, never waited on; a fresh id is made and kept in a file of its own, and a link's target stays
// as it was.
TEST_F(analytics, PlantedClientIdFilesAreNeitherFollowedNorWaitedOn)
{
    // A FIFO would block an open for reading, /dev/zero would never end a read, and a link to a
    // good id must not be taken.
    enum kind_t
    {
        FIFO,
        LINK_TO_ZERO,
        LINK_TO_AN_ID
    };
    const struct
    {
        const char* label;
        kind_t kind;
    } cases[] = {{"fifo", FIFO}, {"link_to_dev_zero", LINK_TO_ZERO}, {"link_to_an_id", LINK_TO_AN_ID}};
    const std::string path = analytics_id_file();
    const test_temp_dir elsewhere("client_id_elsewhere");
    const std::string victim = elsewhere + "id.txt";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(test_write_file(victim, std::string(KNOWN_ID) + "\n"));
        // Removes the previous case's file so that mkfifo and symlink can create the new one.
        std::remove(path.c_str());
        if (c.kind == FIFO)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink(c.kind == LINK_TO_ZERO ? "/dev/zero" : victim.c_str(), path.c_str()), 0);

        std::string id;
        // test_must_end bounds the call, so a read that blocks fails the test instead of hanging
        // it.
        test_must_end("reading a planted client id", [&] { id = analytics_client_id(); });
        EXPECT_EQ(id.size(), 36u);
        EXPECT_NE(id, KNOWN_ID) << "an id behind a link is not taken";
        EXPECT_EQ(test_read_file(victim), std::string(KNOWN_ID) + "\n");
        struct stat info = {};
        // lstat looks at the path itself, so this checks the link or FIFO was replaced by a
        // regular file rather than written through.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(analytics_client_id(), id) << "kept";
    }
}

// ---- The beacon from other threads ----

TEST_F(analytics, BeaconFromAWorkerIsRecordedOnTheMainThread)
{
    // The worker's call only posts a task to the main-thread run loop; the hit is built when the
    // main thread drains it.
    analytics_catcher catcher;
    g_analytics = &catcher;
    std::thread worker(
        []
        { __thread_safe_send_analytics_exception("Server failure", "no route", "reader", "net.cpp", 42); });
    worker.join();
    EXPECT_TRUE(catcher.hits.empty()); // nothing happens off the main thread
    // The drain runs the single posted task, which builds the exception hit: "Server failure:
    // reader (net.cpp:42) --- no route", not fatal.
    EXPECT_EQ(UTL_runloop_drain(), 1);
    ASSERT_EQ(catcher.hits.size(), 1u);
    EXPECT_EQ(catcher.hits[0], PREFIX +
                                   "&t=exception&ea=app_action"
                                   "&ec=Server%20failure%3A%20reader%20(net.cpp%3A42)%20---%20no%20route"
                                   "&el=false"
                                   "&exd=Server%20failure%3A%20reader%20(net.cpp%3A42)%20---%20no%20route"
                                   "&exf=0");
}

// With no recorder the posted task still runs once and records nothing.
TEST_F(analytics, BeaconWithoutARecorderDoesNothing)
{
    __thread_safe_send_analytics_exception("Server failure", "no route", "reader", "net.cpp", 42);
    EXPECT_EQ(UTL_runloop_drain(), 1); // runs, finds no recorder and frees itself
}

} // namespace
