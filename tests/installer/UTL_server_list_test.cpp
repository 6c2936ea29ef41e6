// labels: unit
// The server-list reader: records over a table of files, header results, and the command-line overrides.
#include "core/installer/UTL_installer.h"
#include "tests/installer/installer_test_support.h"
#include "tests/support/test_release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static const char* const kHeader = "I\n1000 version\nSERVERS\n";

// Every field of a list in one line, so that a table row can state the whole expected result.
static std::string describe(const UTL_server_info_list& list)
{
    // Square brackets mark each text field, so an empty field shows as [] and trailing blanks stay
    // visible. The three version numbers come as beta, final, demo, and the servers follow in list
    // order as {host|path|name}.
    std::string out = "beta=[" + list.beta_dir + "] final=[" + list.final_dir + "] demo=[" + list.demo_dir +
                      "] numbers=" + std::to_string(list.beta_version) + "," +
                      std::to_string(list.final_version) + "," + std::to_string(list.demo_version) +
                      " beta_inst=[" + list.beta_installer_word + "|" + list.beta_installer_text +
                      "] final_inst=[" + list.final_installer_word + "|" + list.final_installer_text +
                      "] servers=";
    for (const UTL_server_info& server : list.servers)
        out += "{" + server.host + "|" + server.path + "|" + server.name + "}";
    return out;
}

// Same server format as the end of describe, for tests that check only the servers.
static std::string servers_of(const UTL_server_info_list& list)
{
    std::string out;
    for (const UTL_server_info& server : list.servers)
        out += "{" + server.host + "|" + server.path + "|" + server.name + "}";
    return out;
}

// Writes the bytes to a file named server_list_10.txt in a fresh temporary folder, then reads that
// file into the caller's list. A failed write is only recorded as a test failure, so the read
// still runs and its result is returned either way.
static int read_list(const std::string& bytes, UTL_server_info_list& list)
{
    const test_temp_dir folder("servers");
    const std::string path = folder + "server_list_10.txt";
    EXPECT_TRUE(test_write_file(path, bytes)) << path;
    return UTL_read_server_list(path, list);
}

// body is appended to kHeader before reading, and expected is compared with describe of the
// result.
struct ServerListCase
{
    const char* name;
    const char* body; // after the header
    const char* expected;
};

// googletest prints a parameter through this overload, so a failing row is reported by its name
// rather than its raw bytes.
static void PrintTo(const ServerListCase& c, std::ostream* out)
{
    *out << c.name;
}

class server_list_lines : public testing::TestWithParam<ServerListCase>
{
};

// Every row must read with INS_READ_OK, and the version 1000 always comes from kHeader, whatever
// the body says.
TEST_P(server_list_lines, ReadsRecords)
{
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + GetParam().body, list), INS_READ_OK);
    EXPECT_EQ(list.version, 1000);
    EXPECT_EQ(describe(list), GetParam().expected);
}

// Worked rows: "BETA_VERSION 1040 later words" gives 1040 and "DEMO_VERSION -3 tail" gives -3, so
// a number line stops at its number. "FINAL\tf" sets final to f because a tab counts as the blank,
// while a bare "DEMO" or " DEMOX x" sets nothing. A bare "SERVER" line still takes the next two
// lines as path and name, giving {|h|p}.
static const ServerListCase kServerListCases[] = {
    {"every_keyword",
     "BETA beta_11\nFINAL final_11\nDEMO demo_11\nBETA_VERSION 1101\nFINAL_VERSION 1100\nDEMO_VERSION 1099\n"
     "BETA_INSTALLER_LIN64 inst_b.tgz Get the beta\nFINAL_INSTALLER_LIN64 inst_f.tgz Get it now\n"
     "SERVER dl1.example\n/pub/\nFirst server\nSERVER dl2.example:8080\n/\nSecond\nENDOFLIST\n",
     "beta=[beta_11] final=[final_11] demo=[demo_11] numbers=1101,1100,1099 "
     "beta_inst=[inst_b.tgz|Get the beta] final_inst=[inst_f.tgz|Get it now] "
     "servers={dl1.example|/pub/|First server}{dl2.example:8080|/|Second}"},
    {"leading_blanks_and_tabs_before_keywords", "  \tDEMO demo\n\t FINAL_VERSION 7\n   SERVER h\n/p/\nn\n",
     "beta=[] final=[] demo=[demo] numbers=0,7,0 beta_inst=[|] final_inst=[|] servers={h|/p/|n}"},
    {"blanks_inside_and_after_a_rest_of_line_are_kept",
     "DEMO   demo folder  \nSERVER  a host \n  /a path/ \n a name \n",
     "beta=[] final=[] demo=[demo folder  ] numbers=0,0,0 beta_inst=[|] final_inst=[|] "
     "servers={a host |/a path/ |a name }"},
    {"cr_lf_line_ends", "DEMO demo\r\nDEMO_VERSION 12\r\nSERVER h\r\n/p/\r\nname\r\nENDOFLIST\r\n",
     "beta=[] final=[] demo=[demo] numbers=0,0,12 beta_inst=[|] final_inst=[|] servers={h|/p/|name}"},
    {"later_line_overwrites", "FINAL first\nFINAL second\nFINAL_VERSION 1\nFINAL_VERSION 2\n",
     "beta=[] final=[second] demo=[] numbers=0,2,0 beta_inst=[|] final_inst=[|] servers="},
    {"endoflist_stops_before_a_server", "SERVER a\n/\nA\nENDOFLIST\nSERVER b\n/\nB\nDEMO late\n",
     "beta=[] final=[] demo=[] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers={a|/|A}"},
    {"server_lines_skip_empty_lines", "SERVER h\n\n\n  \n/p/\n\r\nname\nDEMO d\n",
     "beta=[] final=[] demo=[d] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers={h|/p/|name}"},
    {"server_at_end_of_data_has_empty_path_and_name", "SERVER last.example",
     "beta=[] final=[] demo=[] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers={last.example||}"},
    {"folder_keywords_need_a_blank", "DEMO\nFINAL\tf\nBETA\n DEMOX x\nDEMO_ y\n",
     "beta=[] final=[f] demo=[] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers="},
    {"other_keywords_may_end_at_the_line_end", "DEMO_VERSION\nSERVER\nh\np\nFINAL_INSTALLER_LIN64\nDEMO x\n",
     "beta=[] final=[] demo=[x] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers={|h|p}"},
    {"number_lines_skip_their_rest", "BETA_VERSION 1040 later words\nDEMO_VERSION -3 tail\nDEMO d\n",
     "beta=[] final=[] demo=[d] numbers=1040,0,-3 beta_inst=[|] final_inst=[|] servers="},
    {"unknown_lines_are_skipped_whole", "# DEMO no\nXSERVER a\n/\nb\nserver lower\nDEMO yes\n",
     "beta=[] final=[] demo=[yes] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers="},
    {"installer_line_with_only_a_word", "BETA_INSTALLER_LIN64 only\nFINAL_INSTALLER_LIN64\tw\t rest  text\n",
     "beta=[] final=[] demo=[] numbers=0,0,0 beta_inst=[only|] final_inst=[w|rest  text] servers="},
    {"empty_body", "", "beta=[] final=[] demo=[] numbers=0,0,0 beta_inst=[|] final_inst=[|] servers="},
};

// The last argument names each instantiated test after the row's name field.
INSTANTIATE_TEST_SUITE_P(UTL_server_list, server_list_lines, testing::ValuesIn(kServerListCases),
                         [](const testing::TestParamInfo<ServerListCase>& param)
                         { return param.param.name; });

struct HeaderCase
{
    const char* name;
    const char* bytes;
    int result;
};

static void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class server_list_headers : public testing::TestWithParam<HeaderCase>
{
};

// Only a newer server list means "this installer is too old"; no override applies to a refused list.
TEST_P(server_list_headers, RefusesOtherFiles)
{
    // Both overrides are in force, so the checks below show that neither reaches a refused list.
    // --install_name would otherwise have set final_dir to "forced", as
    // InstallNameSetsAllThreeFolders shows.
    cmdline_override options({"--server=override.example/x/", "--install_name=forced"});
    UTL_server_info_list list;
    // Starting with a server and version 1000 lets the checks show that a refused read clears the
    // version to 0 and empties the servers.
    list.servers.push_back(UTL_server_info{"old", "/", "old"});
    list.version = 1000;
    EXPECT_EQ(read_list(GetParam().bytes, list), GetParam().result);
    EXPECT_EQ(list.version, 0);
    EXPECT_TRUE(list.servers.empty());
    EXPECT_EQ(list.final_dir, "");
}

// newer_with_wrong_keyword gives INS_READ_NOT_VALID even with version 1001. So INS_READ_TOO_NEW
// needs the SERVERS keyword as well, and an unreadable version such as "abc" is simply not valid.
static const HeaderCase kHeaderCases[] = {
    {"newer_version", "I\n1001 version\nSERVERS\nFINAL f\nSERVER a\n/\nb\n", INS_READ_TOO_NEW},
    {"older_version", "I\n999 version\nSERVERS\nFINAL f\n", INS_READ_NOT_VALID},
    {"wrong_keyword", "I\n1000 version\nINSTALLER\nFINAL f\n", INS_READ_NOT_VALID},
    {"newer_with_wrong_keyword", "I\n1001 version\nINSTALLER\n", INS_READ_NOT_VALID},
    {"html_error_page", "<html><body>502 Bad Gateway</body></html>\n", INS_READ_NOT_VALID},
    {"empty_file", "", INS_READ_NOT_VALID},
    {"garbage_version", "I\nabc version\nSERVERS\n", INS_READ_NOT_VALID},
};

INSTANTIATE_TEST_SUITE_P(UTL_server_list, server_list_headers, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& param) { return param.param.name; });

// A path under a folder that does not exist gives INS_READ_CANT_OPEN. The --server override adds
// nothing here either.
TEST(UTL_server_list, MissingFileIsResultThree)
{
    cmdline_override options({"--server=override.example/x/"});
    UTL_server_info_list list;
    EXPECT_EQ(UTL_read_server_list(test_home_dir() + "no/such/server_list_10.txt", list), INS_READ_CANT_OPEN);
    EXPECT_TRUE(list.servers.empty());
    EXPECT_EQ(list.version, 0);
}

// A second read replaces the servers but keeps fields the new file does not name.
TEST(UTL_server_list, SecondReadReplacesServersAndKeepsUnnamedFields)
{
    // Both reads go into the same list object, so the second sees whatever the first left behind.
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + "DEMO d1\nFINAL f1\nSERVER a\n/\nA\n", list), INS_READ_OK);
    ASSERT_EQ(read_list(std::string(kHeader) + "DEMO d2\nSERVER b\n/\nB\n", list), INS_READ_OK);
    EXPECT_EQ(list.demo_dir, "d2");
    EXPECT_EQ(list.final_dir, "f1");
    EXPECT_EQ(servers_of(list), "{b|/|B}");
}

// Hostile files are read to their end or refused without running past the data; a zero byte ends a line.
TEST(UTL_server_list, MalformedFixturesFailCleanly)
{
    // Files from the installer's server_list fixture folder, each paired with its expected result
    // and the servers it should leave. nul_bytes.txt still reads with INS_READ_OK, because a zero
    // byte only ends a line. no_final_line_end.txt keeps its last line as path /p/ with an empty
    // name.
    struct Fixture
    {
        const char* file;
        int result;
        const char* servers;
    };
    const Fixture fixtures[] = {{"html_page.txt", INS_READ_NOT_VALID, ""},
                                {"nul_bytes.txt", INS_READ_OK, "{h|/|p}"},
                                {"no_final_line_end.txt", INS_READ_OK, "{h|/p/|}"},
                                {"header_only_bom.txt", INS_READ_NOT_VALID, ""}};
    for (const Fixture& fixture : fixtures)
    {
        UTL_server_info_list list;
        EXPECT_EQ(UTL_read_server_list(installer_fixture_dir("server_list") + fixture.file, list),
                  fixture.result)
            << fixture.file;
        EXPECT_EQ(servers_of(list), fixture.servers) << fixture.file;
    }
}

struct OverrideCase
{
    const char* name;
    std::vector<std::string> options;
    const char* expected_servers;
};

static void PrintTo(const OverrideCase& c, std::ostream* out)
{
    *out << c.name;
}

class server_list_overrides : public testing::TestWithParam<OverrideCase>
{
};

// Two complete server records and no ENDOFLIST, so each override row starts from the same two
// servers.
static const char* const kTwoServers = "SERVER one.example\n/a/\nOne\nSERVER two.example\n/b/\nTwo\n";

// The cmdline_override stays in scope for the read, so the options are applied while the list is
// read.
TEST_P(server_list_overrides, ApplyInOrder)
{
    cmdline_override options(GetParam().options);
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + kTwoServers, list), INS_READ_OK);
    EXPECT_EQ(servers_of(list), GetParam().expected_servers);
}

// all_three_in_table_order gives --server_clone first on the command line, yet --server replaces
// the list first, --add_server appends next, and the two clones copy the first server last. An
// override's name is the whole option value, its host is the text before the first "/", and its
// path runs from that slash; bare.example has no slash and gets path "/". A clone count of zero, a
// negative count, a non-number, trailing junk, or a count above the limit adds nothing.
static const OverrideCase kOverrideCases[] = {
    {"none", {}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"server_replaces_all",
     {"--server=mirror.example:81/pub/x/"},
     "{mirror.example:81|/pub/x/|mirror.example:81/pub/x/}"},
    {"add_server_appends",
     {"--add_server=extra.example/e/"},
     "{one.example|/a/|One}{two.example|/b/|Two}{extra.example|/e/|extra.example/e/}"},
    {"clone_three_of_two",
     {"--server_clone=3"},
     "{one.example|/a/|One}{two.example|/b/|Two}{one.example|/a/|One}{one.example|/a/|One}{one.example|/a/"
     "|One}"},
    {"all_three_in_table_order",
     {"--server_clone=2", "--add_server=b.example/b/", "--server=a.example/a/"},
     "{a.example|/a/|a.example/a/}{b.example|/b/|b.example/b/}{a.example|/a/|a.example/a/}"
     "{a.example|/a/|a.example/a/}"},
    {"clone_zero", {"--server_clone=0"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"clone_negative", {"--server_clone=-2"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"clone_not_a_number", {"--server_clone=many"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"clone_trailing_junk", {"--server_clone=2x"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"clone_above_the_limit", {"--server_clone=65"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"clone_of_the_largest_int", {"--server_clone=2147483647"}, "{one.example|/a/|One}{two.example|/b/|Two}"},
    {"server_without_slash_is_served_from_its_root",
     {"--server=bare.example"},
     "{bare.example|/|bare.example}"},
    {"options_without_values_do_nothing",
     {"--server", "--add_server", "--server_clone"},
     "{one.example|/a/|One}{two.example|/b/|Two}"},
};

// Names each override test after its row, as the other tables do.
INSTANTIATE_TEST_SUITE_P(UTL_server_list, server_list_overrides, testing::ValuesIn(kOverrideCases),
                         [](const testing::TestParamInfo<OverrideCase>& param) { return param.param.name; });

// The single option replaces all three folders that the file named.
TEST(UTL_server_list, InstallNameSetsAllThreeFolders)
{
    cmdline_override options({"--install_name=my_release"});
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + "BETA b\nFINAL f\nDEMO d\n", list), INS_READ_OK);
    EXPECT_EQ(list.beta_dir, "my_release");
    EXPECT_EQ(list.final_dir, "my_release");
    EXPECT_EQ(list.demo_dir, "my_release");
}

// A count exactly at UTL_SERVER_CLONE_MAX is accepted, giving 2 + UTL_SERVER_CLONE_MAX servers.
// The last one is a copy of the first server, one.example.
TEST(UTL_server_list, CloneCountReachesItsLimit)
{
    cmdline_override options({"--server_clone=" + std::to_string(UTL_SERVER_CLONE_MAX)});
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + kTwoServers, list), INS_READ_OK);
    ASSERT_EQ(list.servers.size(), 2 + static_cast<size_t>(UTL_SERVER_CLONE_MAX));
    EXPECT_EQ(list.servers.back().host, "one.example");
}

// Cloning copies an existing server, so a list with no servers stays empty.
TEST(UTL_server_list, CloneOfAnEmptyListAddsNothing)
{
    cmdline_override options({"--server_clone=4"});
    UTL_server_info_list list;
    ASSERT_EQ(read_list(std::string(kHeader) + "DEMO d\n", list), INS_READ_OK);
    EXPECT_TRUE(list.servers.empty());
}

// The list that the release maker publishes reads back with its folders, numbers and servers.
TEST(UTL_server_list, ReadsTheReleaseMakersList)
{
    // test_mkrelease builds a release from this tree into webroot. Each --server takes three
    // arguments, host, path and name, and the list lands under _lookup_10_ in webroot.
    const test_temp_dir tree("tree");
    test_put_file(tree, "a.txt", "a");
    const test_temp_dir webroot("webroot");
    std::string output;
    ASSERT_EQ(test_mkrelease({tree, "--release-dir", "demo_1040", "--release", "1040", "--webroot", webroot,
                              "--channel", "demo", "--server", "127.0.0.1:18080", "/srv/", "Local one",
                              "--server", "dl.example", "/pub/", "Second one"},
                             &output),
              0)
        << output;
    UTL_server_info_list list;
    ASSERT_EQ(UTL_read_server_list(webroot + "_lookup_10_/server_list_10.txt", list), INS_READ_OK);
    EXPECT_EQ(list.demo_dir, "demo_1040");
    EXPECT_EQ(list.demo_version, 1040);
    EXPECT_EQ(servers_of(list), "{127.0.0.1:18080|/srv/|Local one}{dl.example|/pub/|Second one}");
}

TEST(UTL_server_list, DownloadLandsInThePrivateTemporaryFolder)
{
    // The path must lie inside the test's private home. The 19 in the check below is the length of
    // "/server_list_10.txt", so it compares the file name together with its leading slash.
    const std::string path = UTL_server_list_file_path();
    EXPECT_EQ(path.find(test_home_dir()), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 19), "/server_list_10.txt");
}
