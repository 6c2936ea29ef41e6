#pragma once

#include <string>
#include <vector>

// The command table: actions that keys (and later menus) trigger by number. A command's number is its
// index in the table; its name is a slash-separated path such as "sim/operation/quit" and its
// description is English text, translated only where it is shown. The table starts with the default
// commands and only grows. Main thread only; the start-up listing reads it before any other thread exists.
class cmnd_class
{
public:
    cmnd_class();

    // Appends a command and returns its number. Repeated names are allowed.
    int add_cmd(const std::string& name, const std::string& description);

    int count() const { return static_cast<int>(names.size()); }

    // Name and description of an existing command; `command` must be 0 to count() - 1.
    const std::string& name(int command) const { return names.at(static_cast<size_t>(command)); }
    const std::string& description(int command) const { return descs.at(static_cast<size_t>(command)); }

    // Empties `out`, then fills it in byte order and without repeats with the next path component of every
    // command name that is longer than `prefix` and begins with it: the text after the prefix up to and
    // including the next "/", or the rest of the name when no "/" follows.
    void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const;

private:
    std::vector<std::string> names;
    std::vector<std::string> descs;
};

extern cmnd_class cmnd;
