#pragma once

// Pieces of the interface sheet (texture 451, 512 by 512 texels) drawn as one blended quad on one texture
// unit: the rectangle (x1, y1)-(x2, y2) of the current legacy window shows texels (u1, v1)-(u2, v2), counted
// from the sheet's left and bottom edges. Main thread, while a window is drawn.
constexpr int BTN_INTERFACE_SHEET = 451;

void BTN_interface_quad(int colour, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                        float v2);
