#pragma once
// The built-in pictures, drawn from the layout table.

#include "tools/art/art_canvas.h"
#include "tools/art/art_text.h"

namespace nim_art
{

// The rectangle of the piece named `name` in `pieces`; a name that is not there ends the program.
template <size_t N> const art_rect& piece_rect(const art_piece (&pieces)[N], const char* name);

canvas draw_interface_sheet();
canvas draw_elements_sheet(int language, art_font& font);
canvas draw_map();
canvas draw_background();

// All pictures on one labelled page for review.
struct named_picture
{
    const char* name;
    const canvas* picture;
};
// `pictures`: the interface sheet, the language sheets (English first), the map and the background.
canvas draw_contact_sheet(const named_picture* pictures, int count, art_font& font, art_font& bold);

} // namespace nim_art

#include <cstdio>
#include <cstdlib>
#include <cstring>

template <size_t N>
const nim_art::art_rect& nim_art::piece_rect(const art_piece (&pieces)[N], const char* name)
{
    for (const art_piece& piece : pieces)
        if (std::strcmp(piece.name, name) == 0)
            return piece.rect;
    std::fprintf(stderr, "no piece named \"%s\" in the layout\n", name);
    std::exit(1);
}
