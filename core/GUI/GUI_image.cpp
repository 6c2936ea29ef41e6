/*
 * Asks the provider for an image name at every measure and draw, then sizes the widget from that
 * resource and plots it into the widget's box.
 */
#include "core/GUI/GUI_image.h"

void gui_simple_image_provider::get_image(int, std::string& out)
{
    out = image;
}

gui_image::gui_image(int new_id, gui_image_provider* new_provider, gui_widget* new_parent, pos_t h, pos_t v,
                     bool new_keep_aspect, bool new_owns_provider)
    : gui_widget(new_id, new_parent, gui_flag_none), h_pos(h), v_pos(v), keep_aspect(new_keep_aspect),
      owns_provider(new_owns_provider), provider(new_provider)
{
}

gui_image::gui_image(gui_image_provider* new_provider, gui_widget* new_parent, pos_t h, pos_t v,
                     bool new_keep_aspect, bool new_owns_provider)
    : gui_image(-1, new_provider, new_parent, h, v, new_keep_aspect, new_owns_provider)
{
}

gui_image::~gui_image()
{
    if (owns_provider)
    {
        delete provider;
        provider = nullptr;
    }
}

std::string gui_image::read_image()
{
    std::string name;
    // The widget's own id is passed, so one provider can name different images for different
    // widgets.
    provider->get_image(getID(), name);
    return name;
}

void gui_image::minimum_width(int& out)
{
    // The scaled size is truncated: a width of 33 at scale 1.5 gives 49.
    out = int(float(gui_resource_x(read_image())) * scale);
}

void gui_image::minimum_height(int width, int& out)
{
    const std::string name = read_image();
    if (!keep_aspect)
    {
        out = int(float(gui_resource_y(name)) * scale);
        return;
    }
    // With keep_aspect the scale plays no part and the height follows the offered width: width 100
    // for a 40 by 30 image gives 100 * 30 / 40 = 75.
    const int image_width = gui_resource_x(name);
    // The product first keeps the ratio exact in integers; a blank image has no ratio to keep.
    out = image_width == 0 ? 0 : int(static_cast<long long>(width) * gui_resource_y(name) / image_width);
}

void gui_image::draw(OGL_draw_context* ctx, int const* box, int const* /*visible*/)
{
    // Plots the whole texture (0,0 to 1,1) into the box at the widget's opacity; the visible
    // rectangle is not used.
    gui_plot_resource(ctx, read_image(), box[0], box[1], box[2], box[3], 0, 0, 1, 1, h_pos, v_pos,
                      keep_aspect, 62, get_opacity());
}
