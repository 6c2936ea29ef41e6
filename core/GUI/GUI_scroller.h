#pragma once

#include "core/GUI/GUI_container.h"
#include "core/GUI/GUI_scrollbar.h"
#include "core/GUI/GUI_utils.h"

#include <string>

// A viewport: shows its content child at the content's natural size (never smaller than the view along
// an axis that scrolls, exactly the view along one that does not), shifted by two scroll offsets and
// clipped to its own box. The horizontal offset moves the content left; the vertical one, measured from the
// top, moves it up. With `zoomable` the mouse wheel steps through `k_zoom` about the pointer instead of
// scrolling (the content reads the factor with `get_zoom`; the scroller does not scale it).
//
// As a scroll-bar provider: axis 0 horizontal, axis 1 vertical; the vertical value grows upwards like the
// bar. Offsets are clamped whenever the content is placed or a value is read, so an offset beyond the range
// is never drawn. A scroller without content reads a range of 0 and a page of its own size. Every change
// of offset or zoom marks the scroller for a repack. Main thread only.

// The wheel's zoom factors; index 4 is 1.
extern const float k_zoom[11];

class gui_scroller : public gui_container, public gui_scrollbar_provider
{
public:
    // Built with flags 0x14: takes over drags a descendant gave up, clips its children. `parent` is also
    // the owner that receives the scroller's id.
    gui_scroller(const std::string& background, bkgnd_mode_t mode, int h_scroll, int v_scroll, int zoomable,
                 gui_widget* parent);
    ~gui_scroller() override;

    // The id goes to the owner (the scroll controller), which is what screens look up.
    void setID(int id) override;
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result scroll_wheel(float x, float y, int clicks) override;
    void lose_popup_focus() override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* area) override;

    float get_page(int axis) override;
    float get_value(int axis) override;
    float get_range(int axis) override;
    void set_value(int axis, float value) override;

    float get_zoom() const { return k_zoom[zoom]; }
    void zoom_by(float x, float y, int steps);
    void scroll_to(float x, float y);
    // dy upwards is positive.
    void scroll_by(float dx, float dy);

    float scroll_x = 0;
    float scroll_y = 0;
    int zoom = 4;
    int zoomable;
    int h_scroll;
    int v_scroll;
    std::string background;
    bkgnd_mode_t background_mode;
    gui_widget* owner;

private:
    void mark_moved() { inval_repack(gui_repack_me); }
};

// A scroller with a horizontal and a vertical scroll bar and the corner square between them. Its children
// are, in order, the scroller (fill it through `get_content_area`), the horizontal bar and the vertical bar.
// Without either axis requested the scroller scrolls both ways and no bar space is laid out. The theme is
// not owned and must outlive the controller. Main thread only.
class gui_scroll_controller : public gui_container
{
public:
    gui_scroll_controller(int horizontal, int vertical, int zoomable, const std::string& background,
                          gui_widget* parent, const gui_theme* theme);
    ~gui_scroll_controller() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    void lose_popup_focus() override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* area) override;

    gui_scroller* get_content_area() { return content_area; }

    gui_scroller* content_area;
    const gui_theme* theme;
    int horizontal;
    int vertical;

private:
    // Height of the horizontal bar and width of the vertical one, 0 for a bar not laid out.
    int bar_height();
    int bar_width();
};
