#pragma once

#include "core/engine/ins_screens.h"

#include <cstdint>
#include <string>
#include <vector>

// The headless engine driver's command line: a command word, then options in the program's own
// "--key=value" form. See engine_help_text() for what each means.

enum class engine_command
{
    none,
    install,
    update,
    checksum
};

// Which files of the release a run considers.
enum class engine_filter
{
    full, // simulator files, scenery files, both scenery classes and every offered tile
    demo  // the simulator's own files only, as the demo wizard installs them
};

// The longest wait an option may set: one day.
constexpr double ENGINE_MAX_WAIT_SECONDS = 86400;

// The most disk writer threads the tool asks for.
constexpr int ENGINE_WRITER_THREADS_MAX = 64;

struct engine_options
{
    engine_command command = engine_command::none;
    std::string lookup;               // host or host:port of the lookup endpoint
    std::string dest;                 // absolute installation folder, ending in "/"
    std::string release;              // "demo", "final" or "beta"
    int os = 3;                       // target system: 0 all, 1 Mac, 2 Windows, 3 Linux
    std::string manifest;             // checksum: the manifest file ("directory.txt" or its zip)
    std::vector<std::string> discs;   // absolute disc roots ending in "/", disc 0 first; empty: network
    bool continue_on_failure = false; // answer of the failure question
    engine_filter filter = engine_filter::full;
    int local_change_answer = SELECT_CANCEL; // answer of the question about a locally changed file
    // Waits of the engine, in seconds, at most ENGINE_MAX_WAIT_SECONDS; negative keeps the engine's own
    // value.
    double stall_seconds = -1;
    double penalty_seconds = -1;
    double connect_seconds = -1;
    // The stream threshold in bytes (core/installer/ins_timing.h); negative keeps the engine's own.
    int64_t stream_bytes = -1;
    // Transfers in flight per download server, 1 to INS_MAX_TRANSFERS_PER_SERVER; 0 keeps the engine's own
    // value.
    int transfers_per_server = 0;
    // Threads of the disk writer, 1 to ENGINE_WRITER_THREADS_MAX; 0 keeps the engine's own value.
    int writer_threads = 0;
};

// True when the arguments ask for the help text (no argument at all, "-h" or "--help").
bool engine_wants_help(int argc, const char* const* argv);

// Reads the command word and the options. Returns "" when they make a valid run, else the problem: an
// option the tool does not know (any "--pref:<key>" is known) or a value it does not take is one.
// Relative folders are taken relative to the current folder.
std::string engine_parse_options(int argc, const char* const* argv, engine_options& out);

// What the program prints for --help: the commands, the options and the output it writes.
const char* engine_help_text();
