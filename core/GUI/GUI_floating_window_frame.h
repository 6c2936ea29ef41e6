#pragma once

#include "core/GUI/GUI_widget.h"

#include <string>

class gui_widget_controller;

// How a floating window looks: 1 framed (a rounded translucent panel with a 15-pixel border on every side,
// the close box and the title), any other value plain (no border, nothing drawn).
typedef int gui_window_style;
enum : int
{
    GUI_WINDOW_STYLE_FRAMED = 1
};

// What a floating window lets the pointer do (bits).
typedef int gui_window_flags;
enum : int
{
    GUI_WINDOW_CLOSE_BOX = 0x1,        // it has a close box
    GUI_WINDOW_CLOSE_DELETES = 0x2,    // the close box deletes the content controller instead of hiding
    GUI_WINDOW_MOVE_BY_FRAME = 0x4,    // a press on the frame (outside the border with 0x8) moves the window
    GUI_WINDOW_RESIZE_BY_BORDER = 0x8, // a press on the border drags the edges it lies beyond
    GUI_WINDOW_FIT_CONTENT = 0x10      // right and bottom edges follow the content's minimum size
};

// What a frame shows and changes of its window. The window manager's record of a window holds them.
struct gui_window_settings
{
    std::string win_title;
    gui_window_flags win_flags = 0;
    int win_rect[4] = {0, 0, 0, 0}; // the content's rectangle in window pixels; the frame lies around it
};

// The widget that holds the frames of floating windows as its children (the window manager's root widget).
// A frame finds its window's settings through it by the window's content controller.
class gui_floating_window_host : public gui_widget
{
public:
    using gui_widget::gui_widget;

    // The settings of the content's window; null when the content has no window (any more).
    virtual gui_window_settings* window_settings(gui_widget_controller* content) const = 0;
    // Hides the content's window: what its close box does when the window does not delete its content.
    virtual void hide_window(gui_widget_controller* content) = 0;
};

// The widget around the content of a floating window: it lays itself out around the window's content
// rectangle, draws the framed style's panel, close box and title, and turns presses on itself into moving
// the window, resizing it by its border or closing it.
//
// Its parent is the window manager's host widget and its only child the content's root widget. It belongs
// to its window record (the record's root widget) and must not outlive it: every operation reads the
// settings of its content controller's window from the host. The press, drag and cursor handlers eat
// everything that reaches the frame. While dragging, the pointer is clamped to the screen shrunk by 10
// pixels at the left, bottom and right and by 28 at the top, so the top border stays within reach; no
// minimum size is kept.
//
// Main thread only. Nothing is reported.
class gui_floating_window_frame : public gui_widget
{
public:
    gui_floating_window_frame(gui_floating_window_host* host, gui_widget_controller* content,
                              gui_widget* content_root, gui_window_style style);
    ~gui_floating_window_frame() override;

    // Gives the content the window's rectangle (first fitted to its minimum size with 0x10) and takes that
    // rectangle grown by the insets.
    void repack() override;
    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    // Starts a close-box press, a resize of the edges the pointer lies beyond, a move, or nothing.
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    // Ends the press where it is; a press that began and ends on the close box closes the window.
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    // The default pointer shape (0).
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    // No help tip over a frame: the text is emptied.
    gui_event_result get_help_tip(float x, float y, std::string* tip) override;

    gui_window_style get_style() const { return window_style; }
    const int* get_insets() const { return frame_insets; }
    // Left, bottom, right, top relative to the frame's left and top edges.
    const int* get_close_box_rect() const { return close_box_rect; }
    // 0 no close-box press, 2 a close-box press with the pointer inside the box, 1 outside it.
    int get_close_state() const { return close_state; }
    gui_widget* get_content_widget() const { return content_widget; }

private:
    gui_window_settings* record() const;
    bool in_close_box(int x, int y) const;
    bool start_resize(gui_window_settings* window, float x, float y);
    void follow_pointer(float x, float y);
    void draw_centred_text(OGL_draw_context* ctx, const std::string& text, int x, float middle_y, int colour);

    gui_window_style window_style;
    int drag_left = 0;
    int drag_bottom = 0;
    int drag_right = 0;
    int drag_top = 0;
    int drag_offset[4] = {0, 0, 0, 0};
    int close_state = 0;
    int frame_insets[4] = {0, 0, 0, 0};
    int close_box_rect[4] = {0, 0, 0, 0};
    gui_floating_window_host* host_widget;
    gui_widget_controller* win_content;
    gui_widget* content_widget;
};
