#pragma once

#include "core/GUI/GUI_container.h"
#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/UTL_broadcaster.h"

#include <string>

class OGL_font;

// A collapsible section: a header band (a picture, the theme's disclosure triangle and a title) over its
// children, which are shown only while the section is open. Whether it is open is the control value that
// the provider keeps under the disclosure's own id (non-zero: open); a click on the triangle opens a closed
// section and closes an open one, and any change the provider announces re-measures the section.
//
// While open the children are stacked from the bottom edge upwards, the first child lowest, each as tall
// as its minimum height at the section's width; while closed each gets a zero-height box 17 pixels under
// the top edge and the section measures only its header. The triangle picture holds four rows in one
// column: open, open and pressed, closed, closed and pressed; "pressed" lasts from the click that toggled
// the section to the release.
//
// An empty header picture or a theme without a triangle draws nothing there and measures 0 (a missing
// picture is never looked up). Main thread only. The provider, the theme and the font must outlive the
// section; the provider is never null.
class gui_disclosure : public gui_container, public UTL_listener
{
public:
    static constexpr int k_icon_inset = 5;
    static constexpr int k_title_gap = 10;
    static constexpr int k_title_drop = 12;
    static constexpr int k_title_margin = 3;
    static constexpr int k_content_drop = 17;
    static constexpr int k_title_colour = 3;

    // The children are clipped to the section when it has no title.
    gui_disclosure(const std::string& title, const std::string& header_image, bkgnd_mode_t header_mode,
                   int id, gui_widget* parent, const gui_theme* theme, OGL_font* font,
                   gui_controls_provider* provider);
    ~gui_disclosure() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible_bounds) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void lose_popup_focus() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* area) override;
    void ReceiveMessage(long message, long parameter) override;

    bool is_open();
    // The header's height: the header picture's.
    int header_height() const;
    // The triangle picture's width.
    int icon_width() const;
    // The triangle's row for the current state.
    int icon_row();

    gui_controls_provider* provider;
    OGL_font* font;
    const gui_theme* theme;
    std::string title;
    std::string header_image;
    bkgnd_mode_t header_mode;
    int pressed = 0;

private:
    std::string icon_image() const;
};
