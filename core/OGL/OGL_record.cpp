#include "core/OGL/OGL_record.h"

static std::function<void(const draw_record&)> s_recorder;

void OGL_set_draw_recorder(std::function<void(const draw_record&)> recorder)
{
    s_recorder = std::move(recorder);
}

void OGL_record_draw(const draw_record& record)
{
    if (s_recorder)
        s_recorder(record);
}
