// labels: unit
#include "core/files/UTL_commands.h"

#include "core/thread/qtim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using names = std::vector<std::string>;

// Returns a fresh table: the three default commands, then the extra names in order, each with an
// empty description.
static cmnd_class table_with(const names& extra)
{
    cmnd_class table;
    for (const std::string& name : extra)
        table.add_cmd(name, "");
    return table;
}

// A table starts with three commands, numbered 0 to 2.
TEST(CommandTable, StartsWithTheDefaultCommands)
{
    const cmnd_class table;
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.name(0), "sim/none/none");
    EXPECT_EQ(table.description(0), "Do nothing at all!");
    EXPECT_EQ(table.name(1), "sim/operation/quit");
    EXPECT_EQ(table.description(1), "Quit the simulation.");
    EXPECT_EQ(table.name(2), "sim/operation/screenshot");
    EXPECT_EQ(table.description(2), "Take a screenshot.");
}

// add_cmd makes no duplicate check: the same name takes the next free number again.
TEST(CommandTable, AddedCommandsTakeTheNextNumber)
{
    cmnd_class table;
    EXPECT_EQ(table.add_cmd("a/b", "First."), 3);
    EXPECT_EQ(table.add_cmd("a/b", ""), 4);
    EXPECT_EQ(table.name(4), "a/b");
    EXPECT_EQ(table.description(3), "First.");
    EXPECT_EQ(table.description(4), "");
}

// For each name starting with the prefix, the rest is taken up to and including its next "/", or
// whole if it has none; empty rests are skipped, so "sim/" and "sim/none/none" add nothing;
// repeats are dropped, matching is case-sensitive, and the output vector is cleared first.
TEST(CommandTable, PathListingGivesDistinctNextComponentsInOrderOfFirstAppearance)
{
    const cmnd_class table =
        table_with({"zeta/x", "sim/b_last", "sim/operation/quit_now", "sim/Upper/a", "sim/"});
    struct
    {
        const char* prefix;
        names expected;
    } const cases[] = {
        {"", {"sim/", "zeta/"}},
        {"sim/", {"none/", "operation/", "b_last", "Upper/"}},
        {"sim/operation/", {"quit", "screenshot", "quit_now"}},
        {"sim/operation/quit", {"_now"}},
        {"sim/op", {"eration/"}},
        {"sim/none/none", {}},
        {"nowhere/", {}},
        {"SIM/", {}},
    };
    for (const auto& c : cases)
    {
        names out = {"stale"};
        table.get_cmds_in_path(c.prefix, out);
        EXPECT_EQ(out, c.expected) << "prefix '" << c.prefix << "'";
    }
}

// An unknown or differently cased name gives 0, the same as sim/none/none; aliases are searched
// before names, a second alias of one name replaces the first, and a repeated name resolves to its
// lowest number.
TEST(CommandTable, NameSearchLooksAtAliasesFirstAndFallsBackToNothing)
{
    cmnd_class table;
    const struct
    {
        const char* name;
        int command;
    } before[] = {{"sim/operation/screenshot", 2}, {"sim/operation/Quit", 0}, {"sim/none/none", 0}, {"", 0}};
    for (const auto& c : before)
        EXPECT_EQ(table.get_cmnd_by_name(c.name), c.command) << c.name;

    table.alias_cmd("my/quit", 1);
    EXPECT_EQ(table.get_cmnd_by_name("my/quit"), 1);
    table.alias_cmd("my/quit", 2);
    EXPECT_EQ(table.get_cmnd_by_name("my/quit"), 2) << "a second alias replaces the first";
    table.alias_cmd("sim/operation/quit", 2);
    EXPECT_EQ(table.get_cmnd_by_name("sim/operation/quit"), 2) << "aliases are searched first";

    EXPECT_EQ(table.add_cmd("sim/operation/screenshot", ""), 3);
    EXPECT_EQ(table.get_cmnd_by_name("sim/operation/screenshot"), 2)
        << "a repeated name is found at its first place";
}

// Only commands added after construction are listed, never the three defaults.
TEST(CommandTable, AddedCommandsAreListedAsDynamic)
{
    cmnd_class table;
    EXPECT_TRUE(table.get_dynamically_created_commands().empty());
    EXPECT_EQ(table.add_cmd("a/b", ""), 3);
    EXPECT_EQ(table.get_dynamically_created_commands(), std::vector<int>{3});
    table.add_cmd("a/c", "");
    EXPECT_EQ(table.get_dynamically_created_commands(), (std::vector<int>{3, 4}));
    EXPECT_EQ(s_dynamic_cmnd_enum, "DYNAMIC");
}

// The text is extended to the longest beginning shared by every name that starts with it: ""
// matches all three, which part after "sim/", giving "sim/"; with no match the result is 0 and the
// text is unchanged.
TEST(CommandTable, TabCompletionExtendsToTheLongestSharedBeginning)
{
    const cmnd_class table;
    const struct
    {
        const char* text;
        int completed;
        const char* result;
    } cases[] = {
        {"", 1, "sim/"},
        {"sim/o", 1, "sim/operation/"},
        {"sim/operation/s", 1, "sim/operation/screenshot"},
        {"sim/none/none", 1, "sim/none/none"},
        {"nothing", 0, "nothing"},
        {"SIM/", 0, "SIM/"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(table.tab_complete_cmnd(text), c.completed) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

// The filter is split at blanks and a name is kept only if it holds every word, ignoring case; an
// empty or blank-only filter keeps every name, results follow command numbers, and the output is
// cleared first.
TEST(CommandTable, FilterKeepsNamesHoldingEveryWordInAnyCase)
{
    const cmnd_class table;
    const struct
    {
        const char* filter;
        names expected;
    } cases[] = {
        {"oper QUIT", {"sim/operation/quit"}},
        {"", {"sim/none/none", "sim/operation/quit", "sim/operation/screenshot"}},
        {" \t\n", {"sim/none/none", "sim/operation/quit", "sim/operation/screenshot"}},
        {"sim/operation/screenshot/and/more", {}},
        {"OPERATION", {"sim/operation/quit", "sim/operation/screenshot"}},
        {"none shot", {}},
    };
    for (const auto& c : cases)
    {
        names out = {"stale"};
        table.get_cmnds_by_filter(c.filter, out);
        EXPECT_EQ(out, c.expected) << "filter '" << c.filter << "'";
    }
}

// Counts what a handler hears.
struct counting_handler : cmnd_handler
{
    // Each callback records its event in order, and a hold also keeps the times it was given.
    void handle_press(int command) override { events.push_back("press " + std::to_string(command)); }
    void handle_hold(int command, float held, float frame_time) override
    {
        events.push_back("hold " + std::to_string(command));
        last_held = held;
        last_frame_time = frame_time;
    }
    void handle_release(int command) override { events.push_back("release " + std::to_string(command)); }
    names events;
    float last_held = 0, last_frame_time = 0;
};

// xtim is shared global timing state, so every test starts with a 0.02 s frame and puts elapsed
// and frame time back afterwards.
class CommandPresses : public testing::Test
{
protected:
    void SetUp() override { xtim.frame_time = 0.02f; }
    void TearDown() override
    {
        xtim.elapsed = 0;
        xtim.frame_time = 0.02f;
    }
    cmnd_class table;
};

// hold_step is frame_time times a factor of 1 up to 1 s held, rising in a straight line to 4 at 2
// s and staying there; at 1.5 s the factor is 1 + 3 × 0.5 = 2.5, so 0.05; the release lets the
// next press record a new press time.
TEST_F(CommandPresses, HoldsRepeatFasterTheLongerTheKeyIsHeld)
{
    const struct
    {
        float held;
        float factor;
    } cases[] = {{0.0f, 1}, {0.5f, 1}, {1.0f, 1}, {1.5f, 2.5f}, {2.0f, 4}, {3.0f, 4}};
    for (const auto& c : cases)
    {
        xtim.elapsed = 10;
        table.send_press(2);
        xtim.elapsed = 10 + c.held;
        table.send_hold(2);
        EXPECT_NEAR(table.hold_step, c.factor * 0.02f, 1e-5f) << "held " << c.held;
        table.send_release(2);
    }
}

// The handler gets held time as elapsed minus the first press time, 6.5 − 5 = 1.5, and the plain
// frame time; every release reaches it even when the count is already 0; single_press sends press,
// hold and release in order.
TEST_F(CommandPresses, CountsPressesKeepsTheFirstPressTimeAndTellsTheHandler)
{
    counting_handler handler;
    table.set_cmnd_handler(1, &handler);
    xtim.elapsed = 5;
    table.send_press(1);
    xtim.elapsed = 6;
    table.send_press(1);
    EXPECT_EQ(table.press_count(1), 2);
    EXPECT_FLOAT_EQ(table.press_time(1), 5) << "a second press does not move the press time";
    xtim.elapsed = 6.5f;
    xtim.frame_time = 0.05f;
    table.send_hold(1);
    EXPECT_FLOAT_EQ(handler.last_held, 1.5f);
    EXPECT_FLOAT_EQ(handler.last_frame_time, 0.05f) << "the handler gets the plain frame time";
    table.send_release(1);
    table.send_release(1);
    table.send_release(1);
    EXPECT_EQ(table.press_count(1), 0) << "never below 0";
    EXPECT_EQ(handler.events, (names{"press 1", "press 1", "hold 1", "release 1", "release 1", "release 1"}));

    handler.events.clear();
    table.single_press(1);
    EXPECT_EQ(handler.events, (names{"press 1", "hold 1", "release 1"}));
    EXPECT_EQ(table.press_count(1), 0);
    table.set_cmnd_handler(1, nullptr);
    table.single_press(1);
    EXPECT_EQ(handler.events.size(), 3u) << "no handler, nothing heard";
}

// Starts by clearing the shared solo state; overrides are kept only where they differ from
// s_global_solo, solo_all_cmnds sets the global and empties the table, and unsolo_all_cmnds puts
// the global back to solo_none whatever it is given.
TEST(CommandSolo, OverridesExistOnlyWhereTheyDifferFromTheGlobalSolo)
{
    unsolo_all_cmnds(solo_none);
    solo_one_cmnd(5, solo_none);
    EXPECT_TRUE(s_solo_table.empty());
    solo_one_cmnd(5, solo_id(2));
    EXPECT_EQ(s_solo_table.at(5), solo_id(2));
    solo_all_cmnds(solo_id(2));
    EXPECT_TRUE(s_solo_table.empty());
    EXPECT_EQ(s_global_solo, solo_id(2));
    solo_one_cmnd(5, solo_id(3));
    solo_one_cmnd(5, solo_id(2));
    EXPECT_TRUE(s_solo_table.empty()) << "solo equal to the global drops the override";
    unsolo_one_cmnd(6, solo_none);
    EXPECT_EQ(s_solo_table.at(6), solo_none);
    EXPECT_EQ(is_cmnd_soloed(6, solo_none), 0);
    unsolo_all_cmnds(solo_id(7));
    EXPECT_EQ(s_global_solo, solo_none);
    unsolo_one_cmnd(6, solo_none);
    EXPECT_TRUE(s_solo_table.empty());
}
