/*
 * Looks up a piece's rectangle by name in the interface or elements table with one linear search
 * by string comparison. An unknown name prints a message to stderr and exits with status 1.
 */
#include "tools/art/art_sheets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nim_art
{

template <size_t N> static const art_rect& find_piece(const art_piece (&pieces)[N], const char* name)
{
    for (const art_piece& piece : pieces)
        if (std::strcmp(piece.name, name) == 0)
            return piece.rect;
    std::fprintf(stderr, "no piece named \"%s\" in the layout\n", name);
    std::exit(1);
}

const art_rect& interface_piece(const char* name)
{
    return find_piece(k_interface_pieces, name);
}

const art_rect& elements_piece(const char* name)
{
    return find_piece(k_elements_pieces, name);
}

} // namespace nim_art
