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
    DRAW_SUB_WINDOW,  // a sub-window frame: x, y (its left and bottom edges), width, alpha (its height), text
                      // (title), mode (the panel kind)
    DRAW_RADIO // a radio button: x, y, text (label), flag (it shows the chosen value), mode (its value)
};

struct draw_record
{
    draw_kind kind = DRAW_BACK_FILL;
    int colour = 0;
    float x = 0, y = 0;
    float width = 0;
    std::string text;
    std::string note;
    int charset = 0;
    int just = 0;
    float alpha = 0;
    int flag = 0;
    int mode = 0;
};

// Installs `recorder`; an empty function removes it.
void OGL_set_draw_recorder(std::function<void(const draw_record&)> recorder);

// Hands `record` to the installed recorder, if any. Called by the drawing functions.
void OGL_record_draw(const draw_record& record);
