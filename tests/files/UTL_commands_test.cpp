// labels: unit
#include "core/files/UTL_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using names = std::vector<std::string>;

static cmnd_class table_with(const names& extra)
{
    cmnd_class table;
    for (const std::string& name : extra)
        table.add_cmd(name, "");
    return table;
}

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

TEST(CommandTable, AddedCommandsTakeTheNextNumber)
{
    cmnd_class table;
    EXPECT_EQ(table.add_cmd("a/b", "First."), 3);
    EXPECT_EQ(table.add_cmd("a/b", ""), 4);
    EXPECT_EQ(table.name(4), "a/b");
    EXPECT_EQ(table.description(3), "First.");
    EXPECT_EQ(table.description(4), "");
}

TEST(CommandTable, PathListingGivesSortedDistinctNextComponents)
{
    const cmnd_class table =
        table_with({"zeta/x", "sim/b_last", "sim/operation/quit_now", "sim/Upper/a", "sim/"});
    struct
    {
        const char* prefix;
        names expected;
    } const cases[] = {
        {"", {"sim/", "zeta/"}},
        {"sim/", {"Upper/", "b_last", "none/", "operation/"}},
        {"sim/operation/", {"quit", "quit_now", "screenshot"}},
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
