/*
 * Draws the engine's two questions in legacy windows. Each alert switches to its window. Each pass
 * then clears the background, fills the window's buttons, draws the texts, tests the buttons and
 * runs one frame of events, until a click or another window ends the loop. Button places and
 * labels come from fixed tables or literals and are translated at draw time.
 */
#include "app/Installer-f/ins_legacy_screens.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/files/UTL_translate.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/wins.h"

static const int TEXT_COLOUR = 52;
static const float TEXT_X = 20;
// Room a text leaves at the right of its window.
static const float TEXT_MARGIN = 40;
// Room a button's note leaves at the right of its window.
static const float NOTE_MARGIN = 210;
// How far below the last line of one text the next begins.
static const float TEXT_GAP = 10;

// Returns OGL_string's result, which callers use as the y of the last drawn line; they place the
// next text TEXT_GAP below it.
static float draw_text(float x, float y, const std::string& text, float wrap_width)
{
    return OGL_string(TEXT_COLOUR, x, y, text, wrap_width, 0, JUST_LEFT, 1);
}

static int button_clicked(float x, float y, float width, const std::string& label)
{
    // Non-zero when the button at x, y with this width was clicked in this frame.
    return BTN_action(x, y, width, 0, 1, label, "-");
}

namespace
{
struct select_button
{
    // The answer returned when clicked. select_alert treats 0 as no click, so each answer must be
    // non-zero.
    int answer;
    float x, y, width;
    const char* label_replace; // when installing over the file
    const char* label_delete;  // when deleting it
};
} // namespace

// In the order they are drawn and asked.
static const select_button s_select_buttons[] = {
    {SELECT_REPLACE, 90, 40, 160, "OVERWRITE THE OLD FILE", "DELETE THE OLD FILE"},
    {SELECT_KEEP, 90, 20, 160, "KEEP THE OLD FILE", "KEEP THE OLD FILE"},
    {SELECT_REPLACE_FOLDER, 310, 40, 280, "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
     "DELETE EVERY OLD FILE IN THIS DIRECTORY"},
    {SELECT_KEEP_FOLDER, 310, 20, 280, "KEEP EVERY OLD FILE IN THIS DIRECTORY",
     "KEEP EVERY OLD FILE IN THIS DIRECTORY"},
    {SELECT_CANCEL, 590, 20, 220, "CANCEL THE WHOLE INSTALLATION!", "CANCEL THE WHOLE INSTALLATION!"},
};

static void draw_select_texts(const std::string& path, int removing)
{
    // `removing` chooses between the install and delete wordings, here and in the button labels.
    const std::string heading = removing ? "I am about to DELETE:" : "I am about to install:";
    const std::string question =
        removing ? "because we no longer use this file, but it appears you have modified it. What to do?"
                 : "but it appears you have modified this file. What to do?";
    const float wrap_width = wins.width() - TEXT_MARGIN;
    // The heading goes at y 110, then the path and the question, each TEXT_GAP below the previous
    // text's last line. All are wrapped TEXT_MARGIN short of the window's width.
    float y = draw_text(TEXT_X, 110, UTL_translate_string(heading), wrap_width);
    y = draw_text(TEXT_X, y - TEXT_GAP, path, wrap_width);
    draw_text(TEXT_X, y - TEXT_GAP, UTL_translate_string(question), wrap_width);
}

// The answer of the first button clicked in this frame; 0 when none was.
static int select_buttons(int removing)
{
    for (const select_button& button : s_select_buttons)
    {
        const char* label = removing ? button.label_delete : button.label_replace;
        // The label is translated each frame before drawing. The first button in table order that
        // reports a click wins.
        if (button_clicked(button.x, button.y, button.width, UTL_translate_string(label)))
            return button.answer;
    }
    return 0;
}

int ins_legacy_screens::select_alert(const std::string& path, int removing)
{
    // The loop also ends when something else makes another window current; the main window is not
    // restored then.
    wins.start_win(WIN_SAY_SELECT);
    while (wins.current_id() == WIN_SAY_SELECT)
    {
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        draw_select_texts(path, removing);
        const int answer = select_buttons(removing);
        if (answer != 0)
        {
            // The main window is made current again before returning, so the next frame draws it.
            wins.start_win(WIN_MAIN);
            return answer;
        }
        // Runs one frame of the main loop; the events it handles feed the next pass's button
        // tests.
        MACIBM_event_proc_once();
    }
    return SELECT_CANCEL;
}

static void draw_abort_texts(const std::string& message, const std::string& note_a, const std::string& note_b)
{
    draw_text(TEXT_X, 160, message, wins.width() - TEXT_MARGIN);
    // Notes start at x 150, right of the 100-wide buttons at x 96. Each sits 3 below its button's
    // y (56 and 31) and is wrapped NOTE_MARGIN short of the window's width.
    draw_text(150, 53, note_a, wins.width() - NOTE_MARGIN);
    draw_text(150, 28, note_b, wins.width() - NOTE_MARGIN);
}

// The answer of the button clicked in this frame; -1 when none was.
static int abort_buttons(const std::string& label_a, const std::string& label_b)
{
    if (button_clicked(96, 56, 100, label_a))
        return ABORT_FIRST;
    if (button_clicked(96, 31, 100, label_b))
        return ABORT_SECOND;
    // -1 lies outside the range abort_alert accepts (answer >= 0), so an answer of 0 still counts
    // as a click.
    return -1;
}

int ins_legacy_screens::abort_alert(const std::string& message, const std::string& label_a,
                                    const std::string& note_a, const std::string& label_b,
                                    const std::string& note_b)
{
    wins.start_win(WIN_SAY_ABORT);
    while (wins.current_id() == WIN_SAY_ABORT)
    {
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        draw_abort_texts(message, note_a, note_b);
        const int answer = abort_buttons(label_a, label_b);
        if (answer >= 0)
        {
            wins.start_win(WIN_MAIN);
            return answer;
        }
        MACIBM_event_proc_once();
    }
    return ABORT_CLOSED;
}
