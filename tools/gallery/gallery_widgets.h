#pragma once

#include "core/GUI/GUI_decorator.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"

#include <map>
#include <string>
#include <vector>

class UTL_broadcaster;

// The building blocks that the gallery's screens share: plain coloured widgets, the editors' light panel,
// a container of fixed boxes and a controller of values by id. They know no screen. Main thread only.

// A plain widget filled with one colour (RGB, each 0 to 1) over its whole box, at its opacity.
class gallery_swatch : public gui_widget
{
public:
    gallery_swatch(int id, gui_widget* parent, float red, float green, float blue);
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;

    float rgb[3];
};

// The light panel the editors' screens stand on (RGB, each 0 to 1), and a decorator that fills its widget's
// box with it before the widget draws.
extern const float gallery_editor_panel_rgb[3];
class gallery_editor_panel : public gui_decorator
{
public:
    void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds, int const* visible) override;
    void draw_after(OGL_draw_context*, float, int const*, int const*) override {}
};

// A container that keeps each child at a fixed box relative to its own bottom-left corner.
class gallery_panel : public gui_widget
{
public:
    gallery_panel(int id, gui_widget* parent);
    // Adds `child` (already attached to this panel) at the box left, bottom, right, top from the corner.
    void place(gui_widget* child, int left, int bottom, int right, int top);
    void repack() override;

private:
    struct placement
    {
        gui_widget* child;
        int box[4];
    };
    std::vector<placement> m_placements;
};

// A swatch that asks its layout for a fixed minimum size.
class gallery_block : public gallery_swatch
{
public:
    gallery_block(int id, gui_widget* parent, const float rgb[3], int min_w, int min_h);
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    int min_size[2];
};

// A controller that keeps control values and texts by id and tells subscribers when a value changes, as a
// real screen's controller does.
class gallery_values_controller : public gui_widget_controller
{
public:
    explicit gallery_values_controller(const std::string& screen);
    ~gallery_values_controller() override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    void control_subscribe(int id, UTL_listener* listener, long message, long parameter) override;
    void get_text(int id, std::string& text) override;

    std::map<int, std::string> texts;

private:
    std::map<int, float> m_values;
    std::map<int, UTL_broadcaster*> m_notices;
};
