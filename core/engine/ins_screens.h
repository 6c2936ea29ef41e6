#pragma once

#include <deque>
#include <string>
#include <vector>

// The engine's two modal questions. The legacy UI shows them as screens with their own event loop
// (ins_legacy_screens, app/Installer-f/ins_legacy_screens.h, which the program's entry installs); in
// headless runs and tests a scripted implementation answers them, and it is the one installed at start.
//
// Threads: main thread only. The caller of ins_set_screens owns the implementation it installs and
// keeps it alive while it is installed.

// Answers of select_alert.
enum
{
    SELECT_REPLACE = 1,        // replace, or delete, the old file
    SELECT_KEEP = 2,           // keep the old file
    SELECT_CANCEL = 3,         // cancel the whole installation; also the answer when the screen was closed
    SELECT_REPLACE_FOLDER = 4, // replace or delete every old file of this folder
    SELECT_KEEP_FOLDER = 5     // keep every old file of this folder
};

// Answers of abort_alert.
enum
{
    ABORT_SECOND = 0, // the second button (the choice that goes on)
    ABORT_FIRST = 1,  // the first button (the choice that ends the run)
    ABORT_CLOSED = 3  // the screen's window was closed from elsewhere
};

class ins_screens_class
{
public:
    virtual ~ins_screens_class() = default;

    // One question about a locally changed file at the full path `path`, to be installed over
    // (`removing` 0) or deleted (`removing` 1). Returns 1 to 5 (SELECT_*).
    virtual int select_alert(const std::string& path, int removing) = 0;

    // A message with two choices, each with a note. Returns ABORT_FIRST, ABORT_SECOND or ABORT_CLOSED.
    // The texts are shown as given (the caller translates them).
    virtual int abort_alert(const std::string& message, const std::string& label_a, const std::string& note_a,
                            const std::string& label_b, const std::string& note_b) = 0;
};

// Answers from lists given in advance, and records every question asked. When its list is empty a
// question gets the fallback answer, 3 unless set: what a screen closed from elsewhere answers, so an
// unscripted question cancels rather than overwrites or deletes anything.
class ins_scripted_screens : public ins_screens_class
{
public:
    struct select_question
    {
        std::string path;
        int removing;
    };
    struct abort_question
    {
        std::string message, label_a, note_a, label_b, note_b;
    };

    void push_select_answer(int answer) { m_select_answers.push_back(answer); }
    void push_abort_answer(int answer) { m_abort_answers.push_back(answer); }
    void set_select_fallback(int answer) { m_select_fallback = answer; }
    void set_abort_fallback(int answer) { m_abort_fallback = answer; }

    const std::vector<select_question>& select_questions() const { return m_select_questions; }
    const std::vector<abort_question>& abort_questions() const { return m_abort_questions; }

    int select_alert(const std::string& path, int removing) override;
    int abort_alert(const std::string& message, const std::string& label_a, const std::string& note_a,
                    const std::string& label_b, const std::string& note_b) override;

private:
    std::deque<int> m_select_answers;
    std::deque<int> m_abort_answers;
    int m_select_fallback = SELECT_CANCEL;
    int m_abort_fallback = ABORT_CLOSED;
    std::vector<select_question> m_select_questions;
    std::vector<abort_question> m_abort_questions;
};

// Installs the implementation that answers the questions; null puts back the program's own scripted
// one (no answers given: every question gets 3). Returns the one installed before.
ins_screens_class* ins_set_screens(ins_screens_class* screens);

// Ask the installed implementation.
int select_alert(std::string path, int removing);
int abort_alert(std::string message, std::string label_a, std::string note_a, std::string label_b,
                std::string note_b);
