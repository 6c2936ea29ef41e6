#pragma once

#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"

#include <string>

// One interface image, named by a provider and placed in the widget's box. The name is asked again at every
// measure and draw, so a provider may switch images between frames; nothing tells the layout to measure
// again when it does. Main thread only.

class gui_image_provider
{
public:
    virtual ~gui_image_provider() = default;
    virtual void get_image(int id, std::string& out) = 0;
};

// Holds one constant image name, handed out for every id.
class gui_simple_image_provider : public gui_image_provider
{
public:
    gui_simple_image_provider() = default;
    explicit gui_simple_image_provider(const std::string& name) : image(name) {}
    void get_image(int id, std::string& out) override;

    std::string image;
};

// The provider must not be null; it is deleted with the widget when the widget owns it, otherwise it must
// outlive the widget. The image's size, times `scale`, is the minimum size; with `keep_aspect` the height
// follows the offered width instead (an image of width 0 then asks for height 0).
class gui_image : public gui_widget
{
public:
    gui_image(int id, gui_image_provider* provider, gui_widget* parent, pos_t h, pos_t v, bool keep_aspect,
              bool owns_provider);
    gui_image(gui_image_provider* provider, gui_widget* parent, pos_t h, pos_t v, bool keep_aspect,
              bool owns_provider);
    ~gui_image() override;

    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    pos_t h_pos;
    pos_t v_pos;
    float scale = 1.0f;
    bool keep_aspect;
    bool owns_provider;
    gui_image_provider* provider;

private:
    std::string read_image();
};
