/*
 * Builds the "carousel" screen as a values controller, a panel root and one carousel widget placed
 * at gallery_carousel_box. The controller holds the carousel's selection as a control value under
 * gallery_carousel_id, and it is seeded with gallery_carousel_start before the widget is made. The
 * panel then becomes the controller's root widget.
 */
#include "tools/gallery/gallery_carousel_screen.h"

#include "core/GUI/GUI_carousel.h"
#include "tools/gallery/gallery_widgets.h"

namespace
{

// The values controller with the carousel's limits.
class carousel_screen : public gallery_values_controller
{
public:
    carousel_screen() : gallery_values_controller("carousel") {}
    // The id is ignored, so every control on this screen gets these limits.
    void get_control_limits(int, float& min, float& max) override
    {
        min = 0.0f;
        // With five pictures, the top limit is 4, the last picture's index.
        max = float(gallery_carousel_count - 1);
    }
};

gui_widget_controller* make_carousel_screen()
{
    carousel_screen* screen = new carousel_screen;
    screen->set_control_value(gallery_carousel_id, float(gallery_carousel_start));
    gallery_panel* root = new gallery_panel(901, nullptr);
    // The map is keyed by picture index from 0 to count - 1, one entry for each built-in picture.
    gui_carousel_widget_HACK::item_map items;
    for (int k = 0; k < gallery_carousel_count; ++k)
        items[k] = {2.0f, gallery_carousel_picture(k)};
    const int* box = gallery_carousel_box;
    // The widget is told its width, the box's width: 700 - 100 = 600.
    auto* carousel = new gui_carousel_widget_HACK(gallery_carousel_id, root, box[2] - box[0], screen, items);
    root->place(carousel, box[0], box[1], box[2], box[3]);
    screen->set_this_as_my_root_widget(root);
    return screen;
}

} // namespace

std::string gallery_carousel_picture(int k)
{
    // For example, k = 3 gives "RESOURCE:carousel_picture_3.png".
    return "RESOURCE:carousel_picture_" + std::to_string(k) + ".png";
}

gui_widget_controller* gallery_make_carousel_screen(const std::string& name)
{
    // Any other name gives null, so a caller can try each screen maker in turn.
    return name == "carousel" ? make_carousel_screen() : nullptr;
}
