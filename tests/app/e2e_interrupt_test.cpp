// labels: net
// nimbrel-engine killed (SIGKILL) while it downloads a payload that the fault server sends one byte at a
// time: no final path holds a truncated file, and the next update completes the copy, fetching only
// the payloads of the files that are missing.
#include "tests/app/e2e_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/test_release.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string SLOW = "/demo-1/Resources/data/big.bin.zip";

class E2eInterrupt : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        if (HasFatalFailure())
            return;
        // Manifest order puts the top-level files before the slow one and the text files after it.
        test_put_file(m_tree, "README.txt", "Nimbrel demo\n");
        test_put_file(m_tree, "Nimbrel-x86_64", e2e_random_bytes(100000, 1), 0755);
        test_put_file(m_tree, "Resources/data/big.bin", e2e_random_bytes(1000000, 2));
        for (int i = 0; i < 8; ++i)
            test_put_file(m_tree, "Resources/text/" + std::to_string(i) + ".txt", e2e_text_bytes(5000, i));
    }
};

TEST_F(E2eInterrupt, KilledInstallLeavesNoTruncatedFileAndUpdateFetchesOnlyWhatIsMissing)
{
    FaultServer server(m_web);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_NO_FATAL_FAILURE(make_release("demo-1", 1, {host(server.port())}));
    ASSERT_TRUE(server.set_rule(SLOW, {"/drip/20" + SLOW}));

    const test_temp_dir killed("killed");
    const std::string dest = killed + "copy/";
    const std::string out_path = killed + "output.txt";
    const pid_t pid = e2e_start_engine({"install", "--lookup=" + host(server.port()), "--dest=" + dest},
                                       {m_home, 022, std::string()}, out_path);
    ASSERT_GT(pid, 0);
    // Wait until the slow payload is on its way, then let some of its bytes go out.
    test_eventually([&] { return e2e_fault_hits(server, SLOW) > 0; }, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(e2e_fault_hits(server, SLOW), 1u) << test_read_file(out_path);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(e2e_wait_engine(pid, 10), -1);

    // Every file at a final path is whole; the file that was on its way is not there at all.
    const auto source = e2e_read_tree(m_tree);
    std::vector<std::string> missing;
    for (const auto& [rel, entry] : source)
    {
        if (entry.type != 'f')
            continue;
        if (!fs::exists(dest + rel))
            missing.push_back("/demo-1/" + rel + ".zip");
        else
            EXPECT_TRUE(test_read_file(dest + rel) == entry.contents) << rel << " is not whole";
    }
    EXPECT_FALSE(fs::exists(dest + "Resources/data/big.bin"));
    ASSERT_FALSE(missing.empty());
    ASSERT_TRUE(fs::exists(dest + "README.txt")) << "nothing was installed before the kill";

    ASSERT_TRUE(server.set_rule(SLOW, {}));
    const size_t before = server.requests().size();
    const e2e_run update =
        engine({"update", "--lookup=" + host(server.port()), "--dest=" + dest, "--release=demo"});
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(e2e_result_line(update.output), "Result: complete");
    std::vector<std::string> fetched;
    const std::vector<FaultRequest> requests = server.requests();
    for (size_t i = before; i < requests.size(); ++i)
        fetched.push_back(requests[i].target);
    EXPECT_EQ(e2e_sorted(e2e_payload_requests(fetched, "/demo-1/")), e2e_sorted(missing));
    e2e_expect_same_tree(m_tree, dest, 022);
}

} // namespace
