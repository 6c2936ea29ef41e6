#include "core/TEX/colr.h"

colr_class colr;

colr_class::colr_class() {}

void colr_class::col_assign(int index, float r, float g, float b)
{
    if (index < 0 || index >= COLR_COUNT)
        return;
    rgb[index][0] = r;
    rgb[index][1] = g;
    rgb[index][2] = b;
}
