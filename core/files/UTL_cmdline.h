#pragma once

#include <map>
#include <string>

// The process's option table: one entry per option key ("--lang", "-h"), each with a value that is
// empty when the argument had no "=". Keys are compared byte by byte; a key given twice keeps the later
// value. The global `cmdline` is filled once, on the main thread, at the very start of start-up before
// any other thread exists; afterwards it is only read, from any thread, without locking.
class UTL_cmdline
{
public:
    // What the immediate-exit options ask for: the text for standard output and whether the process
    // then ends with status 0.
    struct exit_action
    {
        bool exits = false;
        std::string output;
    };

    // Adds every argument after the program name (argv[0]) to the table, then runs init_common (which
    // may end the process). Each argument splits at its first "="; a value with a double quote at both
    // ends loses that one pair; an argument with an empty key is ignored.
    void init_unix(int argc, const char* const* argv);

    // The same for a command line received as one text: arguments are separated by white space and
    // may be wrapped in double quotes; a value may be quoted on its own.
    void init_win(const std::string& command_line);

    // The parsing steps of init_unix and init_win alone, without init_common.
    void parse_unix(int argc, const char* const* argv);
    void parse_win(const std::string& command_line);

    // Handles the immediate-exit options ("--cmnds", "--version", "--fps_test" without "--load_smo",
    // "-h"/"--help", first match wins): prints what exit_options() gives and ends the process with
    // status 0; returns when none applies.
    void init_common();

    // The decision of init_common without its effect.
    exit_action exit_options() const;

    bool has_option(const std::string& key) const;

    // The value of `key`; empty when the key is absent or has no value.
    std::string get_option(const std::string& key) const;

    // Replaces the contents of `out` with a copy of every option.
    void get_options(std::map<std::string, std::string>& out) const;

    // True when the global `cmdline` marks a scripted run ("--fps_test", "--qa_script" or "--script").
    static bool no_alerts();

private:
    void add_option(const std::string& key, const std::string& value);

    std::map<std::string, std::string> m_options;
};

extern UTL_cmdline cmdline;
