// labels: unit
#include "core/files/UTL_cmdline.h"

#include "core/files/UTL_translate.h"
#include "core/types/UTL_options.h"
#include "core/files/UTL_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using option_map = std::map<std::string, std::string>;

// Uses the case's own name field as the gtest parameter name, so a failure reads as e.g.
// Cases/CmdlineUnix.quoted_value; the names in each table must therefore be unique and hold only
// letters, digits and underscores.
template <typename Case> static std::string case_name(const testing::TestParamInfo<Case>& tested)
{
    return tested.param.name;
}

// The map starts with a "stale" entry, so every comparison against an expected map also checks
// that get_options clears the map before filling it rather than merging into it.
static option_map options_of(const UTL_cmdline& line)
{
    option_map out{{"stale", "entry"}};
    line.get_options(out);
    return out;
}

// Puts a program name in front because parse_unix skips args[0]; the vector is taken by value, so
// inserting here leaves the case tables untouched.
static UTL_cmdline parsed_unix(std::vector<const char*> args)
{
    args.insert(args.begin(), "nimbrel-installer");
    UTL_cmdline line;
    line.parse_unix(static_cast<int>(args.size()), args.data());
    return line;
}

// One argv row: the test name, the arguments after the program name, and the complete option map
// the parse must give.
struct unix_case
{
    const char* name;
    std::vector<const char*> args;
    option_map expected;
};

// Traced rules: the key ends at the first "=", so "--pref:a=b=c" gives key "--pref:a" and value
// "b=c"; one pair of quotes is stripped only from a value that starts and ends with one, and a
// lone quote counts as both ends; quotes in a key stay; a later duplicate replaces the earlier
// value; an argument with an empty key is dropped, while "-h=" keeps "-h" with an empty value.
static const unix_case s_unix_cases[] = {
    {"none", {}, {}},
    {"value", {"--lang=fr"}, {{"--lang", "fr"}}},
    {"no_value", {"--lang"}, {{"--lang", ""}}},
    {"empty_value", {"--lang="}, {{"--lang", ""}}},
    {"equals_in_value", {"--pref:a=b=c"}, {{"--pref:a", "b=c"}}},
    {"quoted_value", {"--path=\"/home/some one/x\""}, {{"--path", "/home/some one/x"}}},
    {"leading_quote_only", {"--path=\"abc"}, {{"--path", "\"abc"}}},
    {"trailing_quote_only", {"--path=abc\""}, {{"--path", "abc\""}}},
    {"lone_quote", {"--path=\""}, {{"--path", ""}}},
    {"empty_quotes", {"--path=\"\""}, {{"--path", ""}}},
    {"one_pair_removed", {"--path=\"\"a\"\""}, {{"--path", "\"a\""}}},
    {"quote_in_key_kept", {"\"--x\"=1"}, {{"\"--x\"", "1"}}},
    {"later_wins", {"--x=1", "--y", "--x=2"}, {{"--x", "2"}, {"--y", ""}}},
    {"value_then_bare", {"--x=1", "--x"}, {{"--x", ""}}},
    {"case_sensitive", {"--Lang=a", "--lang=b"}, {{"--Lang", "a"}, {"--lang", "b"}}},
    {"empty_keys_ignored", {"", "=value", "=", "-h=", "--ok"}, {{"-h", ""}, {"--ok", ""}}},
};

class CmdlineUnix : public testing::TestWithParam<unix_case>
{
};

// The whole map is compared, so one key too many or too few fails the case.
TEST_P(CmdlineUnix, SplitsArgumentsIntoOptions)
{
    EXPECT_EQ(options_of(parsed_unix(GetParam().args)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdlineUnix, testing::ValuesIn(s_unix_cases), case_name<unix_case>);

// Passed straight to parse_unix without a program name in front, so "--version=1" sits in args[0],
// is skipped, and cannot trigger anything.
TEST(CmdlineUnix, ProgramNameIsNotAnOption)
{
    const char* args[] = {"--version=1", "--x"};
    UTL_cmdline line;
    line.parse_unix(2, args);
    EXPECT_EQ(options_of(line), (option_map{{"--x", ""}}));
}

// get_option gives "" both for an absent key and for a bare one, so only has_option tells them
// apart; lookups match the whole key, never a prefix or a key plus part of its value.
TEST(CmdlineUnix, LookupsDistinguishAbsentFromEmpty)
{
    const UTL_cmdline line = parsed_unix({"--lang", "--pref:a=b=c"});
    EXPECT_TRUE(line.has_option("--lang"));
    EXPECT_EQ(line.get_option("--lang"), "");
    EXPECT_FALSE(line.has_option("--missing"));
    EXPECT_EQ(line.get_option("--missing"), "");
    EXPECT_FALSE(line.has_option("--pref:a=b"));
    EXPECT_EQ(line.get_option("--pref:a"), "b=c");
}

// One command line as a single text, which parse_win must split into arguments itself.
struct win_case
{
    const char* name;
    const char* text;
    option_map expected;
};

// Traced rules: space, tab, CR, LF, VT and FF all end an argument; a quote opens a span in which
// blanks do not split and the quotes themselves are dropped; a closing quote also ends the
// argument, as "\"--k=v\"--j" gives two options; an unterminated quote runs to the end of the
// text; in "--a =b" the blank ends "--a" and "=b" has an empty key, so it is dropped.
static const win_case s_win_cases[] = {
    {"empty", "", {}},
    {"blanks_only", " \t\r\n\v\f ", {}},
    {"plain", "--lang=fr --fast", {{"--lang", "fr"}, {"--fast", ""}}},
    {"all_blank_kinds",
     "--a=x\ty\n--b\r--c\v--d\f--e",
     {{"--a", "x"}, {"y", ""}, {"--b", ""}, {"--c", ""}, {"--d", ""}, {"--e", ""}}},
    {"quoted_value", "--path=\"C:\\My Files\\x\" --n=1", {{"--path", "C:\\My Files\\x"}, {"--n", "1"}}},
    {"quoted_argument", "\"--path=C:\\My Files\\x\" --n=1", {{"--path", "C:\\My Files\\x"}, {"--n", "1"}}},
    {"quoted_argument_and_value", "\"--a=\"b c\"\" --d", {{"--a", "b c"}, {"--d", ""}}},
    {"quoted_bare_key", "\"--verbose\" --n=2", {{"--verbose", ""}, {"--n", "2"}}},
    {"quoted_argument_then_glued", "\"--k=v\"--j", {{"--k", "v"}, {"--j", ""}}},
    {"unterminated_quoted_value", "--t=\"abc def", {{"--t", "abc def"}}},
    {"unterminated_quoted_argument", "\"--t=abc def", {{"--t", "abc def"}}},
    {"lone_quote", "\"", {}},
    {"empty_quoted_value", "--t=\"\" --u", {{"--t", ""}, {"--u", ""}}},
    {"equals_in_value", "--pref:k=v=w", {{"--pref:k", "v=w"}}},
    {"later_wins", "--a=1 --a=2", {{"--a", "2"}}},
    {"empty_keys_ignored", "=x = --b", {{"--b", ""}}},
    {"key_ends_at_blank", "--a =b", {{"--a", ""}}},
};

class CmdlineWin : public testing::TestWithParam<win_case>
{
};

// Unlike parse_unix, nothing is skipped as a program name here: the first word of the text is
// already an option.
TEST_P(CmdlineWin, SplitsTextIntoOptions)
{
    UTL_cmdline line;
    line.parse_win(GetParam().text);
    EXPECT_EQ(options_of(line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdlineWin, testing::ValuesIn(s_win_cases), case_name<win_case>);

// The notice expected word for word when --fps_test is given without --load_smo.
static const char* const s_fps_notice =
    "FRAMERATE TEST\n"
    "A stationary framerate test is not meaningful. Therefore, an fps test must\n"
    "be done while using a replay file.\n"
    "Specify a replay the --load_smo=X option, where X is usually a file in\n"
    "Output/replays/ or Output/movies/\n";
// Only the start of the usage text is compared exactly; its body is checked item by item in
// UsageListsEveryOptionInItsGroup.
static const char* const s_usage_start = "Usage: Nimbrel [options...]\n\n";

// How a case's output is checked: nothing_and_continues expects no exit and empty output, exactly
// compares the whole output, usage compares only the start.
enum class shows
{
    nothing_and_continues,
    exactly,
    usage
};

struct exit_case
{
    const char* name;
    std::vector<const char*> args;
    shows kind;
    const char* output;
};

// The chosen action does not follow the order on the line: --cmnds wins over --version, --version
// over --help, -h and --fps_test, and --fps_test over --help unless --load_smo is also given;
// matching is exact and case-sensitive, so "--Help" and "--versions" do nothing; --cmnds lists the
// next name component below its prefix, so "sim" gives "/", and a complete name gives nothing.
static const exit_case s_exit_cases[] = {
    {"no_options", {}, shows::nothing_and_continues, ""},
    {"unrelated_options", {"--lang=fr", "--Help", "--versions"}, shows::nothing_and_continues, ""},
    {"version", {"--version"}, shows::exactly, "Nimbrel Demo Installer 3.34r1\n"},
    {"version_with_value", {"--version=2"}, shows::exactly, "Nimbrel Demo Installer 3.34r1\n"},
    {"version_before_help", {"--help", "--version", "-h"}, shows::exactly, "Nimbrel Demo Installer 3.34r1\n"},
    {"version_before_fps",
     {"--fps_test=123", "--version"},
     shows::exactly,
     "Nimbrel Demo Installer 3.34r1\n"},
    {"help", {"--help"}, shows::usage, ""},
    {"h", {"-h"}, shows::usage, ""},
    {"fps_test", {"--fps_test=123"}, shows::exactly, s_fps_notice},
    {"fps_before_help", {"--help", "--fps_test"}, shows::exactly, s_fps_notice},
    {"fps_with_replay_and_help", {"--fps_test", "--load_smo=a.smo", "--help"}, shows::usage, ""},
    {"fps_with_replay", {"--fps_test", "--load_smo=a.smo"}, shows::nothing_and_continues, ""},
    {"cmnds_first", {"--version", "--cmnds=sim/", "--help"}, shows::exactly, "none/\noperation/\n"},
    {"cmnds_next_level", {"--cmnds=sim/operation/"}, shows::exactly, "quit\nscreenshot\n"},
    {"cmnds_no_slash", {"--cmnds=sim"}, shows::exactly, "/\n"},
    {"cmnds_empty_prefix", {"--cmnds"}, shows::exactly, "sim/\n"},
    {"cmnds_no_match", {"--cmnds=nothing/here"}, shows::exactly, ""},
    {"cmnds_whole_name", {"--cmnds=sim/none/none"}, shows::exactly, ""},
};

class CmdlineExit : public testing::TestWithParam<exit_case>
{
};

// exits must be true exactly when something is shown; rfind with position 0 returns 0 only when
// the output begins with the usage line.
TEST_P(CmdlineExit, PicksTheFirstExitOption)
{
    const exit_case& c = GetParam();
    const UTL_cmdline::exit_action action = parsed_unix(c.args).exit_options();
    EXPECT_EQ(action.exits, c.kind != shows::nothing_and_continues);
    if (c.kind == shows::usage)
        EXPECT_EQ(action.output.rfind(s_usage_start, 0), 0u) << action.output;
    else
        EXPECT_EQ(action.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdlineExit, testing::ValuesIn(s_exit_cases), case_name<exit_case>);

// Each item is searched from one past where the previous one was found, so the items must appear
// in this order; the headings carry their leading newline, which pins each option inside its
// group.
TEST(CmdlineExit, UsageListsEveryOptionInItsGroup)
{
    const std::string usage = parsed_unix({"-h"}).exit_options().output;
    const char* const in_order[] = {
        "--help",
        "-h",
        "--no_sound",
        "--missing_strings",
        "--lang=<lang code>",
        "--allow_rosetta",
        "\nOPTIONS TO AUTO-CONFIGURE NIM-BREL\n",
        "--pref:<key>=<value>",
        "--dref:<ref>=<value>",
        "\nOPTIONS TO DISABLE HARDWARE ACCELERATION\n",
        "--no_vbos",
        "--no_fbos",
        "--no_pbos",
        "--no_sprites",
        "--no_pixel_counters",
        "--no_aniso_filtering",
        "--no_hw_mipmap",
        "--no_fshaders",
        "--no_vshaders",
        "--no_glsl",
        "--limited_glsl",
        "--unlimited_glsl",
        "--no_threaded_ogl",
        "\nOPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n",
        "--use_vbos",
        "--use_sprites",
        "--use_fshaders",
        "--use_vshaders",
        "--use_glsl",
        "--use_fbos",
        "--force_run",
        "\nFRAMERATE TEST\n",
        "--fps_test=n",
        "--require_fps=n",
        "--qa_script=<file>",
    };
    size_t from = 0;
    for (const char* item : in_order)
    {
        const size_t at = usage.find(item, from);
        ASSERT_NE(at, std::string::npos) << item << " missing or out of order";
        from = at + 1;
    }
    EXPECT_EQ(usage.back(), '\n');
}

// The table lists a level in the order its names were added; the option's listing sorts it itself.
TEST(CmdlineExit, ListsTheCommandsBelowAPrefixInByteOrder)
{
    // Static locals add each probe to the global table only once, even if the test is repeated;
    // zz_probe goes in first, so its number is lower, which ASSERT_LT confirms before the listing
    // is checked for sorting.
    static const int later = cmnd.add_cmd("sim/none/zz_probe", "");
    static const int earlier = cmnd.add_cmd("sim/none/aa_probe", "");
    ASSERT_LT(later, earlier);
    const std::string listing = parsed_unix({"--cmnds=sim/none/"}).exit_options().output;
    std::vector<std::string> lines;
    // Collects each line that ends in "\n"; any text after the last newline would not be
    // collected.
    for (size_t from = 0, end; (end = listing.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(listing.substr(from, end - from));
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lines, sorted) << listing;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "aa_probe"), lines.end()) << listing;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "zz_probe"), lines.end()) << listing;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "none"), lines.end()) << listing;
}

TEST(CmdlineExit, ListsAllCommandsWithDescriptions)
{
    // Three default commands come before anything added, so a probe added here gets at least 3.
    static const int added = cmnd.add_cmd("sim/none/probe_no_description", "");
    ASSERT_GE(added, 3);
    const std::string listing = parsed_unix({"--cmnds=all"}).exit_options().output;
    std::string expected;
    // Each line is the name padded with spaces to 50 characters, one more space, then the
    // description; "sim/none/none" has 13 characters, so 37 padding spaces plus one put the
    // description at column 51, and 51 + 18 characters of "Do nothing at all!" + 1 newline makes
    // the 70 compared below.
    for (int command = 0; command < cmnd.count(); ++command)
        expected += cmnd.name(command) + std::string(50 - cmnd.name(command).size(), ' ') + " " +
                    cmnd.description(command) + "\n";
    EXPECT_EQ(listing, expected);
    EXPECT_EQ(listing.substr(0, 70),
              "sim/none/none                                      Do nothing at all!\n");
    // A command with an empty description still gets its padding and the extra space before the
    // newline.
    EXPECT_NE(listing.find("\nsim/none/probe_no_description                      \n"), std::string::npos);
}

TEST(CmdlineExit, CommandDescriptionsAreTranslated)
{
    // The translation test mode turns every letter into "X", which shows the look-up was made.
    g_debug_trans.value = 1.0f;
    // The global mode is set back right after the call, before any check, so it does not leak into
    // later tests; only the description is translated, the name keeps its text.
    const std::string listing = parsed_unix({"--cmnds=all"}).exit_options().output;
    g_debug_trans.value = 0.0f;
    EXPECT_EQ(listing.substr(0, 70),
              "sim/none/none                                      XX XXXXXXX XX XXXX\n");
}

// Keys missing from the parse are removed and existing keys get the parsed value.
TEST(CmdlineOptions, GetOptionsReplacesTheMapContents)
{
    const UTL_cmdline line = parsed_unix({"--b=2", "--a"});
    option_map out{{"--a", "old"}, {"--zz", "gone"}};
    line.get_options(out);
    EXPECT_EQ(out, (option_map{{"--a", ""}, {"--b", "2"}}));
}

// no_alerts is static and reads the global cmdline, so each case swaps that table in and the
// original is restored afterwards; matches are exact, so "--fps_test_x" and "--scripts" do not
// count.
TEST(CmdlineOptions, NoAlertsReadsTheGlobalTable)
{
    struct
    {
        std::vector<const char*> args;
        bool scripted;
    } const cases[] = {
        {{}, false},
        {{"--fps_test=100"}, true},
        {{"--qa_script=a.txt"}, true},
        {{"--script"}, true},
        {{"--fps_test_x", "--scripts"}, false},
    };
    const UTL_cmdline saved = cmdline;
    for (const auto& c : cases)
    {
        cmdline = parsed_unix(c.args);
        EXPECT_EQ(UTL_cmdline::no_alerts(), c.scripted) << (c.args.empty() ? "(none)" : c.args[0]);
    }
    cmdline = saved;
}

// init_unix and init_win parse and then act on exit options; here --load_smo keeps --fps_test from
// exiting, so both return and their options can be read.
TEST(CmdlineInit, ContinuesWithoutExitOptions)
{
    const char* args[] = {"nimbrel-installer", "--lang=fr", "--fps_test", "--load_smo=x"};
    UTL_cmdline line;
    line.init_unix(4, args);
    EXPECT_EQ(line.get_option("--lang"), "fr");
    UTL_cmdline win;
    win.init_win("--lang=de --server=\"a b\"");
    EXPECT_EQ(win.get_option("--server"), "a b");
}

// The layers below the command line's reader see the global table's options, and only those.
TEST(CmdlineOptions, LayersBelowReadTheGlobalTable)
{
    const UTL_cmdline saved = cmdline;
    const UTL_cmdline other = parsed_unix({"--num_workers=5", "--report_crash"});
    cmdline = parsed_unix({"--num_workers=3", "--fps_test"});
    EXPECT_EQ(UTL_get_option("--num_workers"), "3");
    EXPECT_TRUE(UTL_has_option("--fps_test"));
    EXPECT_FALSE(UTL_has_option("--report_crash"));
    EXPECT_EQ(UTL_get_option("--lang"), "");
    cmdline = UTL_cmdline();
    EXPECT_FALSE(UTL_has_option("--fps_test"));
    EXPECT_EQ(UTL_get_option("--num_workers"), "");
    cmdline = saved;
}

// EXPECT_EXIT runs each call in a child process and requires exit status 0; the empty pattern
// accepts any stderr text; "--cmnds=none/" prints nothing yet still exits, and init_win strips the
// quotes before "--version" is matched.
TEST(CmdlineInitDeathTest, ExitOptionsEndTheProcessWithStatusZero)
{
    const std::vector<std::vector<const char*>> cases = {
        {"p", "--version"}, {"p", "-h"}, {"p", "--help=x"}, {"p", "--fps_test"}, {"p", "--cmnds=none/"}};
    for (const auto& args : cases)
    {
        UTL_cmdline line;
        EXPECT_EXIT(line.init_unix(static_cast<int>(args.size()), args.data()), testing::ExitedWithCode(0),
                    "")
            << args[1];
    }
    UTL_cmdline win;
    EXPECT_EXIT(win.init_win("\"--version\""), testing::ExitedWithCode(0), "");
}
