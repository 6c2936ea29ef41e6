/*
 * Reads back what the content widget tests drew, and stands in for the providers those widgets
 * bind to. Each draw query rescans the draw context's recorded commands and keeps only array and
 * element draws, so a draw index counts geometry alone. Both providers key their values by id in
 * maps and broadcast on that id's own broadcaster after every write.
 */
#include "tests/gui/content_widgets_fixture.h"

#include "core/GUI/GUI_utils.h"

#include <algorithm>

size_t content_widgets::draw_count() const
{
    size_t n = 0;
    // Adding the comparison's bool counts one for each draw command; colour and other commands add
    // nothing.
    for (const auto& cmd : m_dc.commands())
        n += cmd.kind == OGL_draw_context::CMD_DRAW_ARRAYS || cmd.kind == OGL_draw_context::CMD_DRAW_ELEMENTS;
    return n;
}

bool content_widgets::drawn_box(size_t n, float out[4]) const
{
    std::vector<const OGL_draw_context::ctx_cmd*> draws;
    for (const auto& cmd : m_dc.commands())
        if (cmd.kind == OGL_draw_context::CMD_DRAW_ARRAYS || cmd.kind == OGL_draw_context::CMD_DRAW_ELEMENTS)
            draws.push_back(&cmd);
    if (n >= draws.size() || draws[n]->draw.count == 0)
        return false;
    const float* v = m_dc.vertex_stream()->client_memory();
    const unsigned* ix = m_dc.index_stream()->client_memory();
    // The box starts inverted so the first vertex sets all four sides. Vertices are four floats
    // apart with x and y first: an arrays draw with first 2 and count 3 reads vertices 2, 3 and 4,
    // which are floats 8 to 17. An elements draw takes its vertex numbers from the index stream
    // instead.
    out[0] = out[1] = 1e30f;
    out[2] = out[3] = -1e30f;
    for (int k = 0; k < draws[n]->draw.count; ++k)
    {
        const unsigned at = draws[n]->kind == OGL_draw_context::CMD_DRAW_ARRAYS
                                ? unsigned(draws[n]->draw.first + k)
                                : ix[draws[n]->draw.first + k];
        out[0] = std::min(out[0], v[4 * at]);
        out[1] = std::min(out[1], v[4 * at + 1]);
        out[2] = std::max(out[2], v[4 * at]);
        out[3] = std::max(out[3], v[4 * at + 1]);
    }
    return true;
}

const float* content_widgets::last_colour() const
{
    const float* colour = nullptr;
    for (const auto& cmd : m_dc.commands())
        if (cmd.kind == OGL_draw_context::CMD_COLOR)
            colour = cmd.color;
    return colour;
}

void recording_controls::get_control_limits(int, float& min, float& max)
{
    min = 0.0f;
    max = 1.0f;
}

float recording_controls::get_control_value(int id)
{
    return values[id];
}

void recording_controls::set_control_value(int id, float value)
{
    // The value is stored before the broadcast so a listener that calls get_control_value sees the
    // new one. Map indexing gives an unseen id a zero value and creates its broadcaster on first
    // use.
    values[id] = value;
    writes.emplace_back(id, value);
    notices[id].BroadcastMessage(0, 0);
}

bool recording_controls::is_control_enabled(int)
{
    return true;
}

void recording_controls::begin_control_edit(int) {}

void recording_controls::end_control_edit(int) {}

void recording_controls::control_subscribe(int id, UTL_listener* listener, long, long)
{
    notices[id].AddListener(listener);
}

void changing_texts::get_text(int id, std::string& out)
{
    out = texts[id];
}

int changing_texts::set_text(int id, const std::string& value)
{
    texts[id] = value;
    notices[id].BroadcastMessage(0, 0);
    return 1;
}

bool changing_texts::can_edit(int)
{
    return true;
}

void changing_texts::text_subscribe(int id, UTL_listener* listener, long, long)
{
    subscribed.push_back(id);
    notices[id].AddListener(listener);
}
