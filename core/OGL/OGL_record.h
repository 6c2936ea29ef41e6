#pragma once

#include <functional>
#include <string>

// What a frame drew, for tests: until drawing reaches GL, every drawing call of the render layer, the font
// code and the legacy widgets hands a record of its call to the recorder a test installs. Nothing is
// recorded while no recorder is installed.
//
// Threads: drawing happens on the main thread only, so the recorder is called there; install and remove it
// on the main thread too.

enum draw_kind
{
    DRAW_BACK_FILL,   // the whole current window filled with the background colour
    DRAW_STRING,      // a text: colour, x, y, text, width (wrap width), charset, just, alpha
    DRAW_WINDOW_FILL, // the window's panel and title: flag, mode (the panel kind)
    DRAW_BUTTON,      // a push button: x, y, width (as passed), text (label), note, flag (on), mode
    DRAW_QUAD,        // a textured quad: tex_ref, colour, alpha, corners (x, y, s, t), mode (units), flag
                      // (alpha mode)
    DRAW_FRAME1,      // a stretchable frame: mode (kind), x, y (centre), width, colour, alpha
    DRAW_FRAME2,      // a box panel: mode (kind), x, y (bottom left), width, height, text (title), alpha
    DRAW_RECT,        // a filled rectangle: colour, alpha, x, y (lower left corner), width, height
    DRAW_LINE,        // a line: colour, alpha, from (x, y) to (x2, y2)
    DRAW_LINE_LOOP,   // an outline through the four corners (x, y, as drawn): colour (-1: black), alpha
    DRAW_FRAMERECT    // an outlined rectangle: colour, alpha, x, y (lower left corner), width, height
};

struct draw_record
{
    draw_kind kind = DRAW_BACK_FILL;
    int colour = 0;
    float x = 0, y = 0;
    float width = 0;
    float x2 = 0, y2 = 0;
    std::string text;
    std::string note;
    int charset = 0;
    int just = 0;
    float alpha = 0;
    int flag = 0;
    int mode = 0;
    float height = 0;
    int tex_ref = 0;
    float corners[4][4] = {}; // a quad's corners in drawing order: x, y (window-relative), s, t
    // 0 for a call made by the frame's own code; above 0 for the pieces a widget draws on its way (the
    // frames, quads and texts of a button under its DRAW_BUTTON record).
    int depth = 0;
};

// Which records a recorder receives: only those at depth 0, or every one.
enum draw_record_detail
{
    DRAW_RECORD_TOP,
    DRAW_RECORD_ALL
};

// Installs `recorder`, which receives the records of `detail`; an empty function removes it.
void OGL_set_draw_recorder(std::function<void(const draw_record&)> recorder,
                           draw_record_detail detail = DRAW_RECORD_TOP);

// While one lives, records are one level deeper: a widget makes one after recording itself, so that the
// pieces it draws reach only a recorder that asked for every record.
class OGL_record_scope
{
public:
    OGL_record_scope();
    ~OGL_record_scope();
    OGL_record_scope(const OGL_record_scope&) = delete;
    OGL_record_scope& operator=(const OGL_record_scope&) = delete;
};

// Hands `record` to the installed recorder, if any. Called by the drawing functions.
void OGL_record_draw(const draw_record& record);

// Whether a recorder is installed: what draws a copy in place of calls (a kept layer, OGL_kept_layer.h)
// makes the calls instead while one is.
bool OGL_draw_recorder_installed();
