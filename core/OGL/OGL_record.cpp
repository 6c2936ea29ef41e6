/*
 * The recorder, its detail level and the scope depth live in file statics. Scopes raise and lower
 * the depth, and OGL_record_draw drops nested records unless every record was asked for, stamping
 * the rest with the current depth.
 */
#include "core/OGL/OGL_record.h"

static std::function<void(const draw_record&)> s_recorder;
static draw_record_detail s_detail = DRAW_RECORD_TOP;
static int s_depth = 0;

void OGL_set_draw_recorder(std::function<void(const draw_record&)> recorder, draw_record_detail detail)
{
    s_recorder = std::move(recorder);
    s_detail = detail;
}

OGL_record_scope::OGL_record_scope()
{
    ++s_depth;
}

OGL_record_scope::~OGL_record_scope()
{
    --s_depth;
}

void OGL_record_draw(const draw_record& record)
{
    // With DRAW_RECORD_TOP, anything recorded inside a scope is dropped.
    if (!s_recorder || (s_depth > 0 && s_detail == DRAW_RECORD_TOP))
        return;
    if (s_depth == 0)
    {
        s_recorder(record);
        return;
    }
    // The depth is set on a copy, so the caller's record is left unchanged.
    draw_record nested = record;
    nested.depth = s_depth;
    s_recorder(nested);
}

bool OGL_draw_recorder_installed()
{
    return static_cast<bool>(s_recorder);
}
