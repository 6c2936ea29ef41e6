#pragma once

#include "core/GUI/GUI_controller_transition.h"

// The screens move across the window from or towards one edge, linearly.
class gui_slide_transition : public gui_widget_controller_transition
{
public:
    enum direction_t
    {
        edge_left = 0,
        edge_right = 1,
        edge_top = 2,
        edge_bottom = 3
    };
    enum mode_t
    {
        slide_push = 0,   // the new screen comes in from the edge and pushes the old one out
        slide_cover = 1,  // the new screen comes in from the edge over the old one
        slide_uncover = 2 // the old screen leaves towards the edge and uncovers the new one
    };

    gui_slide_transition(float seconds, mode_t slide_mode, direction_t edge);

    bool draw(float t, const int* bounds, gui_widget_controller* from, gui_widget_controller* to) override;
    // Always true; the point is left alone.
    bool map_click(float t, const int* bounds, float* x, float* y) override;
    gui_widget_controller_transition* create_opposite() override;

    // The moving screen's offset at t: along x for the left and right edges (0 otherwise), along y for the
    // top and bottom edges (0 otherwise). Never beyond the end position.
    int x_push_for_t(float t, const int* bounds) const;
    int y_push_for_t(float t, const int* bounds) const;

    float duration;
    direction_t direction;
    mode_t mode;

private:
    int push_for_t(float t, int size) const;
};

// The screen turns over like a card about the vertical axis: the from screen shows in the first half,
// the to screen in the second. The toolkit takes no pointer events meanwhile.
class gui_flip_transition : public gui_widget_controller_transition
{
public:
    gui_flip_transition(float seconds, bool turn_forward);

    bool draw(float t, const int* bounds, gui_widget_controller* from, gui_widget_controller* to) override;
    bool map_click(float t, const int* bounds, float* x, float* y) override;
    gui_widget_controller_transition* create_opposite() override;

    // The card's angle in degrees at t: 0 to 90 then 270 to 360 when forward, the reverse otherwise.
    float angle_for_t(float t) const;

    bool forward;
    float duration;
};
