/*
 * Implements the occlusion-query counters. The calling thread's OGL_context keeps one state per
 * query entry: 1 when the query is begun, 2 when it is ended and not yet read. start_counting
 * reads an entry in state 2 and begins its query again; stop_counting ends it and moves the
 * counter to its next slot.
 */
#include "core/OGL/OGL_pixel_counter.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_extensions.h"

int OGL_pixel_counter::s_unused_base = 0;

UTL_stat kill_counters("perf/kill_counters", STAT_SETTING, 0.0f);

static_assert(OGL_PIXEL_COUNTER_LIMIT * 3 == OGL_QUERY_COUNT, "three query slots per counter");

// Not-a-number counts as a request to suspend, like any value other than 0.
static bool counting_suspended()
{
    // NaN compares unequal to 0, so it suspends counting too.
    return !(kill_counters.value == 0.0f);
}

// A multisampled count in whole pixels: levels 1 to 4 have 2, 4, 8 and 16 samples a pixel.
static int samples_to_pixels(int samples)
{
    const int level = OGL_actual_fsaa();
    // Level 2, for example, divides by 4; any level outside 1 to 4 leaves the count as it is.
    return level >= 1 && level <= 4 ? samples / (1 << level) : samples;
}

OGL_pixel_counter::OGL_pixel_counter(unsigned target) : m_number(s_unused_base++), m_target(target) {}

float OGL_pixel_counter::start_counting()
{
    if (counting_suspended() || m_number >= OGL_PIXEL_COUNTER_LIMIT)
        return static_cast<float>(m_last_result);
    OGL_context* gl = OGL_current_ctx_for_thread();
    const int entry = m_number * 3 + m_slot;
    // A slot used for the first time has no result yet, so m_last_result keeps its earlier value.
    if (gl->query_state[entry] == 2)
    {
        GLint result = 0;
        glExt.glGetQueryObjectiv(gl->queries[entry], GL_QUERY_RESULT, &result);
        m_last_result = m_target == GL_SAMPLES_PASSED ? samples_to_pixels(result) : result;
    }
    glExt.glBeginQuery(m_target, gl->queries[entry]);
    gl->query_state[entry] = 1;
    return static_cast<float>(m_last_result);
}

void OGL_pixel_counter::stop_counting()
{
    if (counting_suspended() || m_number >= OGL_PIXEL_COUNTER_LIMIT)
        return;
    OGL_context* gl = OGL_current_ctx_for_thread();
    const int entry = m_number * 3 + m_slot;
    // stop_counting ends only a query that start_counting began on this slot, so a start that
    // returned early is not ended.
    if (gl->query_state[entry] != 1)
        return;
    glExt.glEndQuery(m_target);
    gl->query_state[entry] = 2;
    // The slot advances only after a query ends, so a slot comes round again after three
    // start/stop pairs.
    m_slot = (m_slot + 1) % 3;
}
