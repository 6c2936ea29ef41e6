/*
 * Implements a collapsible section whose open state is held by the controls provider, not by the
 * widget. The constructor subscribes to that control, so any change the provider announces reaches
 * ReceiveMessage and forces a re-measure. Measuring and child placement both read is_open: a
 * closed section reports only its header, and an open one stacks its children upwards from the
 * bottom. A click on the triangle writes the new value back to the provider and sets pressed;
 * release or cancel clears pressed, and icon_row combines the two states to pick a picture row.
 */
#include "core/GUI/GUI_disclosure.h"

#include "core/OGL/OGL_draw_context.h"

#include <algorithm>

gui_disclosure::gui_disclosure(const std::string& new_title, const std::string& new_header_image,
                               bkgnd_mode_t new_header_mode, int new_id, gui_widget* new_parent,
                               const gui_theme* new_theme, OGL_font* new_font,
                               gui_controls_provider* new_provider)
    : gui_container(new_parent, new_title.empty() ? gui_flag_clip_children : gui_flag_none),
      provider(new_provider), font(new_font), theme(new_theme), title(new_title),
      header_image(new_header_image), header_mode(new_header_mode)
{
    setID(new_id);
    // Subscribing under the section's own id routes the provider's announcements for this control
    // to ReceiveMessage.
    provider->control_subscribe(new_id, this, 0, 0);
}

gui_disclosure::~gui_disclosure() = default;

bool gui_disclosure::is_open()
{
    // Any non-zero value counts as open.
    return provider->get_control_value(getID()) != 0;
}

std::string gui_disclosure::icon_image() const
{
    // An empty name tells the callers to skip both the lookup and the drawing of the triangle.
    if (theme == nullptr || theme->section_disclosure == nullptr)
        return std::string();
    return theme->section_disclosure;
}

int gui_disclosure::header_height() const
{
    return header_image.empty() ? 0 : gui_resource_y(header_image);
}

int gui_disclosure::icon_width() const
{
    const std::string icon = icon_image();
    return icon.empty() ? 0 : gui_resource_x(icon);
}

int gui_disclosure::icon_row()
{
    // Open gives row 0 and closed gives row 2, plus 1 while pressed; a closed, pressed section
    // uses row 3.
    return (is_open() ? 0 : 2) + (pressed ? 1 : 0);
}

void gui_disclosure::ReceiveMessage(long, long)
{
    // Every announcement, whatever its message and parameter, triggers a re-measure of both
    // minimum sizes.
    inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
}

void gui_disclosure::lose_popup_focus() {}

void gui_disclosure::minimum_width(int& out)
{
    out = 0;
    if (!is_open())
        return;
    // When open, the widest child's minimum width is used and the header adds nothing.
    for (gui_widget* child : children)
        out = std::max(out, gui_child_min_width(child));
}

void gui_disclosure::minimum_height(int width, int& out)
{
    // The header always counts; when open, the children's heights add to it, so a 20-pixel header
    // with children of 30 and 40 measures 90.
    out = header_height();
    if (!is_open())
        return;
    for (gui_widget* child : children)
        out += gui_child_min_height(child, width);
}

void gui_disclosure::compute_child_area(const int* b, int index, int* area)
{
    area[0] = b[0];
    area[2] = b[2];
    // When closed, each child gets a zero-height box k_content_drop below the top; with b[3] at
    // 200, both area[1] and area[3] are 183.
    area[3] = b[3] - k_content_drop;
    area[1] = area[3];
    if (!is_open())
        return;
    const int width = b[2] - b[0];
    int below = 0;
    // The heights of the children before index are summed, so child 0 sits on the bottom edge;
    // with heights 30 and 40, child 1 spans b[1]+30 to b[1]+70.
    for (int k = 0; k < index && k < count_children(); ++k)
        below += gui_child_min_height(children[size_t(k)], width);
    area[1] = b[1] + below;
    area[3] = area[1] + gui_child_min_height(children[size_t(index)], width);
}

void gui_disclosure::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const int hh = header_height();
    // The header picture fills the band of header height along the top edge.
    gui_plot_bkgnd(ctx, header_image, header_mode, b[0], b[3] - hh, b[2], b[3], get_opacity());
    const std::string icon = icon_image();
    if (!icon.empty())
        gui_plot_resource(ctx, icon, b[0] + k_icon_inset, b[3] - hh, b[2], b[3], 0, icon_row(), 1, 4,
                          pos_start, pos_center, false);
    gui_set_color(k_title_colour);
    // The title starts past the triangle plus k_title_gap, with its baseline k_title_drop below
    // the top, and is limited to the box width less k_title_margin.
    ctx->draw_string(1, font, 113, 113, float(b[0] + icon_width() + k_title_gap), float(b[3] - k_title_drop),
                     title.data(), title.data() + title.size(), 0.0f, float(b[2] - b[0] - k_title_margin),
                     JUST_LEFT, 1.0f);
}

gui_event_result gui_disclosure::click_down(float x, float y, int, int)
{
    const float left = float(bounds[0] + k_icon_inset);
    const float top = float(bounds[3]);
    // The hit area spans the triangle's width from the inset, within the header band; the
    // comparisons are strict, so the exact edges miss.
    const bool on_icon =
        x > left && x < left + float(icon_width()) && y < top && y > top - float(header_height());
    if (!on_icon)
    {
        // A press elsewhere clears pressed and lets the parent have it.
        pressed = 0;
        return gui_pass_it_up;
    }
    // Any non-zero value is open, so a click closes to exactly 0 and opens to exactly 1: flipping the value
    // itself would leave a section holding 0.5 or 2 open for ever.
    provider->set_control_value(getID(), is_open() ? 0.0f : 1.0f);
    // The section re-measures at once rather than waiting for the provider's announcement.
    inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    pressed = 1;
    return gui_ate_it;
}

gui_event_result gui_disclosure::click_drag(float, float, int)
{
    // Drags are eaten so the press stays with the section until release; nothing changes.
    return gui_ate_it;
}

void gui_disclosure::click_up(float, float, int)
{
    pressed = 0;
}

void gui_disclosure::click_cancel(int)
{
    pressed = 0;
}
