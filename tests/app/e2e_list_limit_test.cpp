// labels: net
// nimbrel-engine against a server list or a manifest past the list size limit (lowered to 64 KiB by its
// setting): each is refused as the bad download the window reports, whether the manifest's archive
// announces its true size or a small one and whether it is served or read from a local file, and no file
// near the manifest's unpacked size is written on the way. A list that names thousands of servers
// installs from the first of them with a few threads, under a low limit of open files.
#include "tests/app/e2e_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/test_archive.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include "core/files/UTL_error.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const size_t LIMIT = 64 * 1024;
// What the hostile manifest inflates to: far past the limit, from an archive well below it.
const size_t INFLATED = 16 * 1024 * 1024;
// The largest file an engine run may write here; the hostile manifest unpacked would pass it.
const uint64_t MAX_FILE = 4 * 1024 * 1024;

enum class list_source
{
    server_list,     // the served server list is padded past the limit
    served_manifest, // the served release's manifest archive is replaced
    local_manifest   // a checksum run reads the manifest archive from a local file
};

struct limit_case
{
    const char* name;
    list_source source;
    int64_t claimed_size; // the manifest member's announced size; -1 for the true one
};

class E2eListLimit : public E2eTest
{
protected:
    void prepare() override
    {
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        m_server = std::make_unique<NginxServer>(m_web);
        ASSERT_TRUE(m_server->start()) << m_server->error();
        ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(m_server->port())}));
    }

    e2e_run limited_engine(std::vector<std::string> args)
    {
        args.push_back("--pref:_list_size_limit=" + std::to_string(LIMIT));
        return e2e_engine(args, {m_home, 022, m_tmp, MAX_FILE});
    }

    std::unique_ptr<NginxServer> m_server;
    test_temp_dir m_tmp{"tmp"};     // the engine's TMPDIR
    test_temp_dir m_local{"local"}; // the local manifest
};

TEST_F(E2eListLimit, AListOrManifestPastTheLimitIsABadDownload)
{
    const limit_case cases[] = {
        {"server list past the limit", list_source::server_list, -1},
        {"served manifest announced past the limit", list_source::served_manifest, -1},
        {"served manifest announced small that inflates past the limit", list_source::served_manifest, 100},
        {"local manifest announced past the limit", list_source::local_manifest, -1},
        {"local manifest announced small that inflates past the limit", list_source::local_manifest, 100},
    };
    const std::string list_path = m_web + "_lookup_10_/server_list_10.txt";
    const std::string manifest_path = m_web + "demo-1/directory.txt.zip";
    const std::string good_list = test_read_file(list_path);
    const std::string good_manifest = test_read_file(manifest_path);
    ASSERT_FALSE(good_list.empty());
    ASSERT_FALSE(good_manifest.empty());
    const std::string big_manifest = "I\n1004 version\nINSTALLER\n" + std::string(INFLATED, '#') + "\n";
    const std::string bad_download = error_str(err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD));
    const std::string local_zip = m_local + "directory.txt.zip";

    for (const limit_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test_archive_member member{"directory.txt", big_manifest};
        member.claimed_size = c.claimed_size;
        const std::string hostile = test_make_zip({member});
        // The archive itself passes the limit: only its unpacking can stop it.
        ASSERT_FALSE(hostile.empty());
        ASSERT_LT(hostile.size(), LIMIT);
        ASSERT_TRUE(test_write_file(list_path, c.source == list_source::server_list
                                                   ? good_list + std::string(2 * LIMIT, '\n')
                                                   : good_list));
        ASSERT_TRUE(test_write_file(manifest_path,
                                    c.source == list_source::served_manifest ? hostile : good_manifest));
        ASSERT_TRUE(test_write_file(local_zip, hostile));

        const test_temp_dir dest_parent("dest");
        const std::string dest = dest_parent + "copy/";
        const e2e_run run =
            c.source == list_source::local_manifest
                ? limited_engine({"checksum", "--manifest=" + local_zip, "--dest=" + dest})
                : limited_engine({"install", "--lookup=" + host(m_server->port()), "--dest=" + dest});
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string result = e2e_result_line(run.output);
        EXPECT_EQ(result.rfind("Result: failed: ", 0), 0u) << run.output;
        EXPECT_NE(result.find(bad_download), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dest));
    }
}

// ---- A list of thousands of servers ----

class E2eLongServerList : public E2eTest
{
protected:
    void prepare() override
    {
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        test_put_file(m_tree, "Resources/data/slow.bin", e2e_random_bytes(50000, 3));
        for (int i = 0; i < 20; ++i)
            test_put_file(m_tree, "Resources/text/" + std::to_string(i) + ".txt", e2e_text_bytes(3000, i),
                          0644);
    }
};

// The list names 2,000 servers: the first GOOD serve the release, the others refuse every connection. The
// run, held open for a while by one slow payload, has a few threads whatever the list's length (a reader
// for every server took one thread each), stays within 256 open files (each reader's connections and
// wake-up pair alone passed it) and contacts only servers from the head of the list.
TEST_F(E2eLongServerList, InstallsFromTheFirstServersWithFewThreadsAndFiles)
{
    const size_t SERVERS = 2000;
    const size_t GOOD = 16;
    FaultServer good(m_web);
    ASSERT_TRUE(good.start()) << good.error();
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    std::vector<std::string> hosts(GOOD, host(good.port()));
    hosts.resize(SERVERS, host(refused.port()));
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, hosts));
    const std::string slow = "/demo-1/Resources/data/slow.bin.zip";
    ASSERT_TRUE(good.set_rule(slow, {"/stall/2" + slow}));

    const test_temp_dir dest_parent("dest");
    const std::string dest = dest_parent + "copy/";
    const std::string out_path = dest_parent + "output.txt";
    e2e_engine_env env{m_home, 022, std::string()};
    env.max_open_files = 256;
    const pid_t pid =
        e2e_start_engine({"install", "--lookup=" + host(good.port()), "--dest=" + dest}, env, out_path);
    ASSERT_GT(pid, 0);
    // While the slow payload is on its way, every reader of the run is up.
    const bool on_its_way = test_eventually([&] { return e2e_fault_hits(good, slow) > 0; }, 30000);
    size_t threads = 0;
    std::error_code error;
    for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && task != end; task.increment(error))
        ++threads;
    const int status = e2e_wait_engine(pid, on_its_way ? 90 : 1);
    const std::string output = test_read_file(out_path);
    EXPECT_TRUE(on_its_way) << output;
    EXPECT_LT(threads, 100u);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(e2e_result_line(output), "Result: complete");
    e2e_expect_same_tree(m_tree, dest, 022);

    size_t readers = 0;
    for (size_t at = output.find("Net Read peak: "); at != std::string::npos;
         at = output.find("Net Read peak: ", at + 1))
        ++readers;
    EXPECT_GE(readers, 1u);
    EXPECT_LE(readers, GOOD) << output;
    const std::string log = engine_log();
    EXPECT_EQ(log.find("Server http://" + host(refused.port()) + "/ hit error"), std::string::npos) << log;
}

} // namespace
