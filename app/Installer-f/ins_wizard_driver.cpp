/*
 * Runs the installer's frame. APP_update paces the frame, draws the kept backdrop and the step
 * list, and has the current step fill a fresh wizard_screen. It then draws the screen's texts,
 * choice buttons and progress bar, handles the window buttons, and lets switch_step close the old
 * step and open the chosen target. Every input path writes its target into g_wizard: first the
 * step's own return, then choices, Next or Return, and Back. switch_step reads g_wizard only after
 * all of them have run, so the last writer in a frame wins. Platform actions go through a
 * replaceable shell object that defaults to the desktop one.
 */
#include "app/Installer-f/ins_wizard_driver.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_kept_layer.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/colr.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_page_host.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/wins.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/ui/win_url.h"
#include "external/WIN/WIN_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

// Rows k and k+1 give a button kind's left and right texel x on the 1024-wide sheet, with one
// column per language. Because a kind also reads the row after it, the eight rows allow kinds 0 to
// 6. Example: from 56 to 145 gives a cut 89 wide.
const float btn_cuts[8][BTN_CUTS_LANGUAGES] = {
    {0, 0, 0, 0, 0, 0},
    {56, 91, 96, 75, 54, 60},
    {145, 172, 181, 144, 212, 156},
    {246, 284, 256, 211, 312, 269},
    {357, 477, 422, 346, 480, 421},
    {489, 695, 611, 422, 673, 606},
    {605, 874, 762, 501, 840, 789},
    {691, 958, 859, 616, 921, 892},
};

// These values index the rows of btn_look_t, so they must stay 0, 1 and 2 in this order.
enum
{
    LOOK_HOVERED = 0,
    LOOK_PRESSED = 1,
    LOOK_NORMAL = 2
};

const float btn_look_t[3][2] = {
    {0.0f, 0.171875f},        // texel rows 0 to 22 of 128
    {0.1796875f, 0.3515625f}, // rows 23 to 45
    {0.359375f, 0.53125f},    // rows 46 to 68
};

// Texture references and colour-table entries the driver draws with.
static const int TEX_LANGUAGE_SHEET = 452;
static const int TEX_BACKGROUND = 471;
static const int TEX_BANNER = 472;
static const int COL_SCRATCH = 113;
static const int COL_TEXT = 52;
static const int COL_STEP = 54;
static const int COL_STEP_CURRENT = 78;
static const float SHEET_SIZE = 1024.0f;
static const float BUTTON_HEIGHT = 22.0f;
static const float BUTTON_ROW_Y = 12.0f;
// Added to a cut's width for both the drawn frame and the reported width. Because the frame is
// centred on the cut, it reaches 10 units past the texture strip on each side.
static const float FRAME_MARGIN = 20.0f;

// Frame kinds of BTN_frame1.
static const int FRAME_PROGRESS_TRACK = 5;
static const int FRAME_PROGRESS_FILL = 6;
static const int FRAME_BUTTON = 11;
static const int FRAME_BUTTON_PRESSED = 12;
static const int FRAME_BUTTON_DIMMED = 13;
static const int PANEL_SCREEN = 23;

// ---- Shell ----

static wizard_desktop_shell s_desktop_shell;
static wizard_shell_class* s_shell = &s_desktop_shell;

// Returns the shell that was in place, so a caller can put it back afterwards.
wizard_shell_class* wizard_set_shell(wizard_shell_class* shell)
{
    wizard_shell_class* before = s_shell;
    // Passing null restores the desktop shell, so s_shell is never null when it is dereferenced.
    s_shell = shell != nullptr ? shell : &s_desktop_shell;
    return before;
}

void wizard_shell_open_page(const std::string& url)
{
    s_shell->open_page(url);
}

float wizard_desktop_shell::frame_period()
{
    return xtim.frame_period;
}

void wizard_desktop_shell::sleep_ms(int ms)
{
    UTL_sleep(ms);
}

void wizard_desktop_shell::quit_app()
{
    WIN_quit_app();
}

void wizard_desktop_shell::open_page(const std::string& url)
{
    wizard_open_page(url);
}

// stat follows symbolic links. The path must name a regular file that access() reports as
// executable for the process's real user.
static bool is_executable_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

int wizard_desktop_shell::launch_simulator(const std::string& path)
{
    // A missing or non-executable path returns -1 without calling launch_app. switch_step treats
    // -1 as a failed start and shows an alert.
    if (!is_executable_file(path))
    {
        nimbrel_log_write(3, "INS", "Cannot start %s: not an executable file", path.c_str());
        return -1;
    }
    return launch_app(path, std::string(), 1, 0);
}

void wizard_desktop_shell::open_prefs()
{
    // Without a registered prefs_window, pressing Prefs does nothing.
    if (prefs_window)
        prefs_window();
}

// ---- Pages ----

bool wizard_open_page(const std::string& url)
{
    // Only URLs on the configured host are opened; any other URL returns false and opens nothing.
    if (!FILE_page_on_configured_host(url))
        return false;
    WIN_open_url(url.c_str());
    return true;
}

// ---- Buttons ----

static int sheet_language()
{
    // Languages outside the table's columns use the English column, so btn_cuts is never indexed
    // past BTN_CUTS_LANGUAGES.
    return mnw.lang >= LANG_ENGLISH && mnw.lang < BTN_CUTS_LANGUAGES ? mnw.lang : LANG_ENGLISH;
}

// Draws one window button cut from the language sheet and reports a click inside it. align 0
// centres the cut on x, 1 puts its left edge at x, and any other value puts its right edge at x.
int interface_rect(float x, float y, interface_rect_t kind, int align, int* width_out, int enabled,
                   interface_col_t col)
{
    const int language = sheet_language();
    const float cut_left = btn_cuts[kind][language];
    const float cut_right = btn_cuts[kind + 1][language];
    const float w = cut_right - cut_left;
    // Callers use this width to place the neighbouring button. Example: a cut 89 wide reports 109.
    if (width_out != nullptr)
        *width_out = static_cast<int>(w + FRAME_MARGIN);

    const float left = align == 0 ? x - 0.5f * w : align == 1 ? x : x - w;
    const float right = left + w;
    const float bottom = y;
    const float top = y + BUTTON_HEIGHT;
    // The scratch colour entry is shared, so it is reset to white before each drawing that uses
    // it.
    colr.col_assign(COL_SCRATCH, 1, 1, 1);

    const bool inside =
        mnw.mouse_x >= left && mnw.mouse_x <= right && mnw.mouse_y >= bottom && mnw.mouse_y <= top;
    int look = LOOK_NORMAL;
    int frame = col == IC_DIMMED ? FRAME_BUTTON_DIMMED : FRAME_BUTTON;
    // `enabled` only chooses the hover and press looks. The returned click ignores it, which is
    // why callers AND the result with their own flag.
    if (enabled != 0 && inside)
    {
        look = mnw.held[0] ? LOOK_PRESSED : LOOK_HOVERED;
        frame = mnw.held[0] ? FRAME_BUTTON_PRESSED : FRAME_BUTTON;
    }
    BTN_frame1(frame, (left + right) / 2, (bottom + top) / 2 - 0.5f, w + FRAME_MARGIN, 0, 1);

    const float s_left = cut_left / SHEET_SIZE, s_right = cut_right / SHEET_SIZE;
    const float t_low = btn_look_t[look][0], t_high = btn_look_t[look][1];
    OGL_2dquad(TEX_LANGUAGE_SHEET, COL_SCRATCH, col == IC_DIMMED ? 0.5f : 1.0f, left, bottom, s_left, t_low,
               left, top, s_left, t_high, right, top, s_right, t_high, right, bottom, s_right, t_low, 1,
               ogl_al_blend);
    return mnw.clicked[0] && inside ? 1 : 0;
}

// ---- The frame ----

int wizard_pacing_sleep_ms(float frame_period)
{
    // Sleeps only when the last frame took less than 0.03 s, topping it up toward 0.033 s.
    // Example: 0.01 gives (0.033 - 0.01) * 1000 = 23 ms. A NaN period fails the comparison and
    // gives 0.
    if (!(frame_period < 0.03f))
        return 0;
    return static_cast<int>((0.033 - static_cast<double>(frame_period)) * 1000.0);
}

// The product's mark and name, centred up the band between the panels and the window's top, at the list
// panel's left edge.
static void draw_banner(float window_h)
{
    const float x = WIZARD_LIST_PANEL_LEFT + 10;
    // Flooring puts the banner on a whole pixel row, so it does not blur across two rows.
    const float y = std::floor(WIZARD_PANEL_TOP + (window_h - WIZARD_PANEL_TOP - WIZARD_BANNER_H) / 2);
    OGL_2dquad(TEX_BANNER, COL_SCRATCH, 1, x, y, 0, 0, x, y + WIZARD_BANNER_H, 0, 1, x + WIZARD_BANNER_W,
               y + WIZARD_BANNER_H, 1, 1, x + WIZARD_BANNER_W, y, 1, 0, 1, ogl_al_blend);
}

static void draw_fixed_parts()
{
    const float w = wins.width(), h = wins.height();
    colr.col_assign(COL_SCRATCH, 1, 1, 1);
    // The texture coordinates map one texel to one unit, so a larger window shows more of the
    // background instead of stretching it.
    OGL_2dquad(TEX_BACKGROUND, COL_SCRATCH, 1, 0, 0, 0, 0, 0, h, 0, h / SHEET_SIZE, w, h, w / SHEET_SIZE,
               h / SHEET_SIZE, w, 0, w / SHEET_SIZE, 0, 1, ogl_al_opaque);
    const float panel_h = WIZARD_PANEL_TOP - WIZARD_PANEL_BOTTOM;
    BTN_frame2(PANEL_SCREEN, WIZARD_LIST_PANEL_LEFT, WIZARD_PANEL_BOTTOM, WIZARD_LIST_PANEL_WIDTH, panel_h,
               std::string(), 1);
    BTN_frame2(PANEL_SCREEN, WIZARD_SCREEN_PANEL_LEFT, WIZARD_PANEL_BOTTOM, WIZARD_SCREEN_PANEL_WIDTH,
               panel_h, std::string(), 1);
    draw_banner(h);
}

// The fixed parts change only with the window's size and place, their colours and their pictures; a
// software renderer spends most of a frame on them, so frames after the first copy them from the last
// drawing (core/OGL/OGL_kept_layer.h).
static OGL_kept_layer s_fixed_parts;

static void draw_backdrop()
{
    colr.col_assign(COL_SCRATCH, 1, 1, 1);
    float white[4], frame[4];
    colr.drawn_colour(COL_SCRATCH, 1, white);
    colr.drawn_colour(BTN_FRAME_COLOUR, 1, frame);
    // The key lists what the fixed parts depend on: window size, window position, and the drawn
    // white and frame colours. A change in any of them changes the key.
    const std::vector<float> key = {wins.width(), wins.height(), wins.win_x, wins.win_y, white[0], white[1],
                                    white[2],     white[3],      frame[0],   frame[1],   frame[2], frame[3]};
    s_fixed_parts.draw(key, draw_fixed_parts);
}

static void draw_step_list(const wizard_func* current)
{
    const wizard_collection* wizard = current->owner;
    // A step without an owner gets no step list.
    if (wizard == nullptr)
        return;
    for (size_t i = 0; i < wizard->steps.size(); ++i)
    {
        const wizard_func* step = wizard->steps[i];
        if (step == nullptr)
            continue;
        const bool is_current = step == current;
        // Rows go down 20 units per index from y 480, and the current step is drawn bold in its
        // own colour. Titles are translated every frame, so a language change shows at once.
        OGL_string(is_current ? COL_STEP_CURRENT : COL_STEP, 30, 480 - 20.0f * static_cast<float>(i),
                   UTL_translate_string(step->title), 170, is_current ? 1 : 0, JUST_LEFT, 1);
    }
}

static void draw_screen_texts(const wizard_screen& screen)
{
    OGL_string(COL_TEXT, 500, 480, screen.title, 540, 1, JUST_CENTRE, 1);
    OGL_string(COL_TEXT, WIZARD_TEXT_LEFT, 440, screen.text, WIZARD_TEXT_WIDTH, 0, JUST_LEFT, 1);
}

static void do_choices(const wizard_screen& screen)
{
    for (size_t i = 0; i < screen.choice_labels.size(); ++i)
    {
        const bool clicked = BTN_action(500, 350 - 25.0f * static_cast<float>(i), 250, 0, 1,
                                        screen.choice_labels[i], "-") != 0;
        // A click whose index has no target, or whose target is WIZARD_NONE, is ignored. A later
        // clicked choice in the same loop overrides an earlier one.
        if (clicked && i < screen.choice_targets.size() && screen.choice_targets[i] != WIZARD_NONE)
            g_wizard = screen.choice_targets[i];
    }
}

// The bar's boxes are placed in screen coordinates, without the window's centring offset.
static void draw_progress(const wizard_screen& screen)
{
    // A negative or NaN progress fails this test and hides both the bar and the caption.
    if (!(screen.progress >= 0))
        return;
    // Maps progress into 0.04 to 1 so that a just-started bar still shows a sliver. For example, 0
    // gives 0.04, 0.5 gives 0.52, and anything above 1 clamps to 1.
    const float f = std::min(std::max(0.04f + 0.96f * screen.progress, 0.04f), 1.0f);
    BTN_frame1(FRAME_PROGRESS_TRACK, 500 - wins.win_x, 155 - wins.win_y, 520, 0, 1);
    // The fill's centre 240 + 260f with width 520f keeps its left edge at 240, the track's left
    // edge. At f = 1 it covers the whole track.
    BTN_frame1(FRAME_PROGRESS_FILL, 240 + 260 * f - wins.win_x, 155 - wins.win_y, 520 * f, 0, 1);
    OGL_string(COL_TEXT, 242, 120, screen.progress_caption, 520, 0, JUST_LEFT, 1);
}

// The five window buttons. Returns true when Quit closed the step.
static bool do_window_buttons(const wizard_screen& screen, wizard_func* frame_step)
{
    bool closed = false;
    int x_width = 0;
    // When Next has become Quit, the left-hand Quit and Prefs buttons are not drawn and x_width
    // stays 0 until Next sets it.
    if (screen.next != WIZARD_QUIT)
    {
        if (interface_rect(30, BUTTON_ROW_Y, IR_QUIT, 1, &x_width, 1, IC_NORMAL) &&
            frame_step->check_can_close() != 0)
        {
            frame_step->close();
            s_shell->quit_app();
            // The step is already closed, so APP_update skips switch_step and the step is not
            // closed a second time.
            closed = true;
        }
        const int prefs_on = screen.prefs_enabled != 0 ? 1 : 0;
        if (interface_rect(static_cast<float>(x_width) + 40, BUTTON_ROW_Y, IR_PREFS, 1, nullptr, prefs_on,
                           prefs_on ? IC_NORMAL : IC_DIMMED) &&
            prefs_on)
            s_shell->open_prefs();
    }
    if (interface_rect(400, BUTTON_ROW_Y, IR_BUY, 0, nullptr, 1, IC_NORMAL))
        s_shell->open_page(UTL_lookup_url(LOOKUP_BUY_NOW_PATH));

    // Each Next branch sets x_width so that Back's right edge sits at 760 minus that width.
    // Example: a width of 109 puts Back's right edge at 651.
    if (screen.next == WIZARD_NONE)
        interface_rect(770, BUTTON_ROW_Y, IR_NEXT, -1, &x_width, 0, IC_DIMMED);
    else if (screen.next == WIZARD_QUIT)
    {
        if (interface_rect(770, BUTTON_ROW_Y, IR_QUIT, -1, &x_width, 1, IC_NORMAL))
            g_wizard = WIZARD_QUIT;
    }
    else if (return_hit)
    {
        return_hit = 0;
        g_wizard = screen.next;
        const int language = sheet_language();
        x_width =
            static_cast<int>(btn_cuts[IR_NEXT + 1][language] - btn_cuts[IR_NEXT][language] + FRAME_MARGIN);
    }
    else if (interface_rect(770, BUTTON_ROW_Y, IR_NEXT, -1, &x_width, 1, IC_NORMAL))
    {
        return_hit = 0;
        g_wizard = screen.next;
    }

    // Back is handled last, so clicking it overrides a Next or a choice in the same frame.
    const int back_on = screen.back != WIZARD_NONE ? 1 : 0;
    if (interface_rect(760 - static_cast<float>(x_width), BUTTON_ROW_Y, IR_BACK, -1, nullptr, back_on,
                       back_on ? IC_NORMAL : IC_DIMMED) &&
        back_on)
        g_wizard = screen.back;
    return closed;
}

// Opens `target` and every step its open() hands on to, until one accepts; returns that step.
static wizard_func* open_chain(wizard_func* target)
{
    // Stops when a step accepts by returning itself, or when open() returns something that is not
    // a step; in that case the last step opened is kept.
    for (;;)
    {
        wizard_func* accepted = target->open();
        if (accepted == target || !wizard_is_step(accepted))
            return target;
        target = accepted;
    }
}

static void switch_step(wizard_func* frame_step, wizard_func* returned)
{
    wizard_func* const target = g_wizard;
    // When the target is unchanged, the step stays current and neither close() nor open() is
    // called.
    if (target == frame_step)
        return;
    // check_can_close is asked only when go() kept the step and the move came from a choice, Next
    // or Back. When go() itself returned the new target, no check is made.
    if (returned == frame_step && frame_step->check_can_close() == 0)
    {
        g_wizard = frame_step;
        return;
    }
    frame_step->close();
    if (target == WIZARD_QUIT)
    {
        s_shell->quit_app();
        return;
    }
    if (target == WIZARD_LAUNCH)
    {
        // On success g_wizard stays WIZARD_LAUNCH, so the next APP_update finds no real step and
        // quits.
        if (s_shell->launch_simulator(dest_dir_path + launch_app_name) != -1)
            return;
        nimbrel_log_write(3, "INS", "The simulator could not be started from %s", dest_dir_path.c_str());
        MACIBM_alert(UTL_translate_string("Nimbrel could not be started from:"),
                     dest_dir_path + launch_app_name,
                     UTL_translate_string("Please check that this file exists and that it can be run."), "",
                     alert_mode_warning);
        // The frame's step was already closed, so it is reopened; its open() may still hand over
        // to another step.
        g_wizard = open_chain(frame_step);
        return;
    }
    // Any other special value re-opens the frame's step rather than leaving g_wizard on a
    // non-step.
    g_wizard = wizard_is_step(target) ? open_chain(target) : open_chain(frame_step);
}

void APP_update()
{
    const int nap = wizard_pacing_sleep_ms(s_shell->frame_period());
    if (nap > 0)
        s_shell->sleep_ms(nap);
    draw_backdrop();
    // This catches a null start, WIZARD_QUIT, or a launch that succeeded on the previous frame.
    // The backdrop is drawn first so the last frame is not blank.
    if (!wizard_is_step(g_wizard))
    {
        s_shell->quit_app();
        return;
    }
    wizard_func* const frame_step = g_wizard;
    draw_step_list(frame_step);

    wizard_screen screen;
    wizard_func* returned = frame_step->go(screen);
    // A step that breaks the rule and returns WIZARD_NONE is treated as staying current.
    if (returned == WIZARD_NONE)
        returned = frame_step;
    g_wizard = returned;

    draw_screen_texts(screen);
    do_choices(screen);
    draw_progress(screen);
    // When Quit closed the step, the rest of the frame is skipped.
    if (do_window_buttons(screen, frame_step))
        return;
    switch_step(frame_step, returned);
}

void APP_handlemenu(int) {}

void function_key(int) {}
