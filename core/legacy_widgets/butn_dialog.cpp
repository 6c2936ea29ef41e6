/*
 * Shows a modal two-button box by running whole main-loop frames inside msg_alert until a button
 * is clicked or another window replaces the box. It also draws the backdrop of the fallback Open
 * and Save windows, including, for data files, the comment line read from the chosen file. The
 * comment is kept in function statics and read again only when the path passed in differs from the
 * previous call's.
 */
#include "core/legacy_widgets/butn_dialog.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_header.h"
#include "core/files/xmap.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/legacy_shell.h"

#include <strings.h>

static const int k_alert_window = 994;
static const int k_open_window = 999;
static const int k_data_file_kind = 12;

static void draw_window_background()
{
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
}

int msg_alert(std::string line1, std::string button1, std::string line2, std::string button2,
              std::string line3)
{
    // Opening the box makes it the open window; the loop ends when anything opens a different one,
    // and then the result is 3.
    wins.start_win(k_alert_window);
    while (wins.open_win == k_alert_window)
    {
        draw_window_background();
        BTN_frame2(16, 10, 10, wins.win_w - 20, wins.win_h - 38, "", 1.0f);
        wx = wins.win_w;
        wy = wins.win_h - 18;
        OGL_string(52, wins.win_w / 2, 175, line1, wins.win_w - 40, 0, JUST_CENTRE, 1.0f);
        OGL_string(52, 150, 125, line2, wins.win_w - 210, 0, JUST_LEFT, 1.0f);
        OGL_string(52, 150, 100, line3, wins.win_w - 210, 0, JUST_LEFT, 1.0f);
        // Mode 1 lights the button only while pressed. Both buttons reopen the main window before
        // returning so the box does not stay open.
        if (BTN_action(96, 127, 100, 0, 1, button1, "-"))
        {
            wins.start_win(WIN_MAIN);
            return 1;
        }
        if (BTN_action(96, 103, 100, 0, 1, button2, "-"))
        {
            wins.start_win(WIN_MAIN);
            return 0;
        }
        // Runs the rest of one main-loop frame; the clicks the buttons report come from the frames
        // run here.
        legacy_shell_run_frame();
    }
    return 3;
}

// The rest of the first line whose first field (up to a ",") is "COMM" in any case; empty when none.
static std::string read_comment(const std::string& path)
{
    xmap_class reader(path);
    static const int versions[] = {1, 0};
    // An unmapped file or one failing the text-header check gives no comment.
    if (reader.start == nullptr || !reader.check_file(HEADER_TYPE_TEXT, versions, nullptr, nullptr))
        return std::string();
    // Each pass reads one line: skip leading blanks, take the first field up to "," or end of
    // line, step over the ",", then read the rest of the line. For "comm,First run" the result is
    // "First run".
    while (reader.cursor < reader.end)
    {
        while (reader.cursor < reader.end && xmap_is_blank(*reader.cursor))
            ++reader.cursor;
        const char* field = reader.cursor;
        while (reader.cursor < reader.end && *reader.cursor != ',' && !xmap_is_eoln(*reader.cursor))
            ++reader.cursor;
        const std::string first(field, reader.cursor);
        if (reader.cursor < reader.end && *reader.cursor == ',')
            ++reader.cursor;
        std::string rest;
        reader.TXT_str_scan_eoln(&rest);
        if (strcasecmp(first.c_str(), "COMM") == 0)
            return rest;
    }
    return std::string();
}

void stand_io_dialog(int window_id, int file_kind, std::string path)
{
    static std::string* s_old_path = new std::string;
    static std::string* s_comment = new std::string;
    draw_window_background();
    BTN_frame2(18, 10, 300, 290, 120, "", 1.0f);
    if (window_id != k_open_window)
        return;
    if (file_kind == 3 || file_kind == k_data_file_kind || file_kind == 18)
    {
        BTN_frame2(18, 331, 70, 220, 220, "", 1.0f);
        BTN_frame2(18, 331, 300, 220, 120, "", 1.0f);
    }
    // The extension is matched anywhere in the path, not only at its end.
    if (file_kind == k_data_file_kind && path.find(".fdr") != std::string::npos)
    {
        // Compared with the path of the previous call, so the file is read once per new path
        // rather than every frame.
        if (path != *s_old_path)
            *s_comment = read_comment(path);
        if (!s_comment->empty())
            OGL_string(56, 341, 270, *s_comment, 200, 0, JUST_LEFT, 1.0f);
    }
    *s_old_path = path;
}
