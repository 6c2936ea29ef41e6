#pragma once

#include "core/GUI/GUI_floating_window.h"
#include "core/GUI/GUI_layering_controller.h"

#include <string>

// The gallery's "windows" screen: two framed floating windows over a dark background, each with a title and
// a close box and moved by its frame. A press on a window's content brings that window to the front; the
// close box hides the window. The screen is a layering controller: its content is the background and its one
// layer the window manager. Boxes are window pixels from the bottom-left corner. Main thread only.

// The windows' content rectangles and colours, in creation order: the first lies in front at first.
struct gallery_window_layout
{
    const char* title;
    int rect[4];
    float rgb[3];
};
extern const gallery_window_layout gallery_windows[2];
extern const float gallery_windows_background[3];
constexpr gui_window_flags gallery_window_flags = GUI_WINDOW_CLOSE_BOX | GUI_WINDOW_MOVE_BY_FRAME;

class gallery_windows_screen : public gui_layering_widget_controller
{
public:
    gallery_windows_screen();
    // Deletes the windows' contents (which destroys their windows), then the manager with the layers.
    ~gallery_windows_screen() override;

    gui_floating_window_mgr* get_manager() const { return m_manager; }
    // The content controller of window `index` (0 or 1).
    gui_widget_controller* get_content(int index) const { return m_contents[index]; }

private:
    gui_floating_window_mgr* m_manager;
    gui_widget_controller* m_contents[2];
};

// The screen of that name, owned by the caller; null for a name this file does not make.
gui_widget_controller* gallery_make_windows_screen(const std::string& name);
