#pragma once

#include "core/GUI/GUI_widget.h"

#include <vector>

// The popup focus: the one widget, if any, that owns the screen's popup (the list of a drop-down, a menu).
// The dispatcher offers it every press, hover and cursor request before the ordinary tree and, after
// drawing the tree, asks it to draw its popup.
//
// A widget that holds the popup focus when it is destroyed gives it up on the way (without hearing
// `lose_popup_focus`), and a host forgets every popup widget that is destroyed while it refers to it, so no
// pointer event reaches a destroyed widget through a popup.
//
// Main thread only; nothing locks.

// Another holder first hears `lose_popup_focus`; then `widget` holds the focus.
void gui_take_popup_focus(gui_widget* widget);
// The current holder, whichever it is, hears `lose_popup_focus` and the focus becomes null. The argument is
// not consulted. Without a holder nothing happens.
void gui_lose_popup_focus(gui_widget* widget);
gui_widget* gui_get_popup_focus();

// Every widget's destructor calls it (through `gui_widget_hooks`): drops the popup focus when `w` holds it
// and removes `w` from every popup host's press state and popup.
void gui_popup_widget_is_dying(gui_widget* w);

// A widget that owns one popup tree, opens and closes it, places it on the screen and routes presses inside
// it. The subclass calls `handle_click_down`, `handle_click_drag` and `handle_click_up` from its own handlers
// (coordinates in window pixels, y up) and supplies the popup's top-left corner and a reaction to a press
// outside the popup, which closes it and swallows the rest of that press.
class gui_popup_host : public gui_widget
{
public:
    gui_popup_host(int id, gui_widget* parent, gui_widget_flags flags);
    // Deletes the popup widget, then runs the widget destructor.
    ~gui_popup_host() override;

    void draw_popup(OGL_draw_context* ctx) override;
    // The first widget under the current press that eats the request decides; else cursor 0. Always eats it.
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;

    // Told that a press outside the popup closed it.
    virtual void popup_was_cancelled() = 0;
    // The popup's top-left corner (window pixels) and the least width it may take.
    virtual void get_preferred_popup_coords(int& x, int& y, int& min_width) = 0;

    // The host owns the popup from now on; an earlier one is not deleted.
    void set_popup_widget(gui_widget* widget);
    // Opens the popup and takes the popup focus.
    void begin_popup();
    // Closes the popup, forgets the press and ends the popup focus, whoever holds it.
    void end_popup();
    // Closes the popup and ends the popup focus while the press that closed it is still running.
    void end_popup_internal();

    // True when the press, drag or release belonged to the popup (answered or swallowed); false on a closed
    // host with no press in progress, so that the caller's own handling goes on.
    bool handle_click_down(float x, float y, int button, int clicks);
    bool handle_click_drag(float x, float y, int button);
    bool handle_click_up(float x, float y, int button);

    gui_widget* popup_root = nullptr;
    gui_widget* pressed_widget = nullptr;
    bool popup_open = false;
    bool press_dismissed = false;
    std::vector<gui_widget*> hit_list;

private:
    void forget(gui_widget* w);
    friend void gui_popup_widget_is_dying(gui_widget* w);
};
