/*
 * Opens a builder column padded by the four gaps between an area and the box inside it, e.g. area
 * {0, 450, 800, 600} around box {100, 450, 300, 490} gives 100, 0, 500, 110.
 */
#include "tools/gallery/gallery_boxes.h"

#include "core/GUI/GUI_builder.h"

void gallery_open_box(gui_builder& b, const int* area, const int* box, const char* name)
{
    b.START_v_div(gui_row_col::align_h_fill, name);
    b.PROP_row_col_set_padding(box[0] - area[0], box[1] - area[1], area[2] - box[2], area[3] - box[3]);
}
