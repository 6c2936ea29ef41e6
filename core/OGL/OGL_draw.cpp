#include "core/OGL/OGL_draw.h"

#include "core/OGL/OGL_record.h"

void OGL_plot_back_col()
{
    draw_record record;
    record.kind = DRAW_BACK_FILL;
    OGL_record_draw(record);
}
