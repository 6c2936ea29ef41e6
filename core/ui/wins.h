#pragma once

#include <string>

// The legacy window state: which legacy window is current, with its title and size in UI units. Every
// screen draws into the current window; a modal screen runs while its own window is current and ends
// when anything else makes another window current. Main thread only.

enum
{
    WIN_MAIN = 0,          // the main window
    WIN_ALERT = 994,       // the alert box
    WIN_SAY_SELECT = 996,  // the question about one locally changed file
    WIN_SAY_ABORT = 997,   // a message with two choices
    WIN_MODAL_FIRST = 991, // the ids of the modal screens, behind which the wizard stands still
    WIN_MODAL_LAST = 1006
};

class wins_class
{
public:
    wins_class();

    // Makes window `id` current with the title and size of its window-table entry. An id without an entry
    // becomes current with an empty title and a size of 0 by 0. Copies the title into `mnw.win_title`, sets
    // `mnw.wheel_clicks` to 0 and allows start-up progress frames (`plot_init_lights`).
    void start_win(int id);

    int current_id() const { return m_id; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    const std::string& title() const { return m_title; }

private:
    void take_entry(int id);

    int m_id = WIN_MAIN;
    float m_width = 0;
    float m_height = 0;
    std::string m_title;
};

extern wins_class wins;
