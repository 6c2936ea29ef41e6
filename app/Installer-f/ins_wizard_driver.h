#pragma once

#include "app/Installer-f/ins_prefs_window.h"
#include "app/Installer-f/ins_wizard.h"

#include <functional>
#include <string>
#include <vector>

// The wizard driver: the installer's frame function, which draws the window's fixed parts, lets the
// current step (`g_wizard`) fill a `wizard_screen`, draws it with the five window buttons (Quit, Prefs,
// Buy, Next, Back) and moves between steps. All coordinates are legacy UI units of the 800 by 600 main
// window, y upwards. Main thread only.

// Picture kinds of the language sheet (texture reference 452).
enum interface_rect_t
{
    IR_QUIT = 0,
    IR_BACK = 1,
    IR_NEXT = 2,
    IR_SELECT_ALL = 3, // the tile picker's two selection buttons
    IR_SELECT_NONE = 4,
    IR_BUY = 5,
    IR_PREFS = 6
};

// Looks of interface_rect: 0 normal, 2 dimmed (half alpha, frame kind 13); any other value draws like 0.
enum interface_col_t : int
{
    IC_NORMAL = 0,
    IC_DIMMED = 2
};

// The screen's panels of every wizard frame (UI units, y up): the step list's and, to its right, the
// screen's own, both from WIZARD_PANEL_BOTTOM to WIZARD_PANEL_TOP.
constexpr float WIZARD_LIST_PANEL_LEFT = 10, WIZARD_LIST_PANEL_WIDTH = 190;
constexpr float WIZARD_SCREEN_PANEL_LEFT = 210, WIZARD_SCREEN_PANEL_WIDTH = 580;
constexpr float WIZARD_PANEL_BOTTOM = 50, WIZARD_PANEL_TOP = 503;
// Where a step's texts begin in its panel, and their wrap width: the screen's text and the lines a step
// adds below it.
constexpr float WIZARD_TEXT_LEFT = WIZARD_SCREEN_PANEL_LEFT + 20, WIZARD_TEXT_WIDTH = 540;
// The product's banner picture (texture 472), drawn at its size in the band above the panels.
constexpr float WIZARD_BANNER_W = 512, WIZARD_BANNER_H = 64;

// Left edge (row k) and right edge (row k + 1) in texels of picture kind k on each language's sheet;
// columns 0 English, 1 French, 2 German, 3 Russian, 4 Italian, 5 Spanish.
constexpr int BTN_CUTS_LANGUAGES = 6;
extern const float btn_cuts[8][BTN_CUTS_LANGUAGES];

// Texture coordinate t of the three looks of every picture: hovered, pressed, normal (low, high).
extern const float btn_look_t[3][2];

// The path of the purchase page on the lookup endpoint.
static const char* const LOOKUP_BUY_NOW_PATH = "/_lookup_10_/buy_now_330.html";

// Draws a button picture of `kind`, 22 units high with its bottom edge at `y`, placed by `align` (0 centred
// on `x`, 1 left edge at `x`, -1 right edge at `x`), in its frame; stores the picture's width + 20 through
// `width_out` when given. Sheets of languages outside the table draw as English. Returns 1 when the primary
// button went down in this frame with the pointer inside the picture (edges included), whatever `enabled`;
// a disabled button always shows the normal look.
int interface_rect(float x, float y, interface_rect_t kind, int align, int* width_out, int enabled,
                   interface_col_t col);

// The milliseconds the frame sleeps to hold about 30 frames a second for a smoothed frame period in
// seconds: (0.033 - period) x 1000 truncated below a period of 0.03 s, else 0.
int wizard_pacing_sleep_ms(float frame_period);

// The installer's frame function, called once a frame by the shell's post-frame procedure.
//
// A frame in which Quit closes the step does not also move to another step, so the step's close() runs
// once however many buttons acted. When the simulator cannot be started, a warning alert names the file
// and the step that was left is opened again (so `g_wizard` never holds the start target into the next
// frame). A choice whose target is
// WIZARD_NONE does nothing.
void APP_update();

// Menu-bar commands and function keys: nothing to do in the installer.
void APP_handlemenu(int item);
void function_key(int key);

// Opens `url` in the desktop's browser without waiting for it, when it is an http or https address on one
// of the configured hosts (the settings "_lookup_host" and "_analytics_host"); anything else is refused and
// logged. Returns whether the page was handed to the browser. The address must hold no user part, blank or
// control character.
bool wizard_open_page(const std::string& url);

// Opens `url` through the installed shell (the desktop one calls wizard_open_page), so that tests see the
// pages a step opens.
void wizard_shell_open_page(const std::string& url);

// What the driver asks of the world outside the window. The desktop implementation is installed at start;
// tests install a scripted one.
class wizard_shell_class
{
public:
    virtual ~wizard_shell_class() = default;
    // The smoothed frame period in seconds.
    virtual float frame_period() = 0;
    // The frame's pacing nap.
    virtual void sleep_ms(int ms) = 0;
    // Ends the main loop after this frame.
    virtual void quit_app() = 0;
    // Opens a web page of the lookup endpoint.
    virtual void open_page(const std::string& url) = 0;
    // Starts the program at `path` and shuts the installer down; returns -1 when it could not be started.
    virtual int launch_simulator(const std::string& path) = 0;
    // Runs the general preferences window until the user closes it.
    virtual void open_prefs() = 0;
};

// The desktop: the frame clock's smoothed period, UTL_sleep, WIN_quit_app, wizard_open_page and
// launch_app (an executable file only, preferences saved). The preferences window is whatever
// `prefs_window` holds: the general preferences window (handle_prefs) unless replaced; nothing when empty.
class wizard_desktop_shell : public wizard_shell_class
{
public:
    float frame_period() override;
    void sleep_ms(int ms) override;
    void quit_app() override;
    void open_page(const std::string& url) override;
    int launch_simulator(const std::string& path) override;
    void open_prefs() override;

    std::function<void()> prefs_window = handle_prefs;
};

// Records every request and answers from set values; for tests and headless runs.
class wizard_scripted_shell : public wizard_shell_class
{
public:
    float frame_period() override { return period; }
    void sleep_ms(int ms) override { sleeps.push_back(ms); }
    void quit_app() override { ++quits; }
    void open_page(const std::string& url) override { pages.push_back(url); }
    int launch_simulator(const std::string& path) override
    {
        launches.push_back(path);
        return launch_result;
    }
    void open_prefs() override { ++prefs_opened; }

    float period = 0.05f;   // no pacing sleep unless a test sets a short period
    int launch_result = -1; // a start that fails, since a test process must not be replaced
    std::vector<int> sleeps;
    int quits = 0;
    std::vector<std::string> pages;
    std::vector<std::string> launches;
    int prefs_opened = 0;
};

// Installs the implementation the driver uses; null puts the desktop one back. Returns the one installed
// before. The caller keeps what it installs alive while it is installed.
wizard_shell_class* wizard_set_shell(wizard_shell_class* shell);
