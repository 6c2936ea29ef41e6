// labels: xvfb net
// The front of the demo install in the program's real window on an X server with Mesa, started the way the
// program starts, against servers on 127.0.0.1: the lookup endpoint and download server serving a release
// of tools/mkrelease, and an analytics collector that records every POST. Real X input (XTest) ticks the
// licence box and presses Next; the information step shows its bar at 0, 25 and 100 and hands on to the
// pick-destination step; the collector got the session-start hit of the start-up.
#include "app/Installer-f/analytics.h"
#include "app/Installer-f/analytics_recorder.h"
#include "core/engine/utils.h"
#include "app/Installer-f/ins_step_eula.h"
#include "app/Installer-f/ins_step_info.h"
#include "app/Installer-f/ins_step_pick.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_paths.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn.h"
#include "external/WIN/WIN_window.h"
#include "tests/app/analytics_id_support.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int k_width = MAIN_WINDOW_WIDTH, k_height = MAIN_WINDOW_HEIGHT;
const char* const SESSION_START_TAIL = "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session";

// ---- What the frames showed ----

// The records of the frame being drawn and of the last whole frame (one_frame below).
std::vector<draw_record> g_drawing;
std::vector<draw_record> g_drawn;

// The back buffer of a frame, read just before its swap; rows bottom first.
std::vector<unsigned char> g_pixels;
bool g_read_next_swap = false;
const OGL_window_hooks* g_real_hooks = nullptr;
void reading_swap(WIN_ogl_window* window)
{
    if (g_read_next_swap)
    {
        g_pixels.assign(size_t(k_width) * k_height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels.data());
        g_read_next_swap = false;
    }
    g_real_hooks->swap(window);
}

// The information step's bar in the last frame, read back from its fill; -1 when no bar was drawn.
float shown_progress()
{
    for (const draw_record& r : g_drawn)
        if (r.kind == DRAW_FRAME1 && r.mode == 6)
            return (r.width / 520.0f - 0.04f) / 0.96f * 100.0f;
    return -1;
}

// The bar's caption in the last frame.
std::string shown_caption()
{
    for (const draw_record& r : g_drawn)
        if (r.kind == DRAW_STRING && r.x == 242 && r.y == 120)
            return r.text;
    return std::string();
}

// The centre of the highest check box drawn in the last frame (the licence step's agreement box; the
// usage-data box is below it): the interface sheet's 18 by 18 box quad. False when there was none.
bool agreement_box_centre(float* x, float* y)
{
    bool found = false;
    for (const draw_record& r : g_drawn)
    {
        if (r.kind != DRAW_QUAD || r.tex_ref != BTN_SHEET_INTERFACE)
            continue;
        float left = r.corners[0][0], right = left, bottom = r.corners[0][1], top = bottom;
        for (const auto& corner : r.corners)
        {
            left = std::min(left, corner[0]);
            right = std::max(right, corner[0]);
            bottom = std::min(bottom, corner[1]);
            top = std::max(top, corner[1]);
        }
        if (std::fabs(right - left - 18) > 0.5f || std::fabs(top - bottom - 18) > 0.5f)
            continue;
        if (!found || (bottom + top) / 2 > *y)
        {
            *x = (left + right) / 2;
            *y = (bottom + top) / 2;
            found = true;
        }
    }
    return found;
}

// The Next button's picture: right edge at 770, bottom at 12, 22 high, as wide as its cut of the sheet.
struct button_box
{
    float left, right, bottom, top;
};
button_box next_button()
{
    const int language = mnw.lang >= 0 && mnw.lang < BTN_CUTS_LANGUAGES ? mnw.lang : 0;
    const float w = btn_cuts[IR_NEXT + 1][language] - btn_cuts[IR_NEXT][language];
    return {770 - w, 770, 12, 34};
}

// The texels of the language sheet (texture 452) as GL holds them, RGBA rows in GL's order.
std::vector<unsigned char> read_language_sheet(int* width, int* height)
{
    tman.bind_ref(452, 0, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    std::vector<unsigned char> texels(size_t(*width) * size_t(*height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    TEX_reset_bind();
    return texels;
}

// How the read frame shows the Next button's normal look: the sheet's picture is drawn 1:1 (one texel a
// pixel, its texel row btn_look_t[normal] at the button's bottom, pixel centres on texel centres), in white
// at full alpha when enabled. Compared at the texels of the lettering that are (nearly) opaque, where the
// frame behind can change a pixel by at most 255 - alpha; `checked` counts those, the result those the
// frame shows as the sheet has them.
int next_pixels_like_sheet(const std::vector<unsigned char>& sheet, int sheet_w, const button_box& box,
                           int* checked)
{
    const int language = mnw.lang >= 0 && mnw.lang < BTN_CUTS_LANGUAGES ? mnw.lang : 0;
    const int u0 = int(btn_cuts[IR_NEXT][language]), u1 = int(btn_cuts[IR_NEXT + 1][language]);
    const int v0 = int(std::lround(btn_look_t[2][0] * 128)), v1 = int(std::lround(btn_look_t[2][1] * 128));
    const auto texel = [&](int u, int v) { return &sheet[(size_t(v) * sheet_w + size_t(u)) * 4]; };
    int same = 0;
    *checked = 0;
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u)
        {
            const unsigned char* t = texel(u, v);
            if (t[3] < 240)
                continue;
            const int x = int(box.left + wins.win_x) + (u - u0);
            const int y = int(box.bottom + wins.win_y) + (v - v0);
            const unsigned char* p = &g_pixels[(size_t(y) * k_width + size_t(x)) * 4];
            ++*checked;
            bool equal = true;
            for (int c = 0; c < 3; ++c)
                equal = equal && std::abs(int(p[c]) - int(t[c])) <= 3 + (255 - t[3]);
            same += equal ? 1 : 0;
        }
    return same;
}

// ---- Real input ----

// ---- The frames ----

// Every frame the information step drew: its bar and caption.
struct info_frame
{
    float progress;
    std::string caption;
};

// Runs one frame; when g_info_step was the current step for it, what it showed goes to g_info_frames.
wizard_func* g_info_step = nullptr;
std::vector<info_frame> g_info_frames;
void one_frame()
{
    const bool info_frame_now = g_wizard == g_info_step;
    g_drawing.clear();
    MACIBM_event_proc_once();
    g_drawn.swap(g_drawing);
    if (info_frame_now)
        g_info_frames.push_back({shown_progress(), shown_caption()});
}

// Runs frames until `condition` holds after one; false after the test's longest wait.
bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            one_frame();
            return condition();
        });
}

// Runs frames for at least `ms` milliseconds.
void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        one_frame();
}

// Moves the pointer to (x, y) and waits for the frames to see it there, then presses the primary button
// and holds it for at least 100 ms of frames before letting it go.
void click(x_input& input, float x, float y)
{
    input.move(x, y);
    ASSERT_TRUE(
        frames_until([&] { return std::fabs(mnw.mouse_x - x) < 1.5f && std::fabs(mnw.mouse_y - y) < 1.5f; }))
        << "the pointer arrived at " << x << ", " << y << "; it is at " << mnw.mouse_x << ", " << mnw.mouse_y;
    input.button(true);
    ASSERT_TRUE(frames_until([] { return mnw.held[0] != 0; })) << "the press reached the frame";
    frames_for(110);
    input.button(false);
    ASSERT_TRUE(frames_until([] { return mnw.held[0] == 0; })) << "the release reached the frame";
}

TEST(WizardFrontUnderX, LicenceInformationPickDestinationWithTheSessionStartHit)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";

    // The release, served by the lookup endpoint and download server; the manifest's body waits a moment
    // after its headers, so frames show the bar at 25 meanwhile.
    test_temp_dir tree("tree"), web("web");
    FaultServer server(web.path());
    ASSERT_TRUE(server.start()) << server.error();
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    test_put_file(tree.path(), "Nimbrel", "#!/bin/sh\n", 0755);
    test_put_file(tree.path(), "Resources/a.txt", "alpha");
    std::string output;
    ASSERT_EQ(test_mkrelease({tree.path(), "--release-dir", "demo-1", "--release", "1", "--webroot",
                              web.path(), "--channel", "demo", "--server", host, "/", "Loopback One"},
                             &output),
              0)
        << output;
    ASSERT_TRUE(server.set_rule("/demo-1/directory.txt.zip", {"/stall/0.5/demo-1/directory.txt.zip"}));
    FaultServer collector;
    ASSERT_TRUE(collector.start()) << collector.error();
    ASSERT_TRUE(collector.set_rule("/collect", {"/status/200"}));

    // Start-up as the program's entry does it, then the test wizard with the desktop shell.
    const std::string lookup_option = "--pref:_lookup_host=" + host;
    const std::string analytics_option =
        "--pref:_analytics_host=127.0.0.1:" + std::to_string(collector.port());
    const char* const argv[] = {"nimbrel-installer", "--lang=en", lookup_option.c_str(),
                                analytics_option.c_str()};
    MACIBM_init(4, argv);
    ASSERT_EQ(ogl_inited, 1);
    pref.IO_set(pref_installer, 0, false, false);
    installer_init_temp_path();

    wizard_collection wizard(nullptr);
    see_eula* const eula = new see_eula(&wizard);
    any_get_install_info_net* const info = new any_get_install_info_net(
        &wizard, false, true, false,
        {"Check Servers", "contacting", "Downloading from %1:server name%.", "%1:progress%% done"});
    any_pick_install* const pick = new any_pick_install(
        &wizard, 1, 1, {"Nimbrel 10 Demo", "Name it.", "Pick.", "Enough.", "Too little."});
    wizard.steps = {eula, info, pick};
    g_info_step = info;
    g_wizard = eula;
    ins_analytics_startup();
    wizard_shell_class* const before_shell = wizard_set_shell(nullptr);
    MACIBM_set_frame_proc(APP_update);

    g_real_hooks = OGL_get_window_hooks();
    static OGL_window_hooks reading = *g_real_hooks;
    reading.swap = reading_swap;
    OGL_set_window_hooks(&reading);
    OGL_set_draw_recorder([](const draw_record& r) { g_drawing.push_back(r); });

    x_input input;
    ASSERT_TRUE(input.ok());
    one_frame();
    input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
    input.move(100, 300); // over nothing
    frames_for(50);
    ASSERT_EQ(g_wizard, eula);

    // Next stays dimmed until the agreement box is ticked.
    const button_box next = next_button();
    g_read_next_swap = true;
    one_frame();
    ASSERT_FALSE(g_read_next_swap) << "the frame swapped";
    int sheet_w = 0, sheet_h = 0;
    const std::vector<unsigned char> sheet = read_language_sheet(&sheet_w, &sheet_h);
    ASSERT_EQ(sheet_w, 1024);
    ASSERT_EQ(sheet_h, 128);
    int checked = 0;
    const int dimmed_same = next_pixels_like_sheet(sheet, sheet_w, next, &checked);
    ASSERT_GE(checked, 8) << "too few opaque texels to check";
    EXPECT_LT(dimmed_same, checked / 2) << "dimmed, Next is drawn at half alpha";
    float box_x = 0, box_y = 0;
    ASSERT_TRUE(agreement_box_centre(&box_x, &box_y)) << "the licence step drew its agreement box";
    ASSERT_NO_FATAL_FAILURE(click(input, (next.left + next.right) / 2, (next.bottom + next.top) / 2));
    frames_for(100);
    EXPECT_EQ(g_wizard, eula) << "Next does nothing before the agreement";

    ASSERT_NO_FATAL_FAILURE(click(input, box_x, box_y));
    ASSERT_TRUE(frames_until([&] { return eula->agreed != 0; })) << "the press ticked the agreement box";
    input.move(100, 300);
    frames_for(50);
    g_read_next_swap = true;
    one_frame();
    ASSERT_FALSE(g_read_next_swap) << "the frame swapped";
    EXPECT_EQ(next_pixels_like_sheet(sheet, sheet_w, next, &checked), checked)
        << "enabled and at rest, Next shows the sheet's normal look where its geometry puts it";

    // Next, by its picture's place; the information step runs and hands on to pick destination.
    ASSERT_NO_FATAL_FAILURE(click(input, (next.left + next.right) / 2, (next.bottom + next.top) / 2));
    ASSERT_TRUE(frames_until([&] { return g_wizard != eula; })) << "Next left the licence step";
    EXPECT_TRUE(frames_until([&] { return g_wizard != info; })) << "the information step moved on";
    EXPECT_EQ(g_wizard, pick);
    EXPECT_EQ(wizard.error_code, 0) << wizard.error_text;

    ASSERT_FALSE(g_info_frames.empty());
    EXPECT_FLOAT_EQ(g_info_frames.front().progress, 0);
    bool seen_25 = false, seen_100 = false;
    float last = 0;
    for (const info_frame& f : g_info_frames)
    {
        if (f.progress < 0)
            continue;
        EXPECT_GE(f.progress, last - 0.01f) << "the bar never goes back";
        last = f.progress;
        seen_25 |= std::fabs(f.progress - 25) < 0.01f && f.caption == "25% done";
        seen_100 |= std::fabs(f.progress - 100) < 0.01f && f.caption == "100% done";
    }
    EXPECT_TRUE(seen_25);
    EXPECT_TRUE(seen_100);
    EXPECT_EQ(sim_info.release_dir, "demo-1");
    EXPECT_EQ(sim_info.files.size(), 2u);
    std::vector<std::string> targets;
    for (const FaultRequest& request : server.requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/_lookup_10_/server_list_10.txt", "/demo-1/directory.txt.zip"}));
    ASSERT_TRUE(
        frames_until([] { return dest_dir_path == std::string(getenv("HOME")) + "/Nimbrel 10 Demo/"; }))
        << "the pick-destination step offers the default folder in the home folder: " << dest_dir_path;

    // The collector: the session-start hit of the start-up, form-encoded, with the installer's user agent.
    ASSERT_TRUE(frames_until(
        [] { return !g_analytics->request_in_flight() && g_analytics->pending_hits().empty(); }));
    std::vector<FaultRequest> posts;
    for (const FaultRequest& request : collector.requests())
        if (request.method == "POST" && request.target == "/collect")
            posts.push_back(request);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].user_agent, UTL_http_user_agent());
    EXPECT_EQ(posts[0].body, "v=1&tid=UA-00000000-1&cid=" + analytics_kept_client_id() +
                                 "&an=Nimbrel&av=Nimbrel%20Demo%20Installer%203.34r1&vp=800x600&ul=en&sr=" +
                                 analytics_form_encode(get_monitor_res()) + SESSION_START_TAIL);

    OGL_set_draw_recorder(nullptr);
    OGL_set_window_hooks(g_real_hooks);
    MACIBM_set_frame_proc({});
    wizard_set_shell(before_shell);
    g_wizard = nullptr;
    g_info_step = nullptr;
    MACIBM_finishup(1);
}
} // namespace
