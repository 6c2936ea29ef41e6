/*
 * Builds the "dials" screen: a switch, a swipe rocker, a wind dial and two page controls on a
 * fixed-box panel, with the screen as their provider. The screen keeps values by id, seeded in its
 * constructor, gives each control its limits and counts commands per id.
 */
#include "tools/gallery/gallery_xf_screens.h"

#include "core/GUI/GUI_picture_controls.h"
#include "core/GUI/GUI_switch.h"
#include "tools/gallery/gallery_screens.h"

namespace
{

// A switch needs only its edit bracket and subscriptions from a screen, and this one keeps none.
class gallery_switch : public gui_switch
{
public:
    gallery_switch(gui_controls_provider* screen, gui_widget* owner)
        : gui_switch("switch_thumb.png", screen, 64, owner, nullptr)
    {
    }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    void control_subscribe(int, UTL_listener*, long, long) override {}
};

void place(gallery_panel* root, gui_widget* child, const int* box)
{
    root->place(child, box[0], box[1], box[2], box[3]);
}

gui_widget* make_dials_tree(gallery_dials_screen* screen)
{
    auto* root = new gallery_panel(gallery_dials_root, nullptr);
    auto* toggle = new gallery_switch(screen, root);
    toggle->setID(gallery_dials_switch);
    place(root, toggle, gallery_dials_switch_box);
    // The rocker is given gallery_dials_swipe_right and gallery_dials_swipe_left as its command
    // ids; btn_command_received counts each command id it gets.
    place(root,
          new gui_swipe_rocker(root, "swipe_rocker.png", gallery_dials_rocker, gallery_dials_swipe_right,
                               gallery_dials_swipe_left, screen, false, false),
          gallery_dials_rocker_box);
    place(root, new gui_wind_dial(gallery_dials_dial, "wind_dial.png", "wind_needle.png", screen, root),
          gallery_dials_dial_box);
    // The two page controls share one maker and differ only in their id and box.
    for (int id : {gallery_dials_few_pages, gallery_dials_many_pages})
        place(root, new gui_page_control(id, screen, root, "page_dot.png", "page_track.png", "page_bar.png"),
              id == gallery_dials_few_pages ? gallery_dials_few_pages_box : gallery_dials_many_pages_box);
    return root;
}

} // namespace

gallery_dials_screen::gallery_dials_screen() : gui_widget_controller("dials")
{
    // These are seeded before any widget reads them. The rocker's id is not seeded, so like any
    // unseeded id it reads 0 through operator[].
    values[gallery_dials_switch] = 0;
    values[gallery_dials_dial] = gallery_dials_start_wind;
    values[gallery_dials_few_pages] = gallery_dials_start_few_page;
    values[gallery_dials_many_pages] = gallery_dials_start_many_page;
}

void gallery_dials_screen::get_control_limits(int id, float& min, float& max)
{
    min = 0;
    // The few-pages control ranges 0 to 2 and the many-pages control 0 to 9; every other id, the
    // switch and dial included, gets 0 to 1.
    max = id == gallery_dials_few_pages ? 2 : id == gallery_dials_many_pages ? 9 : 1;
}

float gallery_dials_screen::get_control_value(int id)
{
    return values[id];
}

void gallery_dials_screen::set_control_value(int id, float value)
{
    values[id] = value;
}

void gallery_dials_screen::btn_command_received(int id)
{
    // operator[] starts an unseen id's count at 0, so its first command makes it 1.
    ++commands[id];
}

gui_widget_controller* gallery_make_xf_screen(const std::string& name)
{
    if (name != "dials")
        return nullptr;
    auto* screen = new gallery_dials_screen();
    screen->set_this_as_my_root_widget(make_dials_tree(screen));
    return screen;
}
