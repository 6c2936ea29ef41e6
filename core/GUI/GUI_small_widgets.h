#pragma once

#include "core/GUI/GUI_widget.h"

// Small widgets that the builder places: an invisible fixed-size pad, an invisible pointer catcher, and
// overlays that place themselves instead of following their parent's layout. Main thread only.

// Draws nothing; its minimum size is fixed at construction, whatever width it is offered.
class gui_spacer : public gui_widget
{
public:
    gui_spacer(int min_width, int min_height, gui_widget* parent);

    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    int min_w;
    int min_h;
};

// Receives every pointer event of a mouse catcher, with the arguments the catcher received.
class gui_mouse_catcher_provider
{
public:
    virtual ~gui_mouse_catcher_provider() = default;
    virtual gui_event_result mouse_click_down(float x, float y, int button, int clicks) = 0;
    virtual gui_event_result mouse_click_drag(float x, float y, int button) = 0;
    virtual void mouse_click_up(float x, float y, int button) = 0;
    virtual void mouse_click_cancel(int button) = 0;
};

// Hands the pointer events in its box to its provider (not owned, may be null: then presses and drags pass
// up and releases are dropped) and gives its first child its own box. It asks for no room of its own.
class gui_mouse_catcher : public gui_widget
{
public:
    gui_mouse_catcher(gui_mouse_catcher_provider* provider, gui_widget* parent);

    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    // The default arrow while the pointer is over it.
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    void repack() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    gui_mouse_catcher_provider* provider;
};

// Places itself and its first child by `calculate_my_bounds`, whatever box its parent gave it.
class gui_overlay : public gui_widget
{
public:
    explicit gui_overlay(gui_widget* parent);

    void repack() override;
    // Writes the overlay's own box and its first child's box.
    virtual void calculate_my_bounds(int my_bounds[4], int child_bounds[4]) = 0;
};

// A rounded message box, centred horizontally on the screen, with its first child inset by 20 pixels. Its
// bottom edge sits 500 pixels above the window's bottom when the box fits below the window's top; a taller
// box moves down just enough to keep its top on screen (down to the window's bottom).
class gui_growl_message : public gui_overlay
{
public:
    explicit gui_growl_message(gui_widget* parent);

    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void calculate_my_bounds(int my_bounds[4], int child_bounds[4]) override;
};
