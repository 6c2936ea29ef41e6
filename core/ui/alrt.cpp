#include "core/ui/alrt.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/OGL/OGL_scissors.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_page_host.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/memory/UTL_memory.h"
#include "core/thread/THREAD_layer.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_language.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/wins.h"
#include "core/ui/win_url.h"
#include "external/WIN/WIN_app.h"

#include <cstdio>
#include <vector>

// Layout of the box in UI units.
static const int TEXT_COLOUR = 52;
static const float TEXT_X = 20.0f;
static const float FIRST_LINE_Y = 215.0f;
static const float TEXT_WRAP_SHARE = 0.9f;
static const float BUTTON_Y = 18.0f;
static const float RADIO_X_BEFORE_CENTRE = 25.0f;
static const float FIRST_RADIO_Y = 180.0f;
static const float RADIO_STEP = 20.0f;

static std::string joined_lines(const alert_record& record)
{
    return record.line1 + "\n" + record.line2 + "\n" + record.line3 + "\n" + record.line4;
}

// Nothing on screen can show the box yet: standard output as the window layer prints it, and standard
// error, where a user who started the program from a terminal or a script also sees why it stopped.
static void print_last_resort(const alert_record& record)
{
    const std::string text = joined_lines(record);
    WIN_standard_alert(text.c_str());
    fflush(stdout);
    fprintf(stderr, "%s\n", text.c_str());
    fflush(stderr);
}

static bool starts_with(const std::string& text, const char* start)
{
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

static bool is_link(const std::string& line)
{
    return line.size() >= 8 && starts_with(line, "http://");
}

static bool is_bracketed_label(const std::string& line)
{
    return line.size() >= 6 && starts_with(line, "[ ") && line.compare(line.size() - 2, 2, " ]") == 0;
}

static std::string location_text(const alert_record& record)
{
    // The log's location line, without its "| ".
    return MACIBM_alert_box_lines(record)[5].substr(2);
}

static float draw_text(float y, const std::string& text, float width)
{
    return OGL_string(TEXT_COLOUR, TEXT_X, y, text, TEXT_WRAP_SHARE * width, 0, JUST_LEFT, 1.0f);
}

namespace
{
struct box_button
{
    float x;
    std::string label;
};
} // namespace

// The lines of a warning, fatal error or failed check; returns the acknowledge button.
static box_button draw_message(const alert_record& record, float width, bool* link_pressed)
{
    box_button button{static_cast<float>(static_cast<int>(width / 2)), UTL_translate_string("Understood")};
    const bool link = is_link(record.line4);
    const bool bracketed = is_bracketed_label(record.line4);
    float y = draw_text(FIRST_LINE_Y, record.line1, width);
    y = draw_text(y, " ", width);
    y = draw_text(y, record.line2, width);
    y = draw_text(y, " ", width);
    y = draw_text(y, record.line3, width);
    y = draw_text(y, " ", width);
    if (!link && !bracketed)
        y = draw_text(y, record.line4, width);
    y = draw_text(y, " ", width);
    if (record.mode == alert_mode_assert)
        draw_text(y, location_text(record), width);
    if (bracketed)
        button.label = record.line4.substr(2, record.line4.size() - 4);
    if (link)
    {
        button.x = static_cast<float>(static_cast<int>(2 * width / 3));
        *link_pressed = BTN_action(static_cast<float>(static_cast<int>(width / 3)), BUTTON_Y, 0, 1, 0,
                                   UTL_translate_string("Learn More"), "-") != 0;
    }
    return button;
}

static box_button draw_language_choice(float width)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    // Start-up asks before it loads any table, and loads the chosen language's once it has the answer.
    for (size_t k = 0; k < languages.size(); ++k)
    {
        int chosen = mnw.lang;
        if (BTN_is_int(width / 2 - RADIO_X_BEFORE_CENTRE, FIRST_RADIO_Y - RADIO_STEP * static_cast<float>(k),
                       &chosen, languages[k], UTL_lang_get_button(languages[k])))
            MACIBM_change_language(chosen, LANG_TABLES_KEPT);
    }
    wins.set_title("Language/");
    return box_button{static_cast<float>(static_cast<int>(width / 2)), "Accept"};
}

bool MACIBM_alert_draw_frame(const alert_record& record)
{
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    BTN_subwin(0, 16, -1, 35, -1, -1, "", &wx, &wy);
    const float width = wins.width();
    bool link_pressed = false;
    const box_button button = record.mode == alert_mode_language ? draw_language_choice(width)
                                                                 : draw_message(record, width, &link_pressed);
    if (link_pressed)
    {
        return_hit = 1;
        if (FILE_page_on_configured_host(record.line4))
            WIN_open_url(record.line4.c_str());
    }
    const bool pressed = BTN_action(button.x, BUTTON_Y, 0, 1, 0, button.label, "-") != 0;
    // A window closed while the box is up answers it too, so that closing the program always ends it.
    return pressed || return_hit || (record.mode != alert_mode_language && escape_hit) || WIN_is_app_done();
}

static bool has_text(const alert_record& record)
{
    return !record.line1.empty() || !record.line2.empty() || !record.line3.empty() || !record.line4.empty();
}

// An alert can come from the middle of any drawing: what that drawing left bound, pending or switched on
// (its framebuffer, its scissor, outline polygons, an error) must not keep the box from the screen.
static void reset_gl_for_the_box()
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    if (gl == nullptr)
        return;
    for (int i = 0; i < 30; ++i)
        g_gl11.glGetError();
    OGL_nrml_colors();
    if (gl->cur_fbo != 0 && glExt.glBindFramebufferEXT != nullptr)
    {
        glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl->cur_fbo = 0;
    }
    g_gl11.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A mask drawn into the depth buffer alone turns colour writes off, and the state cache keeps no colour
    // mask that a later draw would restore.
    g_gl11.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    OGL_scissors_end();
    g_gl11.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void MACIBM_alert_show_box(const alert_record& record)
{
    if (!ogl_inited)
    {
        print_last_resort(record);
        return;
    }
    if (!has_text(record))
        return;
    reset_gl_for_the_box();
    const int previous_window = wins.current_id();
    wins.start_win(WIN_ALERT);
    while (wins.current_id() == WIN_ALERT)
    {
        if (MACIBM_alert_draw_frame(record))
        {
            return_hit = 0;
            escape_hit = 0;
            if (record.mode == alert_mode_fatal || record.mode == alert_mode_assert)
                return;
            // The window's start keeps the pointer where it is now, which may not be where it was.
            wins.start_win(previous_window);
            return;
        }
        MACIBM_event_proc_once();
    }
}

// ---- The save-changes question ----

static const int SAVE_WINDOW = 995;
static const float SAVE_MARGIN = 20.0f;
static const float SAVE_TEXT_DROP = 40.0f;
static const float SAVE_BUTTON_Y = 60.0f;
static const float OTHER_BUTTONS_Y = 25.0f;

// A push button sized to its label whose left edge lies `margin` in from the window's left edge (or, for
// a negative margin, whose right edge lies that far in from the right edge).
static bool side_button(const std::string& label, float margin, float y)
{
    const float half = OGL_measure_string(label) / 2;
    const float x = margin >= 0 ? half + margin : wins.width() + margin - half;
    return BTN_action(x, y, 0, 1, 0, label, "-") != 0;
}

static int answer_save_question(int answer)
{
    wins.start_win(WIN_MAIN);
    return answer;
}

int MACIBM_nuke_alert(std::string name, int can_cancel)
{
    wins.start_win(SAVE_WINDOW);
    while (wins.current_id() == SAVE_WINDOW && !WIN_is_app_done())
    {
        const std::string question =
            UTL_translate_string("Save changes to ") + name + " " + UTL_translate_string("first?");
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        OGL_string(TEXT_COLOUR, SAVE_MARGIN, wins.height() - SAVE_TEXT_DROP, question,
                   wins.width() - 2 * SAVE_MARGIN, 0, JUST_LEFT, 1.0f);
        if (side_button(UTL_translate_string("Save"), SAVE_MARGIN, SAVE_BUTTON_Y))
            return answer_save_question(1);
        if (side_button(UTL_translate_string("Don't Save"), SAVE_MARGIN, OTHER_BUTTONS_Y))
            return answer_save_question(2);
        if (can_cancel &&
            (side_button(UTL_translate_string("Cancel"), -SAVE_MARGIN, OTHER_BUTTONS_Y) || escape_hit))
        {
            escape_hit = 0;
            return answer_save_question(3);
        }
        MACIBM_event_proc_once();
    }
    return 3;
}

// ---- The per-frame watcher ----

alrt_class alrt;

// One kind of failed texture load the texture manager reports: a warning, then the report is muted. The
// details went to the program's own log.
static void warn_of_texture_failure(bool reported, void (tman_class::*mute)(), const std::string& line1,
                                    const std::string& line2)
{
    if (!reported)
        return;
    MACIBM_alert(line1, line2,
                 UTL_translate_string(
                     "Please see the Nimbrel Installer Log.txt file for a detailed list of missing files."),
                 "", alert_mode_warning);
    (tman.*mute)();
}

static void warn_of_texture_failures()
{
    warn_of_texture_failure(
        tman.has_scene_load_fail(), &tman_class::mute_scene_load_fail,
        UTL_translate_string("Some scenery textures could not be loaded."),
        UTL_translate_string(
            "This may be an installation problem or you may have a damaged add-on scenery package."));
    warn_of_texture_failure(
        tman.has_plane_load_fail(), &tman_class::mute_plane_load_fail,
        UTL_translate_string("Some textures for the aircraft you selected could not be loaded."),
        UTL_translate_string(
            "This may be an installation problem or you may have a damaged add-on aircraft package."));
    warn_of_texture_failure(
        tman.has_instl_load_fail(), &tman_class::mute_instl_load_fail,
        UTL_translate_string("Some textures could not be loaded."),
        UTL_translate_string("This may be an installation problem.  Run the installer/updater "
                             "again to get these missing textures."));
}

void alrt_class::alrt_per_frame()
{
    if (wins.current_id() != WIN_MAIN)
        return;
    THREAD_check_exception(1);
    warn_of_texture_failures();
    static int s_panicked = 0;
    const int panicked = UTL_are_we_mem_panicked();
    if (panicked != s_panicked)
    {
        UTL_partial_mem_fail_msg();
        s_panicked = panicked;
    }
}
