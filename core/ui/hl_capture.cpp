#include "core/ui/hl_capture.h"

#include "core/OGL/OGL_window_set.h"

qtim_class qtim;

void qtim_class::mov_per_frame()
{
    OGL_sbuff();
}
