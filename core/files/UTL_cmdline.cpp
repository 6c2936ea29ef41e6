/*
 * Holds the program's command-line options in the global `cmdline`. parse_unix or parse_win turns
 * the arguments into key/value pairs through add_option. init_common then looks for an option that
 * only prints something (command list, version, framerate-test notice, usage) and, if it finds
 * one, ends the process with status 0. Later code asks has_option and get_option, and add_option
 * also points the lower layers' option reads at this same table. A key seen twice keeps its last
 * value, and a key without "=" is present with an empty value.
 */
#include "core/files/UTL_cmdline.h"

#include "core/files/UTL_commands.h"
#include "core/files/UTL_translate.h"
#include "core/types/UTL_options.h"
#include "core/types/UTL_string.h"
#include "core/types/hl_constants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The single table read by the option source and by no_alerts; init_unix or init_win fill it at
// start.
UTL_cmdline cmdline;

// Printed instead of running when --fps_test is given without --load_smo.
static const char* const s_fps_test_notice =
    "FRAMERATE TEST\n"
    "A stationary framerate test is not meaningful. Therefore, an fps test must\n"
    "be done while using a replay file.\n"
    "Specify a replay the --load_smo=X option, where X is usually a file in\n"
    "Output/replays/ or Output/movies/\n";

// Shared with the simulator, so it documents options this program does not read.
static const char* const s_usage_text =
    "Usage: Nimbrel [options...]\n"
    "\n"
    "Flags take the form --flag or --flag=value. The OpenGL options apply to all related\n"
    "applications; the framerate test applies only to the simulator itself.\n"
    "\n"
    "--help, -h\n"
    "    Prints this message listing all command-line options, then quits.\n"
    "--no_sound\n"
    "    Runs without initializing sound.\n"
    "--missing_strings\n"
    "    Logs every string that has no translation in the current language.\n"
    "--lang=<lang code>\n"
    "    Runs in the given language when no language preference is saved,\n"
    "    bypassing system-language detection.\n"
    "--allow_rosetta\n"
    "    Allows running under PPC emulation on an x86 Macintosh.\n"
    "\n"
    "OPTIONS TO AUTO-CONFIGURE NIM-BREL\n"
    "--pref:<key>=<value>\n"
    "    Sets one preference to the given value; may be repeated.\n"
    "--dref:<ref>=<value>\n"
    "    Sets a simulator data reference at start-up.\n"
    "\n"
    "OPTIONS TO DISABLE HARDWARE ACCELERATION\n"
    "Use these to work around graphics drivers that crash or draw incorrectly;\n"
    "each one turns off one feature of the graphics card.\n"
    "--no_vbos\n"
    "    No vertex buffer objects.\n"
    "--no_fbos\n"
    "    No framebuffer objects.\n"
    "--no_pbos\n"
    "    No pixel buffer objects.\n"
    "--no_sprites\n"
    "    No point sprites.\n"
    "--no_pixel_counters\n"
    "    No occlusion-query pixel counters.\n"
    "--no_aniso_filtering\n"
    "    No anisotropic texture filtering.\n"
    "--no_hw_mipmap\n"
    "    Mipmaps are built on the CPU instead of the GPU.\n"
    "--no_fshaders\n"
    "    No fragment shaders.\n"
    "--no_vshaders\n"
    "    No vertex shaders.\n"
    "--no_glsl\n"
    "    No GLSL.\n"
    "--limited_glsl\n"
    "    Shaders act as on the most limited GLSL hardware.\n"
    "--unlimited_glsl\n"
    "    Advanced shaders even on first-generation hardware.\n"
    "--no_threaded_ogl\n"
    "    No OpenGL from multiple threads.\n"
    "\n"
    "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n"
    "Use these to force features that are turned off for your graphics card;\n"
    "they may crash the program or draw incorrectly.\n"
    "--use_vbos\n"
    "    Forces vertex buffer objects.\n"
    "--use_sprites\n"
    "    Forces point sprites.\n"
    "--use_fshaders\n"
    "    Forces fragment shaders.\n"
    "--use_vshaders\n"
    "    Forces vertex shaders.\n"
    "--use_glsl\n"
    "    Forces GLSL.\n"
    "--use_fbos\n"
    "    Forces framebuffer objects.\n"
    "--force_run\n"
    "    Runs even on hardware below the minimum requirements.\n"
    "\n"
    "FRAMERATE TEST\n"
    "--fps_test=n\n"
    "    Framerate test mode with a three-digit test number; runs 90 seconds and\n"
    "    logs three framerates.\n"
    "--require_fps=n\n"
    "    After --fps_test: one 30-second test; the exit status is 0 when the\n"
    "    measured framerate is above n, else 1.\n"
    "--qa_script=<file>\n"
    "    Runs time-based commands from a text file to monitor performance.\n";

// The six characters isspace accepts in the C locale, without depending on the locale.
static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static std::string list_all_commands()
{
    std::string out;
    for (int command = 0; command < cmnd.count(); ++command)
    {
        const std::string& description = cmnd.description(command);
        // An empty description is shown empty rather than translated. Each line is the name padded
        // to 50 columns, then the description.
        const std::string shown =
            description.empty() ? description : UTL_translate_string(description, TRANSLATE_ROW_NOMINATIVE);
        out += stl_printf("%-50s %s\n", cmnd.name(command).c_str(), shown.c_str());
    }
    return out;
}

static std::string list_commands_below(const std::string& prefix)
{
    std::vector<std::string> components;
    // The names get_cmds_in_path reports for the prefix, sorted, one per line.
    cmnd.get_cmds_in_path(prefix, components);
    std::sort(components.begin(), components.end());
    std::string out;
    for (const std::string& component : components)
        out += component + "\n";
    return out;
}

// Removes one pair of double quotes wrapping the whole value; a lone quote counts as such a pair.
static std::string strip_outer_quotes(const std::string& value)
{
    // '"a b"' gives 'a b'; '"abc' is kept as given; a lone '"' gives the empty string.
    if (value.empty() || value.front() != '"' || value.back() != '"')
        return value;
    return value.size() == 1 ? std::string() : value.substr(1, value.size() - 2);
}

static bool global_has_option(const std::string& key)
{
    return cmdline.has_option(key);
}

static std::string global_get_option(const std::string& key)
{
    return cmdline.get_option(key);
}

// The layers below this one read options through core/types/UTL_options.h. A table holds options only
// once one was added here, so serving them from then on answers every read as the global table would.
static const UTL_option_source s_global_options{global_has_option, global_get_option};

void UTL_cmdline::add_option(const std::string& key, const std::string& value)
{
    // Set on every call, even for an empty key, which is then dropped; a repeated key keeps its
    // last value.
    UTL_set_option_source(&s_global_options);
    if (!key.empty())
        m_options[key] = value;
}

void UTL_cmdline::init_unix(int argc, const char* const* argv)
{
    // Parsing must come first, because init_common decides from the table whether to print and
    // exit.
    parse_unix(argc, argv);
    init_common();
}

void UTL_cmdline::parse_unix(int argc, const char* const* argv)
{
    // argv[0] is skipped. The key ends at the first "=", so "--pref:a=b=c" gives key "--pref:a"
    // and value "b=c".
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos)
            add_option(argument, std::string());
        else
            add_option(argument.substr(0, equals), strip_outer_quotes(argument.substr(equals + 1)));
    }
}

// Reads from `pos` up to (not including) the first byte for which `stop` holds, or to the end.
template <typename Stop> static std::string read_until(const std::string& text, size_t& pos, Stop stop)
{
    const size_t start = pos;
    while (pos < text.size() && !stop(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

static void skip_quote(const std::string& text, size_t& pos)
{
    if (pos < text.size() && text[pos] == '"')
        ++pos;
}

void UTL_cmdline::init_win(const std::string& command_line)
{
    parse_win(command_line);
    init_common();
}

void UTL_cmdline::parse_win(const std::string& command_line)
{
    // Splits on blanks, with double quotes as in a Windows command line: `--lang=fr "--pref:x=a b"
    // --load_smo="my file"` gives --lang = fr, --pref:x = a b and --load_smo = my file.
    size_t pos = 0;
    for (;;)
    {
        while (pos < command_line.size() && is_blank(command_line[pos]))
            ++pos;
        if (pos >= command_line.size())
            break;
        const bool quoted = command_line[pos] == '"';
        if (quoted)
            ++pos;
        // In a quoted argument the closing quote ends the key too, so that it never becomes part of it.
        const std::string key = read_until(
            command_line, pos, [quoted](char c) { return c == '=' || is_blank(c) || (quoted && c == '"'); });
        std::string value;
        // A key without "=" gets an empty value; for a quoted argument such as '"--no_sound"', the
        // closing quote ends the key.
        if (pos < command_line.size() && command_line[pos] == '=')
        {
            ++pos;
            if (pos < command_line.size() && command_line[pos] == '"')
            {
                ++pos;
                // A quoted value may hold blanks and "=", and ends only at the next '"' or at the
                // end of the text.
                value = read_until(command_line, pos, [](char c) { return c == '"'; });
                skip_quote(command_line, pos);
            }
            else if (quoted)
                value = read_until(command_line, pos, [](char c) { return c == '"'; });
            else
                value = read_until(command_line, pos, is_blank);
        }
        // The closing quote of a quoted argument is consumed here so it cannot open a new argument.
        if (quoted)
            skip_quote(command_line, pos);
        add_option(key, value);
    }
}

// The options are checked in a fixed order and only the first match is acted on: with both --help
// and --version, only the version is printed.
UTL_cmdline::exit_action UTL_cmdline::exit_options() const
{
    exit_action action;
    action.exits = true;
    if (has_option("--cmnds"))
    {
        const std::string which = get_option("--cmnds");
        // --cmnds=all lists every command with its description; any other value, empty included,
        // lists the names under that path.
        action.output = which == "all" ? list_all_commands() : list_commands_below(which);
    }
    else if (has_option("--version"))
        action.output = std::string(installer_title) + "\n";
    else if (has_option("--fps_test") && !has_option("--load_smo"))
        action.output = s_fps_test_notice;
    else if (has_option("-h") || has_option("--help"))
        action.output = s_usage_text;
    else
        action.exits = false;
    return action;
}

void UTL_cmdline::init_common()
{
    const exit_action action = exit_options();
    if (!action.exits)
        return;
    // Reached only when an exit option was found: its text goes to stdout, which is flushed, and
    // the process ends with status 0 without returning to the caller.
    fwrite(action.output.data(), 1, action.output.size(), stdout);
    fflush(stdout);
    exit(0);
}

bool UTL_cmdline::has_option(const std::string& key) const
{
    // Presence only: an option given as "--x" or as "--x=" counts the same.
    return m_options.count(key) != 0;
}

std::string UTL_cmdline::get_option(const std::string& key) const
{
    const auto found = m_options.find(key);
    return found == m_options.end() ? std::string() : found->second;
}

void UTL_cmdline::get_options(std::map<std::string, std::string>& out) const
{
    // Replaces `out` with a copy of the whole table.
    out = m_options;
}

bool UTL_cmdline::no_alerts()
{
    // Any of these options counts, whatever its value.
    return cmdline.has_option("--fps_test") || cmdline.has_option("--qa_script") ||
           cmdline.has_option("--script");
}
