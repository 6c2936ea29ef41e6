/*
 * Draws a piece of the interface sheet as one blended quad, dividing texel coordinates by 512 into
 * texture coordinates.
 */
#include "core/legacy_widgets/butn_sheet.h"

#include "core/OGL/OGL_draw.h"

static const float k_sheet_size = 512.0f;

void BTN_interface_quad(int colour, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                        float v2)
{
    const float s1 = u1 / k_sheet_size, s2 = u2 / k_sheet_size;
    const float t1 = v1 / k_sheet_size, t2 = v2 / k_sheet_size;
    // u1 pairs with x1, v1 with y1.
    OGL_2dquad(BTN_INTERFACE_SHEET, colour, 1.0f, x1, y1, s1, t1, x1, y2, s1, t2, x2, y2, s2, t2, x2, y1, s2,
               t1, 1, ogl_al_blend);
}
