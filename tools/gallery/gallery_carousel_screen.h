#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>

// The gallery's "carousel" screen: a picture carousel of the five carousel pictures (built in as
// "carousel_picture_0.png" to "carousel_picture_4.png", all 256 x 128) over a black window, its selection
// a control value of the screen's controller (limits 0 to 4), starting on the middle picture. Boxes are
// relative to the window's bottom-left corner. Main thread only.

constexpr int gallery_carousel_id = 900;
constexpr int gallery_carousel_box[4] = {100, 150, 700, 450};
constexpr int gallery_carousel_count = 5;
constexpr int gallery_carousel_start = 2;

// The texture manager's path of picture k.
std::string gallery_carousel_picture(int k);

// A new controller of the named screen, owned by the caller; null for another name.
gui_widget_controller* gallery_make_carousel_screen(const std::string& name);
