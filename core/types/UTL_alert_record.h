#pragma once

#include <string>
#include <vector>

// What an alert is, apart from raising it (UTL_alert.h): its modes, its record and the text of its box.
// The shell's hooks (hl_shell.h) take and show the record.

enum MACIBM_alert_mode_t
{
    alert_mode_language = 0, // language choice
    alert_mode_warning = 1,  // logged; the caller continues
    alert_mode_fatal = 2,    // shut down, exit status 2 (ALERT_FATAL_EXIT_STATUS)
    alert_mode_assert = 3    // source location shown, shut down, exit status 1
};

// A fatal alert's exit status: a failure, so that whoever started the program sees that it stopped.
constexpr int ALERT_FATAL_EXIT_STATUS = 2;

// What the box would show; handed to the recorder that tests install.
struct alert_record
{
    std::string line1, line2, line3, line4;
    MACIBM_alert_mode_t mode = alert_mode_warning;
    std::string source;
    int line = 0;
};

// The box's text as the log shows it, one entry per line without line end: a rule, the four lines and
// the source location "(file.cpp:12)", each after "| ", and a closing rule.
std::vector<std::string> MACIBM_alert_box_lines(const alert_record& record);
