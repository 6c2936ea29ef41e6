#pragma once

#include "tools/gallery/gallery_widgets.h"

#include <string>

// The gallery's "tabs" screen: a tab view of three coloured pages on the left and a drawer that slides up
// from the bottom edge of its box on the right, closed at first. Boxes are relative to the window's
// bottom-left corner. Main thread only.

extern const int gallery_tabview_id;
extern const int gallery_tabview_box[4];
// The tab picture, its pages' ids (1, 2, 3) and colours; page 1 shows first.
extern const char* const gallery_tab_image;
extern const float gallery_tab_page_rgb[3][3];

extern const int gallery_drawer_id;
extern const int gallery_drawer_box[4];
extern const char* const gallery_drawer_handle;
// The drawer's content: its minimum size and colour.
extern const int gallery_drawer_content_size[2];
extern const float gallery_drawer_content_rgb[3];

// The screen's controller: control values by id, and the int the tab view reads its page from.
class gallery_tabs_controller : public gallery_values_controller
{
public:
    gallery_tabs_controller();

    int selected_tab = 1;
};

// A new controller of the named screen, owned by the caller; null for another name.
gui_widget_controller* gallery_make_tabs_screen(const std::string& name);
