#pragma once

#include <string>

// Frames and panels of the legacy UI: bars, boxes, tracks and small fixed pieces cut from the picture
// sheets at fixed texel rectangles and stretched to the size asked for (end caps, tiled or stretched
// middles). Coordinates are UI units relative to the current legacy window (`wins`); every piece is drawn in
// the drawn colour of a colour-table index with an alpha, blended, on one texture unit, and handed to the
// draw recorder (core/OGL/OGL_record.h) as a DRAW_QUAD record with its window-relative corners and texture
// coordinates (corners bottom left, top left, top right, bottom right). A call that names a kind outside its
// range, or a centre that must be whole and is not, raises the assertion alert, which ends the program.
// `BTN_frame1` and `BTN_frame2` first hand their own DRAW_FRAME1 and DRAW_FRAME2 records to the recorder
// (mode the kind; x, y, width, height, colour, alpha and title as passed) and then their pieces one level
// deeper. Main thread only, inside the frame's drawing; nothing here keeps state between frames.

// The sheets by texture-manager reference: the interface sheet (512 x 512 texels) and the current
// language's elements sheet (1024 x 128 texels).
constexpr int BTN_SHEET_INTERFACE = 451;
constexpr int BTN_SHEET_ELEMENTS = 452;
// The neutral colour every frame is drawn in.
constexpr int BTN_FRAME_COLOUR = 62;

// One textured piece of `sheet`: the rectangle (x1, y1)-(x2, y2) shows texels (u1, v1)-(u2, v2), measured
// from the sheet's left and bottom edges.
void BTN_sheet_quad(int sheet, int colour, float alpha, float x1, float y1, float x2, float y2, float u1,
                    float v1, float u2, float v2);

// A horizontal bar of `kind` 1 to 13 centred at (x, y), w wide (kinds 9 and 10 4 units wider).
void BTN_frame1(int kind, float x, float y, float w, int colour, float alpha);
// A box of `kind` 14 to 23 with its lower left corner at (x, y), w by h before the kind's growth, in colour
// 62, with `title` drawn at its top when not empty; kind 14 adds the close boxes when the open window may
// be closed.
void BTN_frame2(int kind, float x, float y, float w, float h, const std::string& title, float alpha);
// The vertical slider bar (kind 0 only) centred at whole (x, y), about h high.
void BTN_frame0(int kind, float x, float y, float h);
// A horizontal track (kind 0 or 1) from x1 to x2 centred on whole y, and a vertical one (kind 2 or 3) from
// y1 to y2 centred on whole x.
void BTN_frame_x(int kind, float x1, float x2, float y, int colour);
void BTN_frame_y(int kind, float x, float y1, float y2, int colour);
// The two close boxes at the top corners of the current window, pressed-looking when `pressed` is not 0.
// Returns 1 when the primary button went down inside one of them this frame (the right box is then not
// drawn when it was the left one).
int BTN_zap_boxes(int pressed);
// The 2·half_w by 2·half_h piece of the interface sheet centred on texel (u, v), drawn centred at (x, y).
void BTN_util_element(float x, float y, float u, float v, float half_w, float half_h, int colour);
// Fills the current window with its background box (kind 14 with close boxes when `titled`, else 15)
// titled with `mnw.win_title` translated in this frame; `inner_kind` 2 adds a title strip, 24 nothing, any other a box of that kind
// inside the window. Hands one DRAW_WINDOW_FILL record (flag `titled`, mode `inner_kind`, text the translated title)
// to the draw recorder before its pieces.
void BTN_fillwin(int titled, int inner_kind);
// A titled box of `kind` inside the current window: a negative x or y becomes 10, a negative w reaches to
// 10 units from the right edge, a negative h to 28 + top_gap from the top. Stores x + w + 10 in
// `right_out` and y + h + 10 in `top_out` when they are not null.
void BTN_subwin(float top_gap, int kind, float x, float y, float w, float h, const std::string& title,
                float* right_out, float* top_out);
