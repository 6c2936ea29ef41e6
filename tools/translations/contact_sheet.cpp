// translations_contact_sheet: the installer's screens in each built-in language on one page, for review of
// the translations (docs/translations/contact_sheet.png). A development tool, not a test.
//
// It runs the real program (build/bin/nimbrel-installer) in its window on the X display of DISPLAY, in a
// fresh HOME against the local demo's servers, as the window tests do (tests/app/window_wizard.h). Per
// language, one run shows the welcome screen and opens the preferences window from its button; a second
// walks the demo wizard through the licence, the folder and the install to the finish screen. Each screen
// is grabbed from the window and the grabs are tiled at half size, one row per language, with captions.
//
// Usage: DISPLAY=:N build/bin/translations_contact_sheet <source folder>
#include "tests/app/window_wizard.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tools/art/art_canvas.h"
#include "tools/art/art_text.h"
#include "tools/art/nim_art_layout.h"

#include <X11/keysym.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace nim_art;

namespace
{

struct language
{
    const char* code;
    const char* name;
    int sheet; // the language's column of the button sheets (k_btn_cuts)
};

const language k_languages_shown[] = {
    {"en", "English", 0}, {"fr", "French", 1}, {"de", "German", 2}, {"ru", "Russian", 3}, {"es", "Spanish", 5}};

const char* const k_screens[] = {"Welcome", "Preferences", "Licence", "Folder", "Install", "Finish"};
constexpr int k_screen_count = sizeof k_screens / sizeof k_screens[0];

// The wizard's bottom row of buttons (ins_wizard_driver.cpp): Quit from x 30, then Preferences 40 units
// past Quit's width with its frame's margin of 20; the buttons are 22 high from y 12.
constexpr float BUTTON_ROW_Y = 12, BUTTON_HEIGHT = 22, FRAME_MARGIN = 20;

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A grab of the window as a canvas (rows from the bottom); an empty picture gives a grey one.
canvas to_canvas(const x_picture& picture)
{
    const int w = picture.width > 0 ? picture.width : 800, h = picture.height > 0 ? picture.height : 600;
    canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned p = picture.width > 0 ? picture.pixel(x, y) : 0x808080u;
            out.at(x, h - 1 - y) = hex(p);
        }
    return out;
}

// Waits for the frames that follow a change of screen to settle, then grabs the window.
x_picture settled(installer_window& window)
{
    pause_ms(400);
    return window.picture();
}

// The welcome screen, then the preferences window opened from its button.
bool shoot_welcome_and_preferences(x_checker& x, const demo_servers& servers, const language& lang,
                                   std::vector<x_picture>& shots)
{
    test_temp_dir home("home");
    installer_window window(x, servers, home, {std::string("--lang=") + lang.code});
    if (window.open() == None || !window.wait_for_step(ROW_WELCOME))
        return false;
    shots[0] = settled(window);
    const float quit_w = k_btn_cuts[1][lang.sheet] - k_btn_cuts[0][lang.sheet];
    const float prefs_left = static_cast<float>(static_cast<int>(quit_w + FRAME_MARGIN)) + 40;
    const float prefs_w = k_btn_cuts[7][lang.sheet] - k_btn_cuts[6][lang.sheet];
    window.click(prefs_left + prefs_w / 2, BUTTON_ROW_Y + BUTTON_HEIGHT / 2);
    const std::vector<unsigned char> before = shots[0].rgb;
    if (!test_eventually([&] { return window.picture().rgb != before; }, 5000))
        return false;
    shots[1] = settled(window);
    window.close();
    window.run.wait();
    return true;
}

// The walk from the licence through the install to the finish screen.
bool shoot_walk(x_checker& x, const demo_servers& servers, const language& lang, std::vector<x_picture>& shots)
{
    test_temp_dir home("home");
    installer_window window(x, servers, home, {std::string("--lang=") + lang.code});
    if (window.open() == None || !window.wait_for_step(ROW_WELCOME))
        return false;
    window.next();
    if (!window.wait_for_step(ROW_LICENCE))
        return false;
    shots[2] = settled(window);
    window.click(AGREE_X, AGREE_Y);
    window.next();
    if (!window.wait_for_step(ROW_PICK_DESTINATION))
        return false;
    shots[3] = settled(window);
    window.next();
    // The install may be short: the last grab that still shows it is kept.
    bool finished = test_eventually(
        [&]
        {
            x_picture now = window.picture();
            const int row = shown_step(now);
            if (row == ROW_INSTALL)
                shots[4] = std::move(now);
            return row == ROW_FINISH;
        },
        60000);
    if (finished)
        shots[5] = settled(window);
    window.close();
    window.run.wait();
    return finished;
}

// The demo release installs faster than a grab: its payloads come from a server of ours, which holds one of
// them back for a moment, so that every walk shows the install screen. The server list names it instead of
// the release's own server.
bool hold_one_payload(FaultServer& slow, const demo_servers& servers)
{
    if (!slow.start() ||
        !slow.set_rule("/" + servers.release_dir + "/Airfoils/airfoil_001.afl.zip",
                       {"/stall/1.5/" + servers.release_dir + "/Airfoils/airfoil_001.afl.zip"}))
        return false;
    const std::string list_rel = "webroot/_lookup_10_/server_list_10.txt";
    std::string list = test_read_file(servers.work + list_rel);
    const std::string own_line = "SERVER " + servers.lookup_host + "\n";
    const size_t at = list.find(own_line);
    if (at == std::string::npos)
        return false;
    list.replace(at, own_line.size(), "SERVER 127.0.0.1:" + std::to_string(slow.port()) + "\n");
    return test_write_file(servers.work + list_rel, list);
}

canvas make_sheet(const std::vector<std::vector<x_picture>>& shots, art_font& font, art_font& bold)
{
    constexpr int margin = 30, gap = 16, caption_h = 24, title_h = 50, shrink = 2;
    constexpr int tile_w = 800 / shrink, tile_h = 600 / shrink;
    const int rows = static_cast<int>(shots.size());
    const int width = 2 * margin + k_screen_count * tile_w + (k_screen_count - 1) * gap;
    const int height = 2 * margin + title_h + rows * (caption_h + tile_h) + (rows - 1) * gap;
    canvas page(width, height);
    page.fill([](point) { return -1.0f; }, hex(0xFFFFFF));
    const rgba ink = hex(0x1E2A36), muted = hex(0x7A8896);
    int top = height - margin;
    bold.draw(page, margin, top - 24,
              "The installer's screens in each built-in language (the demo wizard against the local demo "
              "servers), at half size",
              20, ink);
    top -= title_h;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < k_screen_count; ++c)
        {
            const int left = margin + c * (tile_w + gap);
            const x_picture& shot = shots[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const std::string caption = std::string(k_languages_shown[r].name) + ": " + k_screens[c];
            font.draw(page, left, top - 17, shot.width > 0 ? caption : caption + " (not shown)", 15,
                      shot.width > 0 ? ink : muted);
            page.paste(to_canvas(shot), left, top - caption_h - tile_h, 1, shrink);
        }
        top -= caption_h + tile_h + gap;
    }
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: DISPLAY=:N %s <source folder>\n", argv[0]);
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "%s: no X display (DISPLAY is not set)\n", argv[0]);
        return 1;
    }
    // The program beside this one (build/bin), and the source tree for the demo's servers.
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    setenv("NIM_BINARY_DIR", self.parent_path().parent_path().c_str(), 1);
    setenv("NIM_SOURCE_DIR", std::filesystem::absolute(argv[1]).c_str(), 1);

    int status = 0;
    {
        x_checker x;
        demo_servers servers;
        if (x.display() == nullptr || !servers.started())
        {
            std::fprintf(stderr, "cannot start: %s\n%s", x.display() == nullptr ? "no X connection" : "no servers",
                         servers.output.c_str());
            return 1;
        }
        FaultServer slow(servers.work + "webroot/");
        if (!hold_one_payload(slow, servers))
            std::fprintf(stderr, "the payloads come straight from the demo's server: %s\n", slow.error().c_str());
        std::vector<std::vector<x_picture>> shots;
        for (const language& lang : k_languages_shown)
        {
            std::printf("%s...\n", lang.name);
            std::fflush(stdout);
            shots.emplace_back(k_screen_count);
            if (!shoot_welcome_and_preferences(x, servers, lang, shots.back()))
                std::fprintf(stderr, "%s: the welcome screen or the preferences did not show\n", lang.name);
            // A walk whose install passed between two grabs is walked again, at most twice more.
            for (int walk = 0; walk < 3 && shots.back()[4].width == 0; ++walk)
                if (!shoot_walk(x, servers, lang, shots.back()))
                    std::fprintf(stderr, "%s: the walk did not reach the finish screen\n", lang.name);
        }
        art_font font(std::string(NIM_ART_FONT_DIR) + "/DejaVuSans.ttf");
        art_font bold(std::string(NIM_ART_FONT_DIR) + "/DejaVuSans-Bold.ttf");
        if (!font.ok() || !bold.ok())
        {
            std::fprintf(stderr, "no DejaVu fonts in %s\n", NIM_ART_FONT_DIR);
            return 1;
        }
        const std::filesystem::path out = std::filesystem::path(argv[1]) / "docs" / "translations";
        std::filesystem::create_directories(out);
        const std::string file = (out / "contact_sheet.png").string();
        if (!write_png(make_sheet(shots, font, bold), file, false))
            status = 1;
        else
            std::printf("wrote %s\n", file.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(test_home_dir(), ignored);
    return status;
}
