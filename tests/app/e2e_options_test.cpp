// labels: net
// nimbrel-engine's choices and its command line: the answer to the question about a locally changed
// file, the release filter, an installation folder that differs from an existing folder only in letter
// case, the transfers kept in flight per server, the texts of reader failures, and command lines it must
// refuse before doing anything.
#include "tests/app/e2e_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include "core/files/UTL_error.h"
#include "core/installer/UTL_installer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string README_1 = "Nimbrel demo\n";
const std::string README_2 = "Nimbrel demo, second release\n";

class E2eOptions : public E2eTest
{
protected:
    void prepare() override
    {
        test_put_file(m_tree, "README.txt", README_1);
        test_put_file(m_tree, "Nimbrel-x86_64", e2e_random_bytes(20000, 1), 0755);
        test_put_file(m_tree, "plain/p.dat", e2e_random_bytes(1000, 2));
        m_server = std::make_unique<NginxServer>(m_web);
        ASSERT_TRUE(m_server->start()) << m_server->error();
    }

    std::string lookup() const { return "--lookup=" + host(m_server->port()); }

    // The files and links of an installed copy, by relative path.
    static std::vector<std::string> files_of(const std::string& copy)
    {
        std::vector<std::string> files;
        for (const auto& [rel, entry] : e2e_read_tree(copy))
            if (entry.type != 'd')
                files.push_back(rel);
        return files;
    }

    // Every entry of a tree with its type and contents.
    static std::map<std::string, std::string> snapshot(const std::string& root)
    {
        std::map<std::string, std::string> entries;
        for (const auto& [rel, entry] : e2e_read_tree(root))
            entries[rel] = entry.type + entry.contents;
        return entries;
    }

    std::string registry() const { return test_read_file(m_home + ".nim-brel/nim-brel_install_10.txt"); }

    std::unique_ptr<NginxServer> m_server;
};

// ---- The question about a locally changed file -------------------------------------------------------

struct local_change_case
{
    const char* name;
    const char* option;       // null: the default answer
    int status;               // of the update
    const std::string readme; // what README.txt holds afterwards
    const char* dropped_file; // what the file the release dropped holds afterwards; null: deleted
    bool updated;             // the release's new file is installed
};

void PrintTo(const local_change_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eLocalChanges : public E2eOptions, public testing::WithParamInterface<local_change_case>
{
};

// Two files were changed by hand: one the next release changes, one it drops. Each is a local change,
// and the answer decides for both.
TEST_P(E2eLocalChanges, TheAnswerDecidesForEveryChangedFile)
{
    const local_change_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const test_temp_dir dest_folder{"local"};
    const std::string dest = dest_folder + "copy/";
    const e2e_run first = engine({"install", lookup(), "--dest=" + dest});
    ASSERT_EQ(first.status, 0) << first.output;

    test_put_file(dest, "README.txt", "edited here\n");
    test_put_file(dest, "plain/p.dat", "mine\n");
    test_put_file(m_tree, "README.txt", README_2);
    test_put_file(m_tree, "Resources/new.txt", "added\n");
    fs::remove_all(m_tree + "plain");
    ASSERT_NO_FATAL_FAILURE(
        make_release("demo-2", 2, {host(m_server->port())}, {"--previous", m_web + "demo-1"}));

    std::vector<std::string> args{"update", lookup(), "--dest=" + dest, "--release=demo"};
    if (c.option != nullptr)
        args.push_back(c.option);
    const e2e_run update = engine(args);
    EXPECT_EQ(update.status, c.status) << update.output;
    EXPECT_EQ(test_read_file(dest + "README.txt"), c.readme);
    if (c.dropped_file != nullptr)
        EXPECT_EQ(test_read_file(dest + "plain/p.dat"), c.dropped_file);
    else
        EXPECT_FALSE(fs::exists(dest + "plain/p.dat"));
    EXPECT_EQ(fs::exists(dest + "Resources/new.txt"), c.updated);
    EXPECT_EQ(test_read_file(dest + "Nimbrel-x86_64"), test_read_file(m_tree + "Nimbrel-x86_64"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, E2eLocalChanges,
    testing::Values(local_change_case{"Replace", "--local_changes=replace", 0, README_2, nullptr, true},
                    local_change_case{"Keep", "--local_changes=keep", 0, "edited here\n", "mine\n", true},
                    local_change_case{"CancelByDefault", nullptr, 1, "edited here\n", "mine\n", false}),
    [](const testing::TestParamInfo<local_change_case>& p) { return p.param.name; });

// ---- The release filter ------------------------------------------------------------------------------

struct filter_case
{
    const char* name;
    const char* option; // null: the default
    std::vector<std::string> files;
    bool scenery; // the scenery folders are made
};

void PrintTo(const filter_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eFilter : public E2eOptions, public testing::WithParamInterface<filter_case>
{
};

// A release with tile scenery and both scenery classes beside the simulator's files.
TEST_P(E2eFilter, InstallsTheFilesOfTheFilter)
{
    const filter_case& c = GetParam();
    test_put_file(m_tree, "Custom Scenery/Tiles/+40-010.dsf", "tile\n");
    test_put_file(m_tree, "Regional/r.txt", "regional\n");
    test_put_file(m_tree, "Global Scenery/g.txt", "global\n");
    ASSERT_NO_FATAL_FAILURE(
        make_release("demo-1", 1, {host(m_server->port())},
                     {"--set", "Custom Scenery/*", "tiles=17,13,17,13", "--set", "Regional/*",
                      "class=regional", "--set", "Global Scenery/*", "class=global"}));
    const test_temp_dir dest_folder{"filter"};
    const std::string dest = dest_folder + "copy/";
    std::vector<std::string> args{"install", lookup(), "--dest=" + dest};
    if (c.option != nullptr)
        args.push_back(c.option);
    const e2e_run run = engine(args);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    EXPECT_EQ(files_of(dest), c.files);
    for (const char* scenery : {"Custom Scenery", "Regional", "Global Scenery"})
        EXPECT_EQ(fs::exists(dest + scenery), c.scenery) << scenery;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, E2eFilter,
    testing::Values(filter_case{"FullByDefault",
                                nullptr,
                                {"Custom Scenery/Tiles/+40-010.dsf", "Global Scenery/g.txt", "Nimbrel-x86_64",
                                 "README.txt", "Regional/r.txt", "plain/p.dat"},
                                true},
                    filter_case{
                        "Demo", "--filter=demo", {"Nimbrel-x86_64", "README.txt", "plain/p.dat"}, false}),
    [](const testing::TestParamInfo<filter_case>& p) { return p.param.name; });

// ---- The installation folder is used as given --------------------------------------------------------

class E2eFolderCase : public E2eOptions, public testing::WithParamInterface<bool>
{
};

// A folder that differs from the installation folder only in letter case is another folder, whether it
// is empty or holds a copy of the release: the copy goes where the command line says, and the registry
// names the folder written.
TEST_P(E2eFolderCase, InstallsIntoTheFolderAsSpelled)
{
    const bool other_holds_a_copy = GetParam();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const test_temp_dir base_folder{"case"};
    const std::string base = base_folder;
    const std::string other = base + "casedir/";
    if (other_holds_a_copy)
        ASSERT_EQ(engine({"install", lookup(), "--dest=" + other}).status, 0);
    else
        fs::create_directories(other);
    const auto other_before = snapshot(other);

    const std::string dest = base + "CaseDir/";
    const e2e_run run = engine({"install", lookup(), "--dest=" + dest});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);
    EXPECT_EQ(snapshot(other), other_before);
    EXPECT_NE(registry().find(dest + "\n"), std::string::npos) << registry();
}

INSTANTIATE_TEST_SUITE_P(Others, E2eFolderCase, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p)
                         { return p.param ? "OtherHoldsACopy" : "OtherIsEmpty"; });

// ---- Waits -------------------------------------------------------------------------------------------

// The longest waits the options take reach the engine whole: a clean run is not cut short.
TEST_F(E2eOptions, TheLongestWaitsAreTaken)
{
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const test_temp_dir dest_folder{"waits"};
    const std::string dest = dest_folder + "copy/";
    const e2e_run run = engine({"install", lookup(), "--dest=" + dest, "--stall_seconds=86400",
                                "--connect_seconds=86400", "--penalty_seconds=86400"});
    ASSERT_EQ(run.status, 0) << run.output;
    e2e_expect_same_tree(m_tree, dest, 022);
}

// ---- Transfers per server ----------------------------------------------------------------------------

// The setting reaches the run, and the engine's option overrides it: with one transfer per server every
// payload comes over one kept connection; by default the server, once it has answered, has several at
// once, so more connections are opened.
TEST_F(E2eOptions, TransfersPerServerReachTheRun)
{
    for (int i = 0; i < 6; ++i)
        test_put_file(m_tree, "many/" + std::to_string(i) + ".txt", e2e_text_bytes(2000, i));
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    struct transfers_case
    {
        std::vector<std::string> option;
        bool one_connection;
    };
    const transfers_case cases[] = {{{"--transfers_per_server=1"}, true},
                                    {{"--pref:_transfers_per_server=1"}, true},
                                    {{"--pref:_transfers_per_server=1", "--transfers_per_server=4"}, false},
                                    {{}, false}};
    for (const transfers_case& c : cases)
    {
        const size_t before = server.requests().size();
        const test_temp_dir dest_folder{"transfers"};
        const std::string dest = dest_folder + "copy/";
        std::vector<std::string> args{"install", "--lookup=" + host(server.port()), "--dest=" + dest};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const e2e_run run = engine(args);
        ASSERT_EQ(run.status, 0) << run.output;
        e2e_expect_same_tree(m_tree, dest, 022);
        const std::vector<FaultRequest> requests = server.requests();
        std::set<int> connections;
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].target.rfind("/demo-1/", 0) == 0 &&
                requests[i].target.find("directory.txt") == std::string::npos)
                connections.insert(requests[i].connection);
        if (c.one_connection)
            EXPECT_EQ(connections.size(), 1u);
        else
            EXPECT_GT(connections.size(), 1u);
    }
}

// ---- Reader failures ---------------------------------------------------------------------------------

struct reader_failure_case
{
    const char* name;
    std::vector<std::string> (*args)(const std::string& folder); // the run, given an empty folder
    int result;                                                  // the reader's result
};

void PrintTo(const reader_failure_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eReaderFailure : public E2eOptions, public testing::WithParamInterface<reader_failure_case>
{
};

TEST_P(E2eReaderFailure, SaysWhatWentWrong)
{
    const reader_failure_case& c = GetParam();
    const test_temp_dir folder_folder{"reader"};
    const std::string folder = folder_folder;
    const e2e_run run = engine(c.args(folder));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string result = e2e_result_line(run.output);
    const std::string text = error_str(err_make(ERR_CAT_READER, c.result));
    EXPECT_EQ(result.find("Error 8:"), std::string::npos) << result;
    ASSERT_GE(result.size(), text.size()) << result;
    EXPECT_EQ(result.substr(result.size() - text.size()), text) << result;
}

std::vector<std::string> missing_manifest(const std::string& folder)
{
    return {"checksum", "--manifest=" + folder + "directory.txt", "--dest=" + folder + "copy/"};
}

std::vector<std::string> disc_without_version_file(const std::string& folder)
{
    return {"install", "--disc=" + folder, "--dest=" + folder + "copy/"};
}

INSTANTIATE_TEST_SUITE_P(
    Readers, E2eReaderFailure,
    testing::Values(reader_failure_case{"MissingManifest", missing_manifest, INS_READ_CANT_OPEN},
                    reader_failure_case{"DiscWithoutVersionFile", disc_without_version_file,
                                        INS_READ_NO_DISC_FILE}),
    [](const testing::TestParamInfo<reader_failure_case>& p) { return p.param.name; });

// ---- Command lines refused before anything is done --------------------------------------------------

struct usage_case
{
    const char* name;
    const char* argument; // added to a command line that would install
};

void PrintTo(const usage_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eUsage : public E2eOptions, public testing::WithParamInterface<usage_case>
{
};

// Each refusal ends with status 2 before the run starts: nothing is installed or registered, and the
// engine's private temporary folder is never made.
TEST_P(E2eUsage, IsRefusedBeforeTheRun)
{
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    const test_temp_dir base_folder{"usage"};
    const std::string base = base_folder;
    const std::string dest = base + "copy/";
    const std::string tmp = base + "tmp/";
    fs::create_directories(tmp);
    const e2e_run run =
        e2e_engine({"install", lookup(), "--dest=" + dest, GetParam().argument}, {m_home, 022, tmp});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("(see --help)"), std::string::npos) << run.output;
    EXPECT_EQ(e2e_result_line(run.output), "") << run.output;
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << fs::directory_iterator(tmp)->path();
    EXPECT_EQ(registry(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, E2eUsage,
                         testing::Values(usage_case{"MisspeltOption", "--stall_secnds=5"},
                                         usage_case{"UnknownOption", "--fast"},
                                         usage_case{"StrayWord", "now"},
                                         usage_case{"FilterValue", "--filter=scenery"},
                                         usage_case{"FilterWithoutValue", "--filter"},
                                         usage_case{"LocalChangesValue", "--local_changes=ask"},
                                         usage_case{"CloneCountAboveTheLimit", "--server_clone=65"},
                                         usage_case{"CloneCountOfTheLargestInt", "--server_clone=2147483647"},
                                         usage_case{"InfiniteStall", "--stall_seconds=inf"},
                                         usage_case{"NotANumberStall", "--stall_seconds=nan"},
                                         usage_case{"HugePenalty", "--penalty_seconds=1e300"},
                                         usage_case{"ConnectAboveADay", "--connect_seconds=3e6"},
                                         usage_case{"StreamBytesWithAUnit", "--stream_bytes=64M"},
                                         usage_case{"NegativeStreamBytes", "--stream_bytes=-1"},

                                         usage_case{"NoTransfersPerServer", "--transfers_per_server=0"},
                                         usage_case{"TransfersAboveTheLimit", "--transfers_per_server=65"},
                                         usage_case{"TransfersNotANumber", "--transfers_per_server=many"},
                                         usage_case{"NoWriterThreads", "--writer_threads=0"},
                                         usage_case{"WriterThreadsAboveTheLimit", "--writer_threads=65"}),
                         [](const testing::TestParamInfo<usage_case>& p) { return p.param.name; });

} // namespace
