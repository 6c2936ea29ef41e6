/*
 * Turns the engine tool's command line into an engine_options and holds its help text.
 * engine_parse_options resets the options, takes the command from argv[1], hands the rest to
 * UTL_cmdline, and refuses any key that is neither in KNOWN_OPTIONS nor a "--pref:" key. It then
 * requires --dest and runs a fixed list of readers in order. Each reader fills its own fields and
 * returns "" or a problem text, and the first problem is what the caller sees. Readers that depend
 * on the command word need out.command to be set before the loop runs.
 */
#include "tools/engine/engine_options.h"

#include "core/files/UTL_cmdline.h"
#include "core/installer/UTL_installer.h"
#include "core/installer/ins_timing.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

// The option names, ranges and defaults in this text are written by hand. Keep them in step with
// KNOWN_OPTIONS, the readers below and the defaults in engine_options.
static const char* const HELP_TEXT =
    R"(nimbrel-engine: runs the install engine without a window (a development tool).

Usage:
  nimbrel-engine install  --lookup=HOST:PORT --dest=DIR [options]
  nimbrel-engine update   --lookup=HOST:PORT --dest=DIR [options]
  nimbrel-engine install  --disc=FOLDER[,FOLDER...] --dest=DIR [options]
  nimbrel-engine checksum --manifest=FILE --dest=DIR [--os=N]

install   Does what the installer's wizard does for a run: fetches the server list from the lookup
          endpoint, reads the release's manifest from the first server, checksums DIR, chooses the files,
          makes the folders, registers DIR in the registry of installed copies (in $HOME), deletes the
          files the release no longer has, then runs the install pipeline until it ends. The files of
          the release for the target system that --filter names are taken. A file in DIR whose contents
          match no version of the release is a local change: the question about it is answered as
          --local_changes says (by default "cancel": the run fails without writing anything).
update    The same on an installed copy: only files whose contents differ are fetched, files the release
          removes are deleted. A copy that is already current prints "Result: up to date".
checksum  Reads the manifest FILE (a "directory.txt", or a zip archive holding one) and checksums DIR
          against it. It changes no file of the release, but it removes, from each folder of DIR that it
          reads, the temporary files that ended runs of the installer left there, as the check that
          begins every install and update does.

Options:
  --lookup=HOST[:PORT]   the lookup endpoint that serves /_lookup_10_/server_list_10.txt
  --dest=DIR             the installation folder
  --release=demo|final|beta
                         the release folder of the server list to install (install: demo, update: final)
  --os=0|1|2|3           target system: 0 all, 1 Mac, 2 Windows, 3 Linux (default 3)
  --disc=FOLDER[,...]    install from folders posing as mounted install discs (disc 1 first) instead of
                         the network; when the run needs the next disc the next folder is used
  --server=HOST/PATH, --add_server=HOST/PATH, --server_clone=N, --install_name=FOLDER
                         change the server list as it is read, as in the installer (N at most 64)
  --filter=full|demo     the files to take: full, the whole release (simulator files, scenery, the
                         regional and global scenery classes and every offered tile; the default), or
                         demo, the simulator's own files only, as the demo installer takes them
  --local_changes=cancel|replace|keep
                         answer to the question about a locally changed file: cancel the run (the
                         default), replace (or delete) the file, or keep it as it is
  --on_failure=stop|continue
                         answer to the question asked when a file fails (default stop)
  --stall_seconds=S      abort a transfer after S seconds without data (default 60 for payloads, 30
                         for the server list and the manifest)
  --penalty_seconds=S    real seconds that one second of a server's penalty lasts (default 1)
  --connect_seconds=S    give up connecting after S seconds (default 60)
                         (each S is a number of seconds from 0 to 86400)
  --stream_bytes=N       files and payloads larger than N bytes go straight to disk instead of being
                         held in memory (a whole number; default 67108864, 64 MiB)
  --transfers_per_server=N
                         the most payload transfers in flight to each download server, 1 to 64
                         (default: the setting _transfers_per_server, 32); a server earns them as it
                         answers quickly and gives them back when it slows down or fails
  --writer_threads=N     threads that write the files, 1 to 64 (default one per processor, at most 8)
  --pref:KEY=VALUE       an installer setting for this run, as in the installer

Output (standard output):
  The engine's own developer lines ("Start time: ...", "end time: ...", one timing line per pipeline
  stage, "Preparing the folders: <s> s", its seconds, and "Before the first file: <s> s", seconds
  from the start until the first file was installed) may appear at any point. After an install or update run that installed at least one file from
  the network, the statistics of the run, one "Key: value" line each, in this order:
    Files, Chunks, Total kbytes, DL Time, DL Rate, DL deviation, Retries, Source, Product, Complete,
    Fatal Errors
  checksum prints one line per row of the manifest, "<state> <path>", where state is "ok" (the file
  matches), "missing", "differs" or "skipped" (outside the filter), then "Checked: <n> ok: <n>
  missing: <n> differs: <n>".
  The last line is "Result: complete", "Result: up to date" or "Result: failed: <error text>".
Alerts go to standard error as "Alert: <lines>". On a terminal a progress line is kept on standard error.
Exit status: 0 when the run completed (checksum: when every file could be read), 1 when it failed,
2 for a bad command line (an unknown option or a value an option does not take).
)";

// An argument is compared whole, so "--dest=--help" does not count as a request for help, but
// "--help" in any position does.
bool engine_wants_help(int argc, const char* const* argv)
{
    // Only the program name was given, so the help is printed with status 0 instead of an error.
    if (argc < 2)
        return true;
    // The scan starts at the command word, so "install --help" shows the help and does not run.
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

const char* engine_help_text()
{
    return HELP_TEXT;
}

// Matching is exact and case-sensitive. Any other word yields none, which engine_parse_options
// reports as a bad first argument.
static engine_command command_of(const std::string& word)
{
    if (word == "install")
        return engine_command::install;
    if (word == "update")
        return engine_command::update;
    if (word == "checksum")
        return engine_command::checksum;
    return engine_command::none;
}

// Prefixes a relative path with the current folder and ensures a trailing "/". For example, "inst"
// with current folder /home/u becomes "/home/u/inst/", and "/opt/x" becomes "/opt/x/". No "." or
// ".." is resolved. An empty path yields the current folder.
static std::string absolute_folder(const std::string& path)
{
    std::string out = path;
    if (out.empty() || out[0] != '/')
    {
        char cwd[4096];
        // When the current folder cannot be read, "" is the failure signal callers test for.
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return "";
        out = std::string(cwd) + "/" + out;
    }
    // out cannot be empty here, since it is either the nonempty input or starts with the current
    // folder, so back() is safe.
    if (out.back() != '/')
        out += '/';
    return out;
}

static std::string absolute_file(const std::string& path)
{
    // Reuses the folder rule and then drops the added "/". For example, "directory.txt" becomes
    // "/home/u/directory.txt/" and then "/home/u/directory.txt". A path given with a trailing "/"
    // loses it too.
    const std::string folder = absolute_folder(path);
    // The empty check keeps size() - 1 from wrapping when the current folder could not be read.
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

// A seconds option: absent leaves `out` alone; a value that is not a number from 0 to
// ENGINE_MAX_WAIT_SECONDS is an error (so infinity and NaN are).
static bool read_seconds(const UTL_cmdline& options, const char* key, double& out)
{
    if (!options.has_option(key))
        return true;
    const std::string text = options.get_option(key);
    char* end = nullptr;
    // strtod sets errno only on a range error, so a stale value left by an earlier call must be
    // cleared first or a good number would be refused.
    errno = 0;
    const double value = strtod(text.c_str(), &end);
    // The empty test is needed because strtod on "" stops at the end with 0, which would otherwise
    // pass as zero. isfinite refuses "inf" and "nan", which strtod accepts. A trailing unit such
    // as "5s" leaves *end on 's' and is refused.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0 ||
        value > ENGINE_MAX_WAIT_SECONDS)
        return false;
    out = value;
    return true;
}

// A negative stream_bytes means "keep the engine's value", so a value starting with "-" such as
// "-5" is refused, even though strtoll would accept it. Zero is accepted.
static std::string read_stream_bytes(const UTL_cmdline& options, engine_options& out)
{
    if (!options.has_option("--stream_bytes"))
        return "";
    const std::string text = options.get_option("--stream_bytes");
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    // errno catches a value beyond the range of long long, such as twenty nines, which strtoll
    // reports as ERANGE.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0)
        return "--stream_bytes must be a whole number of bytes";
    out.stream_bytes = value;
    return "";
}

// Splits a comma list into absolute disc roots, keeping their order, so disc 1 stays first.
static std::vector<std::string> split_discs(const std::string& list)
{
    std::vector<std::string> roots;
    size_t begin = 0;
    // The "<=" lets the piece after the last comma be read. For "a,,b," the pieces are a, then
    // empty (skipped), then b, then empty at the end (skipped), giving two roots. "" gives none,
    // which read_source reports.
    while (begin <= list.size())
    {
        size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        if (end > begin)
            roots.push_back(absolute_folder(list.substr(begin, end - begin)));
        begin = end + 1;
    }
    return roots;
}

static std::string read_release(const UTL_cmdline& options, engine_options& out)
{
    // The default depends on the command, so out.command must already be set. The release is set
    // and checked for checksum as well, even though only install and update use it.
    out.release = out.command == engine_command::update ? "final" : "demo";
    if (options.has_option("--release"))
        out.release = options.get_option("--release");
    // A given value passes the same test as the default, and the test is case-sensitive: "Final"
    // is refused.
    if (out.release != "demo" && out.release != "final" && out.release != "beta")
        return "--release must be demo, final or beta";
    return "";
}

static std::string read_os(const UTL_cmdline& options, engine_options& out)
{
    if (!options.has_option("--os"))
        return "";
    const std::string text = options.get_option("--os");
    // Exactly one character is taken, so "03", " 3" and "4" are refused. An absent option keeps
    // the struct's default of 3.
    if (text.size() != 1 || text[0] < '0' || text[0] > '3')
        return "--os must be 0, 1, 2 or 3";
    out.os = text[0] - '0';
    return "";
}

// The three waits are checked in this order, and the first bad one decides the message. An absent
// option keeps -1, which apply_options treats as keeping the engine's own value. The 86400 in the
// messages is ENGINE_MAX_WAIT_SECONDS.
static std::string read_waits(const UTL_cmdline& options, engine_options& out)
{
    if (!read_seconds(options, "--stall_seconds", out.stall_seconds))
        return "--stall_seconds must be a number of seconds from 0 to 86400";
    if (!read_seconds(options, "--penalty_seconds", out.penalty_seconds))
        return "--penalty_seconds must be a number of seconds from 0 to 86400";
    if (!read_seconds(options, "--connect_seconds", out.connect_seconds))
        return "--connect_seconds must be a number of seconds from 0 to 86400";
    return "";
}

static std::string read_source(const UTL_cmdline& options, engine_options& out)
{
    // checksum reads only --manifest. Any --disc or --lookup given with it is accepted by
    // check_known but ignored.
    if (out.command == engine_command::checksum)
    {
        out.manifest = options.get_option("--manifest");
        // An empty text from get_option fails here.
        if (out.manifest.empty())
            return "checksum needs --manifest=FILE";
        out.manifest = absolute_file(out.manifest);
        return "";
    }
    // --disc wins over --lookup. When both are given, lookup stays empty, so apply_options sets no
    // lookup host and the run reads the disc folders.
    if (options.has_option("--disc"))
    {
        out.discs = split_discs(options.get_option("--disc"));
        if (out.discs.empty())
            return "--disc needs at least one folder";
        return "";
    }
    out.lookup = options.get_option("--lookup");
    return out.lookup.empty() ? "install and update need --lookup=HOST:PORT or --disc=FOLDER" : "";
}

static std::string read_failure_answer(const UTL_cmdline& options, engine_options& out)
{
    if (!options.has_option("--on_failure"))
        return "";
    const std::string answer = options.get_option("--on_failure");
    if (answer != "stop" && answer != "continue")
        return "--on_failure must be stop or continue";
    // An absent option keeps false. main turns true into ABORT_SECOND and false into ABORT_FIRST
    // for the failure question.
    out.continue_on_failure = answer == "continue";
    return "";
}

static std::string read_filter(const UTL_cmdline& options, engine_options& out)
{
    if (!options.has_option("--filter"))
        return "";
    const std::string filter = options.get_option("--filter");
    if (filter != "full" && filter != "demo")
        return "--filter must be full or demo";
    // Only the two words are taken. An absent option keeps engine_filter::full.
    out.filter = filter == "demo" ? engine_filter::demo : engine_filter::full;
    return "";
}

static std::string read_local_change_answer(const UTL_cmdline& options, engine_options& out)
{
    // Built once, on first use. The mapped SELECT_* value is handed unchanged to the screens'
    // select fallback in main.
    static const std::map<std::string, int> s_answers = {
        {"cancel", SELECT_CANCEL}, {"replace", SELECT_REPLACE}, {"keep", SELECT_KEEP}};
    if (!options.has_option("--local_changes"))
        return "";
    const auto found = s_answers.find(options.get_option("--local_changes"));
    if (found == s_answers.end())
        return "--local_changes must be cancel, replace or keep";
    // An absent or refused option leaves the struct's SELECT_CANCEL in place.
    out.local_change_answer = found->second;
    return "";
}

// The server list reader takes the clone count itself; a count it would ignore is refused here.
static std::string check_server_clone(const UTL_cmdline& options, engine_options&)
{
    // The unnamed second parameter gives this check the same signature as the readers, so it can
    // sit in the reader list. It stores nothing in engine_options.
    if (!options.has_option("--server_clone"))
        return "";
    const std::string text = options.get_option("--server_clone");
    char* end = nullptr;
    errno = 0;
    const long count = strtol(text.c_str(), &end, 10);
    // Unlike read_count, 0 is allowed here. errno catches a count too large for a long.
    if (text.empty() || *end != '\0' || errno != 0 || count < 0 || count > UTL_SERVER_CLONE_MAX)
        return "--server_clone must be a whole number from 0 to " + std::to_string(UTL_SERVER_CLONE_MAX);
    return "";
}

// A count option `name` from 1 to `most` into `out`, which keeps its value when the option is absent.
static std::string read_count(const UTL_cmdline& options, const char* name, int most, int& out)
{
    if (!options.has_option(name))
        return "";
    const std::string text = options.get_option(name);
    char* end = nullptr;
    errno = 0;
    // For example, "--writer_threads=8" gives 8, while "0" or "65" (with most at 64) are refused.
    // Because the value lies within 1 to most, the cast to int cannot overflow.
    const long count = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || count < 1 || count > most)
        return std::string(name) + " must be a whole number from 1 to " + std::to_string(most);
    out = static_cast<int>(count);
    return "";
}

static std::string read_transfers(const UTL_cmdline& options, engine_options& out)
{
    // These wrappers bind the option name and its upper bound so that each has the two-argument
    // reader signature the parse loop needs.
    return read_count(options, "--transfers_per_server", INS_MAX_TRANSFERS_PER_SERVER,
                      out.transfers_per_server);
}

static std::string read_writers(const UTL_cmdline& options, engine_options& out)
{
    return read_count(options, "--writer_threads", ENGINE_WRITER_THREADS_MAX, out.writer_threads);
}

// A new option needs an entry here as well as a reader. Otherwise check_known refuses it before
// any reader runs.
static const char* const KNOWN_OPTIONS[] = {"--lookup",          "--dest",
                                            "--release",         "--os",
                                            "--manifest",        "--disc",
                                            "--on_failure",      "--filter",
                                            "--local_changes",   "--stall_seconds",
                                            "--penalty_seconds", "--connect_seconds",
                                            "--server",          "--add_server",
                                            "--server_clone",    "--install_name",
                                            "--stream_bytes",    "--transfers_per_server",
                                            "--writer_threads"};

static bool is_known_option(const std::string& key)
{
    // A key needs at least one character after "--pref:", so a bare "--pref:" is unknown. compare
    // stays in range even for keys shorter than 7 characters.
    if (key.compare(0, 7, "--pref:") == 0 && key.size() > 7)
        return true;
    for (const char* known : KNOWN_OPTIONS)
        if (key == known)
            return true;
    return false;
}

// Every argument after the command word must be an option of the tool.
static std::string check_known(const UTL_cmdline& options)
{
    // The options come back in a std::map, so an unknown key is reported in alphabetical order,
    // not in the order it was typed.
    std::map<std::string, std::string> all;
    options.get_options(all);
    for (const auto& option : all)
        if (!is_known_option(option.first))
            return "unknown option " + option.first;
    return "";
}

std::string engine_parse_options(int argc, const char* const* argv, engine_options& out)
{
    // Resetting first means a reused engine_options starts from the defaults and no field survives
    // from an earlier parse.
    out = engine_options();
    // The argc test keeps argv[1] from being read when only the program name was given.
    out.command = argc > 1 ? command_of(argv[1]) : engine_command::none;
    if (out.command == engine_command::none)
        return "the first argument must be install, update or checksum";
    UTL_cmdline options;
    // The command word stands where the program name would: only the options enter the table.
    options.parse_unix(argc - 1, argv + 1);
    const std::string unknown = check_known(options);
    if (!unknown.empty())
        return unknown;
    // --dest is checked before the readers, so a missing folder is reported ahead of any option
    // value problem.
    out.dest = options.get_option("--dest");
    if (out.dest.empty())
        return "--dest=DIR is needed";
    // The value is made absolute before the readers run. If the current folder cannot be read,
    // dest becomes "" and the failure is reported only after the readers have passed.
    out.dest = absolute_folder(out.dest);
    // Every entry must have the type (const UTL_cmdline&, engine_options&) returning std::string
    // for the initializer list to form. Order matters for messages, since the first problem
    // returned leaves the later readers unrun and out only partly filled.
    for (auto read :
         {read_release, read_os, read_waits, read_source, read_failure_answer, read_filter,
          read_local_change_answer, check_server_clone, read_stream_bytes, read_transfers, read_writers})
    {
        const std::string problem = read(options, out);
        if (!problem.empty())
            return problem;
    }
    // An empty dest here can only come from a failed read of the current folder.
    return out.dest.empty() ? "the current folder cannot be read" : "";
}
