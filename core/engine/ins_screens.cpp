/*
 * Routes the engine's two modal questions to the installed implementation, which is a built-in
 * scripted one until ins_set_screens installs another; the scripted one answers from queued lists
 * and records each question.
 */
#include "core/engine/ins_screens.h"

static ins_scripted_screens s_default_screens;
static ins_screens_class* s_screens = &s_default_screens;

// Pops the oldest queued answer; an empty queue yields `fallback` and stays empty, so every later
// question gets it too.
static int next_answer(std::deque<int>& answers, int fallback)
{
    if (answers.empty())
        return fallback;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

int ins_scripted_screens::select_alert(const std::string& path, int removing)
{
    // The question is recorded before it is answered, so it is kept even when the fallback answers
    // it.
    m_select_questions.push_back({path, removing});
    return next_answer(m_select_answers, m_select_fallback);
}

int ins_scripted_screens::abort_alert(const std::string& message, const std::string& label_a,
                                      const std::string& note_a, const std::string& label_b,
                                      const std::string& note_b)
{
    m_abort_questions.push_back({message, label_a, note_a, label_b, note_b});
    return next_answer(m_abort_answers, m_abort_fallback);
}

// ---- Installed implementation ----

ins_screens_class* ins_set_screens(ins_screens_class* screens)
{
    ins_screens_class* const before = s_screens;
    // Null restores the built-in scripted screens, so the two forwarding calls below never see a
    // null pointer.
    s_screens = screens != nullptr ? screens : &s_default_screens;
    return before;
}

int select_alert(std::string path, int removing)
{
    return s_screens->select_alert(path, removing);
}

int abort_alert(std::string message, std::string label_a, std::string note_a, std::string label_b,
                std::string note_b)
{
    return s_screens->abort_alert(message, label_a, note_a, label_b, note_b);
}
