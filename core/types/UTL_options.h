#pragma once

#include <string>

// The command line's options as the code below their reader sees them. The reader
// (core/files/UTL_cmdline.h) installs the global `cmdline` as the source as soon as any command line holds
// an option; until then no option is given. Reads follow the reader's rules: filled once at start-up, read
// afterwards from any thread without locking.

struct UTL_option_source
{
    bool (*has_option)(const std::string& key);
    std::string (*get_option)(const std::string& key);
};

// Installs `source` (null removes it). Any thread.
void UTL_set_option_source(const UTL_option_source* source);

// Whether the option `key` ("--lang", "-h") was given.
bool UTL_has_option(const std::string& key);

// The option's value; empty when the option is absent or has no value.
std::string UTL_get_option(const std::string& key);
