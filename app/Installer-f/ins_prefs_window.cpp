/*
 * Draws the general preferences window and stores what the user changes: the operating system in
 * stg slot 0, the installer language and the proxy host. handle_prefs makes the window current,
 * then loops, drawing the contents and running one event pass per frame, until another window
 * becomes current. Each widget helper reads the stored value into a local copy, lets the widget
 * edit that copy, and writes it back only when the widget reports a change.
 */
#include "app/Installer-f/ins_prefs_window.h"

#include "core/OGL/OGL_draw.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/sockets/UTL_http.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/butn_list.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/legacy_widgets/wins.h"

#include <vector>

static const int PANEL_NONE = 24;
static const int PANEL_SUB = 16;

bool prefs_proxy_host_ok(const std::string& host)
{
    // Bytes below 0x20 and DEL are refused. The unsigned cast stops bytes above 0x7f (as in UTF-8)
    // from reading as negative and being refused as well.
    for (char c : host)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Slot 0 holds 1 Mac, 2 Windows, 3 Linux (0 all); the list shows that value less 1, so 0 matches no item.
static void os_list()
{
    // With stg[0] at 0 (all systems) the item is -1, so no list entry is highlighted until the
    // user picks one.
    int item = stg[0] - 1;
    if (BTN_textlist(
            250, 300, &item, UTL_translate_string("Macintosh-Windows-Linux"),
            UTL_translate_string("Operating System to download Nimbrel for:|(Install and copy the entire "
                                 "Nimbrel folder to another computer if you like)"),
            '-'))
        stg[0] = item + 1;
}

static void language_buttons()
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    for (size_t i = 0; i < languages.size(); ++i)
    {
        // Languages fill columns of three from the top. For example, the fifth language (i = 4)
        // lands in column 1, row 1, at (150, 230).
        const int column = static_cast<int>(i / 3), row = static_cast<int>(i % 3);
        int chosen = mnw.lang;
        if (BTN_is_int(50.0f + 100.0f * column, 250.0f - 20.0f * row, &chosen, languages[i],
                       UTL_lang_get_button(languages[i])))
            MACIBM_change_language(chosen, LANG_TABLES_SWITCHED);
    }
}

// A proxy host with a control character is refused: the field shows the stored host again next frame.
static void proxy_field()
{
    std::string host;
    UTL_get_proxy_host(host);
    // The new host is stored only when the field reports an edit and the check passes.
    if (BTN_enterstring(85, 40, &host, 255, UTL_translate_string("-Proxy host"), 455, 1) &&
        prefs_proxy_host_ok(host))
        UTL_set_proxy_host(host);
}

void prefs_window_contents()
{
    OGL_plot_back_col();
    BTN_fillwin(1, PANEL_NONE);
    BTN_subwin(0, PANEL_SUB, -1, -1, -1, -1, UTL_translate_string("General Preferences"), nullptr, nullptr);
    os_list();
    language_buttons();
    proxy_field();
}

void handle_prefs()
{
    wins.start_win(WIN_PREFS);
    while (wins.current_id() == WIN_PREFS)
    {
        prefs_window_contents();
        MACIBM_event_proc_once();
    }
}
