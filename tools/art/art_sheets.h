#pragma once
// The built-in pictures, drawn from the layout table.

#include "tools/art/art_canvas.h"
#include "tools/art/art_text.h"

#include <string>
#include <utility>
#include <vector>

namespace nim_art
{

// The rectangle of the piece named `name` in the interface or language sheet table; a name that is not
// there ends the program.
const art_rect& interface_piece(const char* name);
const art_rect& elements_piece(const char* name);

canvas draw_interface_sheet();
canvas draw_elements_sheet(int language, art_font& font);
canvas draw_map();
canvas draw_background();
// The product's banner: its mark and `k_banner_text` in `bold`.
canvas draw_banner(art_font& bold);
// The toolkit's interface images of k_toolkit_images, with their file names, in the table's order.
std::vector<std::pair<std::string, canvas>> draw_toolkit_images();
// The carousel gallery's pictures of k_carousel_pictures, with their file names, in the table's order.
std::vector<std::pair<std::string, canvas>> draw_carousel_pictures();

// All pictures on one labelled page for review.
struct named_picture
{
    const char* name;
    const canvas* picture;
};
// `pictures`: the interface sheet, the language sheets (English first), the map and the background.
canvas draw_contact_sheet(const named_picture* pictures, int count, art_font& font, art_font& bold);

} // namespace nim_art
