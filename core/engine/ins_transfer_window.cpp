/*
 * Adapts how many transfers may run at once from their answer times: a quick answer grows the
 * allowance by one up to the cap, a slow one cuts it by a quarter, and a failure drops it to one.
 */
#include "core/engine/ins_transfer_window.h"

#include <algorithm>

static const int s_span_answers = 64;
static const double s_grow_ratio = 2.0;
static const double s_grow_slack_seconds = 0.020;
static const double s_shrink_ratio = 3.0;
static const double s_shrink_slack_seconds = 0.050;

ins_transfer_window::ins_transfer_window(int cap) : m_cap(std::max(cap, 1)) {}

double ins_transfer_window::best_time() const
{
    if (m_earlier_best < 0)
        return m_span_best;
    if (m_span_best < 0)
        return m_earlier_best;
    return std::min(m_span_best, m_earlier_best);
}

void ins_transfer_window::note_time(double seconds)
{
    // The best time is tracked in spans of 64 answers, and the previous span's best stays in use,
    // so the baseline can rise again.
    m_span_best = m_span_best < 0 ? seconds : std::min(m_span_best, seconds);
    if (++m_span_answers < s_span_answers)
        return;
    m_earlier_best = m_span_best;
    m_span_best = -1;
    m_span_answers = 0;
}

void ins_transfer_window::answered(double seconds)
{
    seconds = std::max(seconds, 0.0);
    note_time(seconds);
    m_suspect = false;
    if (m_ignore > 0)
    {
        --m_ignore;
        return;
    }
    const double best = best_time();
    // With a best of 0.1 s, an answer taking up to 0.22 s grows the window; one over 0.35 s with 8
    // allowed cuts it to 6 and ignores the next 7 answers.
    if (seconds <= best * s_grow_ratio + s_grow_slack_seconds)
        m_allowed = std::min(m_allowed + 1, m_cap);
    else if (seconds > best * s_shrink_ratio + s_shrink_slack_seconds)
    {
        m_ignore = m_allowed - 1;
        m_allowed = std::max(m_allowed - std::max(m_allowed / 4, 1), 1);
    }
}

void ins_transfer_window::failed()
{
    m_allowed = 1;
    m_suspect = true;
    m_ignore = 0;
}
