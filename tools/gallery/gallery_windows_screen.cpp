/*
 * Builds the "windows" screen: a dark swatch as root, a floating window manager added as its
 * layer, and two framed windows. Each window's content is a plain controller with a coloured pane
 * as root. Each pane keeps its manager and its own content controller, so a press can bring that
 * window forward. The screen keeps the contents and deletes them itself.
 */
#include "tools/gallery/gallery_windows_screen.h"

#include "tools/gallery/gallery_widgets.h"

const gallery_window_layout gallery_windows[2] = {
    {"Red", {100, 300, 350, 500}, {0.9f, 0.2f, 0.2f}},
    {"Blue", {250, 150, 550, 400}, {0.2f, 0.3f, 0.9f}},
};
const float gallery_windows_background[3] = {0.1f, 0.1f, 0.1f};

namespace
{

// The content of a window: one colour, and a press on it brings its window to the front.
class window_pane : public gallery_swatch
{
public:
    window_pane(gui_floating_window_mgr* manager, gui_widget_controller* owner, const float colour[3])
        : gallery_swatch(0, nullptr, colour[0], colour[1], colour[2]), m_manager(manager), m_owner(owner)
    {
    }
    gui_event_result click_down(float, float, int, int) override
    {
        // The manager knows each window by its content controller; gui_ate_it keeps the press from
        // going further.
        m_manager->bring_window_to_front(m_owner);
        return gui_ate_it;
    }

private:
    gui_floating_window_mgr* m_manager;
    gui_widget_controller* m_owner;
};

gui_widget_controller* make_content(gui_floating_window_mgr* manager, const gallery_window_layout& layout)
{
    auto* content = new gui_widget_controller(layout.title);
    auto* pane = new window_pane(manager, content, layout.rgb);
    pane->set_bounds(layout.rect);
    content->set_this_as_my_root_widget(pane);
    // The window is created before its title and flags are set, since those calls name it by this
    // content.
    manager->create_window(content, GUI_WINDOW_STYLE_FRAMED);
    manager->set_window_title(content, layout.title);
    manager->set_window_flags(content, gallery_window_flags);
    return content;
}

} // namespace

gallery_windows_screen::gallery_windows_screen() : gui_layering_widget_controller("windows")
{
    const float* rgb = gallery_windows_background;
    set_this_as_my_root_widget(new gallery_swatch(0, nullptr, rgb[0], rgb[1], rgb[2]));
    m_manager = new gui_floating_window_mgr();
    add_layered_widget_controller(m_manager);
    for (int i = 0; i < 2; ++i)
        m_contents[i] = make_content(m_manager, gallery_windows[i]);
}

gallery_windows_screen::~gallery_windows_screen()
{
    for (gui_widget_controller* content : m_contents)
        delete content;
}

gui_widget_controller* gallery_make_windows_screen(const std::string& name)
{
    return name == "windows" ? new gallery_windows_screen() : nullptr;
}
