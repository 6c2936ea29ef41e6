#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>

// The gallery's screens of content widgets: "texts" (texts in each justification, a wrapped text, placards
// and an image) and "switcher" (a swipable switcher over three coloured pages). Boxes are relative to the
// window's bottom-left corner. Main thread only.

// Where the "texts" screen puts each widget.
struct gallery_text_layout
{
    int box[4];
};
extern const gallery_text_layout gallery_left_text, gallery_centred_text, gallery_right_text,
    gallery_wrapped_text, gallery_image_placard, gallery_text_placard, gallery_image_box;
// The placards' dark captions stand on the editors' light panel (gallery_editor_panel_rgb) over this box.
extern const gallery_text_layout gallery_placard_panel;
// The image the image widget shows, centred at its natural size.
extern const char* const gallery_image_name;

// The "switcher" screen: the switcher's id and box, and its pages' ids (1, 2, 3) and colours; page 2 shows.
// Page 2 also carries a check box (a toggle button) at a box relative to the page's bottom-left corner, so
// that a press on it can either flip it or, when it turns into a swipe, turn the page.
extern const int gallery_switcher_id;
extern const int gallery_switcher_box[4];
extern const float gallery_page_rgb[3][3];
extern const int gallery_switcher_toggle_id;
extern const int gallery_switcher_toggle_box[4];

// A new controller of the named content screen, owned by the caller; null for another name.
gui_widget_controller* gallery_make_content_screen(const std::string& name);
