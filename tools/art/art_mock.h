#pragma once
// Mock-ups put together from the built-in pictures, for the contact sheet.

#include "tools/art/art_canvas.h"
#include "tools/art/art_text.h"

namespace nim_art
{

struct mock_sheets
{
    const canvas& interface_sheet;
    const canvas& elements; // English
    const canvas& background;
};

constexpr int k_mock_dialog_w = 520;
constexpr int k_mock_dialog_h = 360;

// The 800 x 600 installer window: background, panels, steps, choices, progress and the window buttons.
canvas draw_mock_screen(const mock_sheets& sheets, art_font& font, art_font& bold);
// A titled window holding the widgets of the interface sheet, on the window background colour.
canvas draw_mock_dialog(const mock_sheets& sheets, art_font& font);

} // namespace nim_art
