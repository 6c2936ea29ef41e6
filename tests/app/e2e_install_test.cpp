// labels: net tsan
// nimbrel-engine against releases made by tools/mkrelease: a fresh install (from two nginx servers or
// from folders posing as install discs) equals the source tree byte for byte, with modes through the
// umask, times and links, also with every zip member in zip64 form and the large files unpacked straight
// to disk; an update fetches only what changed (the servers' access logs say what was fetched) and deletes
// what the release removed.
#include "tests/app/e2e_fixture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Rules of every release here: one folder travels as one archive, one file as itself, one as 7z.
const std::vector<std::string> KINDS{"--set",   "Resources/folder/*", "kind=folder", "--set",
                                     "plain/*", "kind=file",          "--set",       "packed/*",
                                     "kind=7z"};
const std::vector<std::string> PLAIN{"plain/p.dat"};

class E2eInstall : public E2eTest
{
protected:
    void prepare() override
    {
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        test_put_file(m_tree, "Nimbrel-x86_64", e2e_random_bytes(300000, 1), 0755);
        test_put_file(m_tree, "Resources/data/big.bin", e2e_random_bytes(2500000, 2));
        test_put_file(m_tree, "Resources/data/text.txt", e2e_text_bytes(400000, 3), 0664);
        test_put_file(m_tree, "Resources/empty.txt", "");
        test_put_file(m_tree, "Resources/private.key", "secret\n", 0600);
        test_put_file(m_tree, "Resources/folder/one.txt", "one\n", 0666);
        test_put_file(m_tree, "Resources/folder/two.txt", "two\n", 0640);
        test_put_file(m_tree, "lib/libfoo.so.1", e2e_random_bytes(5000, 4), 0775);
        test_put_link(m_tree, "lib/libfoo.so", "libfoo.so.1");
        test_put_link(m_tree, "Resources/data/current", "../folder");
        test_put_file(m_tree, "plain/p.dat", e2e_random_bytes(1000, 5));
        test_put_file(m_tree, "packed/notes.txt", e2e_text_bytes(20000, 6), 0755);
        test_put_file(m_tree, "with space/a name.txt", "blanks in the path\n");
    }

    // Two nginx instances serving m_web, the first one also the lookup endpoint.
    void start_servers()
    {
        for (auto& server : m_nginx)
        {
            server = std::make_unique<NginxServer>(m_web);
            ASSERT_TRUE(server->start()) << server->error();
        }
    }

    std::vector<std::string> hosts() const { return {host(m_nginx[0]->port()), host(m_nginx[1]->port())}; }

    // Payload requests for `release_dir` that both servers have logged so far.
    std::vector<std::string> payload_requests(const std::string& release_dir) const
    {
        std::vector<std::string> all;
        for (const auto& server : m_nginx)
            for (const std::string& path : e2e_nginx_paths(server->access_log()))
                all.push_back(path);
        return e2e_sorted(e2e_payload_requests(all, "/" + release_dir + "/"));
    }

    std::unique_ptr<NginxServer> m_nginx[2];
};

// Files above this go straight to disk in the "large file" runs: all but the small ones of the tree.
const std::string SMALL_STREAM_THRESHOLD = "--stream_bytes=65536";

struct source_case
{
    const char* name;
    bool disc;
    mode_t umask;
    bool zip64_and_streamed = false; // every zip member in zip64 form, files above 64 KiB straight to disk
};

void PrintTo(const source_case& c, std::ostream* out)
{
    *out << c.name;
}

class E2eFreshInstall : public E2eInstall, public testing::WithParamInterface<source_case>
{
};

TEST_P(E2eFreshInstall, CopyEqualsTheSourceTree)
{
    const source_case& c = GetParam();
    const test_temp_dir install("install");
    const std::string dest = install + "Nimbrel Demo/";
    const test_temp_dir discs("discs");
    std::vector<std::string> args{"install", "--dest=" + dest};
    std::vector<std::string> kinds = KINDS;
    if (c.zip64_and_streamed)
    {
        args.push_back(SMALL_STREAM_THRESHOLD);
        kinds.push_back("--zip64");
    }
    if (c.disc)
    {
        // Small discs, so that the run has to change discs.
        std::vector<std::string> make{m_tree,   "--release-dir", "demo-1",      "--release", "1",
                                      "--disc", discs,           "--disc-size", "1000000"};
        make.insert(make.end(), kinds.begin(), kinds.end());
        std::string output;
        ASSERT_EQ(test_mkrelease(make, &output), 0) << output;
        ASSERT_TRUE(fs::exists(discs + "disc3/dvd_version.txt"));
        std::string list;
        for (int disc = 1; fs::exists(discs + "disc" + std::to_string(disc)); ++disc)
            list += (disc > 1 ? "," : "") + discs + "disc" + std::to_string(disc);
        args.push_back("--disc=" + list);
    }
    else
    {
        start_servers();
        ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, hosts(), kinds));
        args.push_back("--lookup=" + hosts()[0]);
    }

    const e2e_run run = engine(args, c.umask);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(e2e_result_line(run.output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, c.umask, PLAIN);
    if (c.disc)
        return;
    // Each payload once, from either server: a clean run retries nothing.
    EXPECT_EQ(payload_requests("demo-1"), e2e_payload_paths(m_web, "demo-1"));
    // The copy is registered, and a checksum pass finds every file as the release has it.
    const std::string registry = test_read_file(m_home + ".nim-brel/nim-brel_install_10.txt");
    EXPECT_NE(registry.find(dest + "\n"), std::string::npos) << registry;
    const e2e_run check =
        engine({"checksum", "--manifest=" + m_web + "demo-1/directory.txt.zip", "--dest=" + dest});
    ASSERT_EQ(check.status, 0) << check.output;
    int checked = -1, ok = -1, missing = -1, differs = -1;
    const size_t at = check.output.find("Checked: ");
    ASSERT_NE(at, std::string::npos) << check.output;
    ASSERT_EQ(sscanf(check.output.c_str() + at, "Checked: %d ok: %d missing: %d differs: %d", &checked, &ok,
                     &missing, &differs),
              4);
    EXPECT_GT(checked, 10);
    EXPECT_EQ(ok, checked);
    EXPECT_EQ(missing + differs, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, E2eFreshInstall,
                         testing::Values(source_case{"TwoServers", false, 027},
                                         source_case{"Discs", true, 022},
                                         source_case{"TwoServersZip64AndStreamed", false, 027, true},
                                         source_case{"DiscsZip64AndStreamed", true, 022, true}),
                         [](const testing::TestParamInfo<source_case>& p) { return p.param.name; });

TEST_F(E2eInstall, UpdateFetchesOnlyWhatChangedAndDeletesWhatTheReleaseDropped)
{
    start_servers();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, hosts(), KINDS));
    const test_temp_dir folder("update");
    const std::string dest = folder + "copy/";
    const e2e_run first = engine({"install", "--lookup=" + hosts()[0], "--dest=" + dest});
    ASSERT_EQ(first.status, 0) << first.output;

    test_put_file(m_tree, "README.txt", "Nimbrel demo, second release\n");
    test_put_file(m_tree, "Resources/new.txt", "added\n", 0755);
    test_put_file(m_tree, "Resources/folder/two.txt", "two, changed\n", 0640);
    test_put_link(m_tree, "lib/libfoo.so", "./libfoo.so.1");
    fs::remove_all(m_tree + "plain");
    std::vector<std::string> second{"--previous", m_web + "demo-1"};
    second.insert(second.end(), KINDS.begin(), KINDS.end());
    ASSERT_NO_FATAL_FAILURE(make_release("demo-2", 2, hosts(), second));

    const e2e_run update = engine({"update", "--lookup=" + hosts()[0], "--dest=" + dest, "--release=demo"});
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete");
    const std::vector<std::string> changed{"/demo-2/README.txt.zip", "/demo-2/Resources/folder.zip",
                                           "/demo-2/Resources/new.txt.zip", "/demo-2/lib/libfoo.so.zip"};
    EXPECT_EQ(payload_requests("demo-2"), changed);
    EXPECT_FALSE(fs::exists(dest + "plain/p.dat"));
    e2e_expect_same_tree(m_tree, dest, 022);

    const e2e_run again = engine({"update", "--lookup=" + hosts()[0], "--dest=" + dest, "--release=demo"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(e2e_result_line(again.output), "Result: up to date");
    EXPECT_EQ(payload_requests("demo-2"), changed);
}

} // namespace
